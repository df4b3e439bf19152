#pragma once
// Holds the address of a block of memory that native code reads or writes: either the data of an
// object of ours (InitObject) or a bare native address (InitPoint, or `ptr` set directly by the
// battle link's receive record). Whoever sets the address keeps the memory valid until Clear.
// Nothing moves objects here, so keeping the object is all that "pinning" needs.
namespace Util {

template <class T>
class TInteropObject {
public:
    TInteropObject() = default;
    TInteropObject(const TInteropObject&) = delete;
    TInteropObject& operator=(const TInteropObject&) = delete;

    T* Object() const { return managedObject_; }
    void* Pointer() const { return ptr; }

    // Keeps `obj` (not owned) and hands out the address of its data: data() where the type has
    // one (a byte array), else the object itself. A null object leaves nothing held.
    void InitObject(T* obj) {
        Clear();
        if (!obj) return;
        managedObject_ = obj;
        if constexpr (requires(T & t) { t.data(); })
            ptr = const_cast<void*>(static_cast<const void*>(obj->data()));
        else
            ptr = const_cast<void*>(static_cast<const void*>(obj));
    }

    // A bare address from native code: no object is kept.
    void InitPoint(void* address) {
        managedObject_ = nullptr;
        ptr = address;
    }

    void Clear() {
        managedObject_ = nullptr;
        ptr = nullptr;
    }

    // The address handed to or received from native code; null when cleared.
    void* ptr = nullptr;

private:
    T* managedObject_ = nullptr;
};

}  // namespace Util
