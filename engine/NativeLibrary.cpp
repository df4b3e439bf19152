/*
 * Looks up entry points by name, in a shared library opened on demand or in a table of fakes. One
 * mutex guards the handle, the fakes and the record of reported names. Swapping the table raises
 * the generation, which makes each NativeEntry resolve again on its next Get.
 */
#include "engine/NativeLibrary.h"

#include "engine/EngineLogger.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace Engine {

NativeLibrary::NativeLibrary(std::string name) : name_(std::move(name)) {}

NativeLibrary::~NativeLibrary() {
    // The library stays mapped: entry points may still be cached by static entries at exit.
}

void* NativeLibrary::Resolve(const char* entryName) {
    std::lock_guard<std::mutex> lock(mutex_);
    void* fn = nullptr;
    if (useFakes_) {
        auto it = fakes_.find(entryName);
        fn = it == fakes_.end() ? nullptr : it->second;
    } else {
        // A failed load is remembered, so later calls neither search the disk nor log the load
        // error again.
        if (!handle_ && !loadFailed_) {
            const std::string file = "lib" + name_ + ".so";
            // RTLD_NOW makes missing symbols fail here instead of at some later call.
            handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle_) {
                // By name first; then beside the program (a sanitizer's dlopen does not apply the
                // program's own search path).
                std::error_code ec;
                const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
                if (!ec) handle_ = dlopen((exe.parent_path() / file).c_str(), RTLD_NOW | RTLD_LOCAL);
            }
            if (!handle_) {
                loadFailed_ = true;
                // Read right after the failed dlopen, as dlerror describes the latest failure; it
                // may return null.
                const char* why = dlerror();
                EngineLogger::LogErrorFormat("DllNotFoundException: Unable to load DLL '{0}': {1}", name_,
                                             why ? why : "");
            }
        }
        if (handle_) fn = dlsym(handle_, entryName);
    }
    if (!fn && !reported_[entryName]) {
        reported_[entryName] = true;
        // When the library itself did not load, that error is already logged, so the entry is only
        // marked.
        if (useFakes_ || handle_)
            EngineLogger::LogErrorFormat(
                "EntryPointNotFoundException: Unable to find an entry point named '{0}' in DLL '{1}'.", entryName,
                name_);
    }
    return fn;
}

void NativeLibrary::SetFakes(std::unordered_map<std::string, void*> table) {
    std::lock_guard<std::mutex> lock(mutex_);
    fakes_ = std::move(table);
    useFakes_ = true;
    // A name missing from the new table is then logged afresh.
    reported_.clear();
    // Raised after the swap. NativeEntry reads the number before it resolves, so an entry caught
    // in between keeps the old number and resolves again.
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

void NativeLibrary::ClearFakes() {
    std::lock_guard<std::mutex> lock(mutex_);
    fakes_.clear();
    useFakes_ = false;
    reported_.clear();
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

NativeLibrary& NativeLibrary::Halvex() {
    // Never deleted, so entries that hold a reference stay usable during exit.
    static NativeLibrary* library = new NativeLibrary("Halvex");  // lives for the whole process
    return *library;
}

NativeLibrary& NativeLibrary::Zeb() {
    static NativeLibrary* library = new NativeLibrary("zeb");
    return *library;
}

}  // namespace Engine
