// Draws the game's art from content/art/art.json with simple shapes in flat colours: one atlas per
// hero, monster and effect model with its named clips, the HUD package, the map boards, "HeroBed"
// and "HeroTemp", UI icons; writes the PNGs, sprite sets, prefabs and curves, and the bundle
// descriptions that the packer turns into bundles.
//   quor_art_gen <art.json> <output folder>
#include "host/Math.h"
#include "host/Screenshot.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Host::Color32;

constexpr double kPi = 3.14159265358979323846;

// A picture with its rows top first, drawn on in pixels.
struct Canvas {
    int w, h;
    std::vector<Color32> px;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width * height)) {}
    void Set(int x, int y, Color32 c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y * w + x)] = c;
    }
    void Disc(double cx, double cy, double r, Color32 c) {
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) Set(x, y, c);
    }
    void Ring(double cx, double cy, double r, double width, Color32 c) {
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= r && d >= r - width) Set(x, y, c);
            }
    }
    void Box(int x0, int y0, int bw, int bh, Color32 c) {
        for (int y = y0; y < y0 + bh; ++y)
            for (int x = x0; x < x0 + bw; ++x) Set(x, y, c);
    }
    // The PNG: the packer's textures keep rows bottom first.
    std::string Png() const {
        std::vector<Color32> bottomFirst(px.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bottomFirst[static_cast<std::size_t>((h - 1 - y) * w + x)] = px[static_cast<std::size_t>(y * w + x)];
        return Host::Screenshot::EncodePng(w, h, bottomFirst);
    }
};

Color32 Rgb(const Json& c) {
    return {c[0].get<std::uint8_t>(), c[1].get<std::uint8_t>(), c[2].get<std::uint8_t>(), 255};
}

// Cells laid out in rows on one atlas; each cell becomes one sprite.
struct Atlas {
    int cellW, cellH, columns;
    std::vector<std::string> names;
    Canvas canvas{1, 1};
    Atlas(int cw, int ch, int count)
        : cellW(cw), cellH(ch), columns(std::max(1, static_cast<int>(std::ceil(std::sqrt(count))))) {
        const int rows = (count + columns - 1) / columns;
        canvas = Canvas(columns * cw, std::max(1, rows) * ch);
    }
    // The top-left corner of the next cell, named `name`.
    std::pair<int, int> Next(const std::string& name) {
        const int i = static_cast<int>(names.size());
        names.push_back(name);
        return {(i % columns) * cellW, (i / columns) * cellH};
    }
    Json SpriteSet(const std::string& texture, float pivotY) const {
        Json sprites = Json::array();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int x = static_cast<int>(i) % columns * cellW;
            const int top = static_cast<int>(i) / columns * cellH;
            sprites.push_back(
                {{"name", names[i]}, {"rect", {x, canvas.h - top - cellH, cellW, cellH}}, {"pivot", {0.5, pivotY}}});
        }
        return {{"texture", texture}, {"pixelsPerUnit", 100}, {"sprites", sprites}};
    }
};

void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

struct Output {
    fs::path root;
    Json models = {{"folder", "android/model"}, {"manifest", "model"}, {"bundles", Json::object()}};
    Json res = {{"folder", "android/res"}, {"bundles", Json::object()}};

    // A model bundle of one atlas and one prefab (and extra assets).
    void ModelBundle(const std::string& bundle, const std::string& model, const Atlas& atlas, float pivotY,
                     const Json& prefab, Json extra = Json::array()) {
        const std::string tex = model + "_tex";
        Write(root / "art" / (model + ".png"), atlas.canvas.Png());
        Write(root / "art" / (model + "_atlas.json"), atlas.SpriteSet(tex, pivotY).dump(1));
        Write(root / "art" / (model + ".prefab.json"), prefab.dump(1));
        Json assets = {{{"name", tex}, {"type", "texture"}, {"file", "../art/" + model + ".png"}},
                       {{"name", model + "_atlas"}, {"type", "spriteset"}, {"file", "../art/" + model + "_atlas.json"}},
                       {{"name", model}, {"type", "prefab"}, {"file", "../art/" + model + ".prefab.json"}}};
        for (auto& e : extra) assets.push_back(e);
        model_bundles()[bundle] = {{"dependencies", Json::array()}, {"assets", assets}};
    }
    Json& model_bundles() { return models["bundles"]; }
};

