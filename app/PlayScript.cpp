/*
 * Turns a text script into a list of steps and plays them back over many frames. Parse settles the
 * form of every line beforehand, so Run meets known verbs with their arguments filled in. Step
 * calls Run on the current line, and the outcome decides whether to go on, to try the same line
 * again next frame, or to stop for good. What a step must remember between frames is kept in
 * started_, released_ and awaitedMerge_, which Step clears when the step ends, so no step sees
 * another's leftovers.
 */
#include "app/PlayScript.h"

#include "app/LuaManager.h"
#include "app/UIClient.h"
#include "battle/MainLogic.h"
#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Application.h"
#include "presentation/TrajectoryViews.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace UI {
namespace {

// The next word of `rest`, taken off its front.
std::string Word(std::string_view& rest) {
    // With " 5 x > 1" this returns "5" and leaves " x > 1" in `rest`. When no word is left it
    // returns an empty string, which Number refuses, so a missing argument makes the step
    // malformed.
    const auto begin = rest.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(begin);
    const auto end = rest.find_first_of(" \t");
    std::string word(rest.substr(0, end));
    // The last word has no blank behind it, so `end` is npos; remove_prefix must not be given more
    // than the view holds.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return word;
}

// The carriage return counts as blank because Load reads the file in binary mode, where lines
// ending in CR LF keep it.
std::string_view Trim(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

bool Number(const std::string& word, double& value) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be used up, so "5s" is refused, and so is a negative number. from_chars
    // ignores the locale, so the decimal mark is a point everywhere.
    return ec == std::errc() && end == word.data() + word.size() && value >= 0;
}

// The Lua UI's state once its client has started ("Main.Start" ran), else null.
LuaBind::LuaState* RunningLua() {
    // The client and the Lua manager are both checked before the state is fetched; callers treat
    // null as "not yet" and try again on a later frame.
    if (!UIClient::Instance || !UIClient::Instance->initialised() || !LuaManager::HasInstance()) return nullptr;
    return LuaManager::Instance()->lua();
}

// The own camp's heroes on the board, by cell.
std::map<int, const Quor::Hero*> OwnHeroes() {
    std::map<int, const Quor::Hero*> byCell;
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return byCell;
    std::vector<Quor::Hero*> heroes;
    world->Heroes().GetActiveEntities(BattleDataMgr::Instance()->OwnCamp(), heroes);
    for (const Quor::Hero* hero : heroes)
        if (hero->CellId >= 0) byCell[hero->CellId] = hero;
    return byCell;
}

// Projectiles whose picture is shown on its way: past the first quarter of its flight, not yet at
// its target; with where they are.
std::vector<Host::Vector3> ProjectilesInFlight() {
    std::vector<Host::Vector3> flying;
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return flying;
    std::vector<Quor::Trajectory*> trajectories;
    for (int camp = 0; camp < world->Trajectories().CampCount(); ++camp) {
        // Emptied before each camp, so that projectiles of the camp before are not counted again.
        trajectories.clear();
        world->Trajectories().GetActiveEntities(camp, trajectories);
        for (const Quor::Trajectory* t : trajectories) {
            const auto* render = t->GetComponent<Engine::TrajectoryRenderComponent>();
            const auto* move = t->GetComponent<Engine::TrajectoryMoveComponent>();
            // Both limits are exclusive: with a duration of 2, a projectile counts while
            // elapseDelta lies above 0.5 and below 2. The picture itself may be either fx or
            // wrapFX.
            if (render && move && render->Enable() && move->Enable() && (render->fx || render->wrapFX) &&
                move->elapseDelta > 0.25f * move->duration && move->elapseDelta < move->duration)
                flying.push_back(render->Position());
        }
    }
    return flying;
}

}  // namespace

