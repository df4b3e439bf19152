#define ZEB_BUILD
#include "zeb/Zeb.h"

extern "C" int TOOLUnCompress(const char*, const char*) { return ZEB_ERR_ARGS; }
