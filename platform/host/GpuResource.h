#pragma once
// Base of what a device uploads: a process-unique id and a version that changes with the content,
// so that backends upload lazily and forget the resource when it is destroyed.
#include <cstdint>
#include <functional>

namespace Host {

class GpuResource {
public:
    GpuResource();
    GpuResource(const GpuResource& other);
    GpuResource& operator=(const GpuResource& other);
    virtual ~GpuResource();

    std::uint64_t resourceId() const { return id_; }
    std::uint64_t version() const { return version_; }

    // Called with the id of every resource destroyed; devices register to drop their copies.
    using ReleaseListener = std::function<void(std::uint64_t)>;
    static int AddReleaseListener(ReleaseListener listener);
    static void RemoveReleaseListener(int handle);

protected:
    void MarkChanged() { ++version_; }

private:
    std::uint64_t id_;
    std::uint64_t version_ = 1;
};

}  // namespace Host