Json Anim(const std::string& name, bool loop, double interval, const std::vector<std::string>& frames) {
    return {{"name", name}, {"loop", loop}, {"interval", interval}, {"frames", frames}};
}

Json FrameAnim(const std::string& atlas, const Json& anims) {
    return {{"type", "FrameAnimComponent"}, {"atlas", atlas}, {"anims", anims}};
}

// A body facing `dir` (0 up, clockwise in steps of 45 degrees) in frame `f` of a clip kind.
void Body(Canvas& c, int x0, int y0, int cell, int dir, int f, const std::string& kind, Color32 colour, bool alt) {
    const double cx = x0 + cell / 2.0, cy = y0 + cell / 2.0;
    const double angle = dir * kPi / 4.0;
    const double dx = std::sin(angle), dy = -std::cos(angle);
    const double bob = kind == "run" ? (f % 2 ? 1.0 : -1.0) : 0.0;
    const double r = cell * 0.34 + (kind == "idle" ? (f % 2) : 0);
    c.Disc(cx, cy + bob, r, colour);
    if (alt) c.Ring(cx, cy + bob, r, 2, {255, 255, 255, 255});
    c.Disc(cx + dx * r * 0.8, cy + bob + dy * r * 0.8, cell * 0.09, {30, 30, 30, 255});
    if (kind == "atk")
        for (int i = 0; i < 2 + 2 * f; ++i)
            c.Disc(cx + dx * (r * 0.5 + i), cy + dy * (r * 0.5 + i), 1.2, {255, 255, 255, 255});
}

void Heroes(Output& out, const Json& art) {
    const int cell = art["cell"], frames = art["frames"], dirs = art["directions"];
    for (const Json& hero : art["heroes"]) {
        const std::string skin = hero["skin"];
        const int skins = hero["skins"];
        Atlas atlas(cell, cell, skins * 2 * dirs * frames);
        Json anims = Json::array();
        for (int s = 1; s <= skins; ++s)
            for (const std::string kind : {"idle", "atk"})
                for (int d = 0; d < dirs; ++d) {
                    const std::string clip =
                        skin + (s == 1 ? "" : std::to_string(s)) + "_" + kind + "_" + std::to_string(d);
                    std::vector<std::string> names;
                    for (int f = 0; f < frames; ++f) {
                        names.push_back(clip + "_" + std::to_string(f));
                        auto [x, y] = atlas.Next(names.back());
                        Body(atlas.canvas, x, y, cell, d, f, kind, Rgb(hero["color"]), s == 2);
                    }
                    anims.push_back(Anim(clip, kind == "idle", 0.1, names));
                }
        out.ModelBundle("character/" + skin + ".bin", skin, atlas, 0.25f,
                        {{"name", skin}, {"components", Json::array({FrameAnim(skin + "_atlas", anims)})}});
        // The portrait the UI shows for the hero.
        Canvas icon(64, 64);
        icon.Disc(32, 32, 28, Rgb(hero["color"]));
        icon.Ring(32, 32, 30, 3, {255, 255, 255, 255});
        Write(out.root / "art/icon" / (skin + ".png"), icon.Png());
        Json asset = Json::object();
        asset["name"] = skin;
        asset["type"] = "texture";
        asset["file"] = "../art/icon/" + skin + ".png";
        Json entry = Json::object();
        entry["assets"] = Json::array();
        entry["assets"].push_back(asset);
        out.res["bundles"]["icon/hero/" + skin + ".bin"] = entry;
    }
}

