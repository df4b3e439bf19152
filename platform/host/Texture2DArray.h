#pragma once
// A texture array: slices of one size and format, filled from raw pixels or from readable textures.
#include "host/GpuResource.h"
#include "host/Texture.h"

#include <cstddef>
#include <span>
#include <vector>

namespace Host {

class Texture2DArray final : public GpuResource {
public:
    // Throws std::invalid_argument for a non-positive size or depth.
    Texture2DArray(int width, int height, int depth, TextureFormat format = TextureFormat::RGBA32);

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    TextureFormat format() const { return format_; }
    FilterMode filterMode = FilterMode::Bilinear;

    // Throws std::invalid_argument for a slice out of range or data of the wrong size.
    void SetPixelData(int slice, std::span<const std::byte> raw);
    // Copies the pixels of a texture of the same size and format into the slice.
    void CopyFrom(int slice, const Texture2D& texture);
    std::span<const std::byte> slice(int index) const;
    const std::vector<std::byte>& data() const { return data_; }
    void Apply() { MarkChanged(); }

private:
    std::size_t SliceBytes() const;

    int width_;
    int height_;
    int depth_;
    TextureFormat format_;
    std::vector<std::byte> data_;
};

}  // namespace Host
