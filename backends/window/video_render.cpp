#include "video_render.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace pc::sdl {

namespace {

// ioprio_set(2)'s names, which the C library does not carry.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;

// The most of a render's standard error that is kept for its one line.
constexpr off_t kErrorsKept = 64 * 1024;

// The calling thread, and so every process it starts, at the host's lowest priority: idle
// scheduling (it runs only when nothing else wants the processor), the lowest nice value and
// idle I/O. Each step is the most the host allows; none is needed for the others.
void lowest_priority_for_this_thread() {
  sched_param none{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
  // On Linux a thread's own id names that thread alone.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
  syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioClassIdle << kIoprioClassShift);
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return ::lseek(fd, 0, SEEK_SET) == 0;
}

std::string read_kept(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0) return "";
  const off_t from = info.st_size > kErrorsKept ? info.st_size - kErrorsKept : 0;
  std::string text(static_cast<size_t>(info.st_size - from), '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), from);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

}  // namespace

std::vector<std::string> render_arguments(const RenderJob& job) {
  std::vector<std::string> args = {job.program,    "--headless",
                                   "--keys-file",  "-",
                                   "--video",      job.path,
                                   "--video-from", "@" + std::to_string(job.from),
                                   "--video-to",   "@" + std::to_string(job.to)};
  if (job.calm) args.emplace_back("--calm");
  return args;
}

std::string render_failure(int status, const std::string& errors) {
  // The last line the run said, without the program's name before it.
  std::string line;
  size_t end = errors.size();
  while (end > 0 && (errors[end - 1] == '\n' || errors[end - 1] == '\r')) --end;
  const size_t start = errors.rfind('\n', end == 0 ? 0 : end - 1);
  line = errors.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1));
  static const char kName[] = "tessellon: ";
  if (line.rfind(kName, 0) == 0) line.erase(0, sizeof kName - 1);
  if (WIFSIGNALED(status)) {
    const std::string by =
        std::string("its run was ended by signal ") + std::to_string(WTERMSIG(status));
    return line.empty() ? by : line + " (" + by + ")";
  }
  if (!line.empty()) return line;
  return "its run ended with status " +
         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " and no file";
}

RenderProcess::~RenderProcess() {
  if (errors_ >= 0) ::close(errors_);
}

bool RenderProcess::start(const RenderJob& job, std::string* why) {
  const int input = ::memfd_create("tessellon-recording", MFD_CLOEXEC);
  errors_ = ::memfd_create("tessellon-render-errors", MFD_CLOEXEC);
  if (input < 0 || errors_ < 0 || !write_all(input, job.recording)) {
    *why = std::string("cannot hand the recording to the render: ") + std::strerror(errno);
    if (input >= 0) ::close(input);
    return false;
  }
  const std::vector<std::string> args = render_arguments(job);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors_, 2);
  // Nothing of the window (its display connection, its audio device) goes with it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own, the signals as a fresh process has them.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // The process takes this thread's priority with it from its first instruction on.
  lowest_priority_for_this_thread();
  const int rc =
      ::posix_spawn(&pid_, job.program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input);
  if (rc != 0) {
    pid_ = -1;
    *why = "cannot start " + job.program + ": " + std::strerror(rc);
    return false;
  }
  return true;
}

RenderResult RenderProcess::wait(const std::string& path) {
  RenderResult result;
  int status = 0;
  pid_t ended = -1;
  do {
    ended = ::waitpid(pid_, &status, 0);
  } while (ended < 0 && errno == EINTR);
  pid_ = -1;
  if (ended < 0) {
    result.why = std::string("lost sight of the render: ") + std::strerror(errno);
    return result;
  }
  struct stat info {};
  const bool file = ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && file) {
    result.made = true;
    return result;
  }
  result.why = render_failure(status, read_kept(errors_));
  return result;
}

}  // namespace pc::sdl
