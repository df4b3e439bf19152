#pragma once
// A native library loaded by file name on first use, each entry point resolved by name on its
// first call and cached. Tests may install a table of fake entry points in its place.
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Engine {

class NativeLibrary {
public:
    // `name` is the library's name ("Halvex"); the file loaded is "lib<name>.so".
    explicit NativeLibrary(std::string name);
    ~NativeLibrary();
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // The address of the entry point, or nullptr (logged once per entry) when the library or the
    // entry cannot be found. Thread-safe.
    void* Resolve(const char* entryName);

    // Replaces the real library by a table of entry points (nullptr-valued entries are missing);
    // ClearFakes returns to the real library. Every cached entry is dropped.
    void SetFakes(std::unordered_map<std::string, void*> table);
    void ClearFakes();

    // Bumped by SetFakes/ClearFakes, so cached entries know to resolve again.
    unsigned Generation() const { return generation_.load(std::memory_order_acquire); }
    const std::string& Name() const { return name_; }

    static NativeLibrary& Halvex();
    static NativeLibrary& Zeb();

private:
    std::string name_;
    std::mutex mutex_;
    void* handle_ = nullptr;
    bool loadFailed_ = false;
    bool useFakes_ = false;
    std::unordered_map<std::string, void*> fakes_;
    std::unordered_map<std::string, bool> reported_;
    std::atomic<unsigned> generation_{1};
};

// One entry point of a library, resolved on first call and cached until the library's table changes.
template <class Fn>
class NativeEntry {
public:
    NativeEntry(NativeLibrary& library, const char* name) : library_(library), name_(name) {}

    // The entry point, or nullptr when it cannot be resolved.
    Fn Get() {
        const unsigned generation = library_.Generation();
        if (generation_.load(std::memory_order_acquire) != generation) {
            fn_.store(reinterpret_cast<Fn>(library_.Resolve(name_)), std::memory_order_relaxed);
            generation_.store(generation, std::memory_order_release);
        }
        return fn_.load(std::memory_order_relaxed);
    }

private:
    NativeLibrary& library_;
    const char* name_;
    std::atomic<Fn> fn_{nullptr};
    std::atomic<unsigned> generation_{0};
};

}  // namespace Engine
