#pragma once
// The base of battle entity components: Owner is the context as a T, or null when the component
// belongs to an object of another type.
#include "engine/battleworld/BaseComponent.h"
#include "engine/battleworld/GObject.h"

namespace Engine {

template <class T>
class EntityComponent : public BaseComponent<GObject> {
public:
    T* Owner() const {
        GObject* current = Context();
        if (current != ownerOf) {
            ownerOf = current;
            owner = dynamic_cast<T*>(current);
        }
        return owner;
    }

private:
    mutable GObject* ownerOf = nullptr;  // the context the cached cast was made for
    mutable T* owner = nullptr;
};

}  // namespace Engine
