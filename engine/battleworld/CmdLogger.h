#pragma once
// A battle's command log: lines collected in memory, written to "BattleLogs/{type}_{room}.txt" in
// one piece on a pool thread when the battle's log is disposed.
#include <fstream>
#include <memory>
#include <string>

namespace Engine {

class CmdLogger {
public:
    static constexpr const char* LOG_BATTLE = "LOG_BATTLE";

    static void Push(const std::string& content);
    static void Dispose();
    static void CreateFile();
    // Creates the folder when missing; "{folder}/{name}.txt".
    static std::string GetLogPath(const std::string& name);
    // Milliseconds since 1970-01-01 00:00 UTC, rounded to the nearest (ties to even), as text.
    static std::string GetTimeStamp();
    // The folder "BattleLogs" in the persistent data folder, fixed on first use.
    static const std::string& outputDir();
    // The room id for file names: "curRoomId" of the Lua table "RoomDataMgr" ("0" without it);
    // "0" or anything but decimal digits becomes the current time stamp, so it never shapes a path.
    static std::string RoomIdForFileName();
    // Writes the text to the stream, flushes and closes it; runs on a pool thread.
    static void WriteToFile(std::unique_ptr<std::ofstream> stream, std::string content);
    // Waits for every write handed to pool threads (tests, and the end of the program).
    static void WaitForWrites();
    // Hands a write to a pool thread; it owns its stream and its text.
    static void StartWrite(std::unique_ptr<std::ofstream> stream, std::string content);

private:
    static inline bool isBegin = false;
    static inline std::unique_ptr<std::ofstream> fs;
    static inline std::string logs;
};

}  // namespace Engine
