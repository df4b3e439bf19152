#pragma once
// Textures: RGBA8 or RGBA32F, point or bilinear filtering, no mip chain, with a CPU copy of the
// pixels (rows bottom to top) that callers read back and that Apply() sends to the device.
#include "host/GpuResource.h"
#include "host/Math.h"
#include "host/RectInt.h"
#include "host/Vector4.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Host {

enum class TextureFormat { RGBA32, RGBAFloat };  // 4 bytes or 16 bytes per texel
enum class FilterMode { Point, Bilinear };

std::size_t BytesPerTexel(TextureFormat format);

class Texture2D final : public GpuResource {
public:
    // Throws std::invalid_argument for a non-positive size.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    FilterMode filterMode = FilterMode::Bilinear;

    // Whole-texture writes; a size that does not match throws std::invalid_argument.
    void SetPixels32(std::span<const Color32> pixels);
    void SetPixels(std::span<const Vector4> pixels);  // RGBAFloat only
    void SetPixelData(std::span<const std::byte> raw);
    Color32 GetPixel32(int x, int y) const;    // RGBA32 only
    std::vector<Color32> GetPixels32() const;  // RGBA32 only
    const std::vector<std::byte>& GetRawTextureData() const { return data_; }
    // Marks the CPU copy as the content to upload.
    void Apply() {
        MarkChanged();
        hasRegion_ = false;
    }
    // Writes one texel (RGBA32 only; rows bottom to top); seen by devices after ApplyRegion or Apply.
    void SetPixel32(int x, int y, Color32 color);
    // Marks only this rectangle of the CPU copy as changed: a device whose copy is recent enough
    // uploads just the union of the rectangles changed since. Cut to the texture; empty does nothing.
    void ApplyRegion(RectInt rect);
    // Whether every change after version `since` lies inside one rectangle (in `out`); false when
    // the whole texture must be uploaded.
    bool ChangedRegionSince(std::uint64_t since, RectInt& out) const;

private:
    std::uint64_t regionBase_ = 0;  // the version from which region_ holds every change
    RectInt region_;
    bool hasRegion_ = false;
    int width_;
    int height_;
    TextureFormat format_;
    std::vector<std::byte> data_;
};

}  // namespace Host
