// The video output of a build without FFmpeg (the page's), which writes no files: anything
// that asks for a video is told why it cannot have one.
#include "output/video_output.h"

namespace pc {

bool video_format_of(const std::string& path, VideoFormat*, std::string* error) {
  *error = "cannot make the video " + path + ": this build of tessellon makes no videos";
  return false;
}

VideoOutput::VideoOutput() = default;

VideoOutput::~VideoOutput() = default;

bool VideoOutput::open(const VideoRequest& request, std::string* error, int) {
  VideoFormat ignored;
  return video_format_of(request.path, &ignored, error);
}

void VideoOutput::start(uint64_t) {}

void VideoOutput::stop_at(uint64_t, uint64_t) {}

void VideoOutput::take(const VideoCard&, uint64_t) {}

void VideoOutput::change(const SpeakerChange&) {}

bool VideoOutput::finish(const VideoCard&, uint64_t, std::string*) {
  return true;
}

void VideoOutput::abandon() {}

}  // namespace pc
