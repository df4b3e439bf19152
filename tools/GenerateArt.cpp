// Draws the game's art from content/art/art.json with simple shapes in flat colours: one atlas per
// hero, monster and effect model with its named clips, the HUD package, the map boards, the melee
// panel, "HeroBed" and "HeroTemp", UI icons; writes the PNGs, sprite sets, prefabs and curves, and the
// bundle descriptions that the packer turns into bundles.
//   quor_art_gen <art.json> <output folder>
#include "host/Math.h"
#include "host/Screenshot.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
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
    // Row by row, w * h entries, with pixel (x, y) at index y * w + x. A pixel nothing has drawn
    // on is value-initialised, the same value At gives outside the picture.
    std::vector<Color32> px;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width * height)) {}
    // The shapes end up here, so they may reach past the picture and are clipped. The clipping
    // knows the whole canvas, not an atlas cell: a shape too big for its cell runs into the next
    // one. A colour replaces the old pixel without blending, so later shapes cover earlier ones
    // and a colour of alpha 0 rubs pixels out.
    void Set(int x, int y, Color32 c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y * w + x)] = c;
    }
    // Tests the middle of each pixel against the radius. Disc(8, 8, 7) in row 8: pixel 1 has its
    // middle 6.5 left and 0.5 down, 42.5 against 49, so it is drawn; pixel 0 gives 56.5 and stays
    // out. The row covers pixels 1 to 14, even on both sides.
    void Disc(double cx, double cy, double r, Color32 c) {
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) Set(x, y, c);
    }
    // The width grows inwards from r, so the ring has the same outer edge as a disc of that
    // radius: r 30 and width 3 colour the distances 27 to 30.
    void Ring(double cx, double cy, double r, double width, Color32 c) {
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= r && d >= r - width) Set(x, y, c);
            }
    }
    // (x0, y0) is the top-left corner and the size runs right and down. A size of zero or less
    // draws nothing, because the loops do not start.
    void Box(int x0, int y0, int bw, int bh, Color32 c) {
        for (int y = y0; y < y0 + bh; ++y)
            for (int x = x0; x < x0 + bw; ++x) Set(x, y, c);
    }
    // A pixel belongs to the triangle when its middle lies on the same side of the three edges.
    // Both signs are accepted, so the corners may come in either turning direction; figures
    // mirrored by a factor of -1 rely on that.
    void Tri(double ax, double ay, double bx, double by, double qx, double qy, Color32 c) {
        const int x0 = static_cast<int>(std::floor(std::min({ax, bx, qx}))),
                  x1 = static_cast<int>(std::max({ax, bx, qx}));
        const int y0 = static_cast<int>(std::floor(std::min({ay, by, qy}))),
                  y1 = static_cast<int>(std::max({ay, by, qy}));
        auto side = [](double sx, double sy, double ux, double uy, double vx, double vy) {
            // Zero on the line from u to v, with opposite signs on its two sides. For corners
            // (0,0), (4,0), (0,4) the point (0.5, 0.5) gives 2, 12 and 2, so it is inside; (3.5,
            // 3.5) gives 14 for the first edge and -12 for the second, so it is outside.
            return (vx - ux) * (sy - uy) - (vy - uy) * (sx - ux);
        };
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double sx = x + 0.5, sy = y + 0.5;
                const double d1 = side(sx, sy, ax, ay, bx, by), d2 = side(sx, sy, bx, by, qx, qy),
                             d3 = side(sx, sy, qx, qy, ax, ay);
                if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) Set(x, y, c);
            }
    }
    // A stroke of `width` pixels from (ax, ay) to (bx, by).
    void Line(double ax, double ay, double bx, double by, double width, Color32 c) {
        // The stroke is a row of discs, two for each pixel of length, which rounds its ends and
        // leaves no gaps. Ten pixels give n = 20 and 21 discs. The lower bound of 1 keeps i / n
        // defined when both ends are the same point.
        const double n = std::max(1.0, std::hypot(bx - ax, by - ay) * 2);
        for (int i = 0; i <= static_cast<int>(n); ++i) {
            const double t = i / n;
            Disc(ax + (bx - ax) * t, ay + (by - ay) * t, width / 2, c);
        }
    }
    // A dark line around every drawn shape, so figures read against any ground.
    void Outline(int x0, int y0, int bw, int bh, Color32 ink) {
        // The shape is copied before any ink is set. Reading the canvas while drawing would take
        // fresh ink for part of the figure, and the line would spread across the cell.
        std::vector<bool> solid(static_cast<std::size_t>(bw * bh));
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) solid[static_cast<std::size_t>(y * bw + x)] = At(x0 + x, y0 + y).a != 0;
        // A position outside the given rectangle counts as empty, so a figure in the neighbouring
        // cell causes no ink here. Ink goes on empty pixels that touch the shape left, right,
        // above or below; a figure touching the cell's border has no line on that side.
        auto on = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < bw && y < bh && solid[static_cast<std::size_t>(y * bw + x)];
        };
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                if (!on(x, y) && (on(x - 1, y) || on(x + 1, y) || on(x, y - 1) || on(x, y + 1)))
                    Set(x0 + x, y0 + y, ink);
    }
    Color32 At(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h ? px[static_cast<std::size_t>(y * w + x)] : Color32{};
    }
    // The PNG: the packer's textures keep rows bottom first.
    std::string Png() const {
        // Row y moves to h - 1 - y: rows 0, 1, 2 of a picture three rows high become 2, 1, 0. The
        // canvas itself stays as it is. SpriteSet counts its rectangles from the bottom to agree
        // with this.
        std::vector<Color32> bottomFirst(px.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bottomFirst[static_cast<std::size_t>((h - 1 - y) * w + x)] = px[static_cast<std::size_t>(y * w + x)];
        return Host::Screenshot::EncodePng(w, h, bottomFirst);
    }
};

// c must be an array of at least three numbers from 0 to 255; an index past the end of a const
// Json is not checked. The same goes for a missing key read with [] on a const Json, so the fields
// read that way in this program are required, while those read with value() or guarded by
// contains() are optional. The colour is opaque.
Color32 Rgb(const Json& c) {
    return {c[0].get<std::uint8_t>(), c[1].get<std::uint8_t>(), c[2].get<std::uint8_t>(), 255};
}

// Cells laid out in rows on one atlas; each cell becomes one sprite.
struct Atlas {
    int cellW, cellH, columns;
    // Goes into the sprite set and decides how large a sprite appears; it changes no pixel.
    // Callers may set it any time before SpriteSet runs.
    int pixelsPerUnit = 100;
    // The position in this list is the cell number, which Next and SpriteSet both turn into a
    // place on the canvas. Reordering it would give sprites the wrong pictures.
    std::vector<std::string> names;
    // Only a placeholder, because the real size depends on columns and rows, which the constructor
    // works out first.
    Canvas canvas{1, 1};
    Atlas(int cw, int ch, int count)
        : cellW(cw), cellH(ch), columns(std::max(1, static_cast<int>(std::ceil(std::sqrt(count))))) {
        // The grid is close to square. A count of 12 gives a root of 3.46, so 4 columns and (12 +
        // 3) / 4 = 3 rows. A count of 0 still yields one empty cell, so the PNG has a size.
        const int rows = (count + columns - 1) / columns;
        canvas = Canvas(columns * cw, std::max(1, rows) * ch);
    }
    // The top-left corner of the next cell, named `name`.
    std::pair<int, int> Next(const std::string& name) {
        // Cells fill from left to right, then down: with 4 columns the sixth call has i = 5 and
        // gets column 1, row 1. The count passed to the constructor must cover the calls made,
        // since a cell below the last row lies outside the canvas and its drawing is dropped.
        const int i = static_cast<int>(names.size());
        names.push_back(name);
        return {(i % columns) * cellW, (i / columns) * cellH};
    }
    // Describes the cells that have been named; spare cells at the end of the grid get no sprite.
    // The pivot is a share of the cell, 0.5 across and pivotY up from the bottom.
    Json SpriteSet(const std::string& texture, float pivotY) const {
        Json sprites = Json::array();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The rectangle's y is measured from the bottom edge. On a canvas 72 high with cells
            // of 24, the first row has top = 0 and becomes y = 72 - 0 - 24 = 48, and the last row
            // becomes 0.
            const int x = static_cast<int>(i) % columns * cellW;
            const int top = static_cast<int>(i) / columns * cellH;
            sprites.push_back(
                {{"name", names[i]}, {"rect", {x, canvas.h - top - cellH, cellW, cellH}}, {"pivot", {0.5, pivotY}}});
        }
        return {{"texture", texture}, {"pixelsPerUnit", pixelsPerUnit}, {"sprites", sprites}};
    }
};

