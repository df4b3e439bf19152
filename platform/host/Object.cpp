#include "host/Object.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace Host {
namespace {

std::atomic<std::uint64_t> g_nextId{1};

// Objects live on the main thread, but a handle may be checked from a test's helper thread.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<std::uint64_t, Object*>& Registry() {
    static auto* map = new std::unordered_map<std::uint64_t, Object*>();  // outlives static destructors
    return *map;
}

}  // namespace

Object::Object() : id_(g_nextId.fetch_add(1)) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().emplace(id_, this);
}

Object::~Object() {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().erase(id_);
}

Object* Object::Find(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(id);
    return it == Registry().end() ? nullptr : it->second;
}

}  // namespace Host
