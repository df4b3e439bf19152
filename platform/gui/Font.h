#pragma once
// Text through FreeType: one font face (the CJK font of the system, which covers Latin too) whose
// glyphs are drawn on demand into one glyph atlas texture, white with the coverage as alpha, and
// laid out into quads with alignment and wrapping. A font file that cannot be read is logged once
// and every text draws empty.
#include "gui/Types.h"
#include "host/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Gui {

enum class AlignType { Left, Center, Right };
enum class VertAlignType { Top, Middle, Bottom };

struct GlyphQuad {
    Rect rect;  // in the text's own units, from its top left
    Rect uv;    // in the atlas, 0..1, v up
    std::uint32_t line = 0;
};

// Texts longer than this are cut (logged): a UI text is never that long, a bad one could be.
inline constexpr std::size_t kMaxTextCodepoints = 20000;

// Decodes UTF-8; each invalid byte becomes U+FFFD. False when any was invalid.
bool DecodeUtf8(std::string_view text, std::u32string& out);

class Font {
public:
    // The process's font; loads the default file on first use.
    static Font& Instance();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Replaces the face with the file's (the first face of a collection); false (logged) when it
    // cannot be read, leaving no face so texts draw empty.
    bool Load(const std::string& file);
    bool loaded() const { return face_ != nullptr; }
    static const char* DefaultFile();

    // Glyph quads for a text laid out in a box of `width` x `height` (wrap: break at the width, by
    // word for Latin and anywhere for CJK). `size` is the font's pixel height in text units.
    std::vector<GlyphQuad> Layout(std::string_view text, int size, float width, float height, AlignType align,
                                  VertAlignType valign, bool wrap, float lineGap = 0.0f);
    // The atlas the quads refer to; its pixels change as glyphs are added (the device uploads them).
    const std::shared_ptr<Host::Texture2D>& atlas() const { return atlas_; }
    // Bumped whenever the atlas was cleared to make room; laid-out quads of earlier texts are stale.
    std::uint32_t atlasGeneration() const { return generation_; }

private:
    Font();
    struct Glyph {
        Rect uv;
        float left = 0, top = 0, w = 0, h = 0, advance = 0;
    };
    const Glyph* GetGlyph(char32_t codepoint, int size);
    void ClearAtlas();

    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
    std::shared_ptr<Host::Texture2D> atlas_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    std::uint32_t generation_ = 0;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
};

}  // namespace Gui