void Monsters(Output& out, const Json& art) {
    const int cell = art["cell"], frames = art["frames"], dirs = art["directions"];
    for (const Json& m : art["monsters"]) {
        const std::string model = m["model"], clipName = m["clip"];
        Atlas atlas(cell, cell, 2 * dirs * frames);
        Json anims = Json::array();
        for (const std::string kind : {"run", "atk"})
            for (int d = 0; d < dirs; ++d) {
                const std::string clip = clipName + "_" + kind + "_" + std::to_string(d);
                std::vector<std::string> names;
                for (int f = 0; f < frames; ++f) {
                    names.push_back(clip + "_" + std::to_string(f));
                    auto [x, y] = atlas.Next(names.back());
                    Body(atlas.canvas, x, y, cell, d, f, kind, Rgb(m["color"]), false);
                }
                anims.push_back(Anim(clip, kind == "run", 0.1, names));
            }
        out.ModelBundle("character/" + model + ".bin", model, atlas, 0.25f,
                        {{"name", model}, {"components", Json::array({FrameAnim(model + "_atlas", anims)})}});
    }
}

void Effects(Output& out, const Json& art) {
    const int cell = art["cell"], frames = art["frames"];
    for (const Json& e : art["effects"]) {
        const std::string model = e["model"];
        Atlas atlas(cell, cell, static_cast<int>(e["clips"].size()) * frames);
        Json anims = Json::array();
        for (const std::string clip : e["clips"]) {
            std::vector<std::string> names;
            for (int f = 0; f < frames; ++f) {
                names.push_back(clip + "_" + std::to_string(f));
                auto [x, y] = atlas.Next(names.back());
                atlas.canvas.Disc(x + cell / 2.0, y + cell / 2.0, 4 + 3 * f, Rgb(e["color"]));
                atlas.canvas.Ring(x + cell / 2.0, y + cell / 2.0, 4 + 3 * f, 1, {255, 255, 255, 255});
            }
            anims.push_back(Anim(clip, false, 0.066, names));
        }
        // Bundle paths are lower case ("Common" is "effect/common.bin").
        std::string lower = model;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.ModelBundle("effect/" + lower + ".bin", model, atlas, 0.5f,
                        {{"name", model}, {"components", Json::array({FrameAnim(model + "_atlas", anims)})}});
    }
}

// Particle templates: a prefab of the effect kind holding a particle system (and a trail), no atlas.
void Templates(Output& out, const Json& art) {
    if (!art.contains("templates")) return;
    for (const Json& t : art["templates"]) {
        const std::string name = t["name"];
        Json particle = t["particle"];
        particle["type"] = "ParticleSystem";
        Json components = Json::array({particle});
        if (t.contains("trail")) {
            Json trail = t["trail"];
            trail["type"] = "TrailRenderer";
            components.push_back(trail);
        }
        Write(out.root / "art" / (name + ".prefab.json"), Json{{"name", name}, {"components", components}}.dump(1));
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.model_bundles()["effect/" + lower + ".bin"] = {
            {"dependencies", Json::array()},
            {"assets", {{{"name", name}, {"type", "prefab"}, {"file", "../art/" + name + ".prefab.json"}}}}};
    }
}

// Seven segments of a digit in a 16 x 24 cell.
void Digit(Canvas& c, int x, int y, int digit) {
    static const int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const Color32 w{255, 255, 255, 255};
    const int s = kSegments[digit];
    if (s & 0x01) c.Box(x + 3, y + 2, 10, 2, w);
    if (s & 0x02) c.Box(x + 12, y + 3, 2, 8, w);
    if (s & 0x04) c.Box(x + 12, y + 13, 2, 8, w);
    if (s & 0x08) c.Box(x + 3, y + 20, 10, 2, w);
    if (s & 0x10) c.Box(x + 2, y + 13, 2, 8, w);
    if (s & 0x20) c.Box(x + 2, y + 3, 2, 8, w);
    if (s & 0x40) c.Box(x + 3, y + 11, 10, 2, w);
}

