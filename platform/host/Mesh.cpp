#include "host/Mesh.h"

#include <stdexcept>
#include <string>

namespace Host {

void Mesh::SetVertices(std::span<const Vertex> vertices) {
    vertices_.assign(vertices.begin(), vertices.end());
    MarkChanged();
}

void Mesh::SetIndices(std::span<const std::uint16_t> indices) {
    std::vector<std::uint32_t> wide(indices.begin(), indices.end());
    indices_.swap(wide);
    format_ = IndexFormat::UInt16;
    try {
        CheckIndices();
    } catch (...) {
        indices_.swap(wide);
        throw;
    }
    subMeshes_ = {SubMesh{0, static_cast<std::uint32_t>(indices_.size())}};
    MarkChanged();
}

void Mesh::SetIndices(std::span<const std::uint32_t> indices) {
    std::vector<std::uint32_t> copy(indices.begin(), indices.end());
    const IndexFormat old = format_;
    indices_.swap(copy);
    format_ = IndexFormat::UInt32;
    try {
        CheckIndices();
    } catch (...) {
        indices_.swap(copy);
        format_ = old;
        throw;
    }
    subMeshes_ = {SubMesh{0, static_cast<std::uint32_t>(indices_.size())}};
    MarkChanged();
}

void Mesh::CheckIndices() const {
    if (indices_.size() % 3 != 0)
        throw std::invalid_argument("mesh indices: " + std::to_string(indices_.size()) + " is not a multiple of 3");
    for (std::uint32_t index : indices_)
        if (index >= vertices_.size())
            throw std::invalid_argument("mesh index " + std::to_string(index) + " out of range of " +
                                        std::to_string(vertices_.size()) + " vertices");
}

void Mesh::SetSubMeshes(std::vector<SubMesh> subMeshes) {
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
