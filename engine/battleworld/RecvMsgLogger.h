#pragma once
// The ids of a battle's received messages, written to "BattleLogs/RecvMsg_{room}.txt" in one piece
// on a pool thread when disposed.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace Engine {

class RecvMsgLogger {
public:
    static void Push(std::uint16_t msgType);
    static void Dispose();
    static void CreateFile();

private:
    static inline bool isBegin = false;
    static inline std::unique_ptr<std::ofstream> fs;
    static inline std::string logs;
};

}  // namespace Engine