void Hud(Output& out) {
    // Glyphs and icons in 24 x 24 cells; the digits are white, so a text's colour tints them.
    Atlas atlas(24, 24, 12);
    Json glyphs = Json::array();
    for (int d = 0; d < 10; ++d) {
        auto [x, y] = atlas.Next(std::to_string(d));
        Digit(atlas.canvas, x + 4, y, d);
        glyphs.push_back({{"key", std::to_string(d)}, {"sprite", std::to_string(d)}});
    }
    // The critical-hit mark, drawn in its own colour (a key the texts leave untinted).
    auto [cx, cy] = atlas.Next("Circle");
    atlas.canvas.Ring(cx + 12, cy + 12, 11, 3, {255, 230, 0, 255});
    glyphs.push_back({{"key", "Circle"}, {"sprite", "Circle"}});
    auto [ix, iy] = atlas.Next("state_icon");
    atlas.canvas.Disc(ix + 12, iy + 12, 8, {120, 180, 255, 255});
    const Json images = Json::array({Json{{"key", "state_icon"}, {"sprites", Json::array({"state_icon"})}}});
    // Bars in 96 x 12 cells of their own sheet: a dark background and a fill per skin.
    Atlas bars(96, 12, 4);
    Json progress = Json::array();
    for (const auto& [skin, colour] :
         {std::pair{"boss", Color32{220, 40, 40, 255}}, std::pair{"normal", Color32{60, 200, 60, 255}}}) {
        auto [bx, by] = bars.Next(std::string("bar_") + skin + "_bg");
        bars.canvas.Box(bx, by, 96, 12, {20, 20, 20, 255});
        auto [fx, fy] = bars.Next(std::string("bar_") + skin + "_fill");
        bars.canvas.Box(fx, fy, 96, 12, colour);
        progress.push_back({{"key", skin},
                            {"background", std::string("bar_") + skin + "_bg"},
                            {"progress", std::string("bar_") + skin + "_fill"}});
    }
    Write(out.root / "art/hudpackage_bars.png", bars.canvas.Png());
    Write(out.root / "art/hudpackage_bars_atlas.json", bars.SpriteSet("hudpackage_bars_tex", 0.5f).dump(1));
    // Curves as key lists: time, value, in and out slopes.
    const Json curves = {{"move", {{0, 0, 0, 2}, {0.5, 0.8, 0.4, 0}}},
                         {"scale", {{0, 1.4, 0, 0}, {0.15, 1, 0, 0}, {0.6, 1, 0, 0}}},
                         {"baojiscale", {{0, 2.2, 0, 0}, {0.2, 1.2, 0, 0}, {0.7, 1.2, 0, 0}}},
                         {"alpha", {{0, 1, 0, 0}, {0.4, 1, 0, 0}, {0.7, 0, 0, 0}}}};
    Write(out.root / "art/hudpackage_curves.json", curves.dump(1));
    const Json component = {{"type", "HUDPackageComponent"},
                            {"atlas", "hudpackage_atlas"},
                            {"barAtlas", "hudpackage_bars_atlas"},
                            {"curves", "hudpackage_curves"},
                            {"imageInfos", images},
                            {"progressInfos", progress},
                            {"textInfos", glyphs},
                            {"keyframeInfos", {"move", "scale", "baojiscale", "alpha"}}};
    out.ModelBundle(
        "effect/hudpackage.bin", "hudpackage", atlas, 0.5f,
        {{"name", "hudpackage"}, {"components", Json::array({component})}},
        {{{"name", "hudpackage_curves"}, {"type", "curves"}, {"file", "../art/hudpackage_curves.json"}},
         {{"name", "hudpackage_bars_tex"}, {"type", "texture"}, {"file", "../art/hudpackage_bars.png"}},
         {{"name", "hudpackage_bars_atlas"}, {"type", "spriteset"}, {"file", "../art/hudpackage_bars_atlas.json"}}});
}

Json Node(const std::string& name, Json::array_t children = {}, Json position = {0, 0, 0},
          Json components = Json::array()) {
    return {{"name", name}, {"position", position}, {"components", components}, {"children", children}};
}