// Creates the missing folders, replaces an existing file and throws on failure. The exception
// passes through the drawing functions to main, which prints it and ends with 1.
void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // Binary mode keeps the PNG bytes from being altered by line-end translation on Windows.
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Shared by the drawing functions. They write their pictures and prefabs to disk at once, but only
// collect the bundle descriptions here; main writes those when the drawing is done.
struct Output {
    fs::path root;
    // The bundles object maps a bundle path to its assets. The file entries begin with "../art/"
    // because the descriptions themselves are written to the bundles folder beside art.
    Json models = {{"folder", "android/model"}, {"manifest", "model"}, {"bundles", Json::object()}};
    Json res = {{"folder", "android/res"}, {"bundles", Json::object()}};

    // A model bundle of one atlas and one prefab (and extra assets).
    void ModelBundle(const std::string& bundle, const std::string& model, const Atlas& atlas, float pivotY,
                     const Json& prefab, Json extra = Json::array()) {
        // These names tie the parts together: the sprite set refers to the texture as model +
        // "_tex", and the prefabs' components refer to the sprite set as model + "_atlas". A
        // change here must be repeated in the callers that build those prefabs.
        const std::string tex = model + "_tex";
        Write(root / "art" / (model + ".png"), atlas.canvas.Png());
        Write(root / "art" / (model + "_atlas.json"), atlas.SpriteSet(tex, pivotY).dump(1));
        Write(root / "art" / (model + ".prefab.json"), prefab.dump(1));
        Json assets = {{{"name", tex}, {"type", "texture"}, {"file", "../art/" + model + ".png"}},
                       {{"name", model + "_atlas"}, {"type", "spriteset"}, {"file", "../art/" + model + "_atlas.json"}},
                       {{"name", model}, {"type", "prefab"}, {"file", "../art/" + model + ".prefab.json"}}};
        // The caller has already written the files of the extra assets; here they are only listed.
        for (auto& e : extra) assets.push_back(e);
        // Assignment, not merging: a second call with the same bundle path replaces the first
        // description.
        model_bundles()[bundle] = {{"dependencies", Json::array()}, {"assets", assets}};
    }
    // A reference into models, so an entry added through it is part of what main writes. Templates
    // and MeleePanel use it for bundles that do not fit the one-atlas form of ModelBundle.
    Json& model_bundles() { return models["bundles"]; }
};

// The frame names must be the sprite names of the atlas. Callers ensure this by passing the very
// strings they gave to Atlas::Next.
Json Anim(const std::string& name, bool loop, double interval, const std::vector<std::string>& frames) {
    return {{"name", name}, {"loop", loop}, {"interval", interval}, {"frames", frames}};
}

// atlas is the asset name of the sprite set, as registered in the same bundle, not a file path.
Json FrameAnim(const std::string& atlas, const Json& anims) {
    return {{"type", "FrameAnimComponent"}, {"atlas", atlas}, {"anims", anims}};
}

// k below 1 darkens and above 1 lightens. Clamping keeps a bright channel from wrapping round in 8
// bits: 200 * 1.3 = 260 becomes 255 instead of 4. The result is opaque whatever c's alpha was.
Color32 Shade(Color32 c, double k) {
    auto ch = [&](int v) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v * k), 0, 255)); };
    return {ch(c.r), ch(c.g), ch(c.b), 255};
}

