// Preloaded into the windowed game by bench/windowed: counts the frames it presents (SDL's present
// and buffer-swap calls made by the game itself) and samples the bytes malloc holds, into a small
// shared file the script reads while the game runs. Not linked into the game.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

// Layout read by bench/windowed: three little-endian 64-bit counters.
struct Counters {
    volatile uint64_t presents;
    volatile uint64_t heapNow;
    volatile uint64_t heapPeak;
};

static struct Counters* counters(void) {
    static struct Counters* c;
    static int tried;
    if (c || tried) return c;
    tried = 1;
    const char* path = getenv("ZORVANE_BENCH_COUNTERS");
    if (!path) return 0;
    int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0) return 0;
    if (ftruncate(fd, sizeof(struct Counters)) == 0) {
        void* p = mmap(0, sizeof(struct Counters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) c = (struct Counters*)p;
    }
    close(fd);
    return c;
}

static void presented(void) {
    struct Counters* c = counters();
    if (!c) return;
    uint64_t n = ++c->presents;
    // mallinfo2 walks the arenas: a few microseconds, so only every 8th frame.
    if ((n & 7) == 1) {
        struct mallinfo2 m = mallinfo2();
        uint64_t now = (uint64_t)(m.uordblks + m.hblkhd);
        c->heapNow = now;
        if (now > c->heapPeak) c->heapPeak = now;
    }
}

void SDL_RenderPresent(void* renderer) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    presented();
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    presented();
}

int SDL_UpdateWindowSurface(void* window) {
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    int rc = real(window);
    presented();
    return rc;
}
