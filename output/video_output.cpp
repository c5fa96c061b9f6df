#include "output/video_output.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <system_error>

namespace pc {
namespace {

constexpr char kModule[] = "tessellon-video.so";

// Sound is rendered this far behind the frames, so that a change the tick handler stamps
// with its own tick, a little before the frame that is taken first, is never passed over.
constexpr uint64_t kSoundLagCycles = 2 * kCyclesPerTick;

bool ends_with(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

std::filesystem::path executable_dir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(".") : exe.parent_path();
}

// The places a program in `dir` loads the module from, in order.
std::vector<std::filesystem::path> module_paths(const std::filesystem::path& dir) {
  return {dir / kModule, dir / TESS_VIDEO_MODULE_DIR / kModule};
}

// The module's entry, loaded once a process; null with one line when it cannot be had.
VideoOpen load_module(std::string* why) {
  static VideoOpen entry = nullptr;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::filesystem::path dir = executable_dir();
    for (const std::filesystem::path& path : module_paths(dir)) {
      std::error_code ec;
      if (!std::filesystem::exists(path, ec)) continue;
      void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module == nullptr) {
        failure = std::string("cannot load the video module: ") + dlerror();
        continue;
      }
      entry = reinterpret_cast<VideoOpen>(dlsym(module, kVideoOpenName));
      if (entry != nullptr) return;
      failure = path.string() + " has no video entry";
      dlclose(module);
    }
    if (failure.empty()) {
      failure =
          std::string("the video module ") + kModule + " is not installed beside " + dir.string();
    }
  });
  if (entry == nullptr) *why = failure;
  return entry;
}

bool sink_write(void* opaque, const uint8_t* data, size_t bytes) {
  return static_cast<OutputFile*>(opaque)->write(data, bytes);
}

bool sink_seek(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<OutputFile*>(opaque);
  return file->write(nullptr, 0) && std::fseek(file->stream(), offset, whence) == 0;
}

// The card's column (or row) each of `out` video columns shows: the one under its centre.
void map_axis(int in, int out, std::vector<int>* map) {
  map->resize(static_cast<size_t>(out));
  for (int i = 0; i < out; ++i) {
    (*map)[static_cast<size_t>(i)] =
        static_cast<int>((2 * int64_t{i} + 1) * in / (2 * int64_t{out}));
  }
}

}  // namespace

bool video_module_found(const std::string& program, std::string* why) {
  const std::filesystem::path dir = std::filesystem::path(program).parent_path();
  for (const std::filesystem::path& path : module_paths(dir)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return true;
  }
  *why = std::string("the video module ") + kModule + " is not installed beside " + dir.string();
  return false;
}

bool video_format_of(const std::string& path, VideoFormat* format, std::string* error) {
  static const struct {
    const char* extension;
    VideoFormat format;
  } kFormats[] = {{".mp4", VideoFormat::kMp4},
                  {".webm", VideoFormat::kWebm},
                  {".gif", VideoFormat::kGif},
                  {".mkv", VideoFormat::kMkv}};
  for (const auto& f : kFormats) {
    if (ends_with(path, f.extension)) {
      *format = f.format;
      return true;
    }
  }
  *error = "cannot make the video " + path +
           ": its name ends in none of .mp4, .webm, .gif, .mkv, which give the format";
  return false;
}

VideoOutput::VideoOutput() = default;

VideoOutput::~VideoOutput() {
  abandon();
}

