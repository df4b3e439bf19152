/*
 * Holds a mesh's vertices, indices and sub-meshes, and calls MarkChanged after each accepted
 * change. Vertices go in first, because an index list is checked against the vertices held at that
 * moment. Sub-meshes go in last, because setting indices resets them to one range.
 */
#include "host/Mesh.h"

#include <stdexcept>
#include <string>

namespace Host {

void Mesh::SetVertices(std::span<const Vertex> vertices) {
    vertices_.assign(vertices.begin(), vertices.end());
    MarkChanged();
}

namespace {

// Checked before anything changes, so a refused list leaves the mesh as it was.
template <class Index>
void CheckIndexList(std::span<const Index> indices, std::size_t vertexCount) {
    if (indices.size() % 3 != 0)
        throw std::invalid_argument("mesh indices: " + std::to_string(indices.size()) + " is not a multiple of 3");
    // With 4 vertices the largest accepted index is 3; with no vertices just an empty list passes.
    for (Index index : indices)
        if (index >= vertexCount)
            throw std::invalid_argument("mesh index " + std::to_string(index) + " out of range of " +
                                        std::to_string(vertexCount) + " vertices");
}

}  // namespace

// The lists are refilled in place: a mesh rebuilt every frame keeps its storage.
void Mesh::SetIndices(std::span<const std::uint16_t> indices) {
    CheckIndexList(indices, vertices_.size());
    // The 16-bit input is widened to 32 bits in storage, so format_ has to remember the width that
    // was given.
    indices_.assign(indices.begin(), indices.end());
    format_ = IndexFormat::UInt16;
    subMeshes_.assign(1, SubMesh{0, static_cast<std::uint32_t>(indices_.size())});
    MarkChanged();
}

void Mesh::SetIndices(std::span<const std::uint32_t> indices) {
    CheckIndexList(indices, vertices_.size());
    indices_.assign(indices.begin(), indices.end());
    format_ = IndexFormat::UInt32;
    subMeshes_.assign(1, SubMesh{0, static_cast<std::uint32_t>(indices_.size())});
    MarkChanged();
}

void Mesh::SetSubMeshes(std::vector<SubMesh> subMeshes) {
    // The sum is taken in 64 bits: in 32 bits a start of 4294967295 plus a count of 2 would wrap
    // to 1 and could pass.
    for (const SubMesh& s : subMeshes)
        if (static_cast<std::uint64_t>(s.indexStart) + s.indexCount > indices_.size())
            throw std::invalid_argument("sub-mesh leaves the index list");
    subMeshes_ = std::move(subMeshes);
    MarkChanged();
}

void Mesh::Clear() {
    vertices_.clear();
    indices_.clear();
    subMeshes_.clear();
    MarkChanged();
}

}  // namespace Host
