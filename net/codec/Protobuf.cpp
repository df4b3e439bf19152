#include "net/codec/Protobuf.h"
