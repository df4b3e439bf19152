#pragma once
// Counts the program's heap allocations by replacing the global allocation functions. Include it in
// exactly one source of a benchmark program; Bench::Allocations() reads the count.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace Bench {

inline std::atomic<long> g_allocations{0};
// When set, only threads that called CountOnlyThisThread count (a GL driver's own threads don't).
inline std::atomic<bool> g_onlyMarkedThreads{false};
inline thread_local bool g_markedThread = false;

inline long Allocations() { return g_allocations.load(std::memory_order_relaxed); }
inline void CountOnlyThisThread() {
    g_markedThread = true;
    g_onlyMarkedThreads.store(true, std::memory_order_relaxed);
}

inline void Count() {
    if (!g_onlyMarkedThreads.load(std::memory_order_relaxed) || g_markedThread)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
inline void* CountedAlloc(std::size_t size) {
    Count();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
inline void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    Count();
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace Bench

// The replacements pair malloc with free themselves, which GCC cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return Bench::CountedAlloc(size); }
void* operator new[](std::size_t size) { return Bench::CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Bench::Count();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) { return Bench::CountedAlignedAlloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return Bench::CountedAlignedAlloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
