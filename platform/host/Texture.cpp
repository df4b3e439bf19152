/*
 * Holds a texture's texels as one block of bytes, row by row, in either 8-bit or float format.
 * Whole-image setters check format and size and then copy everything; single-texel writes are
 * followed by ApplyRegion, which records the touched rectangle and marks the texture changed.
 * ChangedRegionSince lets a reader ask for that rectangle by the version it last saw.
 */
#include "host/Texture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Host {

// Four bytes for RGBA32, otherwise four floats of four bytes.
std::size_t BytesPerTexel(TextureFormat format) { return format == TextureFormat::RGBA32 ? 4 : 16; }

Texture2D::Texture2D(int width, int height, TextureFormat format) : width_(width), height_(height), format_(format) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height));
    // Widened before multiplying, so a large size does not overflow int. A 100 by 50 float texture
    // takes 80000 bytes.
    data_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * BytesPerTexel(format));
}

void Texture2D::SetPixelData(std::span<const std::byte> raw) {
    // The size must match exactly; a mismatch throws before any texel is changed.
    if (raw.size() != data_.size())
        throw std::invalid_argument("texture data of " + std::to_string(raw.size()) + " bytes, expected " +
                                    std::to_string(data_.size()));
    std::memcpy(data_.data(), raw.data(), raw.size());
    MarkChanged();
}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
    if (format_ != TextureFormat::RGBA32) throw std::invalid_argument("SetPixels32 on a float texture");
    SetPixelData(std::as_bytes(pixels));
}

void Texture2D::SetPixels(std::span<const Vector4> pixels) {
    if (format_ != TextureFormat::RGBAFloat) throw std::invalid_argument("SetPixels on an 8-bit texture");
    SetPixelData(std::as_bytes(pixels));
}

void Texture2D::SetPixel32(int x, int y, Color32 color) {
    if (format_ != TextureFormat::RGBA32) throw std::invalid_argument("SetPixel32 on a float texture");
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("texel outside the texture");
    // Texel (3, 2) of a texture 8 wide starts at byte (2 * 8 + 3) * 4 = 76. The change is not
    // announced here, so that many edits can share one ApplyRegion.
    std::memcpy(data_.data() +
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4,
                &color, 4);
}

void Texture2D::ApplyRegion(RectInt rect) {
    // Clips to the texture: x = -2 with width 5 becomes columns 0 to 2. A rectangle wholly outside
    // marks nothing.
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, width_), y1 = std::min(rect.y + rect.height, height_);
    if (x1 <= x0 || y1 <= y0) return;
    if (!hasRegion_) {
        // Taken before MarkChanged below, so it is the version without this edit and the oldest
        // one ChangedRegionSince accepts.
        regionBase_ = version();
        region_ = {x0, y0, x1 - x0, y1 - y0};
        hasRegion_ = true;
    } else {
        // Grows to the box around both: (0, 0, 2, 2) and (5, 1, 1, 1) give (0, 0, 6, 2), including
        // texels between them that did not change.
        const int ux0 = std::min(region_.x, x0), uy0 = std::min(region_.y, y0);
        const int ux1 = std::max(region_.x + region_.width, x1), uy1 = std::max(region_.y + region_.height, y1);
        region_ = {ux0, uy0, ux1 - ux0, uy1 - uy0};
    }
    MarkChanged();
}

bool Texture2D::ChangedRegionSince(std::uint64_t since, RectInt& out) const {
    // A reader older than the base may have missed changes made before the region began, so it
    // gets false and `out` is left as it was.
    if (!hasRegion_ || since < regionBase_) return false;
    out = region_;
    return true;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (format_ != TextureFormat::RGBA32) throw std::invalid_argument("GetPixel32 on a float texture");
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("texel outside the texture");
    Color32 c;
    std::memcpy(&c,
                data_.data() +
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4,
                4);
    return c;
}

std::vector<Color32> Texture2D::GetPixels32() const {
    if (format_ != TextureFormat::RGBA32) throw std::invalid_argument("GetPixels32 on a float texture");
    // Four bytes make one Color32, so this is width times height entries, bottom-level storage
    // order kept.
    std::vector<Color32> out(data_.size() / 4);
    std::memcpy(out.data(), data_.data(), data_.size());
    return out;
}

}  // namespace Host
