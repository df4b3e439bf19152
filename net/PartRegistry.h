#pragma once
// Constructors of the network's parts (transports, event handlers, factories, heartbeats) by the
// class names a world's settings give. Each class registers itself next to its definition.
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace NetDriver {

template <class Base, class... Args>
class PartRegistry {
public:
    using Constructor = std::unique_ptr<Base> (*)(Args...);

    // A second registration of a name replaces the first. Returns true.
    static bool Register(const std::string& name, Constructor ctor) {
        std::lock_guard lock(Mutex());
        Table()[name] = ctor;
        return true;
    }
    template <class T>
    static bool Register(const std::string& name) {
        return Register(
            name, +[](Args... args) -> std::unique_ptr<Base> { return std::make_unique<T>(args...); });
    }
    // Null for a name nobody registered.
    static std::unique_ptr<Base> Create(const std::string& name, Args... args) {
        Constructor ctor = nullptr;
        {
            std::lock_guard lock(Mutex());
            auto it = Table().find(name);
            if (it != Table().end()) ctor = it->second;
        }
        return ctor ? ctor(args...) : nullptr;
    }

private:
    static std::map<std::string, Constructor>& Table() {
        static std::map<std::string, Constructor> table;
        return table;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
};

}  // namespace NetDriver
