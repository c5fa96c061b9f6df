// Ctrl+F7: a stretch of what the window runs, recorded and made into a video in the
// background. The key asks the core for a mark of the moment; the first mark starts the
// recording, the next stops it, and the run's recording as it stands then (every key with
// its moment, the time of day and the pace), with the two moments, goes to a headless run of
// this program that renders the clip as an MP4 (see video_render.h): every frame of the
// emulated run exact, whatever the window dropped, with the speaker's sound. Pauses and
// speed changes are the host's and are not in it. A step of the transport, or the end of
// the run (the window closed, Ctrl+F9, the book's own end), ends a recording under way at
// that moment, as the key would.
//
// The file goes to $XDG_VIDEOS_DIR/tessellon/ (else the user-dirs file's, else
// ~/Videos/tessellon/), named tessellon-YYYYMMDD-HHMMSS.mp4 (-1, -2 ... within a second),
// the name claimed by an empty file until the render puts the video in its place. Its path
// is printed on standard output and shown on the window when it is complete, or one line
// says why it could not be made. Renders still under way when the window closes go on by
// themselves and complete their files; the window says so on standard error.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"

namespace pc::sdl {

class VideoRecorder {
 public:
  // Hands the core its mark sink: made before the program starts. `calm`: the run is
  // --calm, and so must its replay be.
  VideoRecorder(Core& core, bool calm);
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;
  // After the program has ended: waits until every render asked for has started its process,
  // never for one to end.
  ~VideoRecorder();

  // Display thread, before the first toggle: how to make it look at take_note() soon, from
  // any thread (null: it looks anyway, as a test's hands do).
  void set_wake(std::function<void()> wake);
  // Display thread: Ctrl+F7. The caller then wakes the port's nap, so that the core takes
  // the mark at once. False, with a line to show, when no video can be made here.
  bool toggle();
  // Display thread: the oldest line not yet shown, once; false when none is new. Of lines
  // that come together, the last is the one left showing.
  bool take_note(std::string* line);

  struct Shared;

 private:
  // Program thread: a mark of the run.
  void marked(const RunMark& mark);

  Core& core_;
  const bool calm_;
  const std::string program_;
  std::shared_ptr<Shared> shared_;
  // Program thread.
  bool recording_ = false;
  uint64_t from_ = 0;
  std::time_t begun_ = 0;  // when, on the host's calendar: the file's name
};

// The folder videos go to: `videos` ($XDG_VIDEOS_DIR) when set, else the user-dirs file's
// XDG_VIDEOS_DIR (its text in `user_dirs`), else ~/Videos; then "tessellon" inside it.
std::string video_dir(const char* videos, const char* home, const std::string& user_dirs);

// What became of one render, for whoever waits for them (a test).
struct VideoRenderReport {
  std::string path;                    // the file it made, or would have
  std::vector<std::string> arguments;  // the render's argument vector, the program first
  std::string recording;               // what it read on standard input
  bool made = false;
  std::string line;  // the line the window showed at its end
};
// Blocks until every render of this process has ended; the reports of those that ended since
// the last call, in the order they ended.
std::vector<VideoRenderReport> wait_for_video_renders();
// Marks the recorders of this process have taken, starts and stops alike.
uint64_t video_marks_taken();
// The program renders run: this process's own executable unless set otherwise here (a test
// runs the program of its build folder).
void set_video_renderer(const std::string& program);

}  // namespace pc::sdl
