// Packs the UI packages of content/ui: each source description is checked by the program's own
// reader, its sprites are drawn (rounded, filled, outlined rectangles) into one atlas, and the
// packed description names each sprite's place. Writes, for quor_pack, a bundle description with
// "uipanel/{name}.ui" (description and atlas), the pair "uipanel/{name}_fui" and
// "uipanel/{name}_atlas0" for asynchronous adds, and the built-in packages (listed in "builtin")
// as the bundle files "UI/{name}.ui" of the folder "Resources".
//   quor_pack_ui <content/ui> <output folder>
#include "gui/UIPackage.h"
#include "host/Files.h"

#include <nlohmann/json.hpp>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Four bytes in red, green, blue, alpha order, because atlas.data() goes to the PNG writer as raw
// 4-channel pixels.
struct Pixel {
    unsigned char r, g, b, a;
};

// Coverage of a rounded rectangle at a pixel centre, antialiased over one pixel.
float Coverage(float px, float py, float w, float h, float radius) {
    // Clamping gives the nearest point of the rectangle shrunk by the radius, so only corner
    // pixels see a diagonal distance. For radius 4 in a large sprite, the pixel centre (1.5, 0.5)
    // clamps to (4, 4), d is about 4.30 and the coverage 4.5 - 4.30 = 0.20.
    const float cx = std::clamp(px, radius, w - radius), cy = std::clamp(py, radius, h - radius);
    const float d = std::hypot(px - cx, py - cy);
    return std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
}

void DrawSprite(std::vector<Pixel>& atlas, int atlasW, const Gui::UIPackage::SpriteItem& s) {
    const int x0 = static_cast<int>(s.rect[0]), y0 = static_cast<int>(s.rect[1]);
    const int w = static_cast<int>(s.rect[2]), h = static_cast<int>(s.rect[3]);
    const Gui::Rgba fill = *Gui::ParseColor(s.fill);
    // Without a line colour both sides of the later mix are the fill, so the weight no longer
    // affects the colour.
    const Gui::Rgba line = s.line.empty() ? fill : *Gui::ParseColor(s.line);
    // Caps the radius at half the shorter side: a 20 x 10 sprite with radius 8 is drawn with 5.
    // Coverage depends on this, since std::clamp is undefined when its lower bound exceeds the
    // upper one.
    const float r = std::min({s.radius, w / 2.0f, h / 2.0f});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float outer = Coverage(px, py, static_cast<float>(w), static_cast<float>(h), r);
            const float lw = s.line.empty() ? 0.0f : s.lineWidth;
            const float inner =
                lw > 0 ? Coverage(px - lw, py - lw, w - 2 * lw, h - 2 * lw, std::max(0.0f, r - lw)) : 1.0f;
            // Pixels in the band of width lw along the edges get weight 0, which is pure line
            // colour; the others blend by the coverage of the inset rectangle.
            const bool inside = px > lw && py > lw && px < w - lw && py < h - lw;
            const float f = inside ? inner : 0.0f;
            Pixel& p = atlas[static_cast<std::size_t>(y0 + y) * atlasW + (x0 + x)];
            auto mix = [&](unsigned char a, unsigned char b) {
                return static_cast<unsigned char>(std::lround(a * f + b * (1 - f)));
            };
            // Only alpha is scaled by the outer coverage; the colour channels stay unmultiplied.
            p = {mix(fill.r, line.r), mix(fill.g, line.g), mix(fill.b, line.b),
                 static_cast<unsigned char>(std::lround(outer * mix(fill.a, line.a)))};
        }
}

