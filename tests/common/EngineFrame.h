/*
 * Gives a test its own empty data folder and frame loop, and clears up the global state when it
 * ends. The constructor saves both application paths, points the data path at a folder named after
 * the running test, then builds the loop. The destructor drops the loop before the singletons and
 * finally puts both saved paths back.
 */
#pragma once
// A test's engine: a frame loop on a stepped clock and a fresh persistent data folder, with the
// process-wide instances (game instance, launch sequence, Lua) released afterwards.
#include "app/LaunchSequence.h"
#include "app/LuaManager.h"
#include "engine/GameInstance.h"
#include "host/Application.h"
#include "host/FrameLoop.h"
#include "host/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace Testing {

class EngineFrame : public ::testing::Test {
protected:
    explicit EngineFrame(double step = 1.0 / 60.0) {
        previousData_ = Host::Application::persistentDataPath();
        previousPackaged_ = Host::Application::streamingAssetsPath();
        // Null unless a test is running, so the fixture cannot be built outside one.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterised tests carry slashes, which would nest folders: suite A/B with test C/0
        // becomes A_B-C_0.
        for (char& c : name)
            if (c == '/') c = '_';
        dataDir = std::filesystem::path(previousData_) / name;
        std::filesystem::remove_all(dataDir);
        Host::Application::SetPersistentDataPath(dataDir.string());
        Host::Application::ClearQuitRequest();
        Host::PlayerPrefs::Reload();
        auto c = std::make_unique<Host::SteppedClock>(step);
        // Taken before the move: the loop owns the clock, so this pointer dies with the loop.
        clock = c.get();
        loop = std::make_unique<Host::FrameLoop>(std::move(c));
    }
    ~EngineFrame() override {
        loop.reset();
        // Asking HasInstance first avoids calling Instance for a singleton the test never used.
        if (Engine::GameInstance::HasInstance()) Engine::GameInstance::Instance()->Dispose();
        Engine::GameInstance::ReleaseDisposed();
        if (LaunchSequence::HasInstance()) LaunchSequence::Instance()->Dispose();
        LaunchSequence::ReleaseDisposed();
        if (UI::LuaManager::HasInstance()) UI::LuaManager::Instance()->Dispose();
        UI::LuaManager::ReleaseDisposed();
        Host::PlayerPrefs::Reload();
        Host::Application::SetPersistentDataPath(previousData_);
        Host::Application::SetStreamingAssetsPath(previousPackaged_);
    }

    // Runs Lua code in the process's state (made on first use).
    void Lua(const std::string& code) { ASSERT_TRUE(UI::LuaManager::Instance()->lua()->DoString(code)) << code; }

    std::filesystem::path dataDir;
    Host::SteppedClock* clock = nullptr;
    std::unique_ptr<Host::FrameLoop> loop;

private:
    std::string previousData_;
    std::string previousPackaged_;
};

}  // namespace Testing
