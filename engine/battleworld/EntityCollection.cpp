#include "engine/battleworld/EntityCollection.h"

namespace Engine {

// Compiled once here over the plain entity, so every member is checked by the library build.
template class EntityCollection<BaseEntity>;

}  // namespace Engine
