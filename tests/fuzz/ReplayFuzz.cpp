// The replay reader on any bytes, head and checksum included: a replay or one error line, never a
// crash, a hang or a huge allocation; a replay it accepts encodes back to the same battle (the body
// past a sound head and checksum is fuzzed by ReplayBodyFuzz).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "battle/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReplayRead r = decodeReplay(bytes);
    if (!r.ok()) {
        if (r.error.find('\n') != std::string::npos || !(r.replay == Replay())) std::abort();
        return 0;
    }
    ReplayRead again = decodeReplay(encodeReplay(r.replay));
    if (!again.ok() || !(again.replay == r.replay)) std::abort();
    return 0;
}
