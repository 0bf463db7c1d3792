#include "play/ReplayFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

ReplayRead loadReplayFile(const std::string& path) {
    ReplayRead r;
    const auto cannot = [&r] {
        r.error = std::string("cannot read the replay: ") + std::strerror(errno);
        return r;
    };
    // Not blocking: a pipe or a device named by mistake is refused below, not waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return cannot();
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) return cannot();
    if (!S_ISREG(st.st_mode)) {
        r.error = "cannot read the replay: not a file";
        return r;
    }
    // Anything larger is no replay, and is not read in.
    if (std::string problem = replaySizeProblem(static_cast<unsigned long long>(st.st_size)); !problem.empty()) {
        r.error = problem;
        return r;
    }
    // Read to the end, whatever the size said (a file may grow, or say 0 as /proc does), but never
    // past the limit.
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > Replay::kLargestFile) break;
            bytes.resize(std::min<size_t>(std::max<size_t>(bytes.size() * 2, 4096), Replay::kLargestFile + 1ull));
        }
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return cannot();
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    if (std::string problem = replaySizeProblem(got); !problem.empty()) {
        r.error = problem;
        return r;
    }
    return decodeReplay(bytes);
}

unsigned long long largestReplayFile() { return Replay::kLargestFile; }

std::string describeResult(int mode, int result) {
    return mode == 0 ? "classic battle, score " + std::to_string(result)
                     : "timed battle, " + std::to_string(result) + " km";
}
