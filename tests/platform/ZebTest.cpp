// The archive unpacker through the real libzeb.so, on archives written byte by byte here.
#include "zeb/Zeb.h"

#include "engine/Utils.h"
#include "host/Application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One entry for BuildZip. The defaults give a stored entry with a correct check sum; the two fault
// flags spoil it on purpose, and brokenDeflate has an effect only together with deflate.
struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    std::uint32_t externalAttributes = 0;
    bool wrongCrc = false;
    bool brokenDeflate = false;
};

// The CRC-32 that zip uses, worked out bit by bit: start with all ones, shift right, invert at the
// end. The bytes are read as unsigned so that values from 0x80 up do not spread a sign into the
// upper bits.
std::uint32_t Crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Zip fields are little-endian, whatever the host's order. Through Put32 the signature 0x04034b50
// becomes the bytes 50 4B 03 04, which begin with "PK".
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A deflate stream of stored blocks: valid input for any inflater, written without a compressor.
std::string StoredDeflate(const std::string& data, bool broken) {
    std::string out;
    std::size_t offset = 0;
    // Runs at least once, so empty data still gives one final block, which a valid stream needs.
    do {
        // A stored block has a 16-bit length. 70003 bytes, as in GoodEntries, become blocks of
        // 65535 and 4468.
        const std::size_t size = std::min<std::size_t>(data.size() - offset, 65535);
        const bool last = offset + size == data.size();
        // Bit 0 marks the last block, the two type bits above it are 0 for "stored", and the rest
        // pads to the byte boundary.
        out += static_cast<char>(last ? 1 : 0);
        Put16(out, static_cast<std::uint32_t>(size));
        // The length is followed by its complement. Flipping one bit makes the two disagree, which
        // an inflater must reject.
        Put16(out, static_cast<std::uint32_t>(~size & 0xFFFF) ^ (broken ? 1u : 0u));
        out.append(data, offset, size);
        offset += size;
    } while (offset < data.size());
    return out;
}

// Lays out a whole archive: a local header with name and data for each entry, then the central
// directory, then the end record. The directory is gathered in a second string during the same
// pass, because it has to follow the data yet needs each entry's offset.
std::string BuildZip(const std::vector<ZipEntry>& entries) {
    std::string out;
    std::string central;
    for (const ZipEntry& e : entries) {
        const std::string payload = e.deflate ? StoredDeflate(e.data, e.brokenDeflate) : e.data;
        const std::uint32_t crc = Crc32(e.data) ^ (e.wrongCrc ? 0x5A5A5A5Au : 0u);
        // Taken before the local header is written, as the directory must point to the header's
        // first byte.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        // These fields stand in the same order in both headers, so one writer keeps the two copies
        // in agreement, a spoilt check sum included.
        auto common = [&](std::string& s) {
            Put16(s, 20);                 // version needed
            Put16(s, 0);                  // flags
            Put16(s, e.deflate ? 8 : 0);  // method
            Put16(s, 0);                  // time
            Put16(s, 0x21);               // date: 1980-01-01
            Put32(s, crc);
            Put32(s, static_cast<std::uint32_t>(payload.size()));
            Put32(s, static_cast<std::uint32_t>(e.data.size()));
            Put16(s, static_cast<std::uint32_t>(e.name.size()));
            Put16(s, 0);  // extra field length
        };
        Put32(out, 0x04034b50);
        common(out);
        out += e.name;
        out += payload;

        Put32(central, 0x02014b50);
        // The high byte 3 says Unix, which gives the upper half of the external attributes its
        // meaning as a file mode.
        Put16(central, (3u << 8) | 20u);  // made by Unix
        common(central);
        Put16(central, 0);  // comment length
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, e.externalAttributes);
        Put32(central, offset);
        central += e.name;
    }
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    // The end record is 22 bytes, as it has no comment; the truncation cases below count on that
    // size.
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, static_cast<std::uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

// The mode sits in the upper 16 bits: a link with 0777 is 0xA1FF, stored as 0xA1FF0000.
std::uint32_t UnixMode(std::uint32_t mode) { return mode << 16; }

