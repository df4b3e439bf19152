#include "host/GpuResource.h"

#include <atomic>
#include <map>
#include <mutex>

namespace Host {
namespace {

std::atomic<std::uint64_t> nextId{1};

struct Listeners {
    std::mutex mutex;
    std::map<int, GpuResource::ReleaseListener> byHandle;
    int next = 1;
};

Listeners& listeners() {
    static Listeners instance;
    return instance;
}

}  // namespace

// Touching the listener table first makes it outlive resources that are themselves static.
GpuResource::GpuResource() : id_(nextId++) { listeners(); }

// A copy is a new resource with the same content: it gets its own id.
GpuResource::GpuResource(const GpuResource&) : id_(nextId++) { listeners(); }

GpuResource& GpuResource::operator=(const GpuResource&) {
    ++version_;
    return *this;
}

GpuResource::~GpuResource() {
    Listeners& l = listeners();
    std::map<int, ReleaseListener> copy;
    {
        std::lock_guard lock(l.mutex);
        copy = l.byHandle;
    }
    for (auto& [handle, listener] : copy) listener(id_);
}

int GpuResource::AddReleaseListener(ReleaseListener listener) {
    Listeners& l = listeners();
    std::lock_guard lock(l.mutex);
    const int handle = l.next++;
    l.byHandle.emplace(handle, std::move(listener));
    return handle;
}

void GpuResource::RemoveReleaseListener(int handle) {
    Listeners& l = listeners();
    std::lock_guard lock(l.mutex);
    l.byHandle.erase(handle);
}

}  // namespace Host
