/*
 * Connects the battle's effect pools to the sprite models, the renderer, the effect bundles and
 * the Lua sink, and hands them out as ports. The two sprite pools get callbacks instead of a
 * renderer pointer, because BattleSprites makes a new renderer on Create and drops it on Dispose.
 * The callbacks hold a reference, so the BattleSprites object must outlive this one.
 */
#include "presentation/BattleEffects.h"

#include "app/ResourceManager.h"
#include "gui/GRoot.h"
#include "host/Asset.h"
#include "host/Camera.h"
#include "host/Screen.h"
#include "host/Transform.h"
#include "presentation/BattleSprites.h"

namespace Engine {
namespace {

const FrameAnimComponent* EffectModel(BattleSprites& sprites, std::string_view atlas) {
    // A model that is already loaded is returned at once, so repeated requests for one atlas cost
    // only lookups.
    return sprites.LoadEffectAtlas(atlas) ? sprites.Model(atlas) : nullptr;
}

std::shared_ptr<const Host::Prefab> EffectTemplate(std::string_view path) {
    ResourceManager* rm = ResourceManager::Instance;
    if (!rm || path.empty()) return nullptr;
    return std::dynamic_pointer_cast<const Host::Prefab>(rm->SyncLoadModel(MODEL_LOAD_TYPE_EFFECT, std::string(path)));
}

void SendLua(std::string_view name, bool arg) {
    if (Quor::ILuaSink* lua = Quor::RunningPorts().lua) lua->CallLuaFunc(name, {Quor::LuaArg(arg)});
}

}  // namespace

BattleEffects::BattleEffects(BattleSprites& sprites)
    : fx_([&sprites](std::string_view atlas) { return EffectModel(sprites, atlas); },
          [&sprites] { return sprites.Renderer(); }),
      puffs_([&sprites](std::string_view atlas) { return EffectModel(sprites, atlas); },
             [&sprites] { return sprites.Renderer(); }),
      ui_(&EffectTemplate, &SendLua, &ConvertToUIPos) {}

void BattleEffects::Fill(Quor::BattleScenePorts& ports) {
    ports.fx = &fx_;
    ports.effects = &fx_;
    ports.particles = &puffs_;
    ports.uiEffects = &ui_;
    ports.uiFx = &ui_;
}

Host::Vector3 BattleEffects::ConvertToUIPos(const Host::Vector3& world) {
    const Host::Camera* camera = Host::Camera::main();
    const float width = static_cast<float>(Host::Screen::width());
    const float height = static_cast<float>(Host::Screen::height());
    float x = world.x, y = world.y;
    // Without a usable orthographic camera the world x and y go on as if they were screen points.
    if (camera && camera->orthographicSize > 0 && camera->aspect > 0) {
        const Host::Vector3 eye = camera->transform()->position();
        const float halfH = camera->orthographicSize, halfW = camera->orthographicSize * camera->aspect;
        // With orthographicSize 5, aspect 2 and a width of 1000, a point 5 units right of the
        // camera gives 5 / 20 * 1000 + 500 = 750.
        x = (world.x - eye.x) / (2 * halfW) * width + width / 2;
        y = (world.y - eye.y) / (2 * halfH) * height + height / 2;
    }
    // Subtracting the height puts the top edge of the screen at 0 and the bottom edge at -height.
    const Gui::Vec2 local = Gui::GRoot::inst().GlobalToLocal({x, y - height});
    return {local.x, local.y, 0};
}

}  // namespace Engine