// A figure facing `dir` (0 up, clockwise in steps of 45 degrees) in frame `f` of a clip kind ("idle",
// "run", "atk"), drawn from its description: a body, a head and a weapon or feature, in its colours, with
// a dark outline. Facing down shows the face, facing up the back; the weapon is held on the facing side
// and thrust towards the facing while attacking. `alt` (the second skin) adds a glowing trim.
void Body(Canvas& c, int x0, int y0, int cell, int dir, int f, const std::string& kind, const Json& fig, bool alt) {
    const Color32 main = Rgb(fig["color"]);
    // Without an accent the main colour at 60 percent serves: a channel of 100 becomes 60.
    const Color32 accent = fig.contains("accent") ? Rgb(fig["accent"]) : Shade(main, 0.6);
    const Color32 dark = Shade(main, 0.55), skin = {236, 200, 160, 255}, white = {250, 250, 250, 255};
    // Names the branches below do not know raise no error: an unknown body is drawn as a person in
    // a tunic, an unknown head stays a bare disc and an unknown weapon draws nothing.
    const std::string body = fig.value("body", "robe"), head = fig.value("head", "round"),
                      weapon = fig.value("weapon", "none");
    // Measures below are in these units, so a figure keeps its proportions at any cell size. A
    // cell of 64 has u = 2.
    const double u = cell / 32.0;  // drawn at 32 units a cell
    const double angle = dir * kPi / 4.0;
    // Canvas rows run downwards, hence the minus: dir 0 gives (0, -1), up; dir 2 gives (1, 0),
    // right; dir 4 gives (0, 1), down.
    const double fx = std::sin(angle), fy = -std::cos(angle);
    // Used as a mirror factor for the lopsided parts. Straight up and down have a sine of about
    // zero, whose sign would be rounding noise, so the threshold settles them on the right.
    // Directions 5, 6 and 7 give -1.
    const double side = std::abs(fx) < 0.2 ? 1.0 : (fx > 0 ? 1.0 : -1.0);
    // With eight directions, 3 to 5 are front and 7, 0 and 1 are back. 2 and 6 are neither and
    // count as profile, which shows a single eye.
    const bool front = fy > 0.2, back = fy < -0.2;
    // Added to a canvas y, so a positive value lowers the figure: running alternates between one
    // unit up and one down, idling between rest and half a unit down. An attack holds the body
    // still and moves the weapon.
    const double bob = kind == "run" ? (f % 2 ? 1.0 : -1.0) * u : kind == "idle" ? (f % 2) * 0.5 * u : 0.0;
    // Grows through the clip, from 1.6 units in frame 0 to 6.4 in frame 3. It is already in
    // pixels, unlike the arguments of X and Y.
    const double reach = kind == "atk" ? (f + 1) * 1.6 * u : 0.0;
    const double cx = x0 + cell / 2.0, feet = y0 + cell - 4 * u;
    // X and Y place a point in units from the feet: X to the right of the cell's middle, Y
    // upwards. With a cell of 64, feet is y0 + 56, so Y(12) is y0 + 32 plus the bob. Because Y
    // adds the bob, the parts placed through it move together.
    auto X = [&](double v) { return cx + v * u; };
    auto Y = [&](double v) { return feet - v * u + bob; };

    if (body == "blob") {  // a slime: a wobbling dome
        const double squash = kind == "run" ? (f % 2 ? 1.5 : -1.0) : 0.0;
        for (int i = 0; i < 3; ++i) c.Disc(X(0), Y(7 - squash * 0.3), (10 + squash - i * 0.5) * u, main);
        // Starts at the height of the dome's middle and is as wide as the largest disc, which
        // turns the lower half of the circle into a flat base.
        c.Box(static_cast<int>(X(-10 - squash)), static_cast<int>(Y(7)), static_cast<int>((20 + 2 * squash) * u),
              static_cast<int>(6 * u), main);
        c.Disc(X(-3), Y(12), 2.5 * u, Shade(main, 1.3));
    } else if (body == "bat" || body == "wings") {  // a small body between flapping wings
        // Moves the wing tips only: Y(20) in odd frames, Y(12) in even ones, while the roots at
        // Y(14) and Y(8) stay in place.
        const double flap = (f % 2 ? 6.0 : -2.0);
        const double bodyR = body == "wings" ? 6.5 : 5.0;
        c.Tri(X(-3), Y(14), X(-15), Y(14 + flap), X(-10), Y(8), accent);
        c.Tri(X(3), Y(14), X(15), Y(14 + flap), X(10), Y(8), accent);
        c.Disc(X(0), Y(13), bodyR * u, main);
        // The minus puts the tail on the side away from the facing.
        if (body == "wings") c.Tri(X(-side * 4), Y(9), X(-side * 14), Y(4), X(-side * 3), Y(12), main);  // tail
    } else if (body == "wraith") {  // a floating robe tapering to a point
        // The lower point leans two units towards the facing and shifts by one unit every other
        // frame, which makes the robe sway.
        c.Tri(X(-8), Y(18), X(8), Y(18), X(side * 2), Y(2 + (f % 2)), main);
        c.Box(static_cast<int>(X(-7)), static_cast<int>(Y(22)), static_cast<int>(14 * u), static_cast<int>(5 * u),
              main);
    } else if (body == "golem") {  // a block of stone on stubby legs
        // Box takes its top edge, so the leg starts at Y(5) and goes 5 units down to the ground.
        // The trunk below starts at Y(21) and is 16 high, so it ends exactly where the legs begin;
        // change one and the other must follow.
        c.Box(static_cast<int>(X(-7)), static_cast<int>(Y(5)), static_cast<int>(5 * u), static_cast<int>(5 * u), dark);
        c.Box(static_cast<int>(X(2)), static_cast<int>(Y(5)), static_cast<int>(5 * u), static_cast<int>(5 * u), dark);
        c.Box(static_cast<int>(X(-11)), static_cast<int>(Y(21)), static_cast<int>(22 * u), static_cast<int>(16 * u),
              main);
        c.Box(static_cast<int>(X(-8)), static_cast<int>(Y(15)), static_cast<int>(5 * u), static_cast<int>(3 * u),
              accent);
        c.Box(static_cast<int>(X(3)), static_cast<int>(Y(11)), static_cast<int>(5 * u), static_cast<int>(3 * u),
              accent);
    } else {  // a person: legs, then a robe, armour or tunic
        // The feet move in opposite directions: at normal width they stand at -5 and 5 in odd
        // frames and at -1 and 1 in even ones, so the legs open and close.
        const double stride = kind == "run" ? (f % 2 ? 2.0 : -2.0) : 0.0;
        // Scales the legs' spacing and the tunic's width, not the height. A robe keeps a width of
        // its own.
        const double wide = body == "bulk" ? 1.35 : body == "small" ? 0.8 : 1.0;
        c.Line(X(-3 * wide), Y(8), X(-3 * wide - stride), Y(1), 3 * u, dark);
        c.Line(X(3 * wide), Y(8), X(3 * wide + stride), Y(1), 3 * u, dark);
        if (body == "robe") {
            // Drawn after the legs, so the robe hides them down to Y(3) and leaves just the feet
            // showing.
            c.Tri(X(-9), Y(3), X(9), Y(3), X(0), Y(20), main);
            c.Box(static_cast<int>(X(-5)), static_cast<int>(Y(19)), static_cast<int>(10 * u), static_cast<int>(9 * u),
                  main);
        } else {
            // The tunic spans Y(19) to Y(7), overlapping the tops of the legs; the belt is laid
            // over it afterwards.
            c.Box(static_cast<int>(X(-6 * wide)), static_cast<int>(Y(19)), static_cast<int>(12 * wide * u),
                  static_cast<int>(12 * u), main);
            c.Box(static_cast<int>(X(-6 * wide)), static_cast<int>(Y(10)), static_cast<int>(12 * wide * u),
                  static_cast<int>(2 * u), accent);  // belt
        }
    }

    // The head, unless the body carries its own.
    const double headY = body == "golem" ? 24 : body == "blob" ? -100 : body == "bat" || body == "wings" ? 19 : 23;
    const double headR = (body == "bat" ? 3.5 : body == "wings" ? 4.5 : 4.5) * u;
    // A blob's head height of -100 is only a marker for "no head". Its eyes are drawn on the dome
    // in the else branch, and the trim at the end tests the same marker.
    if (body != "blob") {
        // A skull is white on any body. Otherwise beasts and golems take their own colour,
        // slightly lightened, and the rest have skin.
        const Color32 face = head == "skull" ? white : head == "beast" || body == "golem" ? Shade(main, 1.15) : skin;
        // From behind there are no features, so the disc is filled with the hood's colour, or with
        // the face colour at 80 percent.
        c.Disc(X(0), Y(headY), headR, back ? (head == "hood" ? accent : Shade(face, 0.8)) : face);
        if (head == "hood") {
            // Covers from one unit inside the head's edge to 1.5 units outside it, so no gap shows
            // between face and hood.
            c.Ring(X(0), Y(headY), headR + 1.5 * u, 2.5 * u, accent);
        } else if (head == "helm") {
            // Raised by 1.5 units so that the lower part of the face stays visible. The eyes come
            // later and land on the dark band, which therefore has to be drawn before them.
            c.Disc(X(0), Y(headY + 1.5), headR, accent);
            c.Box(static_cast<int>(X(-4.5)), static_cast<int>(Y(headY)), static_cast<int>(9 * u),
                  static_cast<int>(2 * u), dark);
        } else if (head == "hat") {
            c.Tri(X(-7), Y(headY + 2), X(7), Y(headY + 2), X(side * 3), Y(headY + 12), accent);
        } else if (head == "spiky") {
            for (int i = -1; i <= 1; ++i)
                c.Tri(X(i * 3 - 2), Y(headY + 3), X(i * 3 + 2), Y(headY + 3), X(i * 3), Y(headY + 8), accent);
        } else if (head == "crown") {
            c.Box(static_cast<int>(X(-4)), static_cast<int>(Y(headY + 6)), static_cast<int>(8 * u),
                  static_cast<int>(2 * u), {250, 210, 40, 255});
        } else if (head == "horns" || head == "ears") {
            // Horns and ears share one shape; they differ in the height of the tip and in colour,
            // white or that of the face.
            const double tall = head == "horns" ? 7 : 4;
            c.Tri(X(-4), Y(headY + 1), X(-2), Y(headY + 3), X(-7), Y(headY + tall), head == "horns" ? white : face);
            c.Tri(X(4), Y(headY + 1), X(2), Y(headY + 3), X(7), Y(headY + tall), head == "horns" ? white : face);
        }
        if (!back) {  // eyes, shifted towards the facing
            const Color32 eye =
                head == "skull" || body == "wraith" ? Color32{120, 255, 160, 255} : Color32{20, 20, 30, 255};
            // Slides both eyes towards the facing: for dir 3, fx is 0.71, the shift 1.06, and the
            // eyes sit at -0.74 and 2.86 instead of -1.8 and 1.8.
            const double ex = fx * 1.5;
            if (front) {
                c.Disc(X(ex - 1.8), Y(headY - 0.5), 0.9 * u, eye);
                c.Disc(X(ex + 1.8), Y(headY - 0.5), 0.9 * u, eye);
            } else {
                c.Disc(X(side * 2.2), Y(headY - 0.5), 0.9 * u, eye);
            }
            if (head == "beast")
                c.Box(static_cast<int>(X(-2)), static_cast<int>(Y(headY - 3)), static_cast<int>(4 * u),
                      static_cast<int>(u), white);
        }
    } else if (!back) {
        c.Disc(X(-3 + fx * 2), Y(9), 1.3 * u, {20, 20, 30, 255});
        c.Disc(X(3 + fx * 2), Y(9), 1.3 * u, {20, 20, 30, 255});
    }

    // The weapon on the facing side, thrust towards the facing while attacking.
    const double hx = X(side * 8) + fx * reach, hy = Y(13) + fy * reach;
    const Color32 metal = {210, 215, 225, 255}, wood = {140, 90, 40, 255};
    if (weapon == "bow") {
        c.Ring(hx, hy, 6 * u, 1.6 * u, wood);
        // The string sits half a unit behind the middle of the ring, on the side away from the
        // facing.
        c.Line(hx - side * 0.5 * u, hy - 6 * u, hx - side * 0.5 * u, hy + 6 * u, 0.8 * u, white);
        if (kind == "atk") c.Line(hx, hy, hx + fx * 8 * u, hy + fy * 8 * u, u, metal);
    } else if (weapon == "staff") {
        // The shaft takes only its x from the hand; its ends stay at fixed heights, so the staff
        // slides sideways but never tilts. The knob on top swells by 0.6 units a frame while
        // attacking.
        c.Line(hx, Y(2), hx, Y(24), 1.6 * u, wood);
        c.Disc(hx + fx * reach * 0.3, Y(25), (2.5 + (kind == "atk" ? f * 0.6 : 0)) * u, accent);
    } else if (weapon == "sword" || weapon == "spear" || weapon == "dagger" || weapon == "club") {
        // Length in units; a club shares the sword's 10.
        const double len = weapon == "spear" ? 14 : weapon == "dagger" ? 5 : 10;
        // In an attack the blade points along the facing. At rest it points straight up, leaning
        // to the facing side by 0.3 of its length.
        const double tx = hx + (kind == "atk" ? fx : side * 0.3) * len * u,
                     ty = hy + (kind == "atk" ? fy : -1) * len * u;
        c.Line(hx, hy, tx, ty, (weapon == "club" ? 3 : 1.5) * u, weapon == "club" ? wood : metal);
        if (weapon == "club") c.Disc(tx, ty, 2.8 * u, wood);
        if (weapon == "spear")
            c.Tri(tx - 2 * u, ty, tx + 2 * u, ty, tx + fx * 3 * u, ty + (kind == "atk" ? fy : -1) * 4 * u, metal);
    } else if (weapon == "shield") {
        // The shield is on the arm away from the facing, while the blade drawn next starts from
        // the usual hand.
        c.Box(static_cast<int>(X(-side * 12) - 3 * u), static_cast<int>(Y(17)), static_cast<int>(6 * u),
              static_cast<int>(9 * u), accent);
        c.Line(hx, hy, hx + fx * (6 + reach) * u, hy + (kind == "atk" ? fy : -1) * 8 * u, 1.5 * u, metal);
    } else if (weapon == "fist") {
        c.Disc(hx, hy, 2.8 * u, accent);
        // The other fist pulls back by half of what the first one gains.
        c.Disc(X(-side * 8) - fx * reach * 0.5, Y(13), 2.5 * u, accent);
    } else if (weapon == "orb") {
        c.Disc(hx, hy - 3 * u, (3 + (kind == "atk" ? f : 0) * 0.7) * u, accent);
        c.Disc(hx - u, hy - 4 * u, u, white);
    } else if (weapon == "claws") {
        for (int i = 0; i < 3; ++i)
            c.Line(hx + i * u, hy, hx + i * u + fx * (3 + reach) * u, hy + fy * (3 + reach) * u, 0.8 * u, white);
    }
    // The trim lies around the head, or around the dome at height 8 for a blob. It is drawn before
    // the outline and so receives a dark edge as well.
    if (alt) c.Ring(X(0), Y(headY > 0 ? headY : 8), headR + 3 * u, 1, {255, 255, 140, 255});
    // Must stay the last step: it reads what is drawn in the cell, and parts added later would
    // have no line around them.
    c.Outline(x0, y0, cell, cell, {22, 20, 30, 255});
}

