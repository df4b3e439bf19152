// The battle sandbox: its panel's state machine over a local battle world on the PVP terrain.
#include "app/QuorScene.h"

#include "app/SDKManager.h"
#include "app/VersionManager.h"
#include "battle/data/BattleDataMgr.h"
#include "common/EngineFrame.h"
#include "config/ConfigDataGroupBase.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Quor::QuorScene;
using State = QuorScene::PlayState;
using Button = QuorScene::Button;

class QuorSceneTest : public Testing::EngineFrame {
protected:
    QuorSceneTest() {
        Host::Application::SetStreamingAssetsPath(QUOR_TEST_PACKAGED_DIR);
        sdk.Init();  // packaged files are read through it
        ResetTables();
        auto world = QuorScene::BuildWorld();
        EXPECT_NE(world, nullptr);
        scene.SetWorld(std::move(world));
        scene.Press(Button::Start);
        scene.Step(0.016f);  // Start -> Play at frame 0
    }
    // Plays until the world reaches `frame` (a frame every 100 ms of play).
    void PlayTo(int frame) {
        for (int i = 0; i < 1000 && scene.world() && scene.world()->FrameRate() < frame; ++i) scene.Step(0.05f);
        ASSERT_EQ(scene.world()->FrameRate(), frame);
    }
    // Brings a fresh scene to `state` by the panel, with the world at frame 5.
    void Reach(State state) {
        PlayTo(5);
        switch (state) {
            case State::Pause: scene.Press(Button::Pause); break;
            case State::Stop: scene.Press(Button::Stop); break;
            case State::Rollback: scene.Press(Button::Rollback); break;
            case State::Playback: scene.Press(Button::Playback); break;
            default: break;
        }
        ASSERT_EQ(scene.playState(), state);
    }

    ~QuorSceneTest() override {
        scene.SetWorld(nullptr);
        ResetTables();
    }
    // The version manager and the tables read the packaged folder when first used.
    static void ResetTables() {
        if (Util::TSingleton<Engine::VersionManager>::HasInstance())
            Util::TSingleton<Engine::VersionManager>::Instance()->Dispose();
        Engine::ConfigDataGroupBase::DisposeAll();
        if (BattleDataMgr::HasInstance()) BattleDataMgr::Instance()->Dispose();
    }

    Engine::SDKManager sdk;
    QuorScene scene;
};

TEST_F(QuorSceneTest, EachStateAnswersOnlyTheButtonsItShows) {
    EXPECT_EQ(scene.playState(), State::Play);
    EXPECT_EQ(scene.world()->FrameRate(), 0);
    const struct {
        State from;
        Button button;
        State to;
    } cases[] = {
        {State::Play, Button::Pause, State::Pause},         {State::Play, Button::Stop, State::Stop},
        {State::Play, Button::Rollback, State::Rollback},   {State::Play, Button::Playback, State::Playback},
        {State::Play, Button::Play, State::Play},           {State::Play, Button::Start, State::Play},
        {State::Play, Button::Forward, State::Play},        {State::Pause, Button::Play, State::Play},
        {State::Pause, Button::Stop, State::Pause},         {State::Pause, Button::Rollback, State::Pause},
        {State::Rollback, Button::Play, State::Play},       {State::Rollback, Button::Back, State::Rollback},
        {State::Rollback, Button::Forward, State::Rollback}, {State::Rollback, Button::Pause, State::Rollback},
        {State::Playback, Button::Play, State::Playback},   {State::Playback, Button::Pause, State::Playback},
        {State::Stop, Button::Play, State::Stop},           {State::Stop, Button::Start, State::Stop},
    };
    for (const auto& c : cases) {
        QuorScene fresh;
        fresh.SetWorld(QuorScene::BuildWorld());
        EXPECT_EQ(fresh.playState(), State::None);
        fresh.Press(Button::Pause);  // None shows "Start" only
        EXPECT_EQ(fresh.playState(), State::None);
        fresh.Press(Button::Start);
        EXPECT_EQ(fresh.playState(), State::Start);
        fresh.Step(0.016f);
        for (int i = 0; i < 200 && fresh.world()->FrameRate() < 5; ++i) fresh.Step(0.05f);
        switch (c.from) {
            case State::Pause: fresh.Press(Button::Pause); break;
            case State::Stop: fresh.Press(Button::Stop); break;
            case State::Rollback: fresh.Press(Button::Rollback); break;
            case State::Playback: fresh.Press(Button::Playback); break;
            default: break;
        }
        ASSERT_EQ(fresh.playState(), c.from) << QuorScene::StateName(c.from);
        fresh.Press(c.button);
        EXPECT_EQ(fresh.playState(), c.to) << QuorScene::StateName(c.from) << " + button " << static_cast<int>(c.button);
    }
}

