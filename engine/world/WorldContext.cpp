/*
 * Builds the shared default context on first use, and clones by copying chosen fields into a new
 * context.
 */
#include "engine/world/WorldContext.h"

namespace Engine {

const WorldContext& WorldContext::DefaultContext() {
    static const WorldContext context;
    return context;
}

WorldContext WorldContext::Clone() const {
    WorldContext copy;
    copy.netMode = netMode;
    copy.fURL = fURL;
    copy.settings = settings;
    return copy;
}

}  // namespace Engine