// Figures are drawn at `figureCell` pixels a cell and shown at the size of `cell`.
int FigureCell(const Json& art, int& pixelsPerUnit) {
    // The size comes back twice: the pixels of a cell as the result and the matching scale through
    // the reference. Without figureCell both sizes are the same and the scale is 100. With cell 32
    // and figureCell 64 it is 200, and 64 / 200 = 0.32 units equals 32 / 100, so the figure is
    // sharper but no larger. A figureUnits of 1.6 would make it 64 / 1.6 = 40.
    const int cell = art["cell"];
    const int figure = art.value("figureCell", cell);
    // A figure spans "figureUnits" world units (about one board cell) when given.
    pixelsPerUnit = art.contains("figureUnits")
                        ? static_cast<int>(std::lround(figure / art["figureUnits"].get<double>()))
                        : 100 * figure / cell;
    return figure;
}

// Each hero becomes one model bundle holding the clips of its skins, plus a portrait bundle in the
// res description.
void Heroes(Output& out, const Json& art) {
    int pixelsPerUnit = 100;
    const int cell = FigureCell(art, pixelsPerUnit), frames = art["frames"], dirs = art["directions"];
    for (const Json& hero : art["heroes"]) {
        const std::string skin = hero["skin"];
        const int skins = hero["skins"];
        // Must equal the number of Next calls in the loops below; the 2 stands for the kinds
        // "idle" and "atk". Two skins, 8 directions and 4 frames make 128 cells, laid out in 12
        // columns and 11 rows. Another kind needs a larger factor.
        Atlas atlas(cell, cell, skins * 2 * dirs * frames);
        atlas.pixelsPerUnit = pixelsPerUnit;
        Json anims = Json::array();
        for (int s = 1; s <= skins; ++s)
            for (const std::string kind : {"idle", "atk"})
                for (int d = 0; d < dirs; ++d) {
                    // The first skin has no number: skin "knight" gives "knight_idle_0" for skin 1
                    // and "knight2_idle_0" for skin 2.
                    const std::string clip =
                        skin + (s == 1 ? "" : std::to_string(s)) + "_" + kind + "_" + std::to_string(d);
                    std::vector<std::string> names;
                    for (int f = 0; f < frames; ++f) {
                        names.push_back(clip + "_" + std::to_string(f));
                        auto [x, y] = atlas.Next(names.back());
                        // Only skin 2 gets the trim; a third one would be drawn like the first,
                        // under its own clip names.
                        Body(atlas.canvas, x, y, cell, d, f, kind, hero, s == 2);
                    }
                    // Idling loops, an attack plays once.
                    anims.push_back(Anim(clip, kind == "idle", 0.1, names));
                }
        out.ModelBundle("character/" + skin + ".bin", skin, atlas, 0.25f,
                        {{"name", skin}, {"components", Json::array({FrameAnim(skin + "_atlas", anims)})}});
        // The portrait the UI shows for the hero.
        Canvas icon(64, 64);
        icon.Disc(32, 32, 28, Rgb(hero["color"]));
        icon.Ring(32, 32, 30, 3, {255, 255, 255, 255});
        Write(out.root / "art/icon" / (skin + ".png"), icon.Png());
        // The portrait is a plain texture without sprite set or prefab, so its entry is built by
        // hand and goes to res instead of models.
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

// Like Heroes, but with the kinds "run" and "atk", no skins and no portrait. The clips are named
// after "clip", which may differ from "model", the name of the prefab and the bundle.
void Monsters(Output& out, const Json& art) {
    int pixelsPerUnit = 100;
    const int cell = FigureCell(art, pixelsPerUnit), frames = art["frames"], dirs = art["directions"];
    for (const Json& m : art["monsters"]) {
        const std::string model = m["model"], clipName = m["clip"];
        Atlas atlas(cell, cell, 2 * dirs * frames);
        atlas.pixelsPerUnit = pixelsPerUnit;
        Json anims = Json::array();
        for (const std::string kind : {"run", "atk"})
            for (int d = 0; d < dirs; ++d) {
                const std::string clip = clipName + "_" + kind + "_" + std::to_string(d);
                std::vector<std::string> names;
                for (int f = 0; f < frames; ++f) {
                    names.push_back(clip + "_" + std::to_string(f));
                    auto [x, y] = atlas.Next(names.back());
                    Body(atlas.canvas, x, y, cell, d, f, kind, m, false);
                }
                anims.push_back(Anim(clip, kind == "run", 0.1, names));
            }
        // Bundle paths are lower case, as the resource manager asks for them ("Boss" is "character/boss.bin").
        std::string lower = model;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Only the bundle path is lowered; the prefab, texture and sprite set keep the model's
        // spelling. The pivot at 0.25 is a quarter of the cell above its bottom edge, near the
        // figure's legs.
        out.ModelBundle("character/" + lower + ".bin", model, atlas, 0.25f,
                        {{"name", model}, {"components", Json::array({FrameAnim(model + "_atlas", anims)})}});
    }
}

// Uses the plain "cell" size and the atlas's default scale of 100, not the figure size that heroes
// and monsters are drawn at.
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
                // A disc growing by 3 pixels a frame: radius 4, 7, 10, 13. In a cell of 32 the
                // last radius that fits is 16, in frame 4; more frames need a larger cell, as the
                // circle would otherwise enter its neighbours.
                atlas.canvas.Disc(x + cell / 2.0, y + cell / 2.0, 4 + 3 * f, Rgb(e["color"]));
                atlas.canvas.Ring(x + cell / 2.0, y + cell / 2.0, 4 + 3 * f, 1, {255, 255, 255, 255});
            }
            // Plays once, as the circle is at its largest in the last frame.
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
        // A copy, because the type is added to it and art is const. Fields other than the type go
        // into the prefab as they stand in art.json.
        Json particle = t["particle"];
        particle["type"] = "ParticleSystem";
        Json components = Json::array({particle});
        // The trail is optional and becomes a second component of the same prefab.
        if (t.contains("trail")) {
            Json trail = t["trail"];
            trail["type"] = "TrailRenderer";
            components.push_back(trail);
        }
        Write(out.root / "art" / (name + ".prefab.json"), Json{{"name", name}, {"components", components}}.dump(1));
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Written out here because ModelBundle would demand an atlas. The bundle holds the prefab
        // alone.
        out.model_bundles()["effect/" + lower + ".bin"] = {
            {"dependencies", Json::array()},
            {"assets", {{{"name", name}, {"type", "prefab"}, {"file", "../art/" + name + ".prefab.json"}}}}};
    }
}

