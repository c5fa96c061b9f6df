#include "video_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "output/message_text.h"
#include "output/video_output.h"
#include "screenshot.h"
#include "video_render.h"

namespace pc::sdl {

// What the recorder, its render threads and the window share; it outlives the recorder for
// as long as a render runs.
struct VideoRecorder::Shared {
  std::mutex lock;
  std::condition_variable changed;
  bool window = true;  // the window is there to be woken
  std::function<void()> wake;
  std::deque<std::string> notes;     // the lines waiting to be shown, oldest first
  int starting = 0;                  // renders whose process has not started (or failed to)
  std::vector<std::string> running;  // the files of renders under way
  // Atomics the two threads look at without the lock.
  std::atomic<bool> active{false};  // a recording is under way

  void say(const std::string& line) {
    const std::lock_guard<std::mutex> guard(lock);
    notes.push_back(line);
    if (window && wake) wake();
  }
};

namespace {

// Every render of the process, for wait_for_video_renders(); never destroyed, so a render
// that ends while the process exits finds it still there.
struct Registry {
  std::mutex lock;
  std::condition_variable ended;
  int running = 0;
  std::vector<VideoRenderReport> reports;
  std::string program;
  std::atomic<uint64_t> marks{0};
};

Registry& registry() {
  static Registry* const r = new Registry;
  return *r;
}

std::string renderer() {
  {
    const std::lock_guard<std::mutex> guard(registry().lock);
    if (!registry().program.empty()) return registry().program;
  }
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("/proc/self/exe") : self.string();
}

// A new file in the videos folder, made empty and exclusively so that no other render, of
// this process or another, takes its name.
bool claim_video(std::time_t begun, std::string* path, std::string* why) {
  const std::string dir =
      video_dir(std::getenv("XDG_VIDEOS_DIR"), std::getenv("HOME"), user_dirs_text());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    *why = "cannot make the folder " + dir + ": " + ec.message();
    return false;
  }
  std::tm local{};
  localtime_r(&begun, &local);
  for (int n = 0; n < 1000; ++n) {
    const std::string candidate = dir + "/" + stamped_name(local, n, ".mp4");
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      *path = candidate;
      return true;
    }
    if (errno != EEXIST) {
      *why = "cannot make " + candidate + ": " + std::strerror(errno);
      return false;
    }
  }
  *why = dir + " has no free video name";
  return false;
}

// The claimed name is let go when no video came to take it.
void unclaim(const std::string& path) {
  struct stat info {};
  if (!path.empty() && ::stat(path.c_str(), &info) == 0 && info.st_size == 0) {
    ::unlink(path.c_str());
  }
}

void render(std::shared_ptr<VideoRecorder::Shared> shared, RenderJob job, std::time_t begun) {
  std::string why;
  RenderProcess process;
  const bool started = claim_video(begun, &job.path, &why) && process.start(job, &why);
  if (!started) unclaim(job.path);
  {
    const std::lock_guard<std::mutex> guard(shared->lock);
    --shared->starting;
    if (started) shared->running.push_back(job.path);
  }
  shared->changed.notify_all();
  bool made = false;
  if (started) {
    const RenderResult result = process.wait(job.path);
    made = result.made;
    why = result.why;
    if (!made) unclaim(job.path);
  }
  const std::string line = made ? "Video saved: " + job.path : "Video not made: " + why;
  if (made) {
    std::printf("%s\n", job.path.c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "tessellon: video not made: %s\n", escaped(why).c_str());
  }
  {
    const std::lock_guard<std::mutex> guard(shared->lock);
    std::erase(shared->running, job.path);
  }
  shared->say(line);
  Registry& r = registry();
  {
    const std::lock_guard<std::mutex> guard(r.lock);
    r.reports.push_back({job.path, render_arguments(job), job.recording, made, line});
    --r.running;
  }
  r.ended.notify_all();
}

}  // namespace

VideoRecorder::VideoRecorder(Core& core, bool calm)
    : core_(core), calm_(calm), program_(renderer()), shared_(std::make_shared<Shared>()) {
  core_.set_mark_sink([this](const RunMark& mark) { marked(mark); });
}

VideoRecorder::~VideoRecorder() {
  std::unique_lock<std::mutex> guard(shared_->lock);
  shared_->window = false;
  shared_->changed.wait(guard, [this] { return shared_->starting == 0; });
  for (const std::string& path : shared_->running) {
    std::fprintf(stderr,
                 "tessellon: the video %s is still being made; it takes its place there when "
                 "complete\n",
                 escaped(path).c_str());
  }
}

void VideoRecorder::set_wake(std::function<void()> wake) {
  const std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->wake = std::move(wake);
}

bool VideoRecorder::toggle() {
  std::string why;
  // Told before a recording starts rather than after it ends.
  if (!shared_->active.load() && !video_module_found(program_, &why)) {
    shared_->say("Cannot record a video: " + why);
    return false;
  }
  core_.request_mark();
  return true;
}

bool VideoRecorder::take_note(std::string* line) {
  const std::lock_guard<std::mutex> guard(shared_->lock);
  if (shared_->notes.empty()) return false;
  *line = std::move(shared_->notes.front());
  shared_->notes.pop_front();
  return true;
}

void VideoRecorder::marked(const RunMark& mark) {
  if (!recording_) {
    if (mark.kind != RunMark::Kind::kAsked) return;
    registry().marks.fetch_add(1);
    recording_ = true;
    from_ = mark.cycles;
    begun_ = std::time(nullptr);
    shared_->active.store(true);
    shared_->say("Recording a video; Ctrl+F7 stops");
    return;
  }
  if (mark.kind == RunMark::Kind::kAsked) registry().marks.fetch_add(1);
  recording_ = false;
  shared_->active.store(false);
  if (mark.cycles <= from_) {
    shared_->say("Recording stopped: nothing was recorded");
    return;
  }
  shared_->say(mark.kind == RunMark::Kind::kStepped
                   ? "The step ended the recording; making the video"
                   : "Recording stopped; making the video");
  RenderJob job;
  job.program = program_;
  job.recording = mark.recording;
  job.from = from_;
  job.to = mark.cycles;
  job.calm = calm_;
  {
    const std::lock_guard<std::mutex> guard(shared_->lock);
    ++shared_->starting;
  }
  {
    const std::lock_guard<std::mutex> guard(registry().lock);
    ++registry().running;
  }
  std::thread(render, shared_, std::move(job), begun_).detach();
}

std::string video_dir(const char* videos, const char* home, const std::string& user_dirs) {
  return user_dir("XDG_VIDEOS_DIR", videos, home, user_dirs, "Videos") + "/tessellon";
}

std::vector<VideoRenderReport> wait_for_video_renders() {
  Registry& r = registry();
  std::unique_lock<std::mutex> guard(r.lock);
  r.ended.wait(guard, [&] { return r.running == 0; });
  std::vector<VideoRenderReport> out;
  out.swap(r.reports);
  return out;
}

uint64_t video_marks_taken() {
  return registry().marks.load();
}

void set_video_renderer(const std::string& program) {
  const std::lock_guard<std::mutex> guard(registry().lock);
  registry().program = program;
}

}  // namespace pc::sdl