std::optional<PlayScript> PlayScript::Parse(std::string_view text, std::string* error) {
    PlayScript script;
    int number = 0;
    std::istringstream lines{std::string(text)};
    std::string raw;
    while (std::getline(lines, raw)) {
        // Blank and comment lines are counted too, so the number in an error matches what an
        // editor shows.
        ++number;
        std::string_view rest = Trim(raw);
        // A '#' marks a comment at the front of a line and nowhere else; later in the line it is
        // part of the step's text.
        if (rest.empty() || rest.front() == '#') continue;
        Line line;
        line.number = number;
        line.verb = Word(rest);
        bool ok = true;
        if (line.verb == "lua" || line.verb == "log" || line.verb == "screenshot") {
            line.text = std::string(Trim(rest));
            // An empty text is accepted for "log" alone; code and file names must be there.
            ok = !line.text.empty() || line.verb == "log";
        } else if (line.verb == "wait") {
            // The number is taken off the front and the rest stays one text, so an expression may
            // contain blanks: "wait 5 a > b" gives 5 and "a > b".
            ok = Number(Word(rest), line.seconds);
            line.text = std::string(Trim(rest));
            ok = ok && !line.text.empty();
        } else if (line.verb == "projectiles") {
            ok = Number(Word(rest), line.seconds);
            line.text = std::string(Trim(rest));
            ok = ok && !line.text.empty();
        } else if (line.verb == "sleep" || line.verb == "merge") {
            // Anything left behind the number makes the step malformed.
            ok = Number(Word(rest), line.seconds) && Trim(rest).empty();
        } else if (line.verb == "press" || line.verb == "release" || line.verb == "click") {
            double x = 0, y = 0;
            // && runs from left to right, so the first word is x and the second y.
            ok = Number(Word(rest), x) && Number(Word(rest), y) && Trim(rest).empty();
            line.x = static_cast<float>(x), line.y = static_cast<float>(y);
        } else if (line.verb == "quit") {
            ok = Trim(rest).empty();
        } else {
            ok = false;
        }
        if (!ok) {
            // The first bad line ends the parse and the steps read so far are dropped. `error` may
            // be null.
            if (error) *error = "line " + std::to_string(number) + ": cannot read \"" + std::string(Trim(raw)) + "\"";
            return std::nullopt;
        }
        script.steps_.push_back(std::move(line));
    }
    return script;
}

std::optional<PlayScript> PlayScript::Load(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file yields an empty text, hence a script without steps that is Done at once.
    text << file.rdbuf();
    return Parse(text.str(), error);
}

void PlayScript::Step(const Hooks& hooks, Clock::time_point now) {
    // Steps that finish immediately run one after another in the same frame, all with the same
    // `now`.
    while (!failed_ && !Done()) {
        const Line& line = steps_[next_];
        // Set on the first try and kept while the answer is Again, so time limits count from the
        // step's first frame.
        if (!started_) started_ = now;
        const Outcome outcome = Run(line, hooks, now);
        if (outcome == Outcome::Again) return;
        started_.reset();
        released_ = false;
        awaitedMerge_.reset();
        // next_ stays on the failed line, so Done() remains false after a failure unless it is
        // read together with Failed().
        if (outcome == Outcome::Fail) return;
        ++next_;
        // Pointer steps and screenshots take effect in the frame: one of them per frame.
        if (line.verb == "press" || line.verb == "release" || line.verb == "click" || line.verb == "screenshot" ||
            line.verb == "projectiles")
            return;
    }
}

// Setting failed_ keeps Step from running anything further. Callers must still return
// Outcome::Fail themselves so that the current call of Step ends.
void PlayScript::Fail(const Line& line, const std::string& why) {
    failed_ = true;
    Engine::EngineLogger::LogErrorFormat("Play: line {0} failed: {1}", line.number, why);
    Host::Application::Quit();
}

