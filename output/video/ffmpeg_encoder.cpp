// The video module: frames of colour numbers and the speaker's samples into a container,
// through FFmpeg's encoders and muxers.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "output/video_encoder.h"

namespace pc {
namespace {

// What one container needs from FFmpeg. open looks up the muxer, open_video and open_audio look up
// the encoders by name, and extension serves only the error texts.
struct Recipe {
  const char* muxer;
  const char* extension;
  const char* video_codec;
  // convert picks its pixel layout from the VideoFormat, not from this field, so the two have to
  // be changed together.
  AVPixelFormat pixels;
  const char* audio_codec;  // null: no sound track
  // send_sound_frame can fill AV_SAMPLE_FMT_FLTP and plain 16-bit samples; a recipe with another
  // format would need a new branch there.
  AVSampleFormat samples;
};

// MP4 leaves the switch and shares the final return, so a value that matches no case gets the MP4
// recipe too.
Recipe recipe_of(VideoFormat format) {
  switch (format) {
    case VideoFormat::kWebm:
      return {"webm", ".webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, "libopus", AV_SAMPLE_FMT_S16};
    case VideoFormat::kGif:
      return {"gif", ".gif", "gif", AV_PIX_FMT_PAL8, nullptr, AV_SAMPLE_FMT_NONE};
    case VideoFormat::kMkv:
      return {"matroska", ".mkv", "ffv1", AV_PIX_FMT_BGR0, "flac", AV_SAMPLE_FMT_S16};
    case VideoFormat::kMp4:
      break;
  }
  return {"mp4", ".mp4", "libx264", AV_PIX_FMT_YUV420P, "aac", AV_SAMPLE_FMT_FLTP};
}

std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg calls this when the buffer of io_ has to go out. The sink answers only yes or no, so a
// refusal becomes EIO, which stays in io_->error until finish looks at it.
int write_packet(void* opaque, uint8_t* data, int bytes) {
  const VideoSink* sink = static_cast<const VideoSink*>(opaque);
  return sink->write(sink->opaque, data, static_cast<size_t>(bytes)) ? bytes : AVERROR(EIO);
}

// Muxers use this to go back and fill in sizes or indexes they learn late. A question about the
// file's size is answered with -1, for not supported, and the AVSEEK_FORCE hint is stripped so
// that the sink gets a plain whence.
int64_t seek_packet(void* opaque, int64_t offset, int whence) {
  const VideoSink* sink = static_cast<const VideoSink*>(opaque);
  if ((whence & AVSEEK_SIZE) != 0) return -1;
  return sink->seek(sink->opaque, offset, whence & ~AVSEEK_FORCE) ? offset : AVERROR(EIO);
}

// Used in the order open, then frame and sound as material arrives, then finish once. frame and
// sound feed send, which drains the encoder into the muxer, and the muxer writes through io_ to
// the caller's sink. Destroying the encoder without finish frees memory but leaves the container
// without its trailer.
class FfmpegEncoder final : public VideoEncoder {
 public:
  ~FfmpegEncoder() override;
  bool open(const VideoSettings& settings);
  bool frame(const uint8_t* indices, const uint8_t palette[16][3], int first_row,
             int end_row) override;
  bool sound(const int16_t* samples, size_t count) override;
  bool finish() override;
  const char* error() const override { return error_.c_str(); }

 private:
  // Keeps the first message, since later failures tend to follow from it, and returns false so
  // that callers can return its result directly. With code 0 no FFmpeg text is added.
  bool fail(const std::string& what, int code = 0) {
    if (error_.empty()) error_ = code != 0 ? what + ": " + av_text(code) : what;
    return false;
  }
  bool open_video(const Recipe& recipe);
  bool open_audio(const Recipe& recipe);
  // Sends `frame` (null: the end) and writes every packet the encoder has ready.
  bool send(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  bool send_sound_frame(size_t count);
  // Rows `first_row` up to `end_row` of the frame into the encoder's picture.
  void convert(const uint8_t* indices, const uint8_t palette[16][3], int first_row, int end_row);

  // A copy that has to stay in place: io_ holds a pointer to the sink inside it.
  VideoSettings settings_;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  // Holds the whole current screen between calls; convert redraws only the rows it is given.
  AVFrame* picture_ = nullptr;
  AVFrame* samples_frame_ = nullptr;
  // One packet reused by send for both streams; av_interleaved_write_frame leaves it blank after
  // taking its contents.
  AVPacket* packet_ = nullptr;
  std::vector<int16_t> pending_;   // samples waiting for a whole encoder frame
  std::vector<uint32_t> colours_;  // a GIF's colours so far, each for good
  int64_t frames_ = 0;             // frames given so far, sent or not
  int64_t frames_sent_ = -1;       // the frame number last sent to the encoder
  int64_t samples_sent_ = 0;
  // Without a header there is nothing a trailer could complete, so finish refuses while this is
  // false.
  bool header_written_ = false;
  // Set when frame or sound fails; from then on both of them and finish return false without
  // touching FFmpeg.
  bool failed_ = false;
  std::string error_;
};

// Also runs after an open that stopped halfway, when some of these pointers are still null.
FfmpegEncoder::~FfmpegEncoder() {
  av_frame_free(&picture_);
  av_frame_free(&samples_frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  if (format_ != nullptr) avformat_free_context(format_);
  // FFmpeg may have replaced the buffer that open allocated, so the pointer is taken from io_
  // itself. avio_context_free does not free the buffer, so this has to come first.
  if (io_ != nullptr) av_freep(&io_->buffer);
  avio_context_free(&io_);
}

// The order matters: the output context comes before the streams, and both streams with their
// opened encoders come before the header, which describes them. After a failure the object is only
// good for error() and deletion.
bool FfmpegEncoder::open(const VideoSettings& settings) {
  settings_ = settings;
  const Recipe recipe = recipe_of(settings.format);
  int code = avformat_alloc_output_context2(&format_, nullptr, recipe.muxer, nullptr);
  if (code < 0 || format_ == nullptr)
    return fail("FFmpeg here cannot write " + std::string(recipe.extension) + " files", code);
  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
  io_ = buffer != nullptr ? avio_alloc_context(buffer, kBufferBytes, 1, &settings_.sink, nullptr,
                                               write_packet, seek_packet)
                          : nullptr;
  if (io_ == nullptr) {
    // avio_alloc_context takes over the buffer only when it succeeds. If the buffer itself was the
    // failure, this frees null, which does nothing.
    av_free(buffer);
    return fail("out of memory");
  }
  format_->pb = io_;
  // Tells FFmpeg that pb belongs to the caller, so the destructor is what frees it.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  packet_ = av_packet_alloc();
  if (packet_ == nullptr) return fail("out of memory");
  if (!open_video(recipe)) return false;
  // A format without an audio codec, or a sample rate of 0, leaves audio_ null, which sound and
  // finish take to mean no sound track.
  if (recipe.audio_codec != nullptr && settings.sample_rate > 0 && !open_audio(recipe)) {
    return false;
  }
  code = avformat_write_header(format_, nullptr);
  if (code < 0) return fail("cannot start the video", code);
  header_written_ = true;
  return true;
}

bool FfmpegEncoder::open_video(const Recipe& recipe) {
  const AVCodec* codec = avcodec_find_encoder_by_name(recipe.video_codec);
  if (codec == nullptr) {
    return fail("FFmpeg here has no " + std::string(recipe.video_codec) + " encoder, which " +
                recipe.extension + " needs");
  }
  video_ = avcodec_alloc_context3(codec);
  video_stream_ = avformat_new_stream(format_, nullptr);
  picture_ = av_frame_alloc();
  if (video_ == nullptr || video_stream_ == nullptr || picture_ == nullptr) {
    return fail("out of memory");
  }
  video_->width = settings_.width;
  video_->height = settings_.height;
  video_->pix_fmt = recipe.pixels;
  // One tick is one frame, so the frame number serves directly as the timestamp.
  video_->time_base = AVRational{1, settings_.fps};
  video_->framerate = AVRational{settings_.fps, 1};
  // The shape of a pixel, not of the picture: 640 x 400 shown at 4:3 needs 5:6, as 640 * 5 / 6 is
  // about 533 and 533 to 400 is 4:3.
  video_->sample_aspect_ratio = AVRational{settings_.aspect_num, settings_.aspect_den};
  if (recipe.pixels == AV_PIX_FMT_YUV420P) {
    // These only label the stream; convert does the matching arithmetic. Changing one side alone
    // would make players show wrong colours.
    video_->color_range = AVCOL_RANGE_MPEG;
    video_->colorspace = AVCOL_SPC_BT709;
    video_->color_primaries = AVCOL_PRI_BT709;
    video_->color_trc = AVCOL_TRC_BT709;
  }
  // Past a few threads an encoder mostly adds frames in flight, each a frame's memory.
  video_->thread_count = 4;
  // A key frame every two seconds, so that a player can seek.
  video_->gop_size = 2 * settings_.fps;
  // Such containers keep the codec's headers once, in their own header, rather than in the
  // packets. The flag has to be set before avcodec_open2.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  switch (settings_.format) {
    case VideoFormat::kMp4:
      // Flat colours and still screens: the fast presets lose nothing that shows.
      av_dict_set(&options, "preset", "veryfast", 0);
      av_dict_set(&options, "tune", "animation", 0);
      av_dict_set(&options, "crf", "20", 0);
      // A screen that stays is one frame that lasts, and frames reordered across such gaps
      // would end the track early: every frame is shown in the order it is stored.
      video_->max_b_frames = 0;
      break;
    case VideoFormat::kWebm:
      av_dict_set(&options, "deadline", "realtime", 0);
      av_dict_set(&options, "cpu-used", "8", 0);
      av_dict_set(&options, "crf", "30", 0);
      // With libvpx a bit rate of zero beside crf selects constant quality; otherwise the rate
      // would act as a limit.
      av_dict_set(&options, "b", "0", 0);
      av_dict_set(&options, "row-mt", "1", 0);
      break;
    case VideoFormat::kMkv:
      // Slices need version 3 of FFV1, and they let several threads work on one frame.
      av_dict_set(&options, "level", "3", 0);
      av_dict_set(&options, "slices", "4", 0);
      break;
    case VideoFormat::kGif:
      break;
  }
  const int code = avcodec_open2(video_, codec, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
  // not opening succeeded.
  av_dict_free(&options);
  if (code < 0)
    return fail("cannot open the " + std::string(recipe.video_codec) + " encoder", code);
  // Copied after opening, because the encoder fills in its header data and final parameters only
  // then.
  avcodec_parameters_from_context(video_stream_->codecpar, video_);
  video_stream_->time_base = video_->time_base;
  video_stream_->avg_frame_rate = video_->framerate;
  video_stream_->r_frame_rate = video_->framerate;
  video_stream_->sample_aspect_ratio = video_->sample_aspect_ratio;
  picture_->format = recipe.pixels;
  picture_->width = settings_.width;
  picture_->height = settings_.height;
  // The picture gets its buffers once, here, and frame goes on drawing into the same picture.
  if (av_frame_get_buffer(picture_, 0) < 0) return fail("out of memory");
  return true;
}

bool FfmpegEncoder::open_audio(const Recipe& recipe) {
  const AVCodec* codec = avcodec_find_encoder_by_name(recipe.audio_codec);
  if (codec == nullptr) {
    return fail("FFmpeg here has no " + std::string(recipe.audio_codec) + " encoder, which " +
                recipe.extension + " needs");
  }
  audio_ = avcodec_alloc_context3(codec);
  audio_stream_ = avformat_new_stream(format_, nullptr);
  samples_frame_ = av_frame_alloc();
  if (audio_ == nullptr || audio_stream_ == nullptr || samples_frame_ == nullptr) {
    return fail("out of memory");
  }
  audio_->sample_fmt = recipe.samples;
  audio_->sample_rate = settings_.sample_rate;
  // One channel, to match the mono samples sound receives.
  av_channel_layout_default(&audio_->ch_layout, 1);
  // One tick is one sample, so samples_sent_ serves directly as the timestamp.
  audio_->time_base = AVRational{1, settings_.sample_rate};
  // Matroska carries FLAC here, which is lossless and has no target rate.
  if (settings_.format != VideoFormat::kMkv) audio_->bit_rate = 96000;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int code = avcodec_open2(audio_, codec, nullptr);
  if (code < 0)
    return fail("cannot open the " + std::string(recipe.audio_codec) + " encoder", code);
  avcodec_parameters_from_context(audio_stream_->codecpar, audio_);
  audio_stream_->time_base = audio_->time_base;
  return true;
}

// Draining until the encoder asks for more input (EAGAIN) or is finished (EOF) leaves it ready for
// the next frame. A single frame may yield no packet or several.
bool FfmpegEncoder::send(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int code = avcodec_send_frame(codec, frame);
  if (code < 0) return fail("cannot encode the video", code);
  for (;;) {
    code = avcodec_receive_packet(codec, packet_);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) return fail("cannot encode the video", code);
    // The muxer may have replaced the stream's time base while writing the header. At 30 frames a
    // second, frame 45 is tick 45 in the encoder but 1500 in a stream that counts milliseconds.
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    code = av_interleaved_write_frame(format_, packet_);
    if (code < 0) return fail("cannot write the video", code);
  }
}

// Rows from first_row up to end_row have changed, and indices still covers the full screen. The
// first call has to give the full range, since nothing has been drawn before it.
bool FfmpegEncoder::frame(const uint8_t* indices, const uint8_t palette[16][3], int first_row,
                          int end_row) {
  if (failed_) return false;
  // Counted even when nothing is sent, so time moves on. If frame 0 is drawn, 1 to 9 are unchanged
  // and 10 changes, timestamps 0 and 10 are sent and the first picture lasts ten ticks.
  const int64_t number = frames_++;
  // A screen that stays is one frame that lasts, but in the lossless form, which keeps one
  // frame for every moment the run was sampled at.
  if (first_row >= end_row && settings_.format != VideoFormat::kMkv) return true;
  if (first_row < end_row) {
    // The encoder may still hold the picture's buffers from an earlier send. This moves to a copy
    // if so, keeping the old contents, which the rows outside the range rely on.
    if (av_frame_make_writable(picture_) < 0) {
      failed_ = true;
      return fail("out of memory");
    }
    convert(indices, palette, first_row, end_row);
  }
  picture_->pts = number;
  frames_sent_ = number;
  if (!send(video_, video_stream_, picture_)) failed_ = true;
  return !failed_;
}

void FfmpegEncoder::convert(const uint8_t* indices, const uint8_t palette[16][3], int first_row,
                            int end_row) {
  const int w = settings_.width;
  uint8_t* const* data = picture_->data;
  const int* stride = picture_->linesize;
  const auto source = [&](int y) { return indices + static_cast<size_t>(y) * w; };
  if (settings_.format == VideoFormat::kGif) {
    // The GIF encoder keeps what did not change from the frame before by comparing colour
    // numbers, and a palette change changes none of them: so each colour number stands for
    // one colour for good, the card's numbers mapped onto the colours seen so far.
    uint8_t number[16];
    for (int i = 0; i < 16; ++i) {
      const uint32_t c = 0xFF000000u | uint32_t{palette[i][0]} << 16 |
                         uint32_t{palette[i][1]} << 8 | palette[i][2];
      auto seen = std::find(colours_.begin(), colours_.end(), c);
      if (seen == colours_.end()) {
        if (colours_.size() == 256) {
          // A new set of colours, and every pixel of this frame drawn with them.
          colours_.clear();
          first_row = 0;
          end_row = settings_.height;
          // This goes only one level deep: the list is now empty and a palette adds at most 16
          // colours. The numbers worked out so far in this call are dropped, as they belong to the
          // old list.
          return convert(indices, palette, first_row, end_row);
        }
        colours_.push_back(c);
        seen = colours_.end() - 1;
      }
      // The list never passes 256 entries, so the position fits a byte. If the first palette took
      // numbers 0 to 15 and one colour then changes to a new one, that one gets 16 and older
      // pixels keep their meaning.
      number[i] = static_cast<uint8_t>(seen - colours_.begin());
    }
    for (int y = first_row; y < end_row; ++y) {
      uint8_t* row = data[0] + static_cast<ptrdiff_t>(y) * stride[0];
      const uint8_t* src = source(y);
      for (int x = 0; x < w; ++x) row[x] = number[src[x] & 15];
    }
    // The palette plane has 256 entries of four bytes. Clearing it first keeps colours of a
    // dropped list from lingering past the end of the new one.
    std::memset(data[1], 0, 1024);
    std::memcpy(data[1], colours_.data(), colours_.size() * sizeof(uint32_t));
    return;
  }
  // Colours are written into the pixels here and in the YUV branch below, so a new palette shows
  // only in the rows passed with it.
  if (settings_.format == VideoFormat::kMkv) {
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
      colours[i] = 0xFF000000u | uint32_t{palette[i][0]} << 16 | uint32_t{palette[i][1]} << 8 |
                   palette[i][2];
    }
    for (int y = first_row; y < end_row; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data[0] + static_cast<ptrdiff_t>(y) * stride[0]);
      const uint8_t* src = source(y);
      for (int x = 0; x < w; ++x) row[x] = colours[src[x] & 15];
    }
    return;
  }
  // BT.709 in the limited range the frames are tagged with; sixteen colours make it a table,
  // and the chroma of each 2 x 2 block is the mean of its four.
  uint8_t luma[16];
  int blue[16], red[16];
  for (int i = 0; i < 16; ++i) {
    const double r = palette[i][0] / 255.0, g = palette[i][1] / 255.0, b = palette[i][2] / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    luma[i] = static_cast<uint8_t>(16 + 219 * y + 0.5);
    // Chroma is kept at four times its value so that averaging loses less to rounding. Grey gives
    // 512, and four of them give (2048 + 8) / 16 = 128; pure blue gives 960, which ends as 240.
    blue[i] = static_cast<int>(4 * (128 + 224 * (b - y) / 1.8556) + 0.5);
    red[i] = static_cast<int>(4 * (128 + 224 * (r - y) / 1.5748) + 0.5);
  }
  // Widened to whole pairs of rows, since two rows share one line of chroma: rows 5 up to 7 become
  // 4 up to 8. Pixels are read in 2 x 2 blocks, so width and height have to be even.
  const int first = first_row & ~1;
  const int end = std::min((end_row + 1) & ~1, settings_.height);
  for (int y = first; y < end; y += 2) {
    const uint8_t* top = source(y);
    const uint8_t* bottom = source(y + 1);
    uint8_t* y0 = data[0] + static_cast<ptrdiff_t>(y) * stride[0];
    uint8_t* y1 = y0 + stride[0];
    uint8_t* u = data[1] + static_cast<ptrdiff_t>(y / 2) * stride[1];
    uint8_t* v = data[2] + static_cast<ptrdiff_t>(y / 2) * stride[2];
    for (int x = 0; x < w; x += 2) {
      const int a = top[x] & 15, b = top[x + 1] & 15, c = bottom[x] & 15, d = bottom[x + 1] & 15;
      y0[x] = luma[a];
      y0[x + 1] = luma[b];
      y1[x] = luma[c];
      y1[x + 1] = luma[d];
      u[x / 2] = static_cast<uint8_t>((blue[a] + blue[b] + blue[c] + blue[d] + 8) / 16);
      v[x / 2] = static_cast<uint8_t>((red[a] + red[b] + red[c] + red[d] + 8) / 16);
    }
  }
}

// Takes the first count samples off pending_, which must hold at least that many.
bool FfmpegEncoder::send_sound_frame(size_t count) {
  samples_frame_->nb_samples = static_cast<int>(count);
  samples_frame_->format = audio_->sample_fmt;
  samples_frame_->sample_rate = audio_->sample_rate;
  av_channel_layout_copy(&samples_frame_->ch_layout, &audio_->ch_layout);
  // The frame was emptied by av_frame_unref after the last use, so its fields and a new buffer are
  // set up again; the encoder may still be holding the previous buffer.
  if (av_frame_get_buffer(samples_frame_, 0) < 0) return fail("out of memory");
  if (audio_->sample_fmt == AV_SAMPLE_FMT_FLTP) {
    auto* out = reinterpret_cast<float*>(samples_frame_->data[0]);
    // Scales to the range from -1 up to just under 1: -32768 becomes -1.0 and 16384 becomes 0.5.
    for (size_t i = 0; i < count; ++i) out[i] = pending_[i] / 32768.0f;
  } else {
    std::memcpy(samples_frame_->data[0], pending_.data(), count * sizeof(int16_t));
  }
  samples_frame_->pts = samples_sent_;
  samples_sent_ += static_cast<int64_t>(count);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count));
  const bool sent = send(audio_, audio_stream_, samples_frame_);
  av_frame_unref(samples_frame_);
  return sent;
}

