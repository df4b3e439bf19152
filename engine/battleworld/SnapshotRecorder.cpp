#include "engine/battleworld/SnapshotRecorder.h"

namespace Engine {

// The element types the battle records with, compiled once here.
template class SnapshotRecorder<int>;
template class SnapshotRecorder<bool>;

}  // namespace Engine
