#pragma once
// Which SDL renderer the window draws with. A GL driver that rasterises on the CPU (Mesa's
// llvmpipe, softpipe, swrast) costs several times the CPU and memory of SDL's own software
// renderer blitting into an unaccelerated framebuffer, so there the window blits; a real GPU keeps
// the accelerated renderer. Needs fork() and a display; the probe's GL context lives in a child
// process, so the game itself never loads the GL driver it will not use.
#include <string>

namespace platform::sdl {

enum class RendererPath { Auto, Software, Gpu };

struct RendererDecision {
    bool software = false;
    std::string why;  // for the verbose log line
};

// Names the GL renderer ("llvmpipe (LLVM 15.0.6, 256 bits)") of the accelerated renderer SDL would
// make; empty, with the reason in `why`, when there is none. Call before SDL_Init.
std::string probeAcceleratedRenderer(std::string& why);

// Whether a GL renderer name is a rasteriser on the CPU.
bool isSoftwareRasteriser(const std::string& glRenderer);

// The path for an asked one; Auto probes (before SDL_Init).
RendererDecision chooseRenderer(RendererPath asked);

}  // namespace platform::sdl
