#include "battle/CampMap.h"

namespace Quor {

void CampMap::Dispose() { isDispose = true; }

}  // namespace Quor