// Seven segments of a digit in a 16 x 24 cell.
void Digit(Canvas& c, int x, int y, int digit) {
    // One bit a segment, tested in turn below: top, upper right, lower right, bottom, lower left,
    // upper left, middle. The entry for 1 is 0x06, bits 0x02 and 0x04, so the two right-hand bars
    // are drawn. digit indexes the table directly and must be 0 to 9.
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

// Builds one model bundle out of two atlases and a curve file. ModelBundle takes the glyph atlas;
// the bar sheet and the curves are written here and passed to it as extra assets.
void Hud(Output& out) {
    // Glyphs and icons in 24 x 24 cells; the digits are white, so a text's colour tints them.
    Atlas atlas(24, 24, 12);
    // Pairs each key with a sprite of the atlas. The atlas above has 12 cells, for ten digits, the
    // mark and one icon; a further glyph needs a larger count.
    Json glyphs = Json::array();
    for (int d = 0; d < 10; ++d) {
        auto [x, y] = atlas.Next(std::to_string(d));
        // The digit is 16 wide in a cell of 24, so 4 pixels on the left put it in the middle.
        Digit(atlas.canvas, x + 4, y, d);
        glyphs.push_back({{"key", std::to_string(d)}, {"sprite", std::to_string(d)}});
    }
    // The critical-hit mark, drawn in its own colour (a key the texts leave untinted).
    auto [cx, cy] = atlas.Next("Circle");
    // A radius of 11 around the middle of a 24-pixel cell leaves one pixel free on each side.
    atlas.canvas.Ring(cx + 12, cy + 12, 11, 3, {255, 230, 0, 255});
    glyphs.push_back({{"key", "Circle"}, {"sprite", "Circle"}});
    auto [ix, iy] = atlas.Next("state_icon");
    atlas.canvas.Disc(ix + 12, iy + 12, 8, {120, 180, 255, 255});
    const Json images = Json::array({Json{{"key", "state_icon"}, {"sprites", Json::array({"state_icon"})}}});
    // Bars in 96 x 12 cells of their own sheet: a dark background and a fill per skin.
    Atlas bars(96, 12, 4);
    // Each skin adds two sprites of equal size, so the fill covers its background exactly when
    // full. Two skins use up the four cells; a third needs a larger count for the sheet.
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
    // The curves' four keys are repeated in keyframeInfos of the component below, so the two lists
    // should be changed together.
    Write(out.root / "art/hudpackage_curves.json", curves.dump(1));
    // The component refers to its parts by asset name, so atlas, barAtlas and curves must match
    // the names registered in the ModelBundle call.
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

// Builds one prefab node. Children are taken as an array type, so an empty list or a single node
// remains a JSON array. Fields such as "scale" and "active" are not set here; callers that need
// them add them to the result.
Json Node(const std::string& name, Json::array_t children = {}, Json position = {0, 0, 0},
          Json components = Json::array()) {
    return {{"name", name}, {"position", position}, {"components", components}, {"children", children}};
}

// One map model per terrain file, named by its "mapName": an opaque background picture of the ground
// with both boards, their cells and lanes drawn where the terrain puts them (the model sits at the
// world origin, so the picture's pixels map straight onto world units), the boss image and text, and
// the lane points of each board with markers.
void Maps(Output& out, const Json& art, const fs::path& terrainFolder) {
    const Json style = art["map"];
    const int ppu = style["pixelsPerUnit"];
    const double margin = style["margin"];
    for (const std::string map : art["terrains"]) {
        std::ifstream in(terrainFolder / (map + ".json"));
        if (!in) throw std::runtime_error("terrain file " + (terrainFolder / (map + ".json")).string() + " not found");
        const Json terrain = Json::parse(in);
        const std::string model = terrain["mapName"];
        // Terrain files hold whole thousandths of a unit, so 1500 becomes 1.5. An absent
        // coordinate counts as 0.
        auto pos = [](const Json& v) { return std::pair{v.value("x", 0) * 0.001, v.value("y", 0) * 0.001}; };
        // The extent of everything a board has, plus a margin of ground.
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        // Widens the extent by one position. The starting limits are reversed on purpose, so the
        // first position sets all four.
        auto grow = [&](const Json& v) {
            auto [x, y] = pos(v);
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        };
        for (const char* camp : {"campA", "campB"}) {
            for (const Json& c : terrain[camp]["cells"]) grow(c);
            for (const Json& c : terrain[camp]["points"]) grow(c);
        }
        // With nothing added the limits are still reversed. Stopping here avoids a picture of
        // nonsensical size, and the test must come before the margin is applied.
        if (minX > maxX) throw std::runtime_error("terrain " + map + " has no cells or lane points");
        minX -= margin, maxX += margin, minY -= margin, maxY += margin;
        // Rounded up so that a part of a pixel at the edge is kept: 7.25 units at 50 pixels a unit
        // are 362.5, so 363.
        const int w = static_cast<int>(std::ceil((maxX - minX) * ppu)),
                  h = static_cast<int>(std::ceil((maxY - minY) * ppu));
        Canvas bg(w, h);
        auto px = [&](double x) { return (x - minX) * ppu; };
        // With maxY = 3 and 50 pixels a unit, y = 3 lands on row 0 and y = 1 on row 100.
        auto py = [&](double y) { return (maxY - y) * ppu; };  // canvas rows run top first
        // The layers follow in order, each covering the last: ground, then for each camp its
        // board, its lanes and its cells.
        bg.Box(0, 0, w, h, Rgb(style["ground"]));
        for (const char* camp : {"campA", "campB"}) {
            const Json& data = terrain[camp];
            // The cell size: the closest spacing of two cells, a little less so neighbours stay apart.
            double spacing = 2.0;
            double bx0 = 1e9, bx1 = -1e9, by0 = 1e9, by1 = -1e9;
            for (std::size_t i = 0; i < data["cells"].size(); ++i) {
                auto [x, y] = pos(data["cells"][i]);
                bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), by0 = std::min(by0, y), by1 = std::max(by1, y);
                for (std::size_t j = i + 1; j < data["cells"].size(); ++j) {
                    auto [x2, y2] = pos(data["cells"][j]);
                    // The larger of the two axis distances, which is what decides whether square
                    // cells overlap. Cells at (0, 0), (1.2, 0) and (1.2, 0.9) give 1.2, 1.2 and
                    // 0.9, so spacing becomes 0.9.
                    const double d = std::max(std::abs(x2 - x), std::abs(y2 - y));
                    // Two cells in the same place are passed over, as they would shrink the cell
                    // size to nothing. A lone cell, or cells far apart, keep the starting value of
                    // 2.
                    if (d > 0.01) spacing = std::min(spacing, d);
                }
            }
            const Color32 board = Rgb(style[std::string(camp) == "campA" ? "boardA" : "boardB"]);
            // Without cells the board's limits were never set and the box would be meaningless.
            if (!data["cells"].empty()) {
                // Half a spacing reaches the edge of the outermost cells, and the further tenth
                // leaves a rim of board around them.
                const double pad = spacing * 0.6;
                // Box wants the top-left corner, and on the flipped canvas the top is the largest
                // y.
                bg.Box(static_cast<int>(px(bx0 - pad)), static_cast<int>(py(by1 + pad)),
                       static_cast<int>((bx1 - bx0 + 2 * pad) * ppu), static_cast<int>((by1 - by0 + 2 * pad) * ppu),
                       board);
            }
            const Json& points = data["points"];
            const double lane = style["laneWidth"].get<double>() * ppu;
            // Written as i + 1 < size because size is unsigned: size - 1 would wrap to a huge
            // number for an empty list. Fewer than two points draw no lane. The round ends of Line
            // also close the corners between segments.
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                auto [ax, ay] = pos(points[i]);
                auto [qx, qy] = pos(points[i + 1]);
                bg.Line(px(ax), py(ay), px(qx), py(qy), lane, Rgb(style["lane"]));
            }
            // Cells take 85 percent of the spacing. For a spacing of 1 at 64 pixels a unit that is
            // 54 pixels with an edge of 4, leaving a gap of 10 between neighbours. The edge is at
            // least one pixel at small scales.
            const int side = static_cast<int>(spacing * 0.85 * ppu), edge = std::max(1, ppu / 16);
            for (const Json& c : data["cells"]) {
                auto [x, y] = pos(c);
                const int x0 = static_cast<int>(px(x)) - side / 2, y0 = static_cast<int>(py(y)) - side / 2;
                bg.Box(x0, y0, side, side, Rgb(style["cellEdge"]));
                bg.Box(x0 + edge, y0 + edge, side - 2 * edge, side - 2 * edge, Rgb(style["cell"]));
            }
        }
        const std::string bgName = model + "_bg";
        Write(out.root / "art" / (bgName + ".png"), bg.Png());
        // One sprite covering the whole picture, pivoted at its middle, which is why the prefab
        // places CampBg at the middle of the extent.
        const Json bgSet = {
            {"texture", bgName + "_tex"},
            {"pixelsPerUnit", ppu},
            {"sprites", Json::array({Json{{"name", "campbg"}, {"rect", {0, 0, w, h}}, {"pivot", {0.5, 0.5}}}})}};
        Write(out.root / "art" / (bgName + "_atlas.json"), bgSet.dump(1));

        // One picture per sprite: a map sprite renderer shows its whole texture.
        Atlas atlas(32, 32, 1);
        atlas.pixelsPerUnit = ppu;
        auto [ix, iy] = atlas.Next("imgboss");
        atlas.canvas.Disc(ix + 16, iy + 16, 14, {150, 40, 40, 255});
        atlas.canvas.Ring(ix + 16, iy + 16, 15, 2, {255, 255, 255, 255});
        Atlas marker(16, 16, 1);
        marker.pixelsPerUnit = ppu;
        // The only cell starts at (0, 0), so the returned corner is not needed; the call matters
        // because it names the sprite.
        marker.Next("point");
        marker.canvas.Disc(8, 8, 7, Rgb(style["marker"]));
        marker.canvas.Ring(8, 8, 7.5, 1.5, {40, 30, 20, 255});
        const std::string pointName = model + "_point";
        Write(out.root / "art" / (pointName + ".png"), marker.canvas.Png());
        Write(out.root / "art" / (pointName + "_atlas.json"), marker.SpriteSet(pointName + "_tex", 0.5f).dump(1));
        const std::string set = model + "_atlas";
        // A sprite path is the sprite set's asset name, a slash and the sprite's name.
        auto sprite = [](const std::string& s) {
            return Json::array({Json{{"type", "SpriteRenderer"}, {"sprite", s}}});
        };
        // Builds the node tree of one camp from the terrain data. Points are numbered from 1 but
        // cells from 0, and code that finds the nodes by name depends on that difference. Cell
        // nodes mark positions only, since the background already shows the cells.
        auto camp = [&](const char* name, const Json& data) {
            Json::array_t points;
            for (std::size_t i = 0; i < data["points"].size(); ++i) {
                auto [x, y] = pos(data["points"][i]);
                points.push_back(Node(std::to_string(i + 1), {}, {x, y, 0}, sprite(pointName + "_atlas/point")));
            }
            Json::array_t cells;
            for (std::size_t i = 0; i < data["cells"].size(); ++i) {
                auto [x, y] = pos(data["cells"][i]);
                cells.push_back(Node(std::to_string(i), {}, {x, y, 0}));
            }
            // A camp without a superPoint gets the node at the origin, so the node exists in
            // either case.
            auto [sx, sy] = pos(data.value("superPoint", Json::object()));
            return Node(name, {Node("Points", points), Node("Cells", cells), Node("SuperPoint", {}, {sx, sy, 0})});
        };
        const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
        auto [mapX, mapY] = pos(terrain["mapPos"]);
        const Json text = Node("TextBoss", {}, {0, -0.8, 0}, Json::array({Json{{"type", "Text"}, {"text", ""}}}));
        // The boss hangs under CampBg, which itself stands at (cx, cy), so the centre is taken off
        // again. With mapPos (3, 1) and a centre of (2, 0.5) the local position is (1, 0.5), and
        // the sum is back at mapPos.
        const Json boss = Node("ImgBoss", {text}, {mapX - cx, mapY - cy, 0}, sprite(set + "/imgboss"));
        const Json prefab =
            Node(model, {Node("CampBg", {boss}, {cx, cy, 0}, sprite(bgName + "_atlas/campbg")),
                         Node("MapGrid", {camp("CampA", terrain["campA"]), camp("CampB", terrain["campB"])})});
        std::string lower = model;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The atlas holds just the boss picture; the background and the marker come along as extra
        // assets because their renderers refer to them.
        out.ModelBundle(
            "terrain/" + lower + ".bin", model, atlas, 0.5f, prefab,
            {{{"name", bgName + "_tex"}, {"type", "texture"}, {"file", "../art/" + bgName + ".png"}},
             {{"name", bgName + "_atlas"}, {"type", "spriteset"}, {"file", "../art/" + bgName + "_atlas.json"}},
             {{"name", pointName + "_tex"}, {"type", "texture"}, {"file", "../art/" + pointName + ".png"}},
             {{"name", pointName + "_atlas"}, {"type", "spriteset"}, {"file", "../art/" + pointName + "_atlas.json"}}});
    }
}

