#pragma once
// A library battle played with the pointer: the logged-in player and room set, the scene's main camera as
// the program has it, and pointer events at board points handed to the program's window path.
#include "common/LibraryBattleFixture.h"
#include "host/Camera.h"
#include "host/GameObject.h"
#include "presentation/BattlePresentation.h"

namespace Testing {

class LibraryPointerFixture : public LibraryBattleFixture {
protected:
    LibraryPointerFixture() {
        SetLuaPlayerAndRoom();
        // The battle turns touches into board points with the main camera.
        Host::GameObject* object = Host::GameObject::Create("Main Camera");
        object->transform()->SetPosition({0, 0, -10});
        camera = object->AddComponent<Host::Camera>(true);
        camera->orthographicSize = 9.6f;
        camera->aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    }

    Host::WindowEvent Pointer(Host::WindowEventType type, const Host::Vector3& world) const {
        const Host::Vector3 s = camera->renderCamera().WorldToScreenPoint(world, kWidth, kHeight);
        Host::WindowEvent e;
        e.type = type;
        e.x = s.x;
        e.y = s.y;
        return e;
    }
    // The event at `world`, then one frame.
    void Send(Host::WindowEventType type, const Host::Vector3& world) {
        Engine::BattlePresentation::OnWindowEvent(Pointer(type, world), kWidth, kHeight);
        Frame(1.0f / 60);
    }

    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;
    Host::Camera* camera = nullptr;
};

}  // namespace Testing
