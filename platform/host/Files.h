#pragma once
// Whole-file reads and the check that keeps a relative path inside the folder it is joined to.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace Host {

// Not empty, not absolute, no backslash and no ".." part: joined to a folder it stays inside it.
bool IsSafeRelativePath(std::string_view path);

// The bytes of the regular file `file`; none when it is missing, not a regular file or cannot be
// read, with the reason in `error` when given.
std::optional<std::string> ReadAllBytes(const std::filesystem::path& file, std::error_code* error = nullptr);

}  // namespace Host