class ZebTest : public testing::Test {
protected:
    // Each test gets a folder named after itself, emptied of anything an earlier run left. The
    // output folder is not made here, so its absence after a call shows that the unpacker left
    // nothing.
    void SetUp() override {
        root_ = fs::path(Host::Application::persistentDataPath()) /
                ("zeb-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Replaces a file of the same name. The stream is a temporary that closes at the end of its
    // statement, so the bytes are on file before the path is returned.
    std::string WriteArchive(const std::string& bytes, const std::string& name = "update.zip") const {
        const fs::path path = root_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // A missing file reads as "", so a match with text that is not empty also proves that the file
    // exists.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string OutDir() const { return (root_ / "out").string(); }

    fs::path root_;
};

// The length is given because the text holds zero bytes, at which a plain literal would end. The
// literal is split since the "b" of "binary" would otherwise be read as another hex digit.
const std::string kBinary(
    "\x00\x01\xFF\x7F"
    "binary\x00tail",
    15);

// The order matters to the corruption test: it spoils entries 2 and 3 as deflated ones and the
// last as a stored one.
std::vector<ZipEntry> GoodEntries() {
    return {
        {"top.txt", "top level"},
        {"dir/", ""},
        {"dir/sub/deep.txt", std::string(70000, 'd') + "end", true},
        {"dir/other.bin", kBinary, true},
        {"implicit/parent/file.txt", "parents not listed"},
        {"empty/", ""},
        {"a..b/..name", "dots inside names are fine"},
        {"win\\style.txt", "backslash separator"},
    };
}

}  // namespace

TEST_F(ZebTest, UnpacksNestedFoldersStoredAndDeflatedEntries) {
    const std::string zip = WriteArchive(BuildZip(GoodEntries()));
    ASSERT_EQ(Engine::Utils::TOOLUnCompress(zip, OutDir()), ZEB_OK);
    const fs::path out = OutDir();
    EXPECT_EQ(Read(out / "top.txt"), "top level");
    EXPECT_EQ(Read(out / "dir/sub/deep.txt"), std::string(70000, 'd') + "end");
    EXPECT_EQ(Read(out / "dir/other.bin"), kBinary);
    EXPECT_EQ(Read(out / "implicit/parent/file.txt"), "parents not listed");
    EXPECT_TRUE(fs::is_directory(out / "empty"));
    EXPECT_EQ(Read(out / "a..b/..name"), "dots inside names are fine");
    EXPECT_EQ(Read(out / "win/style.txt"), "backslash separator");

    // Unpacking again over the same folder replaces the files.
    const std::string update = WriteArchive(BuildZip({{"top.txt", "new"}}), "second.zip");
    ASSERT_EQ(Engine::Utils::TOOLUnCompress(update, OutDir()), ZEB_OK);
    EXPECT_EQ(Read(out / "top.txt"), "new");
}

TEST_F(ZebTest, RefusesUnsafeEntriesAndWritesNothing) {
    // The name with a zero byte needs its length of 8, or it would end after "nul". The link entry
    // has a harmless name and is known by its mode bits alone.
    const std::vector<ZipEntry> bad{
        {"/etc/abs.txt", "x"},
        {"\\abs.txt", "x"},
        {"C:evil.txt", "x"},
        {"c:/evil.txt", "x"},
        {"../up.txt", "x"},
        {"a/../../up.txt", "x"},
        {"a\\..\\up.txt", "x"},
        {"a\\b.txt", "x"},
        {"a/..", "x"},
        {"..", "x"},
        {"a/../", ""},
        {std::string("nul\0.txt", 8), "x"},
        {"link", "/etc/passwd", false, UnixMode(S_IFLNK | 0777)},
    };
    for (const ZipEntry& entry : bad) {
        std::vector<ZipEntry> entries = GoodEntries();
        // The bad entry stands between good ones, so a missing output folder shows that the
        // refusal came without leaving the earlier entries behind.
        entries.push_back(entry);
        entries.push_back({"after.txt", "after"});
        const std::string zip = WriteArchive(BuildZip(entries));
        EXPECT_EQ(Engine::Utils::TOOLUnCompress(zip, OutDir()), ZEB_ERR_UNSAFE) << entry.name;
        EXPECT_FALSE(fs::exists(OutDir())) << entry.name;
        EXPECT_FALSE(fs::exists(root_ / "up.txt")) << entry.name;
    }
    // A regular file's mode bits are no reason to refuse.
    const std::string zip = WriteArchive(BuildZip({{"plain.txt", "ok", false, UnixMode(S_IFREG | 0644)}}));
    EXPECT_EQ(Engine::Utils::TOOLUnCompress(zip, OutDir()), ZEB_OK);
}

TEST_F(ZebTest, CorruptTruncatedMissingAndBadArgumentsFail) {
    struct Case {
        const char* what;
        std::string bytes;
        int result;  // kAnyFailure: some negative result, depending on where the cut lands
    };
    // Positive, so it cannot be mistaken for one of the negative failure results.
    constexpr int kAnyFailure = 1;
    std::vector<ZipEntry> wrongCrc = GoodEntries();
    wrongCrc[3].wrongCrc = true;
    std::vector<ZipEntry> wrongStoredCrc = GoodEntries();
    wrongStoredCrc.back().wrongCrc = true;
    std::vector<ZipEntry> brokenDeflate = GoodEntries();
    brokenDeflate[2].brokenDeflate = true;
    const std::string good = BuildZip(GoodEntries());
    std::string cutData = good;
    // The third entry's data starts at byte 126, so the cut falls inside its first stored block
    // and leaves the headers before it whole.
    cutData.erase(200, 1000);  // the central directory survives, but its offsets no longer match

    const Case cases[] = {
        {"wrong check sum of a deflated entry", BuildZip(wrongCrc), ZEB_ERR_CORRUPT},
        {"wrong check sum of a stored entry", BuildZip(wrongStoredCrc), ZEB_ERR_CORRUPT},
        {"broken deflate stream", BuildZip(brokenDeflate), ZEB_ERR_CORRUPT},
        {"data cut out of the middle", cutData, kAnyFailure},
        {"truncated to half", good.substr(0, good.size() / 2), ZEB_ERR_OPEN},
        {"end record cut short", good.substr(0, good.size() - 10), kAnyFailure},
        {"central directory cut short", good.substr(0, good.size() - 30), kAnyFailure},
        {"not an archive", "just some text, no zip here", ZEB_ERR_OPEN},
        {"empty file", "", ZEB_ERR_OPEN},
    };
    for (const Case& c : cases) {
        const std::string zip = WriteArchive(c.bytes);
        const int result = Engine::Utils::TOOLUnCompress(zip, OutDir());
        if (c.result == kAnyFailure)
            EXPECT_LT(result, 0) << c.what;
        else
            EXPECT_EQ(result, c.result) << c.what;
        // Holds for a bad check sum late in the archive too: entries before it must not stay on
        // disk.
        EXPECT_FALSE(fs::exists(OutDir())) << c.what;
    }
    EXPECT_EQ(Engine::Utils::TOOLUnCompress((root_ / "missing.zip").string(), OutDir()), ZEB_ERR_OPEN);
    // A good archive, so that the empty argument is the one thing wrong in the calls below.
    const std::string zip = WriteArchive(good);
    EXPECT_EQ(Engine::Utils::TOOLUnCompress("", OutDir()), ZEB_ERR_ARGS);
    EXPECT_EQ(Engine::Utils::TOOLUnCompress(zip, ""), ZEB_ERR_ARGS);
    EXPECT_FALSE(fs::exists(OutDir()));
}

TEST_F(ZebTest, ALinkAlreadyInTheTargetFolderDoesNotLeadOutOfIt) {
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    fs::create_directories(OutDir());
    // The entry's name is harmless by itself; it leads outside just because of this link, so the
    // check has to look at the folder on disk as well as at the name.
    fs::create_directory_symlink(outside, fs::path(OutDir()) / "link");
    const std::string zip = WriteArchive(BuildZip({{"link/escaped.txt", "x"}}));
    EXPECT_EQ(Engine::Utils::TOOLUnCompress(zip, OutDir()), ZEB_ERR_UNSAFE);
    EXPECT_FALSE(fs::exists(outside / "escaped.txt"));
}

TEST_F(ZebTest, AFileWhereAFolderIsNeededIsAWriteFailure) {
    fs::create_directories(OutDir());
    std::ofstream(fs::path(OutDir()) / "dir", std::ios::binary) << "a file, not a folder";
    const std::string zip = WriteArchive(BuildZip({{"dir/file.txt", "x"}}));
    // The name is acceptable and the obstacle is on disk, so the result is a write failure and not
    // the unsafe one.
    EXPECT_EQ(Engine::Utils::TOOLUnCompress(zip, OutDir()), ZEB_ERR_WRITE);
}

namespace {

// An archive written with minizip: each entry `size` zero bytes, deflated at the best level.
void WriteZeros(const std::string& path, const std::vector<std::pair<std::string, std::size_t>>& entries) {
    // Mode 0 creates the file anew, which lets the bomb test use one path for its cases in turn.
    zipFile zip = zipOpen64(path.c_str(), 0);
    ASSERT_NE(zip, nullptr);
    const std::vector<char> block(1 << 20, '\0');
    for (const auto& [name, size] : entries) {
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_BEST_COMPRESSION),
                  ZIP_OK);
        // Feeds the entry in pieces of at most 1 MiB: 8 MiB takes 8 writes, and a size of 0 takes
        // none.
        for (std::size_t done = 0; done < size;) {
            const std::size_t n = std::min(block.size(), size - done);
            ASSERT_EQ(zipWriteInFileInZip(zip, block.data(), static_cast<unsigned>(n)), ZIP_OK);
            done += n;
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Accepts a folder that was created but left empty. The existence test comes first because
// is_empty throws on a missing path.
bool WroteNothing(const fs::path& out) { return !fs::exists(out) || fs::is_empty(out); }

}  // namespace

// A few kilobytes that inflate to tens of megabytes are refused before anything is written.
TEST_F(ZebTest, AZipBombIsRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::size_t>> entries;
    } cases[] = {
        {"one entry", {{"bomb.bin", 64u << 20}}},
        {"many entries", {{"a.bin", 8u << 20}, {"b.bin", 8u << 20}, {"c/d.bin", 8u << 20}, {"e.bin", 8u << 20}}},
    };
    for (const auto& c : cases) {
        const std::string zip = (root_ / "bomb.zip").string();
        WriteZeros(zip, c.entries);
        std::uint64_t total = 0;
        for (const auto& entry : c.entries) total += entry.second;
        ASSERT_GT(total, fs::file_size(zip) * ZEB_MAX_RATIO) << c.what;  // the archive is a bomb
        EXPECT_EQ(Engine::Utils::TOOLUnCompress(zip, OutDir()), ZEB_ERR_TOO_LARGE) << c.what;
        EXPECT_TRUE(WroteNothing(OutDir())) << c.what;
    }
}

// Entries that declare more than the total limit are refused on their declared sizes, however
// little they hold; the ratio alone would have let this archive through.
TEST_F(ZebTest, DeclaredSizesBeyondTheTotalLimitAreRefused) {
    const std::string zip = (root_ / "big.zip").string();
    zipFile out = zipOpen64(zip.c_str(), 0);
    ASSERT_NE(out, nullptr);
    std::string payload(6u << 20, '\0');
    std::uint32_t x = 12345;
    for (char& ch : payload) ch = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    const std::uint64_t half = ZEB_MAX_UNPACKED_BYTES / 2;
    // Each entry alone is within the limit. For an even limit the two add up to one byte more, the
    // smallest total to be refused.
    for (const auto& [name, declared] : {std::pair<const char*, std::uint64_t>{"a.bin", half}, {"b.bin", half + 1}}) {
        // The last argument opens the entry raw, so the size and check sum given at closing are
        // recorded as they are, not counted from the 6 MiB written.
        ASSERT_EQ(zipOpenNewFileInZip2(out, name, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(out, payload.data(), static_cast<unsigned>(payload.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZipRaw(out, static_cast<uLong>(declared), 0), ZIP_OK);
    }
    ASSERT_EQ(zipClose(out, nullptr), ZIP_OK);
    // Shows that the ratio would allow this total, so the refusal below must come from the total
    // limit.
    ASSERT_LE(ZEB_MAX_UNPACKED_BYTES + 1, fs::file_size(zip) * ZEB_MAX_RATIO);
    EXPECT_EQ(Engine::Utils::TOOLUnCompress(zip, OutDir()), ZEB_ERR_TOO_LARGE);
    EXPECT_TRUE(WroteNothing(OutDir()));
}

// Below the size where the ratio counts, highly compressible entries unpack as ever.
TEST_F(ZebTest, SmallHighlyCompressibleArchivesStillUnpack) {
    const std::string zip = (root_ / "zeros.zip").string();
    WriteZeros(zip, {{"zeros.bin", ZEB_RATIO_FREE_BYTES / 2}, {"more/zeros.bin", ZEB_RATIO_FREE_BYTES / 2}});
    // Makes sure the ratio alone would refuse this archive; it unpacks because its total does not
    // go beyond the free allowance.
    ASSERT_GT(ZEB_RATIO_FREE_BYTES, fs::file_size(zip) * ZEB_MAX_RATIO);
    ASSERT_EQ(Engine::Utils::TOOLUnCompress(zip, OutDir()), ZEB_OK);
    EXPECT_EQ(Read(fs::path(OutDir()) / "zeros.bin"), std::string(ZEB_RATIO_FREE_BYTES / 2, '\0'));
    EXPECT_EQ(fs::file_size(fs::path(OutDir()) / "more/zeros.bin"), ZEB_RATIO_FREE_BYTES / 2);
}
