/*
 * Turns UTF-8 text into positioned quads that sample a shared glyph atlas. Layout decodes the
 * text, has GetGlyph find or render each character, splits the characters into lines, then places
 * the lines by alignment. Rendered glyphs are kept by size and codepoint until ClearAtlas drops
 * them and raises the generation, which tells holders of older quads to lay out again. The
 * constructor starts FreeType before it loads a face, and the destructor releases them in the
 * reverse order.
 */
#include "gui/Font.h"

#include "host/Debug.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace Gui {

namespace {
constexpr int kAtlasSize = 1024;
constexpr int kMaxGlyphSize = 256;

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}
}  // namespace

bool DecodeUtf8(std::string_view text, std::u32string& out) {
    bool valid = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b < 0xE0) {
            // C0 and C1 could only start overlong forms, so two-byte leads begin at C2.
            extra = 1, cp = b & 0x1F;
        } else if (b >= 0xE0 && b < 0xF0) {
            extra = 2, cp = b & 0x0F;
        } else if (b >= 0xF0 && b < 0xF5) {
            extra = 3, cp = b & 0x07;
        } else {
            out.push_back(0xFFFD), valid = false, ++i;
            continue;
        }
        // The whole sequence must fit: a three-byte lead at i needs i + 2 < size. For a single
        // byte the added 1 makes the test true.
        bool ok = i + static_cast<std::size_t>(extra) < text.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid too.
        if (ok && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        // Only one byte is skipped, so decoding picks up at the next possible start: E4 BD 41
        // gives U+FFFD twice and then 'A'.
        if (!ok) {
            out.push_back(0xFFFD), valid = false, ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return valid;
}

Font& Font::Instance() {
    static Font font;
    return font;
}

const char* Font::DefaultFile() { return GUI_DEFAULT_FONT_FILE; }

Font::Font() : atlas_(std::make_shared<Host::Texture2D>(kAtlasSize, kAtlasSize)) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        Host::Debug::LogError("Font: FreeType does not start");
    }
    library_ = lib;
    Load(DefaultFile());
}

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool Font::Load(const std::string& file) {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    face_ = nullptr;
    // The glyph key does not include the face, so glyphs of the old face must go before a new one
    // is used.
    ClearAtlas();
    if (!library_) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), file.c_str(), 0, &face) != 0) {
        Host::Debug::LogError("Font: cannot read the font file " + file + "; texts draw empty");
        return false;
    }
    face_ = face;
    return true;
}

void Font::ClearAtlas() {
    glyphs_.clear();
    std::vector<Host::Color32> pixels(static_cast<std::size_t>(kAtlasSize) * kAtlasSize,
                                      Host::Color32{255, 255, 255, 0});
    // One opaque texel at the corner for solid quads drawn with the glyph atlas.
    pixels[0] = Host::Color32{255, 255, 255, 255};
    atlas_->SetPixels32(pixels);
    atlas_->Apply();
    // The pen starts two texels in, which keeps glyphs off the corner texel.
    penX_ = 2, penY_ = 2, rowHeight_ = 0;
    ++generation_;
}

const Font::Glyph* Font::GetGlyph(char32_t codepoint, int size) {
    // Size in the upper half, codepoint in the lower: 'A' at size 20 is 0x1400000041.
    const std::uint64_t key = (static_cast<std::uint64_t>(size) << 32) | codepoint;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    auto face = static_cast<FT_Face>(face_);
    if (!face) return nullptr;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    // A character the font lacks still loads, as FreeType's missing glyph. Null here means the
    // load itself failed, and nothing is cached.
    if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER) != 0) return nullptr;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // A glyph that does not fit the rest of the row starts a new one below the row's tallest
    // glyph, with one texel between neighbours.
    if (penX_ + w + 1 > kAtlasSize) penX_ = 2, penY_ += rowHeight_ + 1, rowHeight_ = 0;
    if (penY_ + h + 1 > kAtlasSize) return nullptr;  // the caller clears and retries
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            // Atlas rows run bottom to top; glyph rows top to bottom.
            atlas_->SetPixel32(penX_ + x, kAtlasSize - 1 - (penY_ + y), {255, 255, 255, bm.buffer[y * bm.pitch + x]});
    // Only the glyph's rectangle goes to the device.
    atlas_->ApplyRegion({penX_, kAtlasSize - penY_ - h, w, h});
    Glyph g;
    const float s = static_cast<float>(kAtlasSize);
    // A 10 x 12 glyph at pen (2, 2) covers rows 1010 to 1021, so its v starts at 1010 / 1024.
    g.uv = {penX_ / s, (kAtlasSize - penY_ - h) / s, w / s, h / s};
    g.left = static_cast<float>(face->glyph->bitmap_left);
    g.top = static_cast<float>(face->glyph->bitmap_top);
    g.w = static_cast<float>(w), g.h = static_cast<float>(h);
    // FreeType gives advances in 1/64 pixel: 640 is 10 pixels.
    g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    // Map nodes do not move on a rehash, so pointers returned earlier hold until ClearAtlas.
    return &glyphs_.emplace(key, g).first->second;
}

