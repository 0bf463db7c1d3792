// The start-up choice between SDL's accelerated renderer and its software one. The probe forks a
// child that makes the accelerated renderer on a hidden window and reads GL_RENDERER from it.
#include "platform/sdl/RendererChoice.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::sdl {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, without the GL headers

// The child's whole work: one line, "gl NAME", "other NAME" (a renderer that is not GL) or "none WHY".
std::string probeHere() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("none ") + SDL_GetError();
    SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    if (!w) return std::string("none ") + SDL_GetError();
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    if (!r) return std::string("none ") + SDL_GetError();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    const std::string name = info.name ? info.name : "?";
    // SDL_RENDER_DRIVER=software makes SDL hand out its software renderer even when asked for an
    // accelerated one.
    if (info.flags & SDL_RENDERER_SOFTWARE) return "none SDL's renderer is its software one (" + name + ")";
    if (name.compare(0, 6, "opengl") != 0) return "other " + name;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* gl = getString ? getString(kGlRenderer) : nullptr;
    return gl ? "gl " + std::string(reinterpret_cast<const char*>(gl)) : "gl ?";
}

}  // namespace

bool isSoftwareRasteriser(const std::string& glRenderer) {
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast"})
        if (glRenderer.find(cpu) != std::string::npos) return true;
    return false;
}

std::string probeAcceleratedRenderer(std::string& why, const Probe& probe) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = std::string("no pipe for the probe: ") + std::strerror(errno);
        return {};
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        why = std::string("cannot start the probe: ") + std::strerror(errno);
        return {};
    }
    if (child == 0) {
        close(fds[0]);
        const std::string line = probe.body ? probe.body() : probeHere();
        ssize_t ignored = write(fds[1], line.data(), line.size());
        (void)ignored;
        _exit(0);  // no SDL_Quit, no atexit: the parent's state is not the child's to tear down
    }
    close(fds[1]);
    std::string line;
    char buf[256];
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, probe.millis) > 0) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    close(fds[0]);
    if (line.empty()) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (line.compare(0, 3, "gl ") == 0) return line.substr(3);
    if (line.compare(0, 6, "other ") == 0) return line.substr(6);
    why = line.compare(0, 5, "none ") == 0 ? "no accelerated renderer (" + line.substr(5) + ")"
                                           : std::string("the renderer probe gave no answer");
    return {};
}

RendererDecision chooseRenderer(RendererPath asked, const Probe& probe) {
    if (asked == RendererPath::Software) return {true, "software renderer asked for (--renderer=software)"};
    if (asked == RendererPath::Gpu) return {false, "accelerated renderer asked for (--renderer=gpu)"};
    std::string why;
    const std::string gl = probeAcceleratedRenderer(why, probe);
    if (gl.empty()) return {true, why};
    if (isSoftwareRasteriser(gl)) return {true, "the accelerated renderer is '" + gl + "', a rasteriser on the CPU"};
    return {false, "the accelerated renderer is '" + gl + "'"};
}

}  // namespace platform::sdl
