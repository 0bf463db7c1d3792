#include "play/ReplayFile.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

ReplayRead loadReplayFile(const std::string& path) {
    ReplayRead r;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        r.error = std::string("cannot read the replay: ") + std::strerror(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = "cannot read the replay: not a file";
        return r;
    }
    // The head, body limit and checksum: anything larger is no replay, and is not read in.
    if (static_cast<unsigned long long>(st.st_size) > Replay::kLargestBody + 64ull) {
        r.error = "not a Zorvane replay (" + std::to_string(static_cast<long long>(st.st_size)) +
                  " bytes, more than any battle needs)";
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = std::string("cannot read the replay: ") + std::strerror(errno);
        return r;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        r.error = std::string("cannot read the replay: ") + std::strerror(errno);
        return r;
    }
    return decodeReplay(bytes);
}

std::string describeResult(int mode, int result) {
    return mode == 0 ? "classic battle, score " + std::to_string(result)
                     : "timed battle, " + std::to_string(result) + " km";
}
