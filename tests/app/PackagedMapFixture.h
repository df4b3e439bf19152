#pragma once
// A map drawn by the GL device from the program's packaged build: the resource manager reads the
// packaged data folder, and the art and terrain files come from the source tree.
#include "AssetBundleFixture.h"
#include "host/CommandLine.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Testing {

class PackagedMapFixture : public AssetBundleFixture {
protected:
    PackagedMapFixture() { Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath()); }

    // The whole of a file under the source tree, empty when it cannot be read.
    static std::string SourceFile(const std::filesystem::path& relative) {
        std::ifstream in(std::filesystem::path(QUOR_SOURCE_DIR) / relative, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace Testing
