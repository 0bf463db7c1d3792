#pragma once
// Which SDL renderer the window draws with. A GL driver that rasterises on the CPU (Mesa's
// llvmpipe, softpipe, swrast) costs several times the CPU and memory of SDL's own software
// renderer blitting into an unaccelerated framebuffer, so there the window blits; a real GPU keeps
// the accelerated renderer. Needs fork() and a display; the probe's GL context lives in a child
// process, so the game itself never loads the GL driver it will not use.
#include <functional>
#include <string>

namespace platform::sdl {

enum class RendererPath { Auto, Software, Gpu };

struct RendererDecision {
    bool software = false;
    std::string why;  // for the verbose log line
};

// The probe's work, done in its child process: one line, "gl NAME" (a GL renderer's name), "other
// NAME" (an accelerated renderer that is not GL) or "none WHY". By default SDL's accelerated renderer
// made on a hidden window; a child that has not answered within `millis` is killed (a GL driver
// that hangs must not keep the game from opening).
struct Probe {
    std::function<std::string()> body;  // empty: the real probe
    int millis = 5000;
};

// Names the GL renderer ("llvmpipe (LLVM 15.0.6, 256 bits)") of the accelerated renderer SDL would
// make; empty, with the reason in `why`, when there is none. Call before SDL_Init.
std::string probeAcceleratedRenderer(std::string& why, const Probe& probe = {});

// Whether a GL renderer name is a rasteriser on the CPU.
bool isSoftwareRasteriser(const std::string& glRenderer);

// The path for an asked one; Auto probes (before SDL_Init).
RendererDecision chooseRenderer(RendererPath asked, const Probe& probe = {});

}  // namespace platform::sdl
