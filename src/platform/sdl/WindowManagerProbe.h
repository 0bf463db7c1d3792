#pragma once
// Whether a window manager runs on the X display. Without one (a bare X server, a kiosk) SDL's
// fullscreen only pretends: it reports the screen's size while the window keeps its own, so the
// game would draw for the screen into a smaller window and clicks would miss. The window then
// covers the screen by its own size and position instead. Looks at the EWMH check window on the
// root (libX11 is loaded at run time, as SDL loads it); other video drivers always have one.
namespace platform::sdl {

bool windowManagerRuns();

}  // namespace platform::sdl