// Two small models. HeroBed shows one to three dots through the clip "lev", and HeroTemp collects
// one icon for each boss in the clip "b".
void HeroBedAndTemp(Output& out, const Json& art) {
    Atlas bed(32, 32, 3);
    std::vector<std::string> stars;
    for (int i = 1; i <= 3; ++i) {
        auto [x, y] = bed.Next("lev" + std::to_string(i));
        stars.push_back(bed.names.back());
        // Dots of radius 3.5 stand 8 pixels apart, leaving a pixel between them; the third is
        // centred at x + 24 and still fits the cell of 32.
        for (int s = 0; s < i; ++s) bed.canvas.Disc(x + 8 + 8 * s, y + 16, 3.5, {255, 215, 0, 255});
    }
    const Json lev = Node("Lev", {}, {0, -0.2, 0},
                          Json::array({Json{{"type", "SpriteRenderer"}, {"sprite", "HeroBed_atlas/lev1"}}}));
    // The clip's frames are in level order, so frame 0 has one dot and frame 2 has three. The
    // child "Lev" starts with the first of them.
    Json bedPrefab = Node("HeroBed", {lev}, {0, 0, 0},
                          Json::array({FrameAnim("HeroBed_atlas", Json::array({Anim("lev", false, 0.1, stars)}))}));
    out.ModelBundle("character/herobed.bin", "HeroBed", bed, 0.5f, bedPrefab);

    // A first pass that finds the bosses, because the atlas must know its number of cells before
    // anything is drawn.
    std::vector<std::string> bosses;
    for (const Json& m : art["monsters"])
        if (m["model"].get<std::string>().rfind("boss_", 0) == 0) bosses.push_back(m["model"]);
    Atlas temp(32, 32, static_cast<int>(bosses.size()));
    std::vector<std::string> icons;
    for (const Json& m : art["monsters"]) {
        const std::string name = m["model"];
        // Has to select the same monsters as the pass above, or the atlas would have too few
        // cells.
        if (name.rfind("boss_", 0) != 0) continue;
        // Named as the monster table's HeadIcon names it: "boss_golem" -> "head_golem".
        auto [x, y] = temp.Next("head_" + name.substr(5));
        icons.push_back(temp.names.back());
        temp.canvas.Disc(x + 16, y + 16, 13, Rgb(m["color"]));
    }
    out.ModelBundle("character/herotemp.bin", "HeroTemp", temp, 0.5f,
                    Node("HeroTemp", {}, {0, 0, 0},
                         Json::array({FrameAnim("HeroTemp_atlas", Json::array({Anim("b", false, 0.1, icons)}))})));
}

