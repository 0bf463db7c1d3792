/* A fault injector loaded with LD_PRELOAD: it counts the calls that change files under one
 * directory and makes one of them go wrong, so a test can cut a run short at every such call in turn.
 *
 *   WRITE_FAULT_DIR=path    only files under this directory are counted and failed
 *   WRITE_FAULT_AT=n        the n-th counted call (1-based) goes wrong; 0 or unset: none
 *   WRITE_FAULT_MODE=crash  the process ends there at once (exit code 86), as if killed
 *                   enospc  that call and every later one fails with ENOSPC (the disk filled up)
 *                   erofs   the same with EROFS (a read-only directory)
 *   WRITE_FAULT_COUNT=file  the number of counted calls is added there as a line at exit (every
 *                           process under the preload adds one: a wrapper such as timeout(1) adds 0)
 *
 * Counted: opening for writing or creating, writing (write, pwrite, fwrite, fputs), flushing and
 * syncing, truncating, renaming, removing. Reads are never touched.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { kMaxFd = 4096 };
static unsigned char watched[kMaxFd]; /* fds of files under the directory */
static long counted;
static long faultAt = -1;
static int mode; /* 0 crash, else the errno to fail with */
static int failing;
static char dir[PATH_MAX];
static size_t dirLen;
static int ready;

static void setUp(void) {
    if (ready) return;
    ready = 1;
    const char* d = getenv("WRITE_FAULT_DIR");
    if (d && *d && realpath(d, dir)) dirLen = strlen(dir);
    const char* at = getenv("WRITE_FAULT_AT");
    faultAt = at ? atol(at) : 0;
    const char* m = getenv("WRITE_FAULT_MODE");
    mode = !m || strcmp(m, "crash") == 0 ? 0 : strcmp(m, "erofs") == 0 ? EROFS : ENOSPC;
}

__attribute__((destructor)) static void report(void) {
    const char* file = getenv("WRITE_FAULT_COUNT");
    if (!file) return;
    FILE* (*realFopen)(const char*, const char*) = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
    FILE* f = realFopen(file, "a");
    if (f) {
        fprintf(f, "%ld\n", counted);
        fclose(f);
    }
}

/* A path under the directory (relative paths are taken from the working directory). */
static int under(const char* path) {
    setUp();
    if (!dirLen || !path) return 0;
    char full[PATH_MAX];
    if (path[0] == '/') {
        snprintf(full, sizeof full, "%s", path);
    } else {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return 0;
        const int n = snprintf(full, sizeof full, "%s/%s", cwd, path);
        if (n < 0 || (size_t)n >= sizeof full) return 0; /* too long to name a file at all */
    }
    return strncmp(full, dir, dirLen) == 0 && (full[dirLen] == '/' || full[dirLen] == '\0');
}

static int watchedFd(int fd) { return fd >= 0 && fd < kMaxFd && watched[fd]; }

/* One counted call: 0 to go ahead, -1 (errno set) to fail it. */
static int step(void) {
    setUp();
    ++counted;
    if (faultAt > 0 && counted >= faultAt) {
        if (mode == 0) _exit(86);
        failing = 1;
    }
    if (failing) {
        errno = mode;
        return -1;
    }
    return 0;
}

#define REAL(name)                        \
    static __typeof__(&name) real_##name; \
    if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

static int writesTo(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

static int openCommon(const char* which, int dirfd, const char* path, int flags, mode_t m) {
    int counts = writesTo(flags) && (dirfd == AT_FDCWD || path[0] == '/') && under(path);
    if (counts && step() != 0) return -1;
    int fd;
    if (strcmp(which, "openat") == 0) {
        REAL(openat);
        fd = real_openat(dirfd, path, flags, m);
    } else {
        REAL(open);
        fd = real_open(path, flags, m);
    }
    if (fd >= 0 && fd < kMaxFd) watched[fd] = (unsigned char)under(path);
    return fd;
}

static mode_t modeArg(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0; }

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t m = modeArg(flags, ap);
    va_end(ap);
    return openCommon("open", AT_FDCWD, path, flags, m);
}

/* On a 64-bit system open64 is open. */
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t m = modeArg(flags, ap);
    va_end(ap);
    return openCommon("openat", dirfd, path, flags, m);
}

int close(int fd) {
    REAL(close);
    if (fd >= 0 && fd < kMaxFd) watched[fd] = 0;
    return real_close(fd);
}

ssize_t write(int fd, const void* buf, size_t n) {
    REAL(write);
    if (watchedFd(fd) && step() != 0) return -1;
    return real_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    REAL(pwrite);
    if (watchedFd(fd) && step() != 0) return -1;
    return real_pwrite(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    REAL(pwrite64);
    if (watchedFd(fd) && step() != 0) return -1;
    return real_pwrite64(fd, buf, n, at);
}

int fsync(int fd) {
    REAL(fsync);
    if (watchedFd(fd) && step() != 0) return -1;
    return real_fsync(fd);
}

int fdatasync(int fd) {
    REAL(fdatasync);
    if (watchedFd(fd) && step() != 0) return -1;
    return real_fdatasync(fd);
}

int ftruncate(int fd, off_t len) {
    REAL(ftruncate);
    if (watchedFd(fd) && step() != 0) return -1;
    return real_ftruncate(fd, len);
}

int ftruncate64(int fd, off_t len) {
    REAL(ftruncate64);
    if (watchedFd(fd) && step() != 0) return -1;
    return real_ftruncate64(fd, len);
}

int rename(const char* from, const char* to) {
    REAL(rename);
    if ((under(from) || under(to)) && step() != 0) return -1;
    return real_rename(from, to);
}

int unlink(const char* path) {
    REAL(unlink);
    if (under(path) && step() != 0) return -1;
    return real_unlink(path);
}

int remove(const char* path) {
    REAL(remove);
    if (under(path) && step() != 0) return -1;
    return real_remove(path);
}

/* stdio writes through glibc's own calls, which no preload sees: the stream calls are counted here. */
FILE* fopen(const char* path, const char* m) {
    REAL(fopen);
    int counts = strpbrk(m, "wa+") != NULL && under(path);
    if (counts && step() != 0) return NULL;
    FILE* f = real_fopen(path, m);
    if (f && fileno(f) >= 0 && fileno(f) < kMaxFd) watched[fileno(f)] = (unsigned char)under(path);
    return f;
}

FILE* fopen64(const char* path, const char* m) { return fopen(path, m); }

size_t fwrite(const void* buf, size_t size, size_t n, FILE* f) {
    REAL(fwrite);
    if (watchedFd(fileno(f)) && step() != 0) return 0;
    return real_fwrite(buf, size, n, f);
}

int fflush(FILE* f) {
    REAL(fflush);
    if (f && watchedFd(fileno(f)) && step() != 0) return EOF;
    return real_fflush(f);
}

int fclose(FILE* f) {
    REAL(fclose);
    int fd = fileno(f);
    int fail = watchedFd(fd) && step() != 0;
    if (fd >= 0 && fd < kMaxFd) watched[fd] = 0;
    if (fail) {
        int e = errno;
        real_fclose(f); /* the stream goes either way, as after a failed close */
        errno = e;
        return EOF;
    }
    return real_fclose(f);
}
