// --video: the screen at every frame moment of a clip of the run, scaled to the video's size
// at 4:3, with the speaker in step, through the video module (tessellon-video.so) that alone
// links FFmpeg. The file is written beside its target and renamed into place when complete.
// Frames go to the encoder as they are taken and sound as it is rendered, so a video of any
// length needs the memory of a few frames.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "output/output_file.h"
#include "output/speaker_synth.h"
#include "output/video_encoder.h"

namespace pc {

struct VideoRequest {
  std::string path;
  int width = 1440;
  int height = 1080;
  int fps = 60;
};

// The format `path` names by its extension (.mp4, .webm, .gif, .mkv); false, with one line,
// for any other.
bool video_format_of(const std::string& path, VideoFormat* format, std::string* error);

// Whether the video module is there for the program at `program`: beside it, or in the
// installed module folder relative to it, where a run of that program would load it from.
// Nothing is loaded; false, with one line, when it is in neither place.
bool video_module_found(const std::string& program, std::string* why);

// A GIF holds at most this many frames a second: players show none faster.
inline constexpr int kGifMaxFps = 50;

class VideoOutput {
 public:
  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

  VideoOutput();
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;
  ~VideoOutput();

  // Loads the module and starts the file (a relative path taken from `base`); false, with
  // one line, when the format, a codec or the file cannot be had.
  bool open(const VideoRequest& request, std::string* error, int base = AT_FDCWD);
  bool is_open() const { return encoder_ != nullptr; }
  int fps() const { return fps_; }
  // The clip begins at `cycles` (its first frame is the screen then); only once a run.
  void start(uint64_t cycles);
  bool started() const { return started_; }
  // The clip has no frame at or after `cycles`, once a frame has shown the screen as it
  // stands at `shown`.
  void stop_at(uint64_t cycles, uint64_t shown = 0);
  // Where the next frame is due; kNever when the clip has not begun or is over.
  uint64_t next_frame() const { return next_frame_; }
  // Every frame due by `cycles`, each what `card` shows now.
  void take(const VideoCard& card, uint64_t cycles);
  // The speaker changed; the sound before it is rendered first.
  void change(const SpeakerChange& change);
  // The run ended at `end_cycles` with `card` showing what it left: the last frames and the sound
  // up to the end of the last frame, the container completed and renamed into place; false, with
  // one line, when anything failed, and then no file is left.
  bool finish(const VideoCard& card, uint64_t end_cycles, std::string* error);
  // Drops the file: the target stays as it was.
  void abandon();

 private:
  uint64_t moment(uint64_t frame) const {
    return start_ + (frame * kTimerHz + static_cast<uint64_t>(fps_) - 1) / fps_;
  }
  void schedule();
  void render_until(uint64_t cycles);
  void encode_frame(const VideoCard& card);
  void failed();

  OutputFile file_;
  VideoEncoder* encoder_ = nullptr;
  std::unique_ptr<SpeakerSynth> synth_;
  int width_ = 0;
  int height_ = 0;
  int fps_ = 60;
  int sample_rate_ = 0;
  bool started_ = false;
  bool failed_ = false;
  uint64_t start_ = 0;
  uint64_t stop_ = kNever;
  uint64_t frames_ = 0;  // taken so far
  uint64_t next_frame_ = kNever;
  uint64_t first_sample_ = 0;  // the clip's first sample of the run's sound
  uint64_t last_sample_ = kNever;
  // The last frame taken, at the card's own size, to know a repeated one.
  std::vector<uint8_t> shown_;
  uint8_t shown_palette_[16][3] = {};
  int shown_width_ = 0;
  int shown_height_ = 0;
  std::vector<uint8_t> native_;
  std::vector<uint8_t> scaled_;
  std::vector<int> columns_;  // the card's column of each of the video's
  std::vector<int> rows_;
  std::vector<int16_t> sound_;
};

}  // namespace pc
