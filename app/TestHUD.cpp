/*
 * Draws a small ImGui panel whose four buttons each put one kind of HUD element on screen through
 * that element's canvas singleton. Start loads the HUD package and registers the panel, and the
 * overlay then calls DrawPanel, which turns clicks into the Show methods. Bars made here are
 * remembered so that LateUpdate can push the current progress value into them, while texts and
 * images are left to their canvases.
 */
#include "app/TestHUD.h"

#include "battle/ports/BattleScenePorts.h"
#include "imgui/Overlay.h"
#include "presentation/HUDElements.h"

#include <imgui.h>

namespace Quor {

// The panel's callback captures this, so the panel has to go even when the object is deleted
// without OnDestroy.
TestHUD::~TestHUD() { DebugGui::Overlay::Instance().RemovePanel(panelId_); }

void TestHUD::Start() {
    // The HUD package's glyphs, bars, images and curves, when the scene has not loaded it.
    if (IBattleAssets* assets = RunningPorts().assets) assets->LoadHudPackage();
    // A nonzero id means the panel is already registered, so a repeated Start adds no second one.
    // OnDestroy zeroes the id, which lets a later Start register again.
    if (!panelId_) panelId_ = DebugGui::Overlay::Instance().AddPanel([this] { DrawPanel(); });
}

void TestHUD::OnDestroy() {
    DebugGui::Overlay::Instance().RemovePanel(panelId_);
    panelId_ = 0;
}

void TestHUD::LateUpdate() {
    // A destroyed bar keeps its entry in the list, so each one is tested before use.
    for (Engine::HUDProgress* bar : progresses_)
        if (bar && !bar->IsDestroy()) bar->SetProgress(progress);
}

Engine::HUDText* TestHUD::ShowHUDText() {
    Engine::HUDTextCanvas* canvas = Engine::HUDTextCanvas::Instance();
    if (!canvas) return nullptr;
    Engine::HUDText* text = canvas->CreateHUD();
    text->SetText(tipText);
    text->SetColor(color);
    text->SetPosition({0, 0.96f, 0});
    // The curve names come from public fields and are read on each click, so an edit affects the
    // next text and not those already shown.
    text->PlayMove(moveName).PlayScale(scaleName).PlayAlpha(alphaName);
    return last_ = text;
}

Engine::HUDText* TestHUD::ShowBaoJiHUDText() {
    Engine::HUDTextCanvas* canvas = Engine::HUDTextCanvas::Instance();
    if (!canvas) return nullptr;
    Engine::HUDText* text = canvas->CreateHUD();
    text->SetText(tipText);
    text->AddIgnoreColorKey("暴击");
    text->SetColor(color);
    text->SetPosition({2, 0.96f, 0});
    text->PlayMove("move").PlayScale("baojiscale").PlayAlpha("alpha");
    return last_ = text;
}

void TestHUD::ShowHUDProgress() {
    Engine::HUDProgressCanvas* canvas = Engine::HUDProgressCanvas::Instance();
    if (!canvas) return;
    const std::pair<const char*, Host::Vector3> bars[] = {{"normal", {0, 0, 0}}, {"boss", {0, 2, 0}}};
    for (const auto& [skin, position] : bars) {
        Engine::HUDProgress* bar = canvas->CreateHUD();
        bar->SetSkin(skin);
        bar->SetProgress(progress);
        bar->SetScale(4);
        bar->SetPosition(position);
        progresses_.push_back(bar);
    }
}

Engine::HUDImage* TestHUD::ShowHUDImage() {
    Engine::HUDImageCanvas* canvas = Engine::HUDImageCanvas::Instance();
    if (!canvas) return nullptr;
    Engine::HUDImage* image = canvas->CreateHUD();
    image->SetPosition({0, -2, 0});
    image->SetSkin("num");
    image->SetPlaySpeed(1.0f / 12.0f);
    return image;
}

void TestHUD::DrawPanel() {
    DebugGui::Overlay& overlay = DebugGui::Overlay::Instance();
    ImGui::PushFont(overlay.FontOfSize(34));
    // The window is pinned 200 units above the bottom of the work area on every frame: a work
    // height of 1080 puts its top at 880.
    ImGui::SetNextWindowPos({0, ImGui::GetMainViewport()->WorkSize.y - 200}, ImGuiCond_Always);
    ImGui::Begin("TestHUD", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
    auto button = [&](const char* label, float width) {
        const bool pressed = ImGui::Button(label, {width, 80});
        // Has to follow the button directly, while that button is still ImGui's last item.
        overlay.NoteLastItem(label);
        return pressed;
    };
    if (button("HUDText", 220)) ShowHUDText();
    ImGui::SameLine();
    if (button("BaoJiHUDText", 220)) ShowBaoJiHUDText();
    if (button("HUDProgress", 200)) ShowHUDProgress();
    ImGui::SameLine();
    if (button("HUDImage", 200)) ShowHUDImage();
    ImGui::End();
    ImGui::PopFont();
}

}  // namespace Quor
