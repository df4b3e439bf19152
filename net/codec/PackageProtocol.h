#pragma once
// Lobby packages: a type byte, a 24-bit big-endian body length and the body.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace NetDriver {

enum class PackageType : std::uint8_t {
    PKG_HANDSHAKE = 1,
    PKG_HANDSHAKE_ACK = 2,
    PKG_HEARTBEAT = 3,
    PKG_DATA = 4,
    PKG_KICK = 5,
};
// The enumerator's name; a value outside the five reads "Unknown".
const char* EnumName(PackageType type);

struct Package {
    PackageType type = PackageType::PKG_DATA;
    std::uint32_t length = 0;  // body length
    std::vector<std::uint8_t> body;
};

class PackageProtocol {
public:
    static constexpr int HEADER_LENGTH = 4;
    static constexpr std::size_t MAX_BODY = 0xFFFFFF;

    // The head followed by `body`. A body longer than the 24-bit length field holds is refused with
    // an error: the answer is then empty (a package is never shorter than its head).
    static std::vector<std::uint8_t> encode(PackageType type, const std::uint8_t* body, std::size_t length);
    static std::vector<std::uint8_t> encode(PackageType type, const std::vector<std::uint8_t>& body) {
        return encode(type, body.data(), body.size());
    }
    // type from byte 0, body = the bytes from offset 4 on (the handler has framed the package).
    // None, with an error line, for fewer than 4 bytes.
    static std::optional<Package> decode(const std::uint8_t* package, std::size_t length);
    static std::optional<Package> decode(const std::vector<std::uint8_t>& package) {
        return decode(package.data(), package.size());
    }

    // The package type of an outgoing message by its route.
    static PackageType TypeOfRoute(int route);
};

}  // namespace NetDriver
