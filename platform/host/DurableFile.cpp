/*
 * Replaces a file's content so that a crash leaves either the old text or the whole new one under
 * its name. The text is written and flushed to a temporary file beside the target, renamed over
 * it, and then the folder is flushed. That order matters: a rename before the flush could expose a
 * file whose data never reached the disk.
 */
#include "host/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace Host {
namespace {

std::string Reason(int code) { return std::strerror(code); }

// Opens, writes whole and flushes; false with `error` set, the descriptor closed.
bool WriteAndFlush(const std::string& path, std::string_view text, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "Could not open " + path + ": " + Reason(errno);
        return false;
    }
    std::size_t written = 0;
    // write may take fewer bytes than asked: if 4 of 10 are taken, the next round sends the
    // remaining 6. An interrupted call is repeated, and a result of 0 counts as an I/O error so
    // the loop cannot spin.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The message is built before close, which may change errno.
            error = "Could not write " + path + ": " + Reason(n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        error = "Could not flush " + path + ": " + Reason(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = "Could not close " + path + ": " + Reason(errno);
        return false;
    }
    return true;
}

// A rename changes the folder, not the file, so the folder needs its own flush to make the new
// entry last.
bool FlushFolder(const std::string& folder, std::string& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "Could not open folder " + folder + ": " + Reason(errno);
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    if (!flushed) error = "Could not flush folder " + folder + ": " + Reason(errno);
    ::close(fd);
    return flushed;
}

}  // namespace

bool ReplaceFileDurably(const std::string& path, std::string_view text, std::string& error) {
    // The name is fixed, so two writers must not replace the same path at once. Being in the same
    // folder keeps the rename within one file system.
    const std::string temporary = path + ".tmp";
    if (!WriteAndFlush(temporary, text, error)) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "Could not replace " + path + ": " + Reason(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "settings.json" has no parent path.
    if (folder.empty()) folder = ".";
    // If this fails, the new text is already in place under path; only its survival of a crash is
    // uncertain.
    return FlushFolder(folder, error);
}

}  // namespace Host
