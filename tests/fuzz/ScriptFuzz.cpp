// The driver's script parser and its command line on any text: a parse or one error naming its line.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScriptParse p = parseScript(text);
    if (!p.ok() && (p.errorLine <= 0 || !p.commands.empty() || p.error.find('\n') != std::string::npos)) std::abort();

    // The same bytes as a command line, one argument a line.
    std::vector<std::string> args;
    std::istringstream lines(text);
    for (std::string a; std::getline(lines, a);) args.push_back(a);
    OptionsResult o = parseOptions(args);
    if (o.ok() && o.options.frames < 0) std::abort();
    return 0;
}
