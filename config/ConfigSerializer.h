#pragma once
// Table files for tools: encode a message to a file, decode bytes into a message.
#include <google/protobuf/message.h>

#include <fstream>
#include <memory>
#include <string>

namespace Engine {

class ConfigSerializer {
public:
    // Nothing for a null message; else writes its encoding to `path`, replacing the file.
    // False when the file cannot be written.
    template <class T>
    static bool Serialize(const T* message, const std::string& path) {
        if (!message) return true;
        std::string bytes;
        if (!message->SerializeToString(&bytes)) return false;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    }

    // Null for null bytes and for bytes that are no valid encoding of T.
    template <class T>
    static std::unique_ptr<T> Deserialize(const std::string* bytes) {
        if (!bytes) return nullptr;
        auto message = std::make_unique<T>();
        if (!message->ParseFromString(*bytes)) return nullptr;
        return message;
    }
};

}  // namespace Engine
