// The PC-speaker device and its player: sound events played from the system timer tick on
// timer channel 2 and the speaker gate.
#include <cstring>

#include "dos/dos.h"
#include "kit_internal.h"
#include "machine/machine.h"

namespace gx {

namespace detail {

SoundState& sound_state() {
  return pc::machine().layers.get<SoundState>();
}

}  // namespace detail

namespace {

using detail::SoundState;

constexpr int kTimerTick = 0x1C;
// The player counts 55 ms a tick, although a tick lasts about 54.9 ms.
constexpr int32_t kTickMs = 55;
constexpr int kEventBytes = 4;
// The divisor is worked out from 1193280, not the timer's 1193182 Hz.
constexpr uint32_t kDivisorBase = 1193280;
constexpr uint16_t kLowestDivisorHz = 32;
// Port 0x43 control word: channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t kSquareWave = 0xB6;
// Port 0x61 bits 0 (gate of channel 2) and 1 (speaker data).
constexpr uint8_t kSpeakerBits = 0x03;
// The foreground play looks at the device this often, in ms.
constexpr int32_t kForegroundStepMs = 5;

void speaker_off() {
  dos::outportb(0x61, dos::inportb(0x61) & ~kSpeakerBits);
}

// A tone of `hz`: the divisor is loaded only when the tone differs from the one set.
void speaker_tone(SoundState& s, uint16_t hz) {
  if (hz != s.timer_hz && hz >= kLowestDivisorHz) {
    const uint32_t divisor = kDivisorBase / hz;
    dos::outportb(0x43, kSquareWave);
    dos::outportb(0x42, static_cast<uint8_t>(divisor & 0xFF));
    dos::outportb(0x42, static_cast<uint8_t>(divisor >> 8));
    s.timer_hz = hz;
  }
  dos::outportb(0x61, dos::inportb(0x61) | kSpeakerBits);
}

int32_t start_position(const FXSOUND& h) {
  int32_t start;
  std::memcpy(&start, h.reserved, sizeof start);
  return start;
}

void set_start_position(FXSOUND& h, int32_t start) {
  std::memcpy(h.reserved, &start, sizeof start);
}

void sound_tick();

void hook(SoundState& s) {
  dos::disable();
  s.previous_tick = dos::getvect(kTimerTick);
  dos::setvect(kTimerTick, sound_tick);
  dos::enable();
}

void unhook(SoundState& s) {
  dos::disable();
  dos::setvect(kTimerTick, s.previous_tick);
  s.previous_tick = nullptr;
  dos::enable();
}

// The device becomes idle, as at the end of the last repeat.
void end_sound(SoundState& s, bool hooked) {
  speaker_off();
  if (hooked) unhook(s);
  s.playing = false;
  s.sound = nullptr;
}

// Begins the event at the header's count. Silent events of no length are passed over; at the
// end of the data the sound repeats from its start or, after its last repeat, ends. A pass
// that finds nothing to play waits for the next tick, so that data of nothing but empty
// events, played without end, never holds up the tick.
void begin_event(SoundState& s, bool hooked) {
  FXSOUND& h = *s.sound;
  const auto* data = static_cast<const uint8_t*>(h.bptr);
  bool repeated = false;
  for (;;) {
    if (static_cast<int64_t>(h.count) + kEventBytes > h.size) {
      if (repeated) {
        s.ms_left = 0;
        return;
      }
      speaker_off();
      if (h.loopnum != 0 && --h.loopnum == 0) {
        end_sound(s, hooked);
        return;
      }
      h.count = start_position(h);
      repeated = true;
      continue;
    }
    uint16_t hz, ms;
    std::memcpy(&hz, data + h.count, 2);
    std::memcpy(&ms, data + h.count + 2, 2);
    if (hz == 0 && ms == 0) {
      h.count += kEventBytes;
      continue;
    }
    if (hz == 0) {
      speaker_off();
    } else {
      speaker_tone(s, hz);
    }
    s.ms_left = ms;
    return;
  }
}

// The player's timer-tick handler; the handler it replaced runs first.
void sound_tick() {
  SoundState& s = detail::sound_state();
  if (s.previous_tick != nullptr) s.previous_tick();
  if (!s.playing) return;
  s.ms_left -= kTickMs;
  if (s.ms_left > 0) return;
  s.sound->count += kEventBytes;
  begin_event(s, true);
}

}  // namespace

namespace detail {

bool timer_runs_only_the_player() {
  const dos::interrupt_handler tick = dos::getvect(kTimerTick);
  return tick == nullptr || (tick == sound_tick && sound_state().previous_tick == nullptr);
}

}  // namespace detail

int16_t FXINSTALLSOUND(int16_t device) {
  if (device == kCardDevice) return fxERR_NOTINSTALLED;
  if (device != kSpeakerDevice) return fxERR_FORMAT;
  SoundState& s = detail::sound_state();
  if (s.installed) return gxSUCCESS;
  speaker_off();
  s.installed = true;
  s.timer_hz = 0;
  return gxSUCCESS;
}

int16_t FXREMOVESOUND(int16_t device) {
  if (device == kCardDevice) return fxERR_NOTINSTALLED;
  if (device != kSpeakerDevice) return fxERR_FORMAT;
  SoundState& s = detail::sound_state();
  if (!s.installed) return fxERR_NOTINSTALLED;
  const bool current = s.playing;
  if (current) end_sound(s, true);
  speaker_off();
  s.installed = false;
  return current ? gxSUCCESS : fxERR_NOSOUND;
}

int16_t FXSETSOUNDHEADER(FXSOUND* sound, int16_t format, void* data, int32_t size) {
  *sound = FXSOUND{};
  sound->id = kSoundMark;
  sound->format = format;
  sound->size = size;
  sound->bptr = data;
  set_start_position(*sound, 0);
  return gxSUCCESS;
}

int16_t FXPLAYSOUND(FXSOUND* sound, int32_t start, uint16_t times, int16_t background) {
  if (sound == nullptr || sound->id != kSoundMark) return fxERR_NOTSOUND;
  if (sound->format != kSoundSpeaker && sound->format != kSoundDigital) return fxERR_FORMAT;
  SoundState& s = detail::sound_state();
  // No sound card is ever installed, so a digitised sound has no device to play on.
  if (sound->format == kSoundDigital || !s.installed) return fxERR_NOTINSTALLED;
  if (s.playing) return fxERR_BUSY;
  // A start before the data would read memory that is not the sound's.
  if (start < 0 || start > sound->size) return gxERR_POSITION;

  set_start_position(*sound, start);
  sound->count = start;
  sound->loopnum = times;
  s.sound = sound;
  s.playing = true;
  begin_event(s, false);
  if (s.playing) hook(s);

  if (background == 1) return gxSUCCESS;
  while (s.playing) {
    if (GXDELAY(kForegroundStepMs) == gxERR_ESCAPE && s.playing) {
      end_sound(s, true);
      return gxERR_ESCAPE;
    }
  }
  return gxSUCCESS;
}

}  // namespace gx
