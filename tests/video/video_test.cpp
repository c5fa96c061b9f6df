// --video decoded back with Debian's ffmpeg and ffprobe: the lossless form's frames are the
// snapshots taken at the same moments, its sound is the WAV of the same run, the GIF holds
// the card's colours exactly, clips begin and end where their bounds say, and every failure
// is one line, status 2 and no file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/sanitizer.h"
#include "tests/support/scenario.h"
#include "tests/support/video_probe.h"

namespace {
namespace fs = std::filesystem;
using scenario::frame_differs;
using scenario::Frames;
using scenario::last_frame;
using scenario::output_of;
using scenario::probe;

// A folder for one test.
struct Folder {
  fs::path dir;
  Folder() {
    dir = fs::temp_directory_path() /
          ("tess_video_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path operator/(const std::string& name) const { return dir / name; }
};

// The 16-bit mono samples of a WAV file, or of a video's sound decoded at `rate`.
std::vector<int16_t> wav_samples(const fs::path& wav) {
  const std::string bytes = scenario::read_file(wav);
  std::vector<int16_t> out(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
  if (!out.empty()) std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
  return out;
}

std::vector<int16_t> decoded_sound(const fs::path& video, int rate) {
  const std::string bytes = output_of("ffmpeg -v error -i '" + video.string() + "' -vn -ac 1 -ar " +
                                      std::to_string(rate) + " -f s16le -");
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// The lag (in samples, within +-`range`) at which `b` best matches `a`, by normalised
// cross-correlation, and how well.
std::pair<int, double> best_lag(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                                int range) {
  std::pair<int, double> best{0, -2};
  const long n = static_cast<long>(std::min(a.size(), b.size()));
  for (int lag = -range; lag <= range; ++lag) {
    double ab = 0, aa = 0, bb = 0;
    for (long i = std::max(0L, -static_cast<long>(lag)); i < n && i + lag < n; ++i) {
      const double x = a[static_cast<size_t>(i)];
      const double y = b[static_cast<size_t>(i + lag)];
      ab += x * y;
      aa += x * x;
      bb += y * y;
    }
    const double r = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
    if (r > best.second) best = {lag, r};
  }
  return best;
}

double ms_of(const std::string& seconds) {
  return std::atof(seconds.c_str()) * 1000;
}

TEST(Video, LosslessFramesAreTheSnapshotsTakenAtTheSameMoments) {
  Folder f;
  // The opening picture as it appears and the title's attractor with its blinking palette:
  // frames every 20 ms, and a snapshot at each of those moments but the first.
  const scenario::Run run =
      scenario::run_tessellon({"--video", (f / "v.mkv").string(), "--video-size", "640x480",
                               "--video-fps", "50", "--snap-on", "every=20"},
                              "+7000 space");
  ASSERT_EQ(run.status, 3) << run.err;
  ASSERT_GT(run.snaps.size(), 600u);
  const fs::path video = f / "v.mkv";
  EXPECT_EQ(probe(video, "stream=codec_name"), "ffv1");
  EXPECT_EQ(probe(video, "stream=avg_frame_rate"), "50/1");
  const int frames = std::atoi(probe(video, "stream=nb_read_frames").c_str());
  EXPECT_EQ(frames, static_cast<int>(run.snaps.size()) + 1);
  EXPECT_NEAR(ms_of(probe(video, "format=duration")), frames * 20.0, 1);
  Frames decoded(video, 640, 480);
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(decoded.next(&rgb)) << "no frame at the start";
  int compared = 0;
  for (const scenario::Snapshot& snap : run.snaps) {
    ASSERT_TRUE(decoded.next(&rgb)) << "no frame for " << snap.file;
    const std::string differs = frame_differs(rgb, 640, 480, snap);
    ASSERT_EQ(differs, "") << "frame " << compared + 1;
    ++compared;
  }
  EXPECT_FALSE(decoded.next(&rgb)) << "a frame after the last snapshot";
}

TEST(Video, EveryModeIsShownAt43AndWholeMultiplesPixelForPixel) {
  // The menu (640 x 350) at the default size and at its own, and the opening (640 x 480) at
  // twice its size: the last frame of a clip of one key wait shows that wait's snapshot.
  const struct {
    const char* size;
    int width, height;
    const char* keys;
    const char* to;
    const char* aspect;
  } cases[] = {
      {"1440x1080", 1440, 1080, "+7000 space +8000 esc", "1", "1:1"},
      {"1280x960", 1280, 960, "+7000 space", "0", "1:1"},
      {"640x350", 640, 350, "+7000 space +8000 esc", "1", "35:48"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Folder f;
    const fs::path video = f / "v.mkv";
    const scenario::Run run =
        scenario::run_tessellon({"--video", video.string(), "--video-size", c.size, "--video-from",
                                 c.to, "--video-to", c.to},
                                c.keys);
    ASSERT_LE(run.status, 3) << run.err;
    const size_t wait = static_cast<size_t>(std::atoi(c.to));
    ASSERT_GT(run.snaps.size(), wait);
    EXPECT_EQ(probe(video, "stream=sample_aspect_ratio"), c.aspect);
    EXPECT_EQ(probe(video, "stream=display_aspect_ratio"), "4:3");
    const std::vector<uint8_t> last = last_frame(video, c.width, c.height);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(frame_differs(last, c.width, c.height, run.snaps[wait]), "");
    if (c.width % run.snaps[wait].w == 0 && c.height % run.snaps[wait].h == 0) {
      // Each card pixel a whole block of one colour.
      const int k = c.width / run.snaps[wait].w;
      for (int y = 0; y < c.height; y += k) {
        for (int x = 0; x < c.width; x += k) {
          const uint8_t* corner = &last[(static_cast<size_t>(y) * c.width + x) * 3];
          const uint8_t* far = &last[(static_cast<size_t>(y + k - 1) * c.width + x + k - 1) * 3];
          ASSERT_TRUE(std::equal(corner, corner + 3, far)) << x << ", " << y;
        }
      }
    }
  }
}

TEST(Video, SoundIsTheWavOfTheSameRunInStepWithThePictures) {
  // The opening's tune, whole: the lossless form keeps the WAV's own samples; the lossy
  // ones are within one frame of them.
  const struct {
    const char* name;
    bool exact;
  } cases[] = {{"v.mkv", true}, {"v.mp4", false}, {"v.webm", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    const fs::path video = f / c.name;
    scenario::RunOptions options;
    options.wav = true;
    options.snap = false;
    options.extra = {"--video", video.string(), "--video-size", "320x240"};
    const scenario::Run run = scenario::run_tessellon({}, "+14000 space +8000 esc", options);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int16_t> wav = wav_samples(run.wav);
    const std::vector<int16_t> sound = decoded_sound(video, 44100);
    ASSERT_GT(wav.size(), 44100u * 14);
    // The sound lasts as long as the pictures, within a frame.
    EXPECT_NEAR(ms_of(probe(video, "stream=duration", "a:0")),
                ms_of(probe(video, "stream=duration")), 1000.0 / 60);
    if (c.exact) {
      ASSERT_GE(sound.size(), wav.size() - 735);
      for (size_t i = 0; i + 735 < wav.size(); ++i) ASSERT_EQ(sound[i], wav[i]) << "sample " << i;
      continue;
    }
    // The tune's first notes, a few seconds of them, are enough to find the lag.
    const std::vector<int16_t> a(wav.begin(), wav.begin() + 44100 * 3);
    const std::vector<int16_t> b(sound.begin(), sound.begin() + 44100 * 3);
    const auto [lag, match] = best_lag(a, b, 44100 / 60);
    EXPECT_LT(std::abs(lag), 44100 / 60) << "the sound is " << lag << " samples off";
    EXPECT_GT(match, 0.8);
  }
}

TEST(Video, GifHoldsTheSixteenColoursExactlyAndLoops) {
  Folder f;
  const fs::path video = f / "v.gif";
  const scenario::Run run = scenario::run_tessellon(
      {"--video", video.string(), "--video-size", "640x480", "--snap-on", "every=20"},
      "+7000 space");
  ASSERT_EQ(run.status, 3) << run.err;
  const std::string bytes = scenario::read_file(video);
  // The application extension that makes players loop, with a count of 0: for ever.
  const size_t loop = bytes.find("NETSCAPE2.0");
  ASSERT_NE(loop, std::string::npos);
  EXPECT_EQ(bytes.substr(loop + 11, 5), std::string("\x03\x01\x00\x00\x00", 5));
  // A GIF keeps a screen that stays as one picture that lasts; decoded at its 50 frames a
  // second it shows every snapshot's colours exactly, the palette's blinking too.
  Frames decoded(video, 640, 480, "fps=50");
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(decoded.next(&rgb));
  for (const scenario::Snapshot& snap : run.snaps) {
    ASSERT_TRUE(decoded.next(&rgb)) << "no frame for " << snap.file;
    ASSERT_EQ(frame_differs(rgb, 640, 480, snap), "");
  }
}

TEST(Video, AHoldKeepsEachPlainKeyWaitOnTheScreenAndTimedKeysKeepTheirTime) {
  Folder f;
  scenario::RunOptions options;
  options.extra = {"--video", (f / "v.mp4").string(), "--video-size",
                   "320x240", "--video-hold",         "1500"};
  const scenario::Run run = scenario::run_tessellon({}, "space right +700 left esc", options);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<scenario::TraceEvent> typed = run.events("typed");
  ASSERT_EQ(typed.size(), 4u);
  ASSERT_GE(run.snaps.size(), 2u);
  // The plain keys come 1.5 s into their waits; the timed one 0.7 s after the key before.
  EXPECT_NEAR(typed[0].ms, run.snaps[0].ms + 1500, 1);
  EXPECT_NEAR(typed[1].ms, run.snaps[1].ms + 1500, 1);
  EXPECT_NEAR(typed[2].ms, typed[1].ms + 700, 1);
  ASSERT_GE(run.snaps.size(), 4u);
  EXPECT_NEAR(typed[3].ms, run.snaps[3].ms + 1500, 1);
  // The video runs to the program's end.
  EXPECT_NEAR(ms_of(probe(f / "v.mp4", "stream=duration")), run.events("exit")[0].ms, 40);
}

TEST(Video, AClipRunsBetweenItsKeyWaitsOrItsPartOfTheBook) {
  // The opening; the Cantor set chosen at the menu (wait 1), its board and six steps; the
  // menu again (wait 9), and Esc.
  const std::string keys = "space enter space a b c d e f esc";
  const struct {
    const char* from;
    const char* to;
    // The clip's first and last moments: a key wait's start ("sN") or end ("eN").
    const char* first;
    const char* last;
  } cases[] = {
      {"2", "5", "s2", "e5"},
      {"cantor", "cantor", "e1", "s9"},
      {"opening", "opening", "s0", "s1"},
      {"4", "cantor", "s4", "s9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    Folder f;
    const fs::path video = f / "v.mp4";
    scenario::RunOptions options;
    options.extra = {"--video", video.string(), "--video-size", "320x240",    "--video-hold",
                     "400",     "--video-from", c.from,         "--video-to", c.to};
    const scenario::Run run = scenario::run_tessellon({}, keys, options);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.snaps.size(), 10u);
    const auto moment = [&](const std::string& at) {
      const double begin = run.snaps[static_cast<size_t>(std::atoi(at.c_str() + 1))].ms;
      return at[0] == 's' ? begin : begin + 400;
    };
    const double from = c.first[1] == '0' && c.first[0] == 's' ? 0 : moment(c.first);
    EXPECT_NEAR(ms_of(probe(video, "stream=duration")), moment(c.last) - from, 1000.0 / 60 + 1);
  }
}

TEST(Video, AClipBetweenTwoMomentsHasEveryFrameThereAndTheRunEndsAtItsEnd) {
  // From 5 s into the opening to a moment: where the script runs out first (at the Cantor
  // set's board, 13.1 s in), time runs on to it; where keys are left, they are not typed.
  // The frames, 20 ms apart from the first moment, are the snapshots taken every 20 ms.
  constexpr uint64_t kFrom = 5965900;  // 5000 ms, as the snapshots' clock rounds it
  const struct {
    const char* from;
    const char* to;
    const char* keys;
    double end_ms;
    size_t typed;
  } cases[] = {
      {"@5965900", "20s", "space enter", 20000, 2},
      {"5s", "@16107930", "space enter +5000 space", 13500, 2},
      {"5.000s", "9.75s", "+7000 space", 9750, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    Folder f;
    const fs::path video = f / "v.mkv";
    const scenario::Run run = scenario::run_tessellon(
        {"--video", video.string(), "--video-size", "640x480", "--video-fps", "50", "--video-from",
         c.from, "--video-to", c.to, "--snap-on", "key,every=20"},
        c.keys);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.events("exit").size(), 1u);
    EXPECT_DOUBLE_EQ(run.events("exit")[0].ms, c.end_ms);
    EXPECT_EQ(run.events("typed").size(), c.typed);
    std::vector<const scenario::Snapshot*> every;
    for (const scenario::Snapshot& snap : run.snaps) {
      if (snap.why == "every" && snap.ms >= 5000 && snap.ms < c.end_ms) every.push_back(&snap);
    }
    // Frame k at kFrom + ceil(k / 50 s), the last one before the end.
    const uint64_t end = static_cast<uint64_t>(std::ceil(c.end_ms * 1193.18 - 1e-6));
    int frames = 0;
    while (kFrom + (static_cast<uint64_t>(frames) * 1193180 + 49) / 50 < end) ++frames;
    EXPECT_EQ(std::atoi(probe(video, "stream=nb_read_frames").c_str()), frames);
    ASSERT_EQ(every.size(), static_cast<size_t>(frames));
    Frames decoded(video, 640, 480);
    std::vector<uint8_t> rgb;
    for (int k = 0; k < frames; ++k) {
      ASSERT_TRUE(decoded.next(&rgb)) << "frame " << k;
      ASSERT_EQ(frame_differs(rgb, 640, 480, *every[static_cast<size_t>(k)]), "") << "frame " << k;
    }
    EXPECT_FALSE(decoded.next(&rgb));
  }
}

TEST(Video, AFailureIsOneLineWithStatus2AndNoFile) {
  Folder f;
  // The program without its video module beside it.
  fs::create_directories(f / "bare");
  fs::copy_file(fs::path(TESS_BINARY_DIR) / "tessellon", f / "bare" / "tessellon");
  const struct {
    std::vector<std::string> args;
    const char* says;
    const char* binary;
  } cases[] = {
      {{"--video", (f / "v.avi").string()}, "none of .mp4, .webm, .gif, .mkv", nullptr},
      {{"--video", (f / "v.mp4").string(), "--video-size", "641x480"}, "bad --video-size", nullptr},
      {{"--video", (f / "v.mp4").string(), "--video-size", "640"}, "bad --video-size", nullptr},
      {{"--video", (f / "v.mp4").string(), "--video-fps", "0"}, "bad --video-fps", nullptr},
      {{"--video", (f / "v.mp4").string(), "--video-from", "menu"}, "neither", nullptr},
      {{"--video", (f / "v.mp4").string(), "--video-from", "5", "--video-to", "2"},
       "comes after",
       nullptr},
      {{"--video", (f / "v.mp4").string(), "--video-from", "@9x"}, "neither", nullptr},
      {{"--video", (f / "v.mp4").string(), "--video-from", "2.5s", "--video-to", "@2982950"},
       "is not before",
       nullptr},
      {{"--video-hold", "100"}, "needs --video", nullptr},
      {{"--video", (f / "v.mp4").string(), "--video-from", "99"}, "ended before", nullptr},
      {{"--video", "/dev/full"}, "/dev/full", nullptr},
      {{"--video", (f / "missing" / "v.mp4").string()}, "No such file", nullptr},
      {{"--video", (f / "v.mp4").string()}, "video module", "bare"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> argv = {"--headless", "--keys", "+7000 space +8000 esc"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string binary =
        c.binary != nullptr ? (f / c.binary / "tessellon").string() : std::string("tessellon");
    scenario::RunOptions options;
    options.cwd = TESS_BINARY_DIR;
    const scenario::Run run = scenario::run_raw(binary, argv, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(f / "v.mp4"));
    EXPECT_FALSE(fs::exists(f / "v.avi"));
  }
  for (const auto& e : fs::recursive_directory_iterator(f.dir)) {
    EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
  }
}

TEST(Video, AFileThatCannotGrowLeavesNothingAndTheOldFileKept) {
  Folder f;
  { std::ofstream(f / "v.mp4") << "an older video"; }
  // A file size limit of 1 MB, past which each write fails as on a full disk.
  const std::string t = (fs::path(TESS_BINARY_DIR) / "tessellon").string();
  scenario::RunOptions options;
  options.cwd = TESS_BINARY_DIR;
  const scenario::Run run =
      scenario::run_raw("/bin/bash",
                        {"-c", "trap '' XFSZ; ulimit -f 1024; exec '" + t +
                                   "' --headless --keys '+14000 space +8000 esc' --video '" +
                                   (f / "v.mp4").string() + "'"},
                        options);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(scenario::read_file(f / "v.mp4"), "an older video");
  for (const auto& e : fs::directory_iterator(f.dir)) {
    EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
  }
}

// The peak memory of a run, in KiB.
long peak_kib(const std::vector<std::string>& argv) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(TESS_BINARY_DIR) != 0) ::_exit(127);
    std::vector<char*> args;
    static const std::string program = "./tessellon";
    args.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

TEST(Video, MemoryStaysTheSameWhateverTheLength) {
  SKIP_MEMORY_BOUND_UNDER_SANITIZER();
  Folder f;
  // Ten seconds of the opening and ten minutes of it, at the default size.
  const auto peak = [&](const char* keys) {
    return peak_kib({"--headless", "--keys", keys, "--video", (f / "v.mp4").string()});
  };
  const long brief = peak("+10000 space +8000 esc");
  const long long_run = peak("+600000 space +8000 esc");
  ASSERT_GT(brief, 0);
  ASSERT_GT(long_run, 0);
  EXPECT_LT(long_run, brief + brief / 5) << brief << " KiB for 10 s, " << long_run << " for 10 min";
}

TEST(Video, OnlyTheVideoModuleLinksFfmpeg) {
  // A run without --video, and the window, never load FFmpeg's libraries.
  for (const char* file : {"tessellon", "tessellon-window.so"}) {
    const fs::path path = fs::path(TESS_BINARY_DIR) / file;
    if (!fs::exists(path)) continue;
    const std::string needed = output_of("readelf -d '" + path.string() + "'");
    ASSERT_NE(needed.find("NEEDED"), std::string::npos) << file;
    EXPECT_EQ(needed.find("libav"), std::string::npos) << file << " needs:\n" << needed;
  }
  const std::string module =
      output_of("readelf -d '" + (fs::path(TESS_BINARY_DIR) / "tessellon-video.so").string() + "'");
  EXPECT_NE(module.find("libavcodec"), std::string::npos);
}

}  // namespace
