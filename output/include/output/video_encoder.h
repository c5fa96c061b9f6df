// The video encoder's side of the line between the program and its video module
// (tessellon-video.so), which alone links FFmpeg's libraries: a run without --video never
// loads them. Only plain types cross the line, as the module carries a C++ runtime of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

enum class VideoFormat { kMp4, kWebm, kGif, kMkv };

// Where the encoder's bytes go: the program's output file, so that the video is written
// beside its target and renamed into place like every other output.
struct VideoSink {
  void* opaque = nullptr;
  // False when the bytes could not be written.
  bool (*write)(void* opaque, const uint8_t* data, size_t bytes) = nullptr;
  // As fseek; false when the file cannot be moved in.
  bool (*seek)(void* opaque, int64_t offset, int whence) = nullptr;
};

struct VideoSettings {
  VideoFormat format = VideoFormat::kMp4;
  int width = 0;  // even, and the frames are this size
  int height = 0;
  int fps = 60;
  // The shape of one pixel of the frames, so that a player shows the picture at 4:3.
  int aspect_num = 1;
  int aspect_den = 1;
  int sample_rate = 0;  // of the mono 16-bit sound; 0: no sound track
  VideoSink sink;
};

class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // The next frame: width x height colour numbers and the RGB each shows, of which only
  // rows `first_row` up to `end_row` differ from the frame before (none: the same again).
  virtual bool frame(const uint8_t* indices, const uint8_t palette[16][3], int first_row,
                     int end_row) = 0;
  // The next `count` samples of the sound track.
  virtual bool sound(const int16_t* samples, size_t count) = 0;
  // Flushes the encoders and completes the container.
  virtual bool finish() = 0;
  // What failed, one line, once a call returned false.
  virtual const char* error() const = 0;
};

// The module's entry: an encoder writing into settings.sink, or null with one line in
// `error` (a codec this FFmpeg lacks, say).
using VideoOpen = VideoEncoder* (*)(const VideoSettings* settings, char* error, size_t size);
inline constexpr char kVideoOpenName[] = "tessellon_video_open";

}  // namespace pc
