// Videos read back with Debian's ffprobe and ffmpeg, for the suites that check what --video
// and the window's record key wrote: a stream's facts, the frames decoded to RGB, and the
// first pixel where a frame does not show a snapshot as the video shows every mode.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace scenario {

// A shell command's standard output (the commands are the tests' own, paths quoted).
std::string output_of(const std::string& command);

// ffprobe's value of one entry ("stream=nb_read_frames") of the first video (or audio)
// stream, or of the container.
std::string probe(const std::filesystem::path& file, const std::string& entry,
                  const char* stream = "v:0");

// The video's frames decoded to RGB, one at a time, at the size they were made; `input`
// goes before the file.
class Frames {
 public:
  Frames(const std::filesystem::path& file, int width, int height, const std::string& filter = "",
         const std::string& input = "");
  ~Frames();
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;
  // The next frame's bytes, or false at the end.
  bool next(std::vector<uint8_t>* rgb);

 private:
  size_t bytes_;
  FILE* pipe_ = nullptr;
};

// The video's last frame.
std::vector<uint8_t> last_frame(const std::filesystem::path& file, int width, int height);
// The frame shown `seconds` into the video; empty when there is none.
std::vector<uint8_t> frame_at(const std::filesystem::path& file, int width, int height,
                              double seconds);

// The first pixel of a `width` x `height` frame that does not show the snapshot as the
// video shows every mode (at 4:3, each pixel the card's pixel under its centre), or "".
std::string frame_differs(const std::vector<uint8_t>& rgb, int width, int height,
                          const Snapshot& snap);

// How far a frame of a lossy video is from the snapshot, at each card pixel's centre: the
// mean difference of a channel, and the share of card pixels some channel of which is more
// than `far` off.
struct FrameError {
  double mean = 0;
  double far_share = 0;
};
FrameError frame_error(const std::vector<uint8_t>& rgb, int width, int height, const Snapshot& snap,
                       int far = 64);

}  // namespace scenario
