// Start-up as a user sees it: paints the root window one flat colour, starts a program, and
// grabs the whole X screen (XShm) as fast as it can until the program shows a picture.
// Prints, in ms after the fork: the first grab that differs from the bare root (a window
// appeared) and the first that holds two or more colours other than the root's (something
// drawn in it: the book's opening, an emulator's prompt). Then ends the program.
//
//   tess_screen_poll TIMEOUT_MS PROGRAM [ARG]...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned long kRootColour = 0x336699;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Colours other than the root's in the grab: 0, 1 or "2 or more".
int other_colours(const XImage* image) {
  uint32_t first = 0;
  bool have_first = false;
  for (int y = 0; y < image->height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x) {
      const uint32_t px = row[x] & 0xFFFFFF;
      if (px == kRootColour) continue;
      if (!have_first) {
        first = px;
        have_first = true;
      } else if (px != first) {
        return 2;
      }
    }
  }
  return have_first ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tess_screen_poll TIMEOUT_MS PROGRAM [ARG]...\n");
    return 2;
  }
  const double timeout_ms = std::atof(argv[1]);
  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr || !XShmQueryExtension(x)) {
    std::fprintf(stderr, "tess_screen_poll: no X display with the shared memory extension\n");
    return 1;
  }
  const int screen = DefaultScreen(x);
  const Window root = RootWindow(x, screen);
  XSetWindowBackground(x, root, kRootColour);
  XClearWindow(x, root);
  XSync(x, False);

  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(x, DefaultVisual(x, screen), DefaultDepth(x, screen), ZPixmap,
                                  nullptr, &shm, DisplayWidth(x, screen), DisplayHeight(x, screen));
  shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                     IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  XShmAttach(x, &shm);
  shmctl(shm.shmid, IPC_RMID, nullptr);

  const Clock::time_point t0 = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  double first_change = -1;
  double first_picture = -1;
  int grabs = 0;
  while (first_picture < 0 && ms_since(t0) < timeout_ms) {
    XShmGetImage(x, root, image, 0, 0, AllPlanes);
    ++grabs;
    const int colours = other_colours(image);
    const double now = ms_since(t0);
    if (colours > 0 && first_change < 0) first_change = now;
    if (colours > 1) first_picture = now;
  }
  const double span = ms_since(t0);
  // A program that keeps running after SIGTERM (the emulator turns it into a quit request
  // it does not act on at its prompt) is killed a moment later.
  kill(child, SIGTERM);
  for (int i = 0; i < 50 && waitpid(child, nullptr, WNOHANG) == 0; ++i) usleep(10000);
  if (waitpid(child, nullptr, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  XShmDetach(x, &shm);
  shmdt(shm.shmaddr);
  XDestroyImage(image);
  XCloseDisplay(x);
  std::printf("first_change_ms %.1f first_picture_ms %.1f grab_ms %.2f\n", first_change,
              first_picture, grabs > 0 ? span / grabs : 0.0);
  return first_picture < 0 ? 1 : 0;
}
