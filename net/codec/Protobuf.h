#pragma once
// The payload codec pair of a lobby connection: an encoder over the client schema table and a
// decoder over the server schema table. Immutable once made; replaced as a whole.
#include "net/codec/JsonObject.h"
#include "net/codec/MsgDecoder.h"
#include "net/codec/MsgEncoder.h"

namespace NetDriver {

class Protobuf {
public:
    Protobuf(const JsonObject& encodeProtos, const JsonObject& decodeProtos)
        : encoder(encodeProtos), decoder(decodeProtos) {}

    const MsgEncoder encoder;
    const MsgDecoder decoder;
};

}  // namespace NetDriver