TEST_F(QuorSceneTest, RollbackMovesTheWorldWithinMinusOneAndTheLastFrame) {
    Reach(State::Rollback);
    EXPECT_EQ(scene.testCurrFrameRate(), 5);
    EXPECT_EQ(scene.testMaxFrameRate(), 5);
    scene.Press(Button::Forward);  // already at the maximum
    EXPECT_EQ(scene.testCurrFrameRate(), 5);
    for (int i = 0; i < 3; ++i) scene.Press(Button::Back);
    EXPECT_EQ(scene.testCurrFrameRate(), 2);
    scene.Step(0.016f);
    EXPECT_EQ(scene.world()->FrameRate(), 2);
    scene.Press(Button::Forward);
    scene.Step(0.016f);
    EXPECT_EQ(scene.world()->FrameRate(), 3);
    const struct {
        float slider;
        int frame;
    } slides[] = {{-1.0f, -1}, {-7.0f, -1}, {0.4f, 0}, {2.6f, 3}, {5.0f, 5}, {90.0f, 5}};
    for (const auto& s : slides) {
        scene.SetSlider(s.slider);
        EXPECT_EQ(scene.testCurrFrameRate(), s.frame) << s.slider;
    }
    scene.SetSlider(-1.0f);
    for (int i = 0; i < 3; ++i) scene.Press(Button::Back);
    EXPECT_EQ(scene.testCurrFrameRate(), -1);
    scene.Press(Button::Play);
    EXPECT_EQ(scene.playState(), State::Play);
}

TEST_F(QuorSceneTest, PlaybackReplaysFromTheStartAndPausesPastTheLastFrame) {
    Reach(State::Playback);
    EXPECT_EQ(scene.testMaxFrameRate(), 5);
    std::vector<int> frames;
    for (int i = 0; i < 400 && scene.playState() == State::Playback; ++i) {
        scene.Step(0.05f);
        if (frames.empty() || frames.back() != scene.world()->FrameRate()) frames.push_back(scene.world()->FrameRate());
    }
    EXPECT_EQ(scene.playState(), State::Pause);
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.front(), 1);  // back to the start first
    EXPECT_EQ(frames.back(), 6);   // paused once past the last frame
    const int paused = scene.world()->FrameRate();
    scene.Step(0.5f);
    EXPECT_EQ(scene.world()->FrameRate(), paused);
}

TEST_F(QuorSceneTest, AfterStopTheWorldIsGoneAndTheViewsNoLongerUpdate) {
    Reach(State::Stop);
    EXPECT_EQ(scene.world(), nullptr);
    EXPECT_EQ(Engine::BattleEntity::Instance(), nullptr);
    const int updates = scene.viewUpdates();
    for (int i = 0; i < 5; ++i) scene.Step(0.05f);
    EXPECT_EQ(scene.viewUpdates(), updates);
    scene.Press(Button::Play);
    EXPECT_EQ(scene.playState(), State::Stop);
}

}  // namespace