void WriteIfChanged(const fs::path& file, const std::string& bytes) {
    // A file that already holds these bytes is left alone and keeps its modification time.
    if (auto old = Host::ReadAllBytes(file); old && *old == bytes) return;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Lower(std::string s) {
    // The inner cast is needed because std::tolower is undefined for negative char values other
    // than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quor_pack_ui <content/ui> <output folder>\n");
        return 2;
    }
    try {
        const fs::path in = argv[1], out = argv[2];
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(in))
            if (e.path().extension() == ".json") files.push_back(e.path());
        // Directory iteration has no set order; sorting fixes which file fails first and which of
        // two packages with the same name wins.
        std::sort(files.begin(), files.end());
        // Created as objects so that an empty set is written as {} and not as null.
        Json uiBundles = Json::object(), builtinBundles = Json::object();
        for (const fs::path& file : files) {
            const auto text = Host::ReadAllBytes(file);
            if (!text) throw std::runtime_error("cannot read " + file.string());
            std::string error;
            auto pkg = Gui::UIPackage::Parse(*text, nullptr, true, &error);
            if (!pkg) throw std::runtime_error(file.string() + ": " + error);
            // A second, plain JSON copy of the text is edited and written out, so top-level fields
            // not touched below pass through unchanged.
            Json d = Json::parse(*text);
            // Shelf packing, one pixel apart, in a power-of-two square.
            int size = 64;
            std::map<std::string, std::array<int, 2>> places;
            for (bool fits = false; !fits; size *= 2) {
                if (size > 4096) throw std::runtime_error(file.string() + ": the sprites do not fit a 4096 atlas");
                fits = true;
                int x = 1, y = 1, row = 0;
                places.clear();
                for (const auto& [n, s] : pkg->sprites()) {
                    const int w = static_cast<int>(s.rect[2]), h = static_cast<int>(s.rect[3]);
                    // Starts a new shelf below the tallest sprite of the current one. In a 64
                    // atlas, two 40 x 20 sprites land at (1, 1) and (1, 22): the second would need
                    // 42 + 40 + 1 = 83 columns.
                    if (x + w + 1 > size) x = 1, y += row + 1, row = 0;
                    // A sprite needs a free pixel on both sides, so one wider than size - 2 fits
                    // no shelf and forces a larger atlas.
                    if (w + 2 > size || y + h + 1 > size) {
                        fits = false;
                        break;
                    }
                    places[n] = {x, y};
                    x += w + 1, row = std::max(row, h);
                }
                // Leaves before the loop's size *= 2 runs, so size stays the one that fitted.
                if (fits) break;
            }
            std::vector<Pixel> atlas(static_cast<std::size_t>(size) * size, Pixel{0, 0, 0, 0});
            for (const auto& [n, s] : pkg->sprites()) {
                auto placed = s;
                placed.rect[0] = static_cast<float>(places[n][0]), placed.rect[1] = static_cast<float>(places[n][1]);
                DrawSprite(atlas, size, placed);
                // The drawn properties now live in the pixels, so the entry is rebuilt with place
                // and id; border is the one source field carried over, and must be read before the
                // entry is replaced.
                Json sprite = {{"rect", {placed.rect[0], placed.rect[1], s.rect[2], s.rect[3]}}, {"id", s.id}};
                if (d["sprites"][n].contains("border")) sprite["border"] = d["sprites"][n]["border"];
                d["sprites"][n] = sprite;
            }
            const std::string name = pkg->name(), atlasName = name + "_atlas0";
            d["atlas"] = atlasName;
            std::vector<unsigned char> png;
            // The writer passes &png back as ctx with each piece of output, and the lambda appends
            // it.
            stbi_write_png_to_func(
                [](void* ctx, void* data, int n) {
                    auto* v = static_cast<std::vector<unsigned char>*>(ctx);
                    v->insert(v->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + n);
                },
                &png, size, size, 4, atlas.data(), size * 4);
            WriteIfChanged(out / "ui" / (name + ".json"), d.dump(1));
            WriteIfChanged(out / "ui" / (atlasName + ".png"), std::string(png.begin(), png.end()));
            // The file paths are relative to the "bundles" folder, where the bundle descriptions
            // are written beside "ui".
            const Json descAsset = {{"name", name}, {"type", "uipackage"}, {"file", "../ui/" + name + ".json"}};
            const Json atlasAsset = {{"name", atlasName}, {"type", "texture"}, {"file", "../ui/" + atlasName + ".png"}};
            const bool builtin = d.value("builtin", false);
            // Built-in packages keep the case of their name and stay out of the "uipanel" bundles.
            if (builtin) {
                builtinBundles["UI/" + name + ".ui"] = {{"assets", {descAsset, atlasAsset}}};
                continue;
            }
            // Only the bundle names are lowercased: a package "Login" gives "uipanel/login.ui",
            // while its assets stay "Login" and "Login_atlas0".
            const std::string lower = Lower(name);
            uiBundles["uipanel/" + lower + ".ui"] = {{"assets", {descAsset, atlasAsset}}};
            uiBundles["uipanel/" + lower + "_fui"] = {{"assets", {descAsset}}};
            uiBundles["uipanel/" + lower + "_atlas0"] = {{"assets", {atlasAsset}}};
        }
        WriteIfChanged(out / "bundles" / "ui.json",
                       Json{{"folder", "android/ui"}, {"manifest", "ui"}, {"bundles", uiBundles}}.dump(1));
        WriteIfChanged(out / "bundles" / "builtin-ui.json",
                       Json{{"folder", "Resources"}, {"bundles", builtinBundles}}.dump(1));
    } catch (const std::exception& e) {
        // A failure while packing stops the run with the files of earlier packages already
        // written, but neither bundle description updated.
        std::fprintf(stderr, "quor_pack_ui: %s\n", e.what());
        return 1;
    }
    return 0;
}