void Maps(Output& out, const Json& art) {
    for (const std::string map : art["terrains"]) {
        const std::string model = map;
        Atlas atlas(128, 128, 2);
        auto [bx, by] = atlas.Next("campbg");
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                atlas.canvas.Set(bx + x, by + y,
                                 ((x / 16 + y / 16) % 2) ? Color32{70, 90, 110, 255} : Color32{80, 104, 126, 255});
        auto [ix, iy] = atlas.Next("imgboss");
        atlas.canvas.Disc(ix + 64, iy + 64, 40, {150, 40, 40, 255});
        const std::string set = model + "_atlas";
        auto sprite = [&](const char* s) {
            return Json::array({Json{{"type", "SpriteRenderer"}, {"sprite", set + "/" + s}}});
        };
        auto camp = [&](const std::string& name, double x) {
            Json::array_t points, cells;
            for (int i = 1; i <= 4; ++i) points.push_back(Node(std::to_string(i), {}, {x, 4.0 - 2.5 * i, 0}));
            for (int i = 0; i < 15; ++i)
                cells.push_back(Node(std::to_string(i), {}, {x - 1.2 + 1.2 * (i % 3), 3.0 - 1.2 * (i / 3), 0}));
            return Node(name, {Node("Points", points), Node("Cells", cells), Node("SuperPoint", {}, {x, -7, 0})});
        };
        const Json prefab = Node(
            model, {Node("CampBg", {Node("ImgBoss", {}, {0, 6, 0}, sprite("imgboss"))}, {0, 0, 1}, sprite("campbg")),
                    Node("TextBoss", {}, {0, 7, 0}), Node("MapGrid", {camp("CampA", -2.5), camp("CampB", 2.5)})});
        std::string lower = model;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.ModelBundle("terrain/" + lower + ".bin", model, atlas, 0.5f, prefab);
    }
}

void HeroBedAndTemp(Output& out, const Json& art) {
    Atlas bed(32, 32, 3);
    std::vector<std::string> stars;
    for (int i = 1; i <= 3; ++i) {
        auto [x, y] = bed.Next("lev" + std::to_string(i));
        stars.push_back(bed.names.back());
        for (int s = 0; s < i; ++s) bed.canvas.Disc(x + 8 + 8 * s, y + 16, 3.5, {255, 215, 0, 255});
    }
    const Json lev = Node("Lev", {}, {0, -0.2, 0},
                          Json::array({Json{{"type", "SpriteRenderer"}, {"sprite", "HeroBed_atlas/lev1"}}}));
    Json bedPrefab = Node("HeroBed", {lev}, {0, 0, 0},
                          Json::array({FrameAnim("HeroBed_atlas", Json::array({Anim("lev", false, 0.1, stars)}))}));
    out.ModelBundle("character/herobed.bin", "HeroBed", bed, 0.5f, bedPrefab);

    std::vector<std::string> bosses;
    for (const Json& m : art["monsters"])
        if (m["model"].get<std::string>().rfind("boss_", 0) == 0) bosses.push_back(m["model"]);
    Atlas temp(32, 32, static_cast<int>(bosses.size()));
    std::vector<std::string> icons;
    for (const Json& m : art["monsters"]) {
        const std::string name = m["model"];
        if (name.rfind("boss_", 0) != 0) continue;
        auto [x, y] = temp.Next("b_" + name);
        icons.push_back(temp.names.back());
        temp.canvas.Disc(x + 16, y + 16, 13, Rgb(m["color"]));
    }
    out.ModelBundle("character/herotemp.bin", "HeroTemp", temp, 0.5f,
                    Node("HeroTemp", {}, {0, 0, 0},
                         Json::array({FrameAnim("HeroTemp_atlas", Json::array({Anim("b", false, 0.1, icons)}))})));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quor_art_gen <art.json> <output folder>\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        const Json art = Json::parse(in);
        Output out;
        out.root = argv[2];
        Heroes(out, art);
        Monsters(out, art);
        Effects(out, art);
        Templates(out, art);
        Hud(out);
        Maps(out, art);
        HeroBedAndTemp(out, art);
        Write(out.root / "bundles/model.json", out.models.dump(1));
        Write(out.root / "bundles/res.json", out.res.dump(1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quor_art_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
