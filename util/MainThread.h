#pragma once
// The program's main thread: the thread that ran its static initialisation, which is the thread
// that enters main(). Classes that belong to the main thread check it in debug builds through
// QUOR_ASSERT_MAIN_THREAD("Class::Method"), which aborts with a message naming the caller.
#include <thread>

namespace Util {

std::thread::id MainThreadId();
bool IsMainThread();
// Prints "`what` called off the main thread" to stderr and aborts, unless on the main thread.
void AssertMainThread(const char* what);

}  // namespace Util

#ifdef NDEBUG
#define QUOR_ASSERT_MAIN_THREAD(what) static_cast<void>(0)
#else
#define QUOR_ASSERT_MAIN_THREAD(what) ::Util::AssertMainThread(what)
#endif
