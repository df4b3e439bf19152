// The library's side of the battle link, for the library's own code: the rules send their
// operations to the server through it. Thread-safe; a no-op answering false while not connected.
#pragma once

#include <cstdint>

namespace halvex::transport {

// Sends one whole battle frame (head included) reliably and in order to the server.
bool SendToServer(const std::uint8_t* frame, std::uint32_t length);

// Whether the link to the server stands.
bool IsConnected();

}  // namespace halvex::transport
