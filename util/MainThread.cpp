#include "util/MainThread.h"

#include <cstdio>
#include <cstdlib>

namespace Util {

std::thread::id MainThreadId() {
    // Set by the first call, which the initialiser below makes during static initialisation, before
    // any other thread can exist (or earlier, from another file's initialiser: still that thread).
    static const std::thread::id id = std::this_thread::get_id();
    return id;
}

namespace {
[[maybe_unused]] const std::thread::id g_recorded = MainThreadId();
}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == MainThreadId(); }

void AssertMainThread(const char* what) {
    if (IsMainThread()) return;
    std::fprintf(stderr, "%s called off the main thread\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace Util
