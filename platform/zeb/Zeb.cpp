// The unpacker of hot-update archives, over minizip. An archive is checked whole before anything is
// written: every entry's name must stay inside the target folder and no entry may be a link, and
// every entry must read back with a good check sum, and the sizes the entries declare must stay
// within the unpacking limits (so a small archive cannot fill the disk).
#define ZEB_BUILD
#include "zeb/Zeb.h"

#include <sys/stat.h>
#include <unzip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Entry {
    std::string relative;  // the entry's path with "/" separators
    bool isFolder = false;
    std::uint64_t size = 0;  // the uncompressed size it declares
};

class Archive {
public:
    explicit Archive(const char* path) : handle_(unzOpen64(path)) {}
    ~Archive() {
        if (handle_) unzClose(handle_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    unzFile get() const { return handle_; }

private:
    unzFile handle_;
};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Absolute names, drive letters and ".." components could place a file outside the target folder.
bool IsSafeName(std::string_view name) {
    if (name.empty() || IsSeparator(name.front())) return false;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool IsLink(const unz_file_info64& info) {
    const unsigned long mode = (info.external_fa >> 16) & 0xFFFFu;
    return (mode & S_IFMT) == S_IFLNK;
}

// Reads the current entry to its end, handing each block to `sink`; the entry's check sum is
// verified when it is closed. More bytes than the entry declares (`size`) is a corrupt entry.
template <class Sink>
int ReadCurrent(unzFile zip, std::uint64_t size, Sink&& sink) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return ZEB_ERR_CORRUPT;
    std::vector<char> buffer(64 * 1024);
    int result = ZEB_OK;
    std::uint64_t read = 0;
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            result = ZEB_ERR_CORRUPT;
            break;
        }
        if (n == 0) break;
        read += static_cast<std::uint64_t>(n);
        if (read > size) {
            result = ZEB_ERR_CORRUPT;
            break;
        }
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
            result = ZEB_ERR_WRITE;
            break;
        }
    }
    const int closed = unzCloseCurrentFile(zip);
    if (result == ZEB_OK && closed != UNZ_OK) result = ZEB_ERR_CORRUPT;
    return result;
}

// Whether `path` lies in `root` (both absolute, canonical as far as they exist).
bool IsInside(const fs::path& root, const fs::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *r != *p) return false;
    }
    return true;
}

int CollectEntries(unzFile zip, std::vector<Entry>& entries) {
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return ZEB_ERR_CORRUPT;
        }
        std::string name(info.size_filename + 1, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            return ZEB_ERR_CORRUPT;
        }
        name.resize(info.size_filename);
        // A backslash is a separator on one system and a name character on another: refused either way.
        if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos || !IsSafeName(name) ||
            IsLink(info)) {
            return ZEB_ERR_UNSAFE;
        }
        Entry entry;
        entry.isFolder = IsSeparator(name.back());
        entry.size = info.uncompressed_size;
        entry.relative = std::move(name);
        entries.push_back(std::move(entry));
        status = unzGoToNextFile(zip);
    }
    return status == UNZ_END_OF_LIST_OF_FILE ? ZEB_OK : ZEB_ERR_CORRUPT;
}

// The declared sizes against the limits, before a single entry is inflated.
int CheckLimits(const std::vector<Entry>& entries, std::uint64_t archiveSize) {
    std::uint64_t total = 0;
    for (const Entry& entry : entries) {
        if (entry.size > ZEB_MAX_UNPACKED_BYTES - total) return ZEB_ERR_TOO_LARGE;
        total += entry.size;
    }
    const bool ratioFits = archiveSize > UINT64_MAX / ZEB_MAX_RATIO || total <= archiveSize * ZEB_MAX_RATIO;
    if (total > ZEB_RATIO_FREE_BYTES && !ratioFits) return ZEB_ERR_TOO_LARGE;
    return ZEB_OK;
}

int VerifyEntries(unzFile zip) {
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return ZEB_ERR_CORRUPT;
        }
        if (info.flag & 1u) return ZEB_ERR_CORRUPT;  // encrypted: cannot be read without a password
        const int read = ReadCurrent(zip, info.uncompressed_size, [](const char*, std::size_t) { return true; });
        if (read != ZEB_OK) return read;
        status = unzGoToNextFile(zip);
    }
    return status == UNZ_END_OF_LIST_OF_FILE ? ZEB_OK : ZEB_ERR_CORRUPT;
}

int WriteEntries(unzFile zip, const std::vector<Entry>& entries, const fs::path& root) {
    std::error_code ec;
    int status = unzGoToFirstFile(zip);
    for (const Entry& entry : entries) {
        if (status != UNZ_OK) return ZEB_ERR_CORRUPT;
        const fs::path target = (root / fs::path(entry.relative)).lexically_normal();
        // A link already present in the target folder must not lead a file out of it.
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (ec || !IsInside(root, resolved)) return ZEB_ERR_UNSAFE;
        if (entry.isFolder) {
            fs::create_directories(resolved, ec);
            if (ec) return ZEB_ERR_WRITE;
        } else {
            fs::create_directories(resolved.parent_path(), ec);
            if (ec) return ZEB_ERR_WRITE;
            std::FILE* out = std::fopen(resolved.c_str(), "wb");
            if (!out) return ZEB_ERR_WRITE;
            int result = ReadCurrent(zip, entry.size, [out](const char* data, std::size_t size) {
                return std::fwrite(data, 1, size, out) == size;
            });
            if (std::fclose(out) != 0 && result == ZEB_OK) result = ZEB_ERR_WRITE;
            if (result != ZEB_OK) return result;
        }
        status = unzGoToNextFile(zip);
    }
    return ZEB_OK;
}

int UnCompress(const char* zipPath, const char* outDir) {
    if (!zipPath || !*zipPath || !outDir || !*outDir) return ZEB_ERR_ARGS;
    Archive archive(zipPath);
    if (!archive.get()) return ZEB_ERR_OPEN;

    std::vector<Entry> entries;
    if (const int collected = CollectEntries(archive.get(), entries); collected != ZEB_OK) return collected;
    std::error_code sizeError;
    const std::uintmax_t archiveSize = fs::file_size(zipPath, sizeError);
    if (sizeError) return ZEB_ERR_OPEN;
    if (const int limited = CheckLimits(entries, archiveSize); limited != ZEB_OK) return limited;
    if (const int verified = VerifyEntries(archive.get()); verified != ZEB_OK) return verified;

    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) return ZEB_ERR_WRITE;
    const fs::path root = fs::canonical(outDir, ec);
    if (ec) return ZEB_ERR_WRITE;
    return WriteEntries(archive.get(), entries, root);
}

}  // namespace

extern "C" int TOOLUnCompress(const char* zipPath, const char* outDir) {
    try {
        return UnCompress(zipPath, outDir);
    } catch (const std::exception&) {
        return ZEB_ERR_WRITE;
    }
}
