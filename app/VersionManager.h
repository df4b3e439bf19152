#pragma once
// The hot update's view of the resource files: an installed copy under the persistent "Version"
// folder wins over the packaged copy. Main thread.
#include "util/TSingleton.h"

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class VersionManager : public Util::TSingleton<VersionManager> {
public:
    void Init() override;

    // The whole file at `path` (relative to the resource root, as "Configs/ConfigHero.bin"):
    // the installed copy when it exists, else the packaged copy through SDKManager::LoadBytes;
    // nothing when neither gives bytes. Absolute paths and ".." parts give nothing. Logs nothing.
    std::optional<std::string> ReadFileAllBytes(std::string_view path) const;

    // The full path of a resource file: persistent "Version" folder + "/" + path when that file
    // exists; otherwise, with `allowPackaged`, the packaged data folder + "/" + path whether or not
    // it exists. False, and `fullPath` untouched, otherwise and for a path that would leave its folder.
    bool IsResFileExist(std::string_view path, std::string& fullPath, bool allowPackaged) const;

    // The folder where the hot update installs files: persistent data folder + "/Version".
    const std::string& persistentDataVersionPath() const { return persistentDataVersionPath_; }

private:
    std::string persistentDataVersionPath_;
};

}  // namespace Engine