// Projectile sprites: one model whose clips are shapes pointing along +x (the flight turns that axis
// towards the target), big enough to follow at the battle camera: "arrow", "orb", "bolt" and "blade",
// each clip a few frames that flicker as it flies.
void Projectiles(Output& out, const Json& art) {
    // Projectiles are optional; without the key no bundle is added.
    if (!art.contains("projectiles")) return;
    for (const Json& p : art["projectiles"]) {
        const std::string model = p["model"];
        // Each model may choose its own cell size and frame count; the cell and frames at the top
        // of art.json are not used here.
        const int cell = p.value("cell", 64), frames = p.value("frames", 4);
        Atlas atlas(cell, cell, static_cast<int>(p["clips"].size()) * frames);
        Json anims = Json::array();
        for (const Json& clip : p["clips"]) {
            const std::string name = clip["name"], shape = clip["shape"];
            const Color32 c = Rgb(clip["color"]), light = Shade(c, 1.4), ink{30, 24, 20, 255};
            std::vector<std::string> names;
            for (int f = 0; f < frames; ++f) {
                names.push_back(name + "_" + std::to_string(f));
                auto [x0, y0] = atlas.Next(names.back());
                // The shapes are laid out for a cell of 64 around its middle, and u scales them to
                // the actual size.
                const double cx = x0 + cell / 2.0, cy = y0 + cell / 2.0, u = cell / 64.0;
                // 0.92 in even frames and 1.08 in odd ones, so a looping clip pulses.
                const double flicker = 1.0 + 0.08 * ((f % 2) ? 1 : -1);
                if (shape == "arrow") {
                    atlas.canvas.Line(cx - 24 * u, cy, cx + 16 * u, cy, 4 * u, Shade(c, 0.8));
                    // The head's tip is at +28 and the feathers start at -24, so the arrow points
                    // along +x, the axis the flight turns.
                    atlas.canvas.Tri(cx + 28 * u, cy, cx + 14 * u, cy - 8 * u, cx + 14 * u, cy + 8 * u, light);
                    // Feathers swept back from the tail.
                    for (double tail : {-24.0, -18.0}) {
                        atlas.canvas.Line(cx + tail * u, cy, cx + (tail - 7) * u, cy - 7 * u * flicker, 3 * u, c);
                        atlas.canvas.Line(cx + tail * u, cy, cx + (tail - 7) * u, cy + 7 * u * flicker, 3 * u, c);
                    }
                } else if (shape == "orb") {
                    // A darker disc behind the ball, on the -x side, reads as its wake. It is
                    // drawn first so that the ball covers part of it.
                    atlas.canvas.Disc(cx - 10 * u, cy, 9 * u, Shade(c, 0.7));
                    atlas.canvas.Disc(cx + 2 * u, cy, 14 * u * flicker, c);
                    atlas.canvas.Disc(cx + 6 * u, cy - 3 * u, 6 * u, light);
                } else if (shape == "bolt") {
                    // Flips the zigzag about the middle line every other frame. The last stroke
                    // ends on the middle line in both cases, so the tip does not jump.
                    const double k = (f % 2) ? 1 : -1;
                    atlas.canvas.Line(cx - 26 * u, cy + 4 * k * u, cx - 8 * u, cy - 8 * k * u, 6 * u, c);
                    atlas.canvas.Line(cx - 8 * u, cy - 8 * k * u, cx + 6 * u, cy + 8 * k * u, 6 * u, c);
                    atlas.canvas.Line(cx + 6 * u, cy + 8 * k * u, cx + 26 * u, cy, 6 * u, light);
                } else {
                    // A blade turning as it flies.
                    const double a = f * kPi / 2 / frames;
                    const double dx = std::cos(a) * 22 * u, dy = std::sin(a) * 22 * u;
                    // (-dy, dx) is the blade's direction turned by 90 degrees, so the shape is a
                    // slim diamond 0.3 times as wide as it is long, with a light half and a darker
                    // one.
                    atlas.canvas.Tri(cx + dx, cy + dy, cx - dy * 0.3, cy + dx * 0.3, cx + dy * 0.3, cy - dx * 0.3,
                                     light);
                    atlas.canvas.Tri(cx - dx, cy - dy, cx - dy * 0.3, cy + dx * 0.3, cx + dy * 0.3, cy - dx * 0.3, c);
                }
                atlas.canvas.Outline(x0, y0, cell, cell, ink);
            }
            anims.push_back(Anim(name, true, 0.08, names));
        }
        std::string lower = model;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        out.ModelBundle("effect/" + lower + ".bin", model, atlas, 0.5f,
                        {{"name", model}, {"components", Json::array({FrameAnim(model + "_atlas", anims)})}});
    }
}

// Skeletal UI animations: a model bundle whose prefab holds a "SkeletonAnimation" over its atlas, one
// clip a row of frames drawn growing into its shape ("star": a burst of rays and a star; "shard": a
// cracked disc sinking), spread over the clip's length. The skeleton sits on a child scaled to its size.
void Skeletons(Output& out, const Json& art) {
    if (!art.contains("skeletons")) return;
    for (const Json& k : art["skeletons"]) {
        const std::string model = k["name"];
        const int cell = k.value("cell", 64);
        int count = 0;
        // The frames of the clips share one atlas, so they are counted before it is made. The
        // extra cell is for the set-up pose.
        for (const Json& clip : k["clips"]) count += clip["frames"].get<int>();
        Atlas atlas(cell, cell, count + 1);
        Json clips = Json::object();
        for (const Json& clip : k["clips"]) {
            const std::string name = clip["name"];
            const std::string shape = clip.value("shape", "star");
            const int n = clip["frames"];
            const Color32 c = Rgb(clip["color"]);
            std::vector<std::string> frames;
            for (int f = 0; f < n; ++f) {
                frames.push_back(name + "_" + std::to_string(f));
                auto [x0, y0] = atlas.Next(frames.back());
                // Runs from 1 / n to 1, not from 0, so the first frame already shows something and
                // the last is the finished shape: four frames give 0.25, 0.5, 0.75 and 1.
                const double t = (f + 1.0) / n;
                const double cx = x0 + cell / 2.0;
                double cy = y0 + cell / 2.0;
                // The radius a star settles at. With four frames its radius is 0.56, 0.88, 1.07
                // and finally 1.0 times this, which gives the overshoot.
                const double full = cell * 0.42;
                if (shape == "star") {
                    // Grows past its size, then settles; the rays turn as it does.
                    const double r =
                        full * std::min(1.0, 0.25 + 1.1 * t) * (t > 0.8 ? 1.0 : 1.0 + 0.1 * std::sin(t * kPi));
                    for (int ray = 0; ray < 8; ++ray) {
                        // Eight rays 45 degrees apart, turned by up to 22.5 degrees over the clip.
                        const double a = ray * kPi / 4 + t * kPi / 8;
                        atlas.canvas.Line(cx + std::cos(a) * r * 0.6, cy + std::sin(a) * r * 0.6,
                                          cx + std::cos(a) * r * 1.15, cy + std::sin(a) * r * 1.15, 2, Shade(c, 1.2));
                    }
                    for (int p = 0; p < 5; ++p) {
                        // Five points 72 degrees apart; starting at -90 degrees puts the first one
                        // upwards, as y grows downwards. b and d are the notches 36 degrees to
                        // either side, at 0.45 of the radius. Two triangles from the middle fill
                        // each point.
                        const double a = -kPi / 2 + p * 2 * kPi / 5, b = a + kPi / 5, d = a - kPi / 5;
                        atlas.canvas.Tri(cx, cy, cx + std::cos(a) * r, cy + std::sin(a) * r,
                                         cx + std::cos(b) * r * 0.45, cy + std::sin(b) * r * 0.45, c);
                        atlas.canvas.Tri(cx, cy, cx + std::cos(a) * r, cy + std::sin(a) * r,
                                         cx + std::cos(d) * r * 0.45, cy + std::sin(d) * r * 0.45, c);
                    }
                } else {
                    // Over the clip the disc shrinks to 75 percent and sinks by 12 percent of the
                    // cell. Shapes other than "star" are drawn this way.
                    const double r = full * (1.0 - 0.25 * t);
                    cy += cell * 0.12 * t;
                    atlas.canvas.Disc(cx, cy, r, c);
                    // The two strokes meet at (cx + 0.1 r, cy) and form one bent crack.
                    atlas.canvas.Line(cx - r * 0.2, cy - r, cx + r * 0.1, cy, 2, Shade(c, 0.4));
                    atlas.canvas.Line(cx + r * 0.1, cy, cx - r * 0.3, cy + r * 0.9, 2, Shade(c, 0.4));
                }
                atlas.canvas.Outline(x0, y0, cell, cell, {30, 24, 20, 255});
            }
            clips[name] = {{"length", clip["length"]}, {"frames", frames}};
        }
        // The set-up pose: nothing drawn (an empty cell).
        atlas.Next("setup");
        // One pixel counts as one unit, so the size is set entirely by the child's scale: a cell
        // of 64 with a scale of 0.01 appears 0.64 units wide.
        atlas.pixelsPerUnit = 1;
        const double scale = k.value("scale", 1.0);
        const Json skeleton = {
            {"type", "SkeletonAnimation"}, {"atlas", model + "_atlas"}, {"setup", "setup"}, {"clips", clips}};
        const Json prefab = Node(model, {Node("Skeleton", {}, {0, 0, 0}, Json::array({skeleton}))});
        Json withScale = prefab;
        // Node takes no scale, so it is added to the finished tree. children[0] is the "Skeleton"
        // node and must stay first.
        withScale["children"][0]["scale"] = {scale, scale, 1};
        std::string lower = model;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        out.ModelBundle("effect/" + lower + ".bin", model, atlas, 0.5f, withScale);
    }
}

