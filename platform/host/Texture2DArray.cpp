/*
 * Keeps the slices of a texture array back to back in one byte vector, sized once at construction.
 * Writes replace a whole slice through SetPixelData, which also marks the resource changed;
 * CopyFrom ends there too after matching size and format. Reads return a view into the same
 * storage, so a held view shows later writes.
 */
#include "host/Texture2DArray.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace Host {

Texture2DArray::Texture2DArray(int width, int height, int depth, TextureFormat format)
    : width_(width), height_(height), depth_(depth), format_(format) {
    if (width <= 0 || height <= 0 || depth <= 0)
        throw std::invalid_argument("texture array size " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                                    std::to_string(depth));
    data_.resize(SliceBytes() * static_cast<std::size_t>(depth));
}

std::size_t Texture2DArray::SliceBytes() const {
    // Widened before multiplying, so large sizes do not overflow int. A 4x4 RGBA32 slice is 4 * 4
    // * 4 = 64 bytes, which puts slice 2 at byte 128.
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * BytesPerTexel(format_);
}

void Texture2DArray::SetPixelData(int slice, std::span<const std::byte> raw) {
    if (slice < 0 || slice >= depth_) throw std::invalid_argument("texture array slice " + std::to_string(slice));
    if (raw.size() != SliceBytes())
        throw std::invalid_argument("texture array slice of " + std::to_string(raw.size()) + " bytes, expected " +
                                    std::to_string(SliceBytes()));
    std::memcpy(data_.data() + SliceBytes() * static_cast<std::size_t>(slice), raw.data(), raw.size());
    MarkChanged();
}

void Texture2DArray::CopyFrom(int slice, const Texture2D& texture) {
    // A byte count alone would let a 2x8 texture into a 4x4 array with its rows scrambled.
    if (texture.width() != width_ || texture.height() != height_ || texture.format() != format_)
        throw std::invalid_argument("texture does not match the array's size or format");
    SetPixelData(slice, texture.GetRawTextureData());
}

std::span<const std::byte> Texture2DArray::slice(int index) const {
    if (index < 0 || index >= depth_) throw std::out_of_range("texture array slice");
    return {data_.data() + SliceBytes() * static_cast<std::size_t>(index), SliceBytes()};
}

}  // namespace Host
