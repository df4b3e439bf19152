#pragma once
// One command object per command class, executed in order of first use.
#include "engine/battleworld/ICommand.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace Engine {

class CommandCollection {
public:
    CommandCollection() = default;
    CommandCollection(const CommandCollection&) = delete;
    CommandCollection& operator=(const CommandCollection&) = delete;

    // The command of exact type T, made on first use. Null once disposed.
    template <class T>
    T* Get() {
        if (isDispose) return nullptr;
        for (const auto& cmd : cmds) {
            const ICommand& command = *cmd;
            if (typeid(command) == typeid(T)) return static_cast<T*>(cmd.get());
        }
        cmds.push_back(std::make_unique<T>());
        return static_cast<T*>(cmds.back().get());
    }

    void Execute(int frameRate);
    void Clear(int frameRate);
    // The text form of every command, one per line.
    std::string ToString() const;
    // Drops the list. The commands stay alive until the collection is destroyed, since a command
    // may end the battle from inside its own processing.
    void Dispose();
    int Count() const { return static_cast<int>(cmds.size()); }

private:
    std::vector<std::unique_ptr<ICommand>> cmds;     // in order of first use
    std::vector<std::unique_ptr<ICommand>> retired;  // dropped by Dispose
    bool isDispose = false;
};

}  // namespace Engine
