/*
 * Reads finished video files back through the ffprobe and ffmpeg command-line tools and compares
 * decoded frames with card snapshots. Frames runs ffmpeg as a pipe of raw RGB bytes cut into
 * frames by size alone, so the width and height given must be those of the decoded video.
 * last_frame and frame_at drain such a pipe and keep the last whole frame. frame_differs then
 * demands exact colours at each video pixel, while frame_error measures how far the colours stray.
 */
#include "tests/support/video_probe.h"

#include <algorithm>
#include <cstdlib>

namespace scenario {

std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  // Only standard output is captured and the exit status is dropped, so an empty result can also
  // mean that the command failed.
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::string probe(const std::filesystem::path& file, const std::string& entry, const char* stream) {
  std::string out =
      output_of("ffprobe -v error -count_frames -select_streams " + std::string(stream) +
                " -show_entries " + entry + " -of default=nw=1:nk=1 '" + file.string() + "'");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

Frames::Frames(const std::filesystem::path& file, int width, int height, const std::string& filter,
               const std::string& input)
    : bytes_(static_cast<size_t>(width) * height * 3) {
  // Options in input stand before -i and so apply to reading the file, such as a seek; filter
  // stands after it and applies to the output. Both reach the shell unquoted, so the caller brings
  // any quotes they need.
  const std::string command = "ffmpeg -v error " + input + " -i '" + file.string() + "' " +
                              (filter.empty() ? "" : "-vf " + filter + " ") +
                              "-f rawvideo -pix_fmt rgb24 -";
  pipe_ = ::popen(command.c_str(), "r");
}

Frames::~Frames() {
  if (pipe_ != nullptr) ::pclose(pipe_);
}

bool Frames::next(std::vector<uint8_t>* rgb) {
  rgb->resize(bytes_);
  // A partial frame at the end counts as no frame. rgb may then hold leftover bytes, which is why
  // the callers swap it into last only after a success.
  return pipe_ != nullptr && std::fread(rgb->data(), 1, bytes_, pipe_) == bytes_;
}

std::vector<uint8_t> last_frame(const std::filesystem::path& file, int width, int height) {
  // Decoding starts half a second before the end of the file, so only the tail is read; the result
  // is empty if no frame comes out.
  Frames decoded(file, width, height, "", "-sseof -0.5");
  std::vector<uint8_t> rgb, last;
  while (decoded.next(&rgb)) last.swap(rgb);
  return last;
}

std::vector<uint8_t> frame_at(const std::filesystem::path& file, int width, int height,
                              double seconds) {
  // Every frame up to then, the last kept: a frame that lasts is shown until the next, and
  // a seek would land wherever the file's index (or its lack of one) says.
  char filter[96];
  // The backslash keeps ffmpeg from taking the comma as the end of the filter, and the single
  // quotes keep the shell away from the brackets. For 1.5 seconds the filter reads
  // select=lte(t\,1.500000).
  std::snprintf(filter, sizeof filter, "'select=lte(t\\,%.6f)'", seconds);
  Frames decoded(file, width, height, std::string(filter) + " -fps_mode passthrough");
  std::vector<uint8_t> rgb, last;
  while (decoded.next(&rgb)) last.swap(rgb);
  return last;
}

namespace {

// The snapshot's card pixel under the centre of video pixel (x, y).
const uint8_t* shown_at(const Snapshot& snap, int x, int y, int width, int height) {
  // This is (x + 0.5) * snap.w / width, doubled to stay in whole numbers. With a card 640 wide and
  // a video 1280 wide, x = 3 gives 7 * 640 / 2560, rounded down to 1.
  const int sx = static_cast<int>((2LL * x + 1) * snap.w / (2LL * width));
  const int sy = static_cast<int>((2LL * y + 1) * snap.h / (2LL * height));
  return snap.palette[snap.at(sx, sy)];
}

}  // namespace

std::string frame_differs(const std::vector<uint8_t>& rgb, int width, int height,
                          const Snapshot& snap) {
  if (rgb.size() != static_cast<size_t>(width) * height * 3)
    return "the frame has " + std::to_string(rgb.size()) + " bytes, not " +
           std::to_string(static_cast<size_t>(width) * height * 3) + " (" +
           std::to_string(width) + " x " + std::to_string(height) + " RGB)";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* want = shown_at(snap, x, y, width, height);
      const uint8_t* got = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
        char text[160];
        std::snprintf(text, sizeof text, "(%d, %d) is %d %d %d, %s shows %d %d %d there", x, y,
                      got[0], got[1], got[2], snap.file.c_str(), want[0], want[1], want[2]);
        return text;
      }
    }
  }
  return "";
}

FrameError frame_error(const std::vector<uint8_t>& rgb, int width, int height, const Snapshot& snap,
                       int far) {
  FrameError error;
  // A frame of the wrong size gets the worst possible values, so that any sensible limit on them
  // fails.
  if (rgb.size() != static_cast<size_t>(width) * height * 3) return {255, 1};
  double sum = 0;
  long off = 0;
  for (int sy = 0; sy < snap.h; ++sy) {
    for (int sx = 0; sx < snap.w; ++sx) {
      // The reverse of shown_at: each card pixel is compared with the one video pixel under its
      // centre, so the result does not depend on the scale.
      const int x = static_cast<int>((2LL * sx + 1) * width / (2LL * snap.w));
      const int y = static_cast<int>((2LL * sy + 1) * height / (2LL * snap.h));
      const uint8_t* want = snap.palette[snap.at(sx, sy)];
      const uint8_t* got = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int{got[c]} - int{want[c]});
        sum += d;
        worst = std::max(worst, d);
      }
      // A pixel counts once, by its worst channel. With far = 40, differences of 10, 50 and 0 add
      // 60 to sum and 1 to off.
      if (worst > far) ++off;
    }
  }
  const double pixels = static_cast<double>(snap.w) * snap.h;
  error.mean = sum / (3 * pixels);
  error.far_share = off / pixels;
  return error;
}

}  // namespace scenario
