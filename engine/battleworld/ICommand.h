#pragma once
// A kind of recorded player operation, executed by the battle world every logic frame.
#include <string>

namespace Engine {

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Execute(int frameRate) = 0;
    virtual void Clear(int frameRate) = 0;
    virtual std::string ToString() const = 0;
};

}  // namespace Engine
