// The replay reader past its head and checksum: any body in a sound file (the first byte picks
// format 1 or 2) is a replay or one error line, never a crash, a hang or a huge allocation, and a
// replay it accepts encodes back to the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "battle/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > Replay::kLargestBody) return 0;
    const uint8_t format = (data[0] & 1) ? 2 : 1;
    const std::string file = sealReplay(format, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    ReplayRead r = decodeReplay(file);
    if (!r.ok()) {
        if (r.error.find('\n') != std::string::npos || !(r.replay == Replay())) std::abort();
        return 0;
    }
    for (char c : r.replay.version)
        if (c < 0x20 || c > 0x7E) std::abort();
    // The same format again gives the same bytes; the newest format keeps the same battle.
    if (format == Replay::kFormat && encodeReplay(r.replay) != file) std::abort();
    ReplayRead again = decodeReplay(encodeReplay(r.replay));
    if (!again.ok() || !(again.replay == r.replay)) std::abort();
    return 0;
}
