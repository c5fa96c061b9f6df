#include "stop_watch.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pc::sdl {

StopWatch::StopWatch(int signal_fd, uint32_t event_type) {
  if (signal_fd < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
    stop_[0] = stop_[1] = -1;
    return;
  }
  thread_ = std::thread(&StopWatch::watch, this, signal_fd, event_type);
}

StopWatch::~StopWatch() {
  if (thread_.joinable()) {
    const char byte = 1;
    while (::write(stop_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int fd : stop_) {
    if (fd >= 0) ::close(fd);
  }
}

void StopWatch::watch(int signal_fd, uint32_t event_type) {
  pollfd fds[2] = {{signal_fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A signal is told even when the watch is ending at the same moment.
    if ((fds[0].revents & POLLIN) != 0) break;
    if (fds[1].revents != 0 || fds[0].revents != 0) return;
  }
  // The byte is left in the pipe: the signal stays told until the next run catches afresh.
  SDL_Event ev{};
  ev.type = event_type;
  SDL_PushEvent(&ev);
}

}  // namespace pc::sdl
