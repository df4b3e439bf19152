#pragma once
// The base of everything the scene owns, and the handle that compares as null once its object is gone.
#include <cstdint>
#include <string>

namespace Host {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the life of the process and never reused, so a handle to a freed object stays null.
    std::uint64_t instanceId() const { return id_; }
    static Object* Find(std::uint64_t id);

private:
    std::uint64_t id_;
};

// A non-owning reference that yields null once its object has been freed (0 is the null id).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), id_(object ? object->instanceId() : 0) {}

    T* Get() const { return id_ != 0 && Object::Find(id_) == ptr_ ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    void Reset() { ptr_ = nullptr, id_ = 0; }

private:
    T* ptr_ = nullptr;
    std::uint64_t id_ = 0;
};

}  // namespace Host
