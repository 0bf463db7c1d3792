// Quiets libasound through its error handler, found at run time. Needs nothing at build time; where
// libasound is missing it does nothing (there is nothing to quiet).
#include "platform/sdl/QuietAlsa.h"

#include <dlfcn.h>

namespace platform::sdl {

namespace {
// The shape of libasound's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void quietAlsaErrors() {
    static bool done = false;
    if (done) return;
    done = true;
    // The handle stays open: SDL's own dlopen of the library gets this same instance, handler set.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaError);
}

}  // namespace platform::sdl
