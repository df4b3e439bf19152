// The UI package reader, over descriptions that may come from a hot update. Odd first bytes: the
// input is a packed package bundle as it stands. Even: the rest is a description, read both as a
// packed one (over a small atlas) and as a source one. Every component of a package that is read
// is made and drawn into a list, so the widget factory and the text layout see what it accepts.
#include "gui/UIPackage.h"

#include "gui/DrawList.h"
#include "host/AssetBundle.h"
#include "host/Debug.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {
void MakeEach(const Gui::UIPackage& pkg) {
    for (const auto& [name, item] : pkg.components()) {
        auto made = pkg.Create(name);
        if (!made) continue;
        Gui::DrawList list;
        made->Draw(list, nullptr, 1.0f);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Host::Debug::SetSink([](Host::LogType, std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes[0] & 1) {
        auto bundle = Host::AssetBundle::LoadFromMemory(std::move(bytes));
        if (!bundle) return 0;
        if (Gui::UIPackage* pkg = Gui::UIPackage::AddPackage(*bundle)) MakeEach(*pkg);
        Gui::UIPackage::RemoveAllPackages();
        return 0;
    }
    static const auto atlas = std::make_shared<Host::Texture2D>(64, 64);
    const std::string_view description = std::string_view(bytes).substr(1);
    for (bool source : {false, true})
        if (auto pkg = Gui::UIPackage::Parse(description, source ? nullptr : atlas, source, nullptr)) MakeEach(*pkg);
    return 0;
}
