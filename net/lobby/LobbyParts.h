#pragma once
// Registers the lobby link's connection kind, transport, handler and factories under the class names
// that world settings use. Idempotent; the network system's creator calls it before the first connection.
namespace NetDriver {

void RegisterLobbyParts();

}  // namespace NetDriver
