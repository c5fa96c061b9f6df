// The kit's sound module: the music-string converter, the sound header and the PC-speaker
// player that runs from the system timer tick.
//
// A converted song is a list of 8-byte note records (16-bit little-endian words):
//   0 frequency in Hz (0: silence) | 2 tone ms | 4 always 0 | 6 gap ms
// The player reads the same bytes as 4-byte sound events (frequency, duration), so every
// record is a tone followed by a silence.
#pragma once

#include <cstdint>

#include "gxkit/gxkit.h"

namespace gx {

constexpr int16_t fxERR_NOTINSTALLED = -2006;  // the sound device is not installed
constexpr int16_t fxERR_FORMAT = -2012;        // unknown sound format or device number
constexpr int16_t fxERR_NOTSOUND = -2013;      // a header without the 0xCA21 mark
constexpr int16_t fxERR_NOSOUND = -2018;       // stopping when no sound is current
constexpr int16_t fxERR_BUSY = -2019;          // a sound is already playing on the device

constexpr uint16_t kSoundMark = 0xCA21;
constexpr int16_t kSoundSpeaker = 1;      // format: a PC-speaker song of sound events
constexpr int16_t kSoundDigital = 0x101;  // format: a digitised sound for a sound card
constexpr int16_t kSpeakerDevice = 0;
constexpr int16_t kCardDevice = 1;

// Highest note index the converter writes; index 0 is silence.
constexpr uint16_t kHighestNote = 120;
// Characters of a song text the converter reads; the rest is not looked at.
constexpr int kSongChars = 129;

#pragma pack(push, 1)

// A sound header: 32 bytes on DOS, where `bptr` is a 4-byte far pointer; here that member is
// a host pointer, and every member before it keeps its DOS offset.
struct FXSOUND {
  uint16_t id = 0;  // kSoundMark when valid
  int16_t format = 0;
  int16_t marker = 0;
  int32_t size = 0;           // bytes of event data
  void* bptr = nullptr;       // the event data
  uint16_t loopnum = 0;       // plays left; 0 = without end
  int32_t count = 0;          // byte position of the event being played
  uint8_t reserved[12] = {};  // bytes 0-3: the position playing starts from, at every repeat
};
static_assert(sizeof(FXSOUND) == 32 - 4 + sizeof(void*));

#pragma pack(pop)

// The frequency the kit's table gives note index 0..120; 0 for silence and for any index
// outside the table.
uint16_t note_frequency(uint16_t index);

// Converts up to kSongChars characters of `text` into note records at `out`; the bytes
// written, 8 per record. The caller leaves room for one record per character. The octave,
// lengths, tempo and articulation carry over from one conversion to the next.
int16_t FXCONVERTSONG(const char* text, void* out);

// Device 0 is the PC speaker; the emulated PC has no sound card for device 1.
int16_t FXINSTALLSOUND(int16_t device);
int16_t FXREMOVESOUND(int16_t device);
int16_t FXSETSOUNDHEADER(FXSOUND* sound, int16_t format, void* data, int32_t size);
// Plays from byte `start`, `times` times (0: without end). With background 1 it returns at
// once; otherwise it waits for the end, and with the keyboard watch on Esc stops it (-20).
int16_t FXPLAYSOUND(FXSOUND* sound, int32_t start, uint16_t times, int16_t background);

}  // namespace gx
