#include "stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "output/file_identity.h"

namespace pc {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<int> g_caught{0};
struct sigaction g_previous[kCount];
// The self-pipe: [0] is waited on, [1] written by the handler.
int g_pipe[2] = {-1, -1};
// The pipe is the process's own: an output named by its descriptor (/proc/self/fd/N) would
// fill it and wait for ever, deaf to the signals it carries. Claimed for the process's life,
// and never destroyed, as the claims' registry may go first at exit.
FileClaim* g_pipe_claim = nullptr;

void record(int signal) {
  int none = 0;
  // A broken pipe or a full output is a consequence; a user's signal says more.
  if (!g_caught.compare_exchange_strong(none, signal) && is_stop_signal(signal)) {
    g_caught.store(signal);
  }
  if (g_pipe[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already says that a signal came; nothing more to tell.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
  }
}

extern "C" void on_stop_signal(int signal) {
  record(signal);
}

}  // namespace

void catch_stop_signals() {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  if (g_pipe[0] >= 0 && g_pipe_claim == nullptr) {
    g_pipe_claim = new FileClaim;
    RealTarget target;
    std::string ignored;
    if (target.resolve_descriptor(g_pipe[0], &ignored)) {
      g_pipe_claim->take(FileClaim::Use::kInput, "the run's own signal pipe", std::move(target),
                         &ignored);
    }
  }
  // A signal of an earlier run is not this run's.
  char drain[64];
  while (g_pipe[0] >= 0 && ::read(g_pipe[0], drain, sizeof drain) > 0) {
  }
  g_caught.store(0);
  struct sigaction action {};
  action.sa_handler = &on_stop_signal;
  // Writes to files and pipes carry on where the signal found them; the run ends at the
  // back end's next look at the flag.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

void release_stop_signals() {
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

int caught_stop_signal() {
  return g_caught.load();
}

const std::atomic<int>& caught_stop_flag() {
  return g_caught;
}

void request_stop(int why) {
  record(why);
}

bool is_stop_signal(int signal) {
  return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

int stop_signal_fd() {
  return g_pipe[0];
}

}  // namespace pc