// The melee board's panel "MeleeCells": the area behind the opponents' cells, the points of distant
// casts, and one child per cell style with its template "Cell" (background, the knock-out marks "KO1"
// and "KO2", the life pips "Hp1".."Hp3" and the small board's picture "Sprite") and its marker
// "Selected" with two looks. Every picture is a texture of its own (a map sprite renderer shows its
// whole texture), drawn at 100 pixels a unit so that a cell's background has the cell's size.
void MeleePanel(Output& out, const Json& art) {
    const Json style = art["meleePanel"];
    constexpr int kPpu = 100;
    // Collects the panel's assets while picture runs; the prefab is added at the end.
    Json assets = Json::array();
    // One picture as its own texture and sprite set; the sprite path "<name>_atlas/<name>".
    auto picture = [&](const std::string& name, const Canvas& canvas, int ppu) {
        Write(out.root / "art" / (name + ".png"), canvas.Png());
        const Json set = {
            {"texture", name + "_tex"},
            {"pixelsPerUnit", ppu},
            {"sprites",
             Json::array({Json{{"name", name}, {"rect", {0, 0, canvas.w, canvas.h}}, {"pivot", {0.5, 0.5}}}})}};
        Write(out.root / "art" / (name + "_atlas.json"), set.dump(1));
        assets.push_back({{"name", name + "_tex"}, {"type", "texture"}, {"file", "../art/" + name + ".png"}});
        assets.push_back(
            {{"name", name + "_atlas"}, {"type", "spriteset"}, {"file", "../art/" + name + "_atlas.json"}});
        return name + "_atlas/" + name;
    };
    // Draw order inside the map's alpha-test pass: area, cells, pictures, marks, marker.
    auto sprite = [](const std::string& path, int order) {
        return Json::array({Json{{"type", "SpriteRenderer"}, {"sprite", path}, {"order", order}}});
    };
    // Fills the whole canvas with the line colour and then replaces the inside. As drawing does
    // not blend, a transparent fill cuts a hole, and that is how the selection rings are made.
    auto frame = [](Canvas& c, int edge, Color32 line, Color32 fill) {
        c.Box(0, 0, c.w, c.h, line);
        c.Box(edge, edge, c.w - 2 * edge, c.h - 2 * edge, fill);
    };
    const Color32 clear{0, 0, 0, 0};

    Canvas area(64, 64);
    frame(area, 1, Rgb(style["areaEdge"]), {30, 34, 60, 96});
    // 64 pixels at 64 a unit make the picture exactly one unit square, which the scaling of the
    // area sprite depends on.
    const std::string areaPath = picture("melee_area", area, 64);
    Canvas pip(18, 18);
    pip.Disc(9, 9, 8, {30, 10, 10, 255});
    pip.Disc(9, 9, 6.5, Rgb(style["pip"]));
    const std::string pipPath = picture("melee_pip", pip, kPpu);
    auto cross = [&](const std::string& name, Color32 colour) {
        Canvas c(56, 56);
        // Both dark strokes go down before either coloured one. They are 9 wide against 6, leaving
        // a rim of 1.5 pixels on each side, and the order keeps the second rim from cutting
        // through the first coloured stroke.
        c.Line(8, 8, 48, 48, 9, {20, 20, 20, 255});
        c.Line(48, 8, 8, 48, 9, {20, 20, 20, 255});
        c.Line(8, 8, 48, 48, 6, colour);
        c.Line(48, 8, 8, 48, 6, colour);
        return picture(name, c, kPpu);
    };
    const std::string ko1Path = cross("melee_ko1", Rgb(style["ko1"]));
    const std::string ko2Path = cross("melee_ko2", Rgb(style["ko2"]));

    Json::array_t children;
    // The area rises from the area sprite's place: its unit square picture sits half a unit up, so the
    // sprite's scale is the area's size.
    children.push_back(Node("AreaSprite", {Node("Picture", {}, {0, 0.5, 0}, sprite(areaPath, 1))},
                            {0, style["areaY"].get<double>(), 0}));
    // A bare node without a renderer; only its position matters.
    children.push_back(Node("EnergyPoint", {}, {0, style["energyY"].get<double>(), 0}));
    for (const Json& s : style["styles"]) {
        const std::string name = s["name"];
        const double cw = s["size"][0], ch = s["size"][1];
        // Rounded, not cut off: 1.15 * 100 comes out just below 115 in floating point and would
        // otherwise lose a pixel.
        const int pw = static_cast<int>(std::lround(cw * kPpu)), ph = static_cast<int>(std::lround(ch * kPpu));
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Canvas bg(pw, ph);
        frame(bg, 3, Rgb(style["cellEdge"]), Rgb(style["cell"]));
        const std::string bgPath = picture("melee_" + lower + "_cell", bg, kPpu);
        // The marker's two looks: a steady ring of the cell's size, and a brighter, thicker one for the
        // lock-on blink.
        auto ring = [&](const std::string& look, Color32 colour, int edge) {
            // Six pixels larger than the cell on each side. With an edge of 4 the ring stays two
            // pixels clear of the cell; with an edge of 8 it reaches two pixels over the cell's
            // border.
            Canvas c(pw + 12, ph + 12);
            frame(c, edge, colour, clear);
            return picture("melee_" + lower + "_" + look, c, kPpu);
        };
        const std::string look1 = ring("sel1", Rgb(style["selected1"]), 4);
        const std::string look2 = ring("sel2", Rgb(style["selected2"]), 8);
        // Small boards carry the map picture on the left and the pips on the right; the other styles
        // their pips along the bottom.
        const bool board = s.value("board", false);
        Json::array_t cell;
        if (board) {
            // mapScale and mapX are required for a board style and not read for the others.
            const double scale = s["mapScale"];
            // The renderer is given a draw order but no sprite; the picture has to be set later.
            // Other styles get a bare node of the same name, so "Sprite" can be found in each
            // style.
            Json mapPicture = Node("Sprite", {}, {s["mapX"].get<double>(), 0, 0},
                                   Json::array({Json{{"type", "SpriteRenderer"}, {"order", 3}}}));
            mapPicture["scale"] = {scale, scale, 1};
            cell.push_back(mapPicture);
        } else {
            cell.push_back(Node("Sprite", {}, {0, 0, 0}));
        }
        for (int k = 0; k < 3; ++k) {
            // On a board the pips stand in a column near the right edge, at 0.3, 0 and -0.3 of the
            // cell's height. Otherwise they are spread about the middle, a quarter of the width
            // apart but at most 0.3: a cell 1 wide has them at -0.25, 0 and 0.25.
            const Json at = board ? Json{cw * 0.5 - 0.16, ch * 0.3 - k * ch * 0.3, 0}
                                  : Json{(k - 1) * std::min(0.3, cw * 0.25), 0, 0};
            cell.push_back(Node("Hp" + std::to_string(k + 1), {}, at, sprite(pipPath, 4)));
        }
        for (const auto& [ko, path] : {std::pair{"KO1", ko1Path}, std::pair{"KO2", ko2Path}}) {
            Json mark = Node(ko, {}, {0, 0, 0}, sprite(path, 4));
            // The marks, the marker and each style's view start inactive, so a fresh panel shows
            // none of them until they are switched on.
            mark["active"] = false;
            cell.push_back(mark);
        }
        // The marker stands beside "Cell", not inside it, so a copy of the template does not carry
        // a marker along. Both looks are drawn in the same place with the highest order.
        Json marker = Node("Selected", {Node("State1", {}, {0, 0, 0}, sprite(look1, 5)),
                                        Node("State2", {}, {0, 0, 0}, sprite(look2, 5))});
        marker["active"] = false;
        Json view = Node(name, {Node("Cell", cell, {0, 0, 0}, sprite(bgPath, 2)), marker});
        view["active"] = false;
        children.push_back(view);
    }
    const Json prefab = Node("MeleeCells", children);
    Write(out.root / "art/MeleeCells.prefab.json", prefab.dump(1));
    assets.push_back({{"name", "MeleeCells"}, {"type", "prefab"}, {"file", "../art/MeleeCells.prefab.json"}});
    // Entered directly because the panel has many textures and no single atlas. The bundle path is
    // lower case while the prefab keeps its spelling.
    out.model_bundles()["terrain/meleecells.bin"] = {{"dependencies", Json::array()}, {"assets", assets}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quor_art_gen <art.json> <output folder>\n");
        return 2;
    }
    try {
        // A file that cannot be opened is caught by the parser, which throws on input without
        // content.
        std::ifstream in(argv[1]);
        const Json art = Json::parse(in);
        // The drawing functions share only this object and read nothing from one another, so a new
        // one can be added anywhere before the descriptions are written.
        Output out;
        out.root = argv[2];
        Heroes(out, art);
        Monsters(out, art);
        Effects(out, art);
        Projectiles(out, art);
        Templates(out, art);
        Hud(out);
        // The terrain folder is taken relative to art.json, not to the working directory:
        // content/art/art.json leads to content/art/../terrain.
        Maps(out, art, fs::path(argv[1]).parent_path() / art.value("terrainFolder", "../terrain"));
        HeroBedAndTemp(out, art);
        Skeletons(out, art);
        MeleePanel(out, art);
        // Written last, when each bundle has been entered. If a step throws, these two files are
        // not written, although pictures and prefabs made before it remain on disk.
        Write(out.root / "bundles/model.json", out.models.dump(1));
        Write(out.root / "bundles/res.json", out.res.dump(1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quor_art_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
