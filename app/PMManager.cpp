#include "app/PMManager.h"

#include "engine/battleworld/BattleLogger.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

bool PMManager::ExecuteCommand(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    if (!(words >> command) || Lower(command) != "battlelog") return false;
    for (std::string word; words >> word;) {
        word = Lower(word);
        if (word == "hero")
            Engine::BattleLogger::LogCurrentLayerInfo(static_cast<int>(Engine::RenderLayer::RL_Hero));
        else if (word == "monster")
            Engine::BattleLogger::LogCurrentLayerInfo(static_cast<int>(Engine::RenderLayer::RL_Monster));
    }
    return true;
}