PlayScript::Outcome PlayScript::Run(const Line& line, const Hooks& hooks, Clock::time_point now) {
    // started_ must be set before this is called; Step sees to it.
    const double elapsed = std::chrono::duration<double>(now - *started_).count();
    // Steps that need the Lua UI wait for it as long as a step may wait by default.
    constexpr double kLuaWait = 30;
    auto pointer = [&](Host::WindowEventType type) {
        Host::WindowEvent event;
        event.type = type;
        event.x = line.x;
        // The script counts y from the top and the event from the bottom: in a window 1920 high, y
        // 100 becomes 1820.
        event.y = static_cast<float>(hooks.windowHeight) - line.y;
        if (hooks.pointer) hooks.pointer(event);
    };
    if (line.verb == "lua") {
        LuaBind::LuaState* lua = RunningLua();
        if (!lua) {
            if (elapsed < kLuaWait) return Outcome::Again;
            Fail(line, "no Lua UI running");
            return Outcome::Fail;
        }
        // Logged before it runs, so the log shows the line even when it fails.
        Engine::EngineLogger::LogFormat("Play: {0}", line.text);
        if (!lua->DoString(line.text, "play")) {
            Fail(line, "the Lua line failed");
            return Outcome::Fail;
        }
        return Outcome::Next;
    }
    if (line.verb == "wait") {
        if (LuaBind::LuaState* lua = RunningLua()) {
            // Errors count as not yet true: the tables the expression reads may not exist yet.
            const std::string check = "PlayScriptCondition = (function() local ok, v = pcall(function() return " +
                                      line.text + " end) return ok and v and true or false end)()";
            // DoString reports success and no value, so the result comes back through a global. It
            // is tested before the time limit, so even "wait 0" tries once. Lua counts 0 and the
            // empty string as true. Text that does not compile is treated like a false condition
            // and runs into the limit.
            if (lua->DoString(check, "play") && lua->GetValue("PlayScriptCondition").AsBoolean()) {
                Engine::EngineLogger::LogFormat("Play: {0} after {1} s", line.text, static_cast<int>(elapsed));
                return Outcome::Next;
            }
        }
        if (elapsed < line.seconds) return Outcome::Again;
        Fail(line, "still not true after " + std::to_string(static_cast<int>(line.seconds)) + " s: " + line.text);
        return Outcome::Fail;
    }
    // Ends on the first frame at or past the given time.
    if (line.verb == "sleep") return elapsed < line.seconds ? Outcome::Again : Outcome::Next;
    if (line.verb == "press") {
        pointer(Host::WindowEventType::PointerDown);
        return Outcome::Next;
    }
    if (line.verb == "release") {
        pointer(Host::WindowEventType::PointerUp);
        return Outcome::Next;
    }
    if (line.verb == "click") {
        // The first call sends the press and answers Again, which makes Step return; the call on
        // the next frame finds released_ set and sends the release.
        if (!released_) {
            pointer(Host::WindowEventType::PointerDown);
            released_ = true;
            return Outcome::Again;
        }
        pointer(Host::WindowEventType::PointerUp);
        return Outcome::Next;
    }
    if (line.verb == "screenshot") {
        // Without a hook the step still counts as done.
        if (hooks.screenshot) hooks.screenshot(line.text);
        return Outcome::Next;
    }
    if (line.verb == "projectiles") {
        // The picture is of this very frame: the scene draws after the step, as it stands now.
        const std::vector<Host::Vector3> flying = ProjectilesInFlight();
        // Looked for before the time limit is checked, so a projectile seen on the last frame
        // still counts.
        if (flying.empty()) {
            if (elapsed < line.seconds) return Outcome::Again;
            Fail(line, "no projectile in flight");
            return Outcome::Fail;
        }
        std::string where;
        for (const Host::Vector3& p : flying) where += Util::Format(" ({0:F2},{1:F2})", p.x, p.y);
        Engine::EngineLogger::LogFormat("Play: {0} projectiles in flight at{1}", flying.size(), where);
        if (hooks.screenshot) hooks.screenshot(line.text);
        return Outcome::Next;
    }
    if (line.verb == "merge") return Merge(line, now);
    if (line.verb == "log") {
        Engine::EngineLogger::LogFormat("Play: {0}", line.text);
        return Outcome::Next;
    }
    // Parse lets no other verb through, so what reaches this point is "quit".
    Host::Application::Quit();
    return Outcome::Next;
}

// Works in two phases told apart by awaitedMerge_: first it looks for a pair and sends the
// command, then it watches the target cell. Both share one time limit, since started_ is not reset
// between them.
PlayScript::Outcome PlayScript::Merge(const Line& line, Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - *started_).count();
    const auto heroes = OwnHeroes();
    if (awaitedMerge_) {
        const auto it = heroes.find(awaitedMerge_->first);
        // The board is read afresh on each call, so the step ends on the first frame in which the
        // target cell shows the raised star.
        if (it != heroes.end() && it->second->StarLevel == awaitedMerge_->second) {
            Engine::EngineLogger::LogFormat("Play: merged hero {0} to star {1} at cell {2}", it->second->Id(),
                                            it->second->StarLevel, it->first);
            return Outcome::Next;
        }
    } else {
        // The first two of a kind and star, in cell order.
        std::map<std::pair<int, int>, int> seen;
        // Say cells 2 and 7 hold hero 3000 with star 1 and cell 5 holds hero 3001. Cell 2 is
        // remembered, cell 5 is of another kind, and cell 7 matches cell 2, so 7 is merged onto 2
        // and the step then waits for star 2 at cell 2.
        for (const auto& [cell, hero] : heroes) {
            const auto key = std::make_pair(hero->Id(), hero->StarLevel);
            const auto other = seen.find(key);
            if (other == seen.end()) {
                seen.emplace(key, cell);
                continue;
            }
            Engine::EngineLogger::LogFormat("Play: merge cell {0} onto cell {1} (hero {2} star {3})", cell,
                                            other->second, hero->Id(), hero->StarLevel);
            MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_COMPOSE,
                                    {BattleDataMgr::Instance()->OwnCamp(), cell, other->second});
            // Remembering the target also keeps the command from being sent again on the next
            // frame.
            awaitedMerge_ = std::make_pair(other->second, hero->StarLevel + 1);
            break;
        }
    }
    if (elapsed < line.seconds) return Outcome::Again;
    // The phase that ran out of time decides the message.
    Fail(line, awaitedMerge_ ? "the merged hero did not appear" : "no two heroes to merge");
    return Outcome::Fail;
}

}  // namespace UI
