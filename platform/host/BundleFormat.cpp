/*
 * Reads and writes the bundle container. Parse checks the header, then the index checksum, then
 * each entry's bounds and data checksum, and moves the bytes into the result only once everything
 * has passed. BundleWriter gathers items, and Finish lays them out in the field order Parse reads,
 * so the two must change together, along with the size constants they share.
 */
#include "host/BundleFormat.h"

#include <array>
#include <set>

namespace Host {
namespace {

constexpr std::string_view kMagic = "QAB1";
constexpr std::uint32_t kVersion = 1;
// The magic and four u32 fields: 4 + 16 = 20 bytes.
constexpr std::size_t kHeaderSize = 4 + 4 * 4;
// What an entry takes besides its name: u16 length, u8 type and three u32 fields, 15 bytes.
constexpr std::size_t kFixedEntrySize = 2 + 1 + 4 * 3;

// Indexed by the AssetType value, so the order must follow the enum. The array's size is also
// Parse's upper limit for a type byte, so a new type needs a name here before it can be read.
constexpr std::array<const char*, 12> kTypeNames = {"",       "texture",  "spriteset", "bytes",
                                                    "text",   "audio",    "prefab",    "curves",
                                                    "shader", "material", "uipackage", "manifest"};

// The casts through unsigned char keep bytes from 0x80 up from sign-extending over the higher
// ones. The caller must have checked that four bytes exist at `at`.
std::uint32_t ReadU32(std::string_view s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
std::uint16_t ReadU16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

}  // namespace

const char* AssetTypeName(AssetType type) {
    const auto index = static_cast<std::size_t>(type);
    return index < kTypeNames.size() ? kTypeNames[index] : "";
}

std::optional<AssetType> AssetTypeFromName(std::string_view name) {
    // Starts at 1 so that an empty name does not match the placeholder at 0.
    for (std::size_t i = 1; i < kTypeNames.size(); ++i)
        if (name == kTypeNames[i]) return static_cast<AssetType>(i);
    return std::nullopt;
}

std::uint32_t BundleChecksum(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

std::optional<BundleFile> BundleFile::Parse(std::string bytes, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<BundleFile> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const std::string_view s(bytes);
    if (s.size() < kHeaderSize || s.substr(0, 4) != kMagic) return fail("not a bundle");
    if (ReadU32(s, 4) != kVersion) return fail("unknown bundle version " + std::to_string(ReadU32(s, 4)));
    const std::uint64_t count = ReadU32(s, 8);
    const std::uint64_t indexSize = ReadU32(s, 12);
    const std::uint32_t indexChecksum = ReadU32(s, 16);
    // The header check above keeps the subtraction from wrapping. The count is bounded before it
    // reaches reserve: a 150-byte index allows at most 10 entries.
    if (indexSize > s.size() - kHeaderSize || count * kFixedEntrySize > indexSize) return fail("index out of range");
    const std::string_view index = s.substr(kHeaderSize, indexSize);
    if (BundleChecksum(index) != indexChecksum) return fail("index checksum mismatch");

    BundleFile file;
    file.entries_.reserve(count);
    std::set<std::string_view> names;
    const std::uint64_t dataStart = kHeaderSize + indexSize;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (index.size() - at < kFixedEntrySize) return fail("index truncated");
        const std::size_t nameLength = ReadU16(index, at);
        at += 2;
        // The two length bytes are already consumed, so 13 fixed bytes must still follow the name:
        // a 3-byte name needs 16 bytes left.
        if (nameLength == 0 || index.size() - at < nameLength + kFixedEntrySize - 2) return fail("index truncated");
        BundleEntry entry;
        entry.name = std::string(index.substr(at, nameLength));
        at += nameLength;
        const auto type = static_cast<unsigned char>(index[at]);
        if (type == 0 || type >= kTypeNames.size()) return fail("unknown asset type in " + entry.name);
        entry.type = static_cast<AssetType>(type);
        entry.offset = ReadU32(index, at + 1);
        entry.size = ReadU32(index, at + 5);
        entry.checksum = ReadU32(index, at + 9);
        at += 13;
        // Summed in 64 bits: offset 0xFFFFFFFF with size 2 gives 4294967297, where 32 bits would
        // wrap to 1 and pass.
        if (entry.offset < dataStart || std::uint64_t{entry.offset} + entry.size > s.size())
            return fail("entry out of range: " + entry.name);
        if (BundleChecksum(s.substr(entry.offset, entry.size)) != entry.checksum)
            return fail("checksum mismatch: " + entry.name);
        file.entries_.push_back(std::move(entry));
    }
    if (at != index.size()) return fail("index has trailing bytes");
    // The set holds views into the stored names, so it is filled only when no more entries will be
    // added.
    for (const BundleEntry& entry : file.entries_)
        if (!names.insert(entry.name).second) return fail("duplicate entry: " + entry.name);
    // The views s and index must not be used after this move.
    file.bytes_ = std::move(bytes);
    return file;
}

const BundleEntry* BundleFile::Find(std::string_view name) const {
    for (const BundleEntry& entry : entries_)
        if (entry.name == name) return &entry;
    return nullptr;
}

bool BundleWriter::Add(std::string name, AssetType type, std::string bytes) {
    if (name.empty() || name.size() > 0xFFFF) return false;
    // Refused here because Parse rejects a whole bundle over one repeated name.
    for (const Item& item : items_)
        if (item.name == name) return false;
    items_.push_back({std::move(name), type, std::move(bytes)});
    return true;
}

std::string BundleWriter::Finish() const {
    std::size_t indexSize = 0;
    for (const Item& item : items_) indexSize += kFixedEntrySize + item.name.size();
    std::string index;
    // Data follows the index directly, so the index size must be known before the first offset is
    // written. A single item named "ab" has a 17-byte index, and its data starts at 20 + 17 = 37.
    std::size_t offset = kHeaderSize + indexSize;
    for (const Item& item : items_) {
        PutU16(index, static_cast<std::uint16_t>(item.name.size()));
        index += item.name;
        index += static_cast<char>(item.type);
        PutU32(index, static_cast<std::uint32_t>(offset));
        PutU32(index, static_cast<std::uint32_t>(item.bytes.size()));
        PutU32(index, BundleChecksum(item.bytes));
        offset += item.bytes.size();
    }
    std::string out(kMagic);
    PutU32(out, kVersion);
    PutU32(out, static_cast<std::uint32_t>(items_.size()));
    PutU32(out, static_cast<std::uint32_t>(index.size()));
    PutU32(out, BundleChecksum(index));
    out += index;
    for (const Item& item : items_) out += item.bytes;
    return out;
}

}  // namespace Host