bool VideoOutput::open(const VideoRequest& request, std::string* error, int base) {
  abandon();
  VideoSettings settings;
  if (!video_format_of(request.path, &settings.format, error)) return false;
  std::string why;
  const VideoOpen entry = load_module(&why);
  if (entry == nullptr) {
    *error = "cannot make the video " + request.path + ": " + why;
    return false;
  }
  width_ = request.width;
  height_ = request.height;
  fps_ = settings.format == VideoFormat::kGif ? std::min(request.fps, kGifMaxFps) : request.fps;
  // Opus takes 48 kHz only, and AAC is most at home there; the lossless form keeps the WAV's
  // own rate, so that its samples are the WAV's.
  switch (settings.format) {
    case VideoFormat::kGif:
      sample_rate_ = 0;
      break;
    case VideoFormat::kMkv:
      sample_rate_ = 44100;
      break;
    default:
      sample_rate_ = 48000;
      break;
  }
  settings.width = width_;
  settings.height = height_;
  settings.fps = fps_;
  // Every mode is shown at 4:3, whatever the frame's own shape.
  const int64_t num = 4 * int64_t{height_};
  const int64_t den = 3 * int64_t{width_};
  const int64_t common = std::gcd(num, den);
  settings.aspect_num = static_cast<int>(num / common);
  settings.aspect_den = static_cast<int>(den / common);
  settings.sample_rate = sample_rate_;
  if (!file_.open(request.path, error, base)) return false;
  settings.sink = VideoSink{&file_, sink_write, sink_seek};
  char failure[256] = {};
  encoder_ = entry(&settings, failure, sizeof failure);
  if (encoder_ == nullptr) {
    *error = "cannot make the video " + request.path + ": " + failure;
    file_.abandon();
    return false;
  }
  if (sample_rate_ > 0) synth_ = std::make_unique<SpeakerSynth>(sample_rate_, 1.0);
  scaled_.assign(static_cast<size_t>(width_) * height_, 0);
  started_ = false;
  failed_ = false;
  stop_ = kNever;
  frames_ = 0;
  next_frame_ = kNever;
  last_sample_ = kNever;
  shown_.clear();
  shown_width_ = 0;
  shown_height_ = 0;
  return true;
}

void VideoOutput::schedule() {
  const uint64_t due = moment(frames_);
  next_frame_ = started_ && !failed_ && due < stop_ ? due : kNever;
}

void VideoOutput::start(uint64_t cycles) {
  if (!is_open() || started_) return;
  started_ = true;
  start_ = cycles;
  first_sample_ = sample_rate_ > 0 ? (cycles * sample_rate_ + kTimerHz - 1) / kTimerHz : 0;
  schedule();
}

void VideoOutput::stop_at(uint64_t cycles, uint64_t shown) {
  if (!started_ || cycles >= stop_) return;
  uint64_t showing = shown > start_ ? (shown - start_) * static_cast<uint64_t>(fps_) / kTimerHz : 0;
  while (moment(showing) < shown) ++showing;
  stop_ = std::max({cycles, start_ + 1, moment(showing) + 1});
  // Frames already taken stay in.
  if (frames_ > 0) stop_ = std::max(stop_, moment(frames_ - 1) + 1);
  // The sound ends with the last frame before the stop.
  uint64_t frames = (stop_ - start_) * static_cast<uint64_t>(fps_) / kTimerHz;
  while (moment(frames) < stop_) ++frames;
  while (frames > 0 && moment(frames - 1) >= stop_) --frames;
  last_sample_ = (moment(frames) * sample_rate_ + kTimerHz - 1) / kTimerHz;
  schedule();
}

void VideoOutput::failed() {
  failed_ = true;
  next_frame_ = kNever;
}

void VideoOutput::render_until(uint64_t cycles) {
  if (!synth_ || failed_) return;
  uint64_t target = (cycles * sample_rate_ + kTimerHz - 1) / kTimerHz;
  if (started_) target = std::min(target, last_sample_);
  sound_.resize(4096);
  while (synth_->samples_rendered() < target) {
    const uint64_t at = synth_->samples_rendered();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sound_.size(), target - at));
    synth_->render(sound_.data(), n);
    // Only the clip's own stretch of the run's sound goes into the video.
    if (!started_ || at + n <= first_sample_) continue;
    const size_t skip = at < first_sample_ ? static_cast<size_t>(first_sample_ - at) : 0;
    if (!encoder_->sound(sound_.data() + skip, n - skip)) return failed();
  }
}

