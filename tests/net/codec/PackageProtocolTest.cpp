/*
 * Checks how lobby packages are framed: a type byte, a three-byte length with the high byte first,
 * then the body. Encoding and decoding are tested apart against literal bytes, so an error shared
 * by both cannot cancel out. Refused input gives an empty result and a logged error, which
 * LogCapture counts, and a last test maps route numbers to package types.
 */
#include "net/codec/PackageProtocol.h"

#include "common/LogCapture.h"
#include "util/StringFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using NetDriver::PackageProtocol;
using NetDriver::PackageType;

TEST(PackageProtocolTest, HeadIsTypeAndBigEndianLength) {
    EXPECT_EQ(PackageProtocol::encode(PackageType::PKG_HEARTBEAT, Bytes{}), (Bytes{0x03, 0x00, 0x00, 0x00}));
    EXPECT_EQ(PackageProtocol::encode(PackageType::PKG_DATA, Bytes{0xAA, 0xBB}),
              (Bytes{0x04, 0x00, 0x00, 0x02, 0xAA, 0xBB}));
    // 0x012345 puts a different value in each length byte, so a swapped order would show.
    const Bytes big(0x012345, 7);
    const Bytes package = PackageProtocol::encode(PackageType::PKG_KICK, big);
    ASSERT_EQ(package.size(), big.size() + 4);
    EXPECT_EQ(Bytes(package.begin(), package.begin() + 4), (Bytes{0x05, 0x01, 0x23, 0x45}));
}

TEST(PackageProtocolTest, OversizedBodyIsRefused) {
    Testing::LogCapture log;
    const Bytes huge(PackageProtocol::MAX_BODY + 1, 0);
    // Empty output can only mean refusal, since even a package without a body has its four head
    // bytes.
    EXPECT_TRUE(PackageProtocol::encode(PackageType::PKG_DATA, huge).empty());
    EXPECT_TRUE(log.Has(Host::LogType::Error, "Lobby package body too long"));
}

TEST(PackageProtocolTest, DecodeTakesTypeAndTheBytesAfterTheHead) {
    // The length field is not re-read: the handler has framed the package.
    const auto package = PackageProtocol::decode(Bytes{0x02, 0x00, 0x00, 0x09, '{', '}'});
    ASSERT_TRUE(package.has_value());
    EXPECT_EQ(package->type, PackageType::PKG_HANDSHAKE_ACK);
    EXPECT_EQ(package->body, (Bytes{'{', '}'}));
    // The length is counted from the two bytes after the head, although the head claims 9.
    EXPECT_EQ(package->length, 2u);
    EXPECT_EQ(Util::Format("{0}", static_cast<PackageType>(9)), "Unknown");
    EXPECT_EQ(Util::Format("{0}", PackageType::PKG_KICK), "PKG_KICK");

    // Created after the successful decode, so the count of 2 covers just the short head and the
    // null pointer, one error each.
    Testing::LogCapture log;
    EXPECT_FALSE(PackageProtocol::decode(Bytes{0x04, 0x00, 0x00}).has_value());
    EXPECT_FALSE(PackageProtocol::decode(nullptr, 4).has_value());
    EXPECT_EQ(log.Count(Host::LogType::Error), 2);
}

TEST(PackageProtocolTest, PackageTypeByRoute) {
    struct Case {
        int route;
        PackageType type;
    } cases[] = {
        {10001, PackageType::PKG_HANDSHAKE}, {10002, PackageType::PKG_DATA}, {10003, PackageType::PKG_HANDSHAKE_ACK},
        {10004, PackageType::PKG_HEARTBEAT}, {20028, PackageType::PKG_KICK}, {1001, PackageType::PKG_DATA},
        {10009, PackageType::PKG_DATA},
    };
    // Routes without a type of their own fall back to PKG_DATA, even 10009, which lies close to
    // the control routes.
    for (const auto& c : cases) EXPECT_EQ(PackageProtocol::TypeOfRoute(c.route), c.type) << c.route;
}

}  // namespace