// Collects samples until the encoder's frame size is reached. With frames of 1024, 1000 waiting
// samples and 100 new ones send one frame and leave 76 for the next call or for finish.
bool FfmpegEncoder::sound(const int16_t* samples, size_t count) {
  if (failed_) return false;
  if (audio_ == nullptr) return true;
  pending_.insert(pending_.end(), samples, samples + count);
  // A frame_size of 0 means the encoder takes any length, so 4096 is just a convenient portion.
  const size_t size = audio_->frame_size > 0 ? static_cast<size_t>(audio_->frame_size) : 4096;
  while (pending_.size() >= size) {
    if (!send_sound_frame(size)) {
      failed_ = true;
      return false;
    }
  }
  return true;
}

// Both encoders have to be drained before the trailer, because packets they still hold could not
// be written after it.
bool FfmpegEncoder::finish() {
  if (failed_ || !header_written_) return false;
  // The last picture stays until the end.
  if (frames_sent_ >= 0 && frames_sent_ + 1 < frames_) {
    // Frames that were skipped as unchanged would otherwise be missing from the end. If 40 was the
    // last one sent and 100 were given, the same picture goes out again as 99.
    picture_->pts = frames_ - 1;
    if (!send(video_, video_stream_, picture_)) return false;
  }
  // A null frame tells the encoder that no more input follows, so it gives up the packets it was
  // holding back.
  if (!send(video_, video_stream_, nullptr)) return false;
  if (audio_ != nullptr) {
    if (!pending_.empty()) {
      // An encoder that takes whole frames only gets the last one padded with silence.
      const bool any_size = (audio_->codec->capabilities & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE |
                                                            AV_CODEC_CAP_SMALL_LAST_FRAME)) != 0;
      // With frames of 1024, 76 leftover samples gain 948 zeros.
      if (!any_size && audio_->frame_size > 0) pending_.resize(audio_->frame_size, 0);
      if (!send_sound_frame(pending_.size())) return false;
    }
    if (!send(audio_, audio_stream_, nullptr)) return false;
  }
  const int code = av_write_trailer(format_);
  if (code < 0) return fail("cannot complete the video", code);
  // Pushes out what is still in the buffer of io_, so that a write failing this late shows in the
  // error checked next.
  avio_flush(io_);
  return io_->error == 0 || fail("cannot write the video", io_->error);
}

}  // namespace
}  // namespace pc

// The C linkage keeps the name plain and the visibility keeps it exported, so that it can be
// looked up in the loaded module. On success the caller owns the encoder and deletes it; on null,
// error holds the reason, cut to size.
extern "C" __attribute__((visibility("default"))) pc::VideoEncoder* tessellon_video_open(
    const pc::VideoSettings* settings, char* error, size_t size) {
  // Its one line of error is the program's to tell.
  av_log_set_level(AV_LOG_QUIET);
  auto* encoder = new pc::FfmpegEncoder;
  if (encoder->open(*settings)) return encoder;
  // Copied out before the delete, because error() points into the encoder's own string.
  std::snprintf(error, size, "%s", encoder->error());
  delete encoder;
  return nullptr;
}
