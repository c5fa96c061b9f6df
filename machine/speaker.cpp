#include <algorithm>
#include <cmath>

#include "machine/machine.h"

namespace pc {

// Port 0x43, the timer's mode/command register:
//   bits 7-6 channel (2 = the speaker's), bits 5-4 access (1 low byte, 2 high byte,
//   3 low then high), bits 3-1 operating mode, bit 0 BCD.
// Port 0x61, system control: bit 0 gates channel 2, bit 1 passes its output to the speaker.
void Speaker::write_port(unsigned port, uint8_t value, uint64_t now_cycles) {
  (void)now_cycles;  // the machine stamps what is heard; the counter itself keeps no time
  switch (port) {
    case 0x43:
      if ((value >> 6) == 2 && ((value >> 4) & 3) != 0) {
        control_ = value;
        low_byte_next_ = true;
      }
      break;
    case 0x42: {
      const int access = (control_ >> 4) & 3;
      if (access == 1) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
      } else if (access == 2) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
      } else if (low_byte_next_) {
        // The counter loads only once both halves have arrived.
        low_byte_ = value;
        low_byte_next_ = false;
      } else {
        divisor_ = static_cast<uint16_t>(low_byte_ | (value << 8));
        low_byte_next_ = true;
      }
      break;
    }
    case 0x61:
      port61_ = value;
      break;
    default:
      break;
  }
}

uint8_t Speaker::read_port(unsigned port) const {
  if (port == 0x61) return port61_;
  return 0xFF;
}

double Speaker::sounding_hz() const {
  if ((port61_ & 3) != 3) return 0;
  const double divisor = divisor_ == 0 ? 65536.0 : divisor_;
  return static_cast<double>(kTimerHz) / divisor;
}

void Machine::speaker_port(unsigned port, uint8_t value) {
  // A tick held back while interrupts were off is delivered after writes made at "now";
  // its changes then count from the last one, so the stream never runs backwards.
  // The clock is read once: on a real-time clock a second reading, after the outputs have
  // rendered up to the change, would put the trace line later than the change itself.
  const uint64_t at = event_cycles();
  const uint64_t stamp = std::max(at, speaker.last_stamp_);
  speaker.write_port(port, value, stamp);
  const double hz = speaker.sounding_hz();
  // Before the first tone the speaker is silent: switching it off then is no change.
  const double before = speaker.last_reported_ < 0 ? 0 : speaker.last_reported_;
  if (hz == before) return;
  speaker.last_reported_ = hz;
  speaker.last_stamp_ = stamp;
  if (backend_ != nullptr) backend_->speaker_changed({stamp, hz});
  if (hz == 0) {
    trace_at(at, "speaker off");
  } else {
    trace_at(at, "speaker %ld", std::lround(hz));
  }
}

}  // namespace pc
