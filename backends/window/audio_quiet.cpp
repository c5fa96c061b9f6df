#include "audio_quiet.h"

#include <dlfcn.h>

namespace pc::sdl {
namespace {

// ALSA's error handler, as its header declares it; ours takes every message and drops it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
using AlsaSetHandler = int (*)(AlsaErrorHandler handler);

extern "C" void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silence_audio_library_messages() {
  // The library SDL will use, already loaded with it; the handle stays open for as long as
  // the process runs, as SDL's own does.
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (alsa == nullptr) alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (alsa == nullptr) return;
  if (auto set = reinterpret_cast<AlsaSetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(&drop_alsa_message);
  }
}

}  // namespace pc::sdl
