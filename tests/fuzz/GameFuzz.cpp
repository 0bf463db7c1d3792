// The whole game, headless, under any script: it ends with one of the driver's exit codes, never a
// crash or a sanitizer report. Scripts are held to a few thousand frames, so each input stays short.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "cli/Driver.h"
#include "cli/Script.h"

#ifndef ZORVANE_RESOURCES
#define ZORVANE_RESOURCES "resources"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScriptParse p = parseScript(text);
    long long frames = 0;
    for (const ScriptCommand& c : p.commands) {
        frames += c.op == ScriptCommand::Op::Drag ? c.count + 2 : 2;
        if (c.op == ScriptCommand::Op::Wait || c.op == ScriptCommand::Op::WaitScene || c.op == ScriptCommand::Op::Play)
            frames += c.count;
        // Screenshots would write anywhere the script names.
        if (c.op == ScriptCommand::Op::Screenshot) return 0;
    }
    if (frames > 4000) return 0;
    fuzz::clear();
    const std::string script = fuzz::scratch() + "/script.zs";
    fuzz::writeFile(script, data, size);
    Options o;
    o.headless = true;
    o.script = script;
    o.dataDir = fuzz::scratch() + "/data";
    o.resources = ZORVANE_RESOURCES;
    o.seedGiven = true;
    o.seed = uint32_t(size);
    std::ostringstream err;
    const int rc = Driver(o).run(err);
    if (rc < 0 || rc > 3) std::abort();
    engine::Log::clear();
    return 0;
}
