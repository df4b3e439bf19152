#pragma once
// Replacing a small file whole, so that a crash at any point leaves either the old file or the new
// one: the text goes to "<path>.tmp", which is flushed to the disk, renamed over the file, and then
// the folder is flushed so the rename itself survives.
#include <string>
#include <string_view>

namespace Host {

// False on failure, with `error` naming the step that failed and the system's reason; the old
// file is then left as it was and the temporary file is removed.
bool ReplaceFileDurably(const std::string& path, std::string_view text, std::string& error);

}  // namespace Host