void VideoOutput::encode_frame(const VideoCard& card) {
  const ModeInfo& mode = card.mode();
  const size_t width = static_cast<size_t>(mode.width);
  native_.resize(width * mode.height);
  uint8_t palette[16][3];
  {
    std::lock_guard<std::mutex> hold(card.lock());
    card.scanout_indices(native_.data());
    card.palette_rgb(palette);
  }
  // Only the card's rows that changed are scaled and converted again: mostly a few, or none.
  int low = 0;
  int high = mode.height;
  if (mode.width == shown_width_ && mode.height == shown_height_ &&
      std::memcmp(palette, shown_palette_, sizeof palette) == 0) {
    const auto row_same = [&](int y) {
      return std::memcmp(native_.data() + y * width, shown_.data() + y * width, width) == 0;
    };
    while (low < high && row_same(low)) ++low;
    while (high > low && row_same(high - 1)) --high;
  } else {
    map_axis(mode.width, width_, &columns_);
    map_axis(mode.height, height_, &rows_);
    shown_width_ = mode.width;
    shown_height_ = mode.height;
    std::memcpy(shown_palette_, palette, sizeof palette);
  }
  const int first =
      static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), low) - rows_.begin());
  const int end =
      static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), high) - rows_.begin());
  for (int y = first; y < end; ++y) {
    uint8_t* out = scaled_.data() + static_cast<size_t>(y) * width_;
    if (y > first && rows_[y] == rows_[y - 1]) {
      std::memcpy(out, out - width_, static_cast<size_t>(width_));
      continue;
    }
    const uint8_t* in = native_.data() + static_cast<size_t>(rows_[y]) * width;
    for (int x = 0; x < width_; ++x) out[x] = in[columns_[x]];
  }
  if (low < high) shown_.swap(native_);
  if (!encoder_->frame(scaled_.data(), shown_palette_, first, end)) failed();
}

void VideoOutput::take(const VideoCard& card, uint64_t cycles) {
  while (next_frame_ != kNever && next_frame_ <= cycles) {
    // Sound first up to a little before this frame, so the muxer gets both in step.
    if (next_frame_ > kSoundLagCycles) render_until(next_frame_ - kSoundLagCycles);
    encode_frame(card);
    ++frames_;
    schedule();
  }
}

void VideoOutput::change(const SpeakerChange& change) {
  if (!synth_) return;
  render_until(change.cycles);
  // Past the clip's end nothing more is heard, and nothing more is kept.
  if (synth_->samples_rendered() >= last_sample_) return;
  synth_->change(change);
}

bool VideoOutput::finish(const VideoCard& card, uint64_t end_cycles, std::string* error) {
  if (!is_open()) return true;
  const auto fail = [&](const std::string& why) {
    *error = "cannot make the video " + file_.path() + ": " + why;
    abandon();
    return false;
  };
  if (!started_) return fail("the run ended before the clip's first moment");
  // The frames due before the end, the screen as the run left it.
  const uint64_t last = std::min(end_cycles, stop_);
  while (!failed_ && next_frame_ != kNever && next_frame_ < last) {
    encode_frame(card);
    ++frames_;
    schedule();
  }
  if (!failed_ && frames_ == 0) {
    encode_frame(card);
    ++frames_;
  }
  // The sound lasts exactly as long as the frames.
  if (synth_ && !failed_) {
    last_sample_ = (moment(frames_) * sample_rate_ + kTimerHz - 1) / kTimerHz;
    render_until(moment(frames_));
  }
  if (failed_ || !encoder_->finish()) {
    // A write that failed is the file's to tell, naming the system's reason.
    std::string written;
    if (!file_.write(nullptr, 0) && !file_.commit(&written)) {
      *error = written;
      abandon();
      return false;
    }
    return fail(encoder_->error());
  }
  delete encoder_;
  encoder_ = nullptr;
  synth_.reset();
  if (!file_.commit(error)) {
    abandon();
    return false;
  }
  return true;
}

void VideoOutput::abandon() {
  delete encoder_;
  encoder_ = nullptr;
  synth_.reset();
  next_frame_ = kNever;
  file_.abandon();
}

}  // namespace pc
