#pragma once
// The bundle container: one file per bundle, an index of named entries and their bytes.
//   "QAB1", u32 version (1), u32 entry count, u32 index size, u32 index checksum,
//   index: per entry u16 name length, name, u8 type, u32 offset, u32 size, u32 checksum,
//   then the entries' bytes. Little-endian; offsets from the start of the file; checksums FNV-1a.
// Bundles arrive with hot updates, so the reader trusts nothing: every offset, size and checksum
// is checked before an entry is handed out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

enum class AssetType : std::uint8_t {
    Texture = 1,    // PNG
    SpriteSet = 2,  // JSON: the texture's name and each sprite's rect and pivot
    Bytes = 3,
    Text = 4,
    Audio = 5,     // OGG or WAV
    Prefab = 6,    // JSON tree of named scene objects
    Curves = 7,    // JSON: named animation curves
    Shader = 8,    // JSON: name, GLSL 330 vertex and fragment sources, variants
    Material = 9,  // JSON: shader name, render queue, blend, properties
    UIPackage = 10,
    Manifest = 11,  // JSON: every bundle of a folder with its dependencies
};
const char* AssetTypeName(AssetType type);
std::optional<AssetType> AssetTypeFromName(std::string_view name);

struct BundleEntry {
    std::string name;
    AssetType type;
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t checksum;
};

std::uint32_t BundleChecksum(std::string_view bytes);

// A validated container over its bytes (which it owns).
class BundleFile {
public:
    // None, with the reason in `error`, when anything of the header, index or entries is wrong.
    static std::optional<BundleFile> Parse(std::string bytes, std::string* error);

    const std::vector<BundleEntry>& entries() const { return entries_; }
    const BundleEntry* Find(std::string_view name) const;
    std::string_view Data(const BundleEntry& entry) const {
        return std::string_view(bytes_).substr(entry.offset, entry.size);
    }
    std::size_t byteSize() const { return bytes_.size(); }

private:
    std::string bytes_;
    std::vector<BundleEntry> entries_;
};

// Builds a container in memory; names must be unique, non-empty and at most 65535 bytes.
class BundleWriter {
public:
    // False when the name is taken, empty or too long.
    bool Add(std::string name, AssetType type, std::string bytes);
    std::string Finish() const;

private:
    struct Item {
        std::string name;
        AssetType type;
        std::string bytes;
    };
    std::vector<Item> items_;
};

}  // namespace Host
