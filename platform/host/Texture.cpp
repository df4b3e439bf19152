#include "host/Texture.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace Host {

std::size_t BytesPerTexel(TextureFormat format) { return format == TextureFormat::RGBA32 ? 4 : 16; }

Texture2D::Texture2D(int width, int height, TextureFormat format) : width_(width), height_(height), format_(format) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height));
    data_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * BytesPerTexel(format));
}

void Texture2D::SetPixelData(std::span<const std::byte> raw) {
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
    std::vector<Color32> out(data_.size() / 4);
    std::memcpy(out.data(), data_.data(), data_.size());
    return out;
}

}  // namespace Host
