// A stretch of a window run made into a video by a headless run of the program, in a process
// of its own: the run's recording on its standard input, the clip's two moments on its
// command line, an argument vector and no shell. The process runs at the lowest priority
// the host has (idle scheduling, the lowest nice value, idle I/O), in a process group of its
// own so that a terminal's Ctrl+C for the window leaves it to finish, and it writes its file
// beside the target and renames it into place when complete, as every run does.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pc::sdl {

struct RenderJob {
  std::string program;    // the executable that renders: this program
  std::string recording;  // the run's recording, as --record writes it
  uint64_t from = 0;      // the clip's first moment, in cycles of the timer's clock
  uint64_t to = 0;        // and the moment it has no frame from
  bool calm = false;      // the run was --calm, and so is its replay
  std::string path;       // the video to make
};

// The render's argument vector, the program first.
std::vector<std::string> render_arguments(const RenderJob& job);

// What became of a render: made, or why not in one line.
struct RenderResult {
  bool made = false;
  std::string why;
};

// One line of why a render's run failed, from its exit `status` (as waitpid gives it) and
// what it wrote on standard error.
std::string render_failure(int status, const std::string& errors);

class RenderProcess {
 public:
  RenderProcess() = default;
  RenderProcess(const RenderProcess&) = delete;
  RenderProcess& operator=(const RenderProcess&) = delete;
  ~RenderProcess();

  // Starts the render; false, with one line, when it cannot be started.
  bool start(const RenderJob& job, std::string* why);
  pid_t pid() const { return pid_; }
  // Blocks until the render's process has ended; whether the file was made.
  RenderResult wait(const std::string& path);

 private:
  pid_t pid_ = -1;
  int errors_ = -1;  // what the process writes on standard error, kept in memory
};

}  // namespace pc::sdl
