#include "net/Protobuf.h"
