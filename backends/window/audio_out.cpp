/*
 * Turns stamped speaker changes into sound on an SDL device. push() queues changes under lock_,
 * and fill(), called from the device's callback, passes those due within its buffer to the synth
 * and renders them. Before that, fill() compares its position with the clock, less the render lag,
 * and StreamAlign turns the difference into a shift of base_, which links synth samples to
 * emulated time. start() has to come before any sound: until then fill() gives zeros and changes
 * wait in the queue.
 */
#include "audio_out.h"

#include "audio_quiet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pc::sdl {

namespace {

// After a stop the synth's ramp and its DC blocker have died away well within this.
constexpr uint64_t kQuietAfterStopCycles = cycles_of_ms(60);
// Heard drain at the end: the render lag plus the ramp out, with room for a device buffer.
constexpr uint64_t kDrainTailCycles = cycles_of_ms(40);
constexpr uint64_t kDrainLimitCycles = cycles_of_ms(300);
constexpr uint64_t kDrainPollCycles = cycles_of_ms(5);

// Floor, not truncation: early in a run the target lies before zero, and negative cycles must
// round down as positive ones do.
int64_t samples_of(int64_t cycles, int rate) {
  return static_cast<int64_t>(std::floor(static_cast<double>(cycles) * rate / kTimerHz));
}

}  // namespace

int64_t StreamAlign::correction(int64_t error, bool silent) {
  if (!primed_) {
    primed_ = true;
    // The first error is taken whole; averaged in from zero, only an eighth of it would count.
    smoothed_ = static_cast<double>(error);
  } else {
    smoothed_ += (static_cast<double>(error) - smoothed_) / 8;
  }
  // 60 ms: 2880 samples at 48000 Hz. Beyond that the whole error is returned even during a tone,
  // and the average starts again from zero.
  const int64_t gross = int64_t{rate_} * 60 / 1000;
  if (std::llabs(error) > gross) {
    smoothed_ = 0;
    return error;
  }
  int64_t step = 0;
  if (silent) {
    step = std::llround(smoothed_);
  } else if (std::fabs(smoothed_) > rate_ * 0.002) {
    // At 48000 Hz nothing moves until the average passes 96 samples, and no step exceeds 96. An
    // average of 400 gives a step of 50 and leaves 350 for later buffers.
    const int64_t most = std::max<int64_t>(1, rate_ / 500);
    step = std::clamp<int64_t>(std::llround(smoothed_ / 8), -most, most);
  }
  smoothed_ -= static_cast<double>(step);
  return step;
}

AudioOut::~AudioOut() {
  // Closing stops the callback before the synth and queue it uses are destroyed.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

bool AudioOut::open(double volume, std::string* error) {
  silence_audio_library_messages();
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    refuse();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceFrames;
  want.callback = &AudioOut::fill_callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the rate may differ from the request, so fill() can rely on mono 16-bit samples.
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    *error = SDL_GetError();
    refuse();
    return false;
  }
  // SDL opens the device paused, so the synth is ready at the device's real rate before the first
  // callback.
  start(have.freq, volume);
  device_ = device;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOut::start(int rate, double volume) {
  std::lock_guard<std::mutex> guard(lock_);
  rate_ = rate;
  synth_ = std::make_unique<SpeakerSynth>(rate_, volume);
  align_ = std::make_unique<StreamAlign>(rate_);
}

void AudioOut::refuse() {
  std::lock_guard<std::mutex> guard(lock_);
  refused_ = true;
  // No callback will ever empty the queue now, so it is dropped and push() adds nothing more.
  queue_.clear();
}

void AudioOut::push(const SpeakerChange& change) {
  std::lock_guard<std::mutex> guard(lock_);
  if (refused_) return;
  SpeakerChange c = change;
  // A tick handler's change is stamped with its tick, which can be a little earlier than a
  // change the program made just before the tick was delivered; the synth needs them in order.
  c.cycles = std::max(c.cycles, queue_.empty() ? last_cycles_ : queue_.back().cycles);
  queue_.push_back(c);
}

void SDLCALL AudioOut::fill_callback(void* self, Uint8* stream, int len) {
  static_cast<AudioOut*>(self)->fill(reinterpret_cast<int16_t*>(stream),
                                     len / static_cast<int>(sizeof(int16_t)));
}

void AudioOut::fill(int16_t* out, int count) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!synth_) {
    std::fill(out, out + count, int16_t{0});
    return;
  }
  const int64_t now = static_cast<int64_t>(clock_.cycles());
  const int64_t target = samples_of(now - static_cast<int64_t>(kRenderBehindCycles), rate_);
  int64_t pos = static_cast<int64_t>(synth_->samples_rendered()) + base_;
  const int64_t end = pos + count;
  const bool due_now = !queue_.empty() && samples_of(queue_.front().cycles, rate_) < end;
  const bool silent =
      last_hz_ == 0 && !due_now && pos >= samples_of(last_cycles_ + kQuietAfterStopCycles, rate_);
  // Added to base_, a positive shift moves the position later, towards the target.
  base_ += align_->correction(target - pos, silent);
  pos = static_cast<int64_t>(synth_->samples_rendered()) + base_;

  // Hand over the changes due within this buffer, in the synth's own sample clock.
  const int64_t base_cycles = base_ * static_cast<int64_t>(kTimerHz) / rate_;
  size_t taken = 0;
  for (; taken < queue_.size(); ++taken) {
    const SpeakerChange& c = queue_[taken];
    if (samples_of(c.cycles, rate_) >= pos + count) break;
    // The synth counts from its own first sample, so base_ is taken off the stamp; a change from
    // before that sample is held at 0.
    const int64_t at = static_cast<int64_t>(c.cycles) - base_cycles;
    synth_->change({static_cast<uint64_t>(std::max<int64_t>(at, 0)), c.freq_hz});
    last_hz_ = c.freq_hz;
    last_cycles_ = c.cycles;
  }
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));
  synth_->render(out, static_cast<size_t>(count));
}

uint64_t AudioOut::position_cycles() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!synth_) return 0;
  const int64_t pos = static_cast<int64_t>(synth_->samples_rendered()) + base_;
  return pos <= 0 ? 0 : static_cast<uint64_t>(pos) * kTimerHz / static_cast<uint64_t>(rate_);
}

void AudioOut::restart() {
  std::lock_guard<std::mutex> guard(lock_);
  queue_.clear();
  if (!synth_) return;
  // Without base_, since the synth takes stamps on its own clock.
  const uint64_t position = synth_->samples_rendered() * kTimerHz / static_cast<uint64_t>(rate_);
  synth_->change({position, 0});
  last_hz_ = 0;
  // Otherwise push() would raise stamps made after a step back to the old, later one.
  last_cycles_ = 0;
  // Unprimed, the alignment takes the whole distance to the clock at the next buffer.
  align_ = std::make_unique<StreamAlign>(rate_);
}

void AudioOut::finish(uint64_t end_cycles) {
  if (device_ == 0) return;
  push({end_cycles, 0});
  // Ends the wait if the device stops asking for samples. The lock is not held while sleeping, so
  // fill() can go on.
  const uint64_t limit = clock_.cycles() + kDrainLimitCycles;
  while (position_cycles() < end_cycles + kDrainTailCycles && clock_.cycles() < limit) {
    clock_.sleep_until(clock_.cycles() + kDrainPollCycles);
  }
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace pc::sdl
