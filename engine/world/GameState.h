#pragma once

namespace Engine {

// The state of a match shared with its players; nothing is kept in it yet.
class GameState {};

}  // namespace Engine
