// The EWMH check for a window manager on X, through libX11 loaded at run time. Needs nothing at
// build time; on other video drivers, or without libX11, it answers that there is one.
#include "platform/sdl/WindowManagerProbe.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

namespace platform::sdl {

namespace {
// The few Xlib calls needed, by their C shapes (Display and Window are opaque here).
using XOpenDisplayFn = void* (*)(const char*);
using XCloseDisplayFn = int (*)(void*);
using XDefaultRootWindowFn = unsigned long (*)(void*);
using XInternAtomFn = unsigned long (*)(void*, const char*, int);
using XGetWindowPropertyFn = int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long,
                                     unsigned long*, int*, unsigned long*, unsigned long*, unsigned char**);
using XFreeFn = int (*)(void*);
constexpr unsigned long kXaWindow = 33;  // XA_WINDOW
}  // namespace

bool windowManagerRuns() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return true;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return true;
    auto open = reinterpret_cast<XOpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<XCloseDisplayFn>(dlsym(x11, "XCloseDisplay"));
    auto root = reinterpret_cast<XDefaultRootWindowFn>(dlsym(x11, "XDefaultRootWindow"));
    auto atom = reinterpret_cast<XInternAtomFn>(dlsym(x11, "XInternAtom"));
    auto property = reinterpret_cast<XGetWindowPropertyFn>(dlsym(x11, "XGetWindowProperty"));
    auto xfree = reinterpret_cast<XFreeFn>(dlsym(x11, "XFree"));
    bool runs = true;  // when in doubt, trust SDL's own fullscreen
    void* display = open && close && root && atom && property && xfree ? open(nullptr) : nullptr;
    if (display) {
        runs = false;
        unsigned long check = atom(display, "_NET_SUPPORTING_WM_CHECK", 1 /* only if it exists */);
        if (check) {
            unsigned long type = 0, count = 0, after = 0;
            int format = 0;
            unsigned char* data = nullptr;
            if (property(display, root(display), check, 0, 1, 0, kXaWindow, &type, &format, &count, &after, &data) ==
                    0 &&
                data) {
                runs = count == 1;
                xfree(data);
            }
        }
        close(display);
    }
    dlclose(x11);
    return runs;
}

}  // namespace platform::sdl
