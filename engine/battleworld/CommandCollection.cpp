/*
 * Runs commands by index, rechecking size and isDispose each step, because a command may add
 * others through Get or dispose the collection.
 */
#include "engine/battleworld/CommandCollection.h"

namespace Engine {

void CommandCollection::Execute(int frameRate) {
    for (std::size_t i = 0; !isDispose && i < cmds.size(); ++i) cmds[i]->Execute(frameRate);
}

void CommandCollection::Clear(int frameRate) {
    for (std::size_t i = 0; !isDispose && i < cmds.size(); ++i) cmds[i]->Clear(frameRate);
}

std::string CommandCollection::ToString() const {
    std::string text;
    for (const auto& cmd : cmds) {
        text += cmd->ToString();
        text += '\n';
    }
    return text;
}

void CommandCollection::Dispose() {
    if (isDispose) return;
    isDispose = true;
    // Moving only the pointer keeps a command that is still executing alive.
    for (auto& cmd : cmds) retired.push_back(std::move(cmd));
    cmds.clear();
}

}  // namespace Engine
