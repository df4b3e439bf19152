/*
 * Reaches the transform through the owner, or null without one; GameObject is only
 * forward-declared in the header.
 */
#include "host/Component.h"

#include "host/GameObject.h"

namespace Host {

Transform* Component::transform() const { return owner_ ? owner_->transform() : nullptr; }

}  // namespace Host
