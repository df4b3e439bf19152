// The bundle container and every asset decoder, over bytes that may come from a hot update.
#include "host/AssetBundle.h"

#include "host/Debug.h"
#include "host/Scene.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Host::Debug::SetSink([](Host::LogType, std::string_view) {});
        return true;
    }();
    (void)quiet;
    auto bundle = Host::AssetBundle::LoadFromMemory(std::string(reinterpret_cast<const char*>(data), size));
    if (!bundle) return 0;
    for (const std::string& name : bundle->GetAllAssetNames())
        if (auto prefab = bundle->LoadAsset<Host::Prefab>(name)) prefab->Instantiate();
    Host::Scene::Current().Clear();
    return 0;
}
