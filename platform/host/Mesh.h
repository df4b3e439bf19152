#pragma once
// A mesh with the fixed vertex layout (position as three floats, colour as four unsigned normalised
// bytes, texture coordinate 0 as two floats: 24 bytes) and 16-bit or 32-bit indices in sub-meshes.
#include "host/GpuResource.h"
#include "host/Math.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Host {

struct Vertex {
    Vector3 pos;
    Color32 color;
    Vector2 uv;
};
static_assert(sizeof(Vertex) == 24, "the vertex layout is 24 bytes");

enum class IndexFormat { UInt16, UInt32 };

struct SubMesh {
    std::uint32_t indexStart = 0;
    std::uint32_t indexCount = 0;
};

class Mesh final : public GpuResource {
public:
    void SetVertices(std::span<const Vertex> vertices);
    // Replaces the indices with one triangle sub-mesh over all of them. Throws std::invalid_argument
    // when an index names no vertex or the count is not a multiple of three.
    void SetIndices(std::span<const std::uint16_t> indices);
    void SetIndices(std::span<const std::uint32_t> indices);
    // Splits the index list into sub-meshes; throws std::invalid_argument when one leaves the list.
    void SetSubMeshes(std::vector<SubMesh> subMeshes);
    void Clear();

    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    IndexFormat indexFormat() const { return format_; }
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    const SubMesh& subMesh(int index) const { return subMeshes_.at(static_cast<std::size_t>(index)); }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

private:
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    IndexFormat format_ = IndexFormat::UInt16;
    std::vector<SubMesh> subMeshes_;
};

}  // namespace Host
