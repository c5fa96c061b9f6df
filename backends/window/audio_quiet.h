// The audio libraries behind SDL print their own complaints on standard error when there is
// no sound device (ALSA: eight lines for a missing card). The window says it once, in its own
// words, so their messages are silenced before the device is looked for.
#pragma once

namespace pc::sdl {

void silence_audio_library_messages();

}  // namespace pc::sdl
