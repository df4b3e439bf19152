/*
 * Scans text first and rebuilds it only when something is malformed.
 */
#include "util/Utf8.h"

namespace Util {

bool ReplaceInvalidUtf8(std::string& text) {
    bool valid = true;
    // Returning ok ends the scan at the first malformed subpart.
    ForEachCodePoint(text, [&](std::uint32_t, std::string_view, bool ok) { return valid = ok; });
    if (valid) return false;
    std::string out;
    out.reserve(text.size() + 8);
    ForEachCodePoint(text, [&](std::uint32_t, std::string_view bytes, bool ok) {
        if (ok)
            out.append(bytes);
        else
            out.append("\xEF\xBF\xBD");
        return true;
    });
    // The views point into text, so it changes only after the walk.
    text = std::move(out);
    return true;
}

}  // namespace Util
