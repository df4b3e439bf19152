/*
 * Turns the calling thread's stack into readable text and attaches it to exceptions. The Exception
 * constructor captures the text once, and StackTraceOf returns it later, or captures the current
 * stack for foreign exceptions.
 */
#include "util/Exceptions.h"

#include "util/TypeName.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace Util {

std::string CurrentStackTrace(int skipFrames) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    // One malloc'd block holds all the strings, so a single free releases it; on null each frame
    // prints as "?".
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    std::string out;
    // Frame 0 is this function; callers pass 1 to hide themselves too.
    for (int i = 1 + skipFrames; i < count; ++i) {
        std::string line = symbols ? symbols.get()[i] : "?";
        // "module(mangled+0x12) [0x...]": demangle the part between '(' and '+'.
        const auto open = line.find('(');
        const auto plus = line.find('+', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            const std::string mangled = line.substr(open + 1, plus - open - 1);
            if (const auto name = Demangle(mangled.c_str())) line = *name + " " + line.substr(plus);
        }
        out += "  at ";
        out += line;
        out += '\n';
    }
    return out;
}

Exception::Exception(const std::string& message) : std::runtime_error(message), stackTrace_(CurrentStackTrace(1)) {}

std::string StackTraceOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->StackTrace();
    return CurrentStackTrace(1);
}

}  // namespace Util
