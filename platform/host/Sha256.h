#pragma once
// SHA-256 digests as 64 lower-case hex digits, over OpenSSL.
#include <optional>
#include <string>
#include <string_view>

namespace Host {

std::string Sha256Hex(std::string_view bytes);
// The digest of a whole file read in blocks; nothing when it cannot be read.
std::optional<std::string> Sha256HexOfFile(const std::string& path);

}  // namespace Host
