#pragma once
// Registers the battle link's connection kinds, transport, handler and factories under the class names
// that world settings use. Idempotent; the network system's creator calls it before the first connection.
namespace NetDriver {

void RegisterBattleParts();

}  // namespace NetDriver