std::vector<GlyphQuad> Font::Layout(std::string_view text, int size, float width, float height, AlignType align,
                                    VertAlignType valign, bool wrap, float lineGap) {
    std::vector<GlyphQuad> quads;
    if (!face_ || text.empty()) return quads;
    size = std::clamp(size, 1, kMaxGlyphSize);
    std::u32string cps;
    if (!DecodeUtf8(text, cps)) Host::Debug::LogWarning("Font: text with invalid UTF-8 drawn with replacements");
    if (cps.size() > kMaxTextCodepoints) {
        Host::Debug::LogWarning("Font: text of " + std::to_string(cps.size()) + " characters cut to " +
                                std::to_string(kMaxTextCodepoints));
        cps.resize(kMaxTextCodepoints);
    }
    // Resolve glyphs first; a full atlas is cleared once and the text laid out again.
    std::vector<const Glyph*> glyphs(cps.size());
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool full = false;
        for (std::size_t i = 0; i < cps.size(); ++i) {
            glyphs[i] = cps[i] == '\n' ? nullptr : GetGlyph(cps[i], size);
            if (!glyphs[i] && cps[i] != '\n' && penY_ + size + 1 > kAtlasSize) full = true;
        }
        if (!full) break;
        Host::Debug::LogWarning("Font: glyph atlas full; cleared");
        ClearAtlas();
    }
    // Lines: each a range of codepoints with its width.
    struct Line {
        std::size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
    std::size_t begin = 0, lastBreak = std::string::npos;
    float x = 0, widthAtBreak = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == '\n') {
            lines.push_back({begin, i, x});
            begin = i + 1, x = 0, lastBreak = std::string::npos;
            continue;
        }
        const float adv = glyphs[i] ? glyphs[i]->advance : 0.0f;
        // Without `i > begin`, a box narrower than the first glyph would begin with an empty line.
        if (wrap && x + adv > width && i > begin) {
            // With advances of 10 and a width of 50, "abc defg" overflows at 'e': the line ends at
            // the space with width 30, and 'd' is carried over. The space belongs to neither line.
            if (!IsCjk(cps[i]) && cps[i] != ' ' && lastBreak != std::string::npos && lastBreak > begin) {
                lines.push_back({begin, lastBreak, widthAtBreak});
                begin = lastBreak + 1;
            } else {
                lines.push_back({begin, i, x});
                begin = i;
            }
            x = 0;
            // Characters carried over to the new line already count toward its width.
            for (std::size_t k = begin; k < i; ++k) x += glyphs[k] ? glyphs[k]->advance : 0.0f;
            lastBreak = std::string::npos;
        }
        if (cps[i] == ' ') lastBreak = i, widthAtBreak = x;
        x += adv;
    }
    // Pushed even when empty, so a text ending in a newline gets one more line of height.
    lines.push_back({begin, cps.size(), x});

    auto face = static_cast<FT_Face>(face_);
    // Cached glyphs return before GetGlyph sets a size, so the face may still be at another text's
    // size, and the metrics below depend on it.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    const float ascender = static_cast<float>(face->size->metrics.ascender) / 64.0f;
    const float lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f + lineGap;
    const float total = lineHeight * static_cast<float>(lines.size());
    float y0 = 0;
    // Negative when the text is taller than the box, which then overflows equally above and below.
    if (valign == VertAlignType::Middle) y0 = (height - total) / 2;
    if (valign == VertAlignType::Bottom) y0 = height - total;
    quads.reserve(cps.size());
    for (std::size_t l = 0; l < lines.size(); ++l) {
        float px = 0;
        if (align == AlignType::Center) px = (width - lines[l].width) / 2;
        if (align == AlignType::Right) px = width - lines[l].width;
        const float baseline = y0 + static_cast<float>(l) * lineHeight + ascender;
        for (std::size_t i = lines[l].begin; i < lines[l].end; ++i) {
            const Glyph* g = glyphs[i];
            if (!g) continue;
            // A space has no pixels and gives no quad but still moves the pen.
            if (g->w > 0 && g->h > 0)
                quads.push_back({{std::round(px + g->left), std::round(baseline - g->top), g->w, g->h},
                                 g->uv,
                                 static_cast<std::uint32_t>(l)});
            px += g->advance;
        }
    }
    return quads;
}

}  // namespace Gui
