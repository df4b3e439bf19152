#pragma once
// A list of instanced draws recorded once per frame and executed by a camera before its
// transparent pass. Matrices and property blocks are copied when recorded; the mesh and the
// material are referenced and must live until the buffer is cleared. Cameras hold a buffer by a
// weak reference, so a destroyed buffer is never drawn; a buffer therefore stays where it was made
// (no copy, no move).
#include "host/MaterialPropertyBlock.h"
#include "host/Matrix4x4.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Host {

class Material;
class Mesh;

struct DrawCommand {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    int pass = 0;
    int count = 0;
    std::vector<Matrix4x4> matrices;
    MaterialPropertyBlock properties;
};

class CommandBuffer {
public:
    CommandBuffer() : self_(this, [](CommandBuffer*) {}) {}
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    std::string name;

    // Throws std::invalid_argument when count is negative or beyond the matrices, or the sub-mesh
    // or pass does not exist; a count of 0 records nothing.
    void DrawMeshInstanced(const Mesh& mesh, int subMesh, const Material& material, int pass,
                           std::span<const Matrix4x4> matrices, int count,
                           const MaterialPropertyBlock* properties = nullptr);
    // Empties the list; the storage is kept, so refilling it every frame does not allocate.
    void Clear() { size_ = 0; }
    std::size_t size() const { return size_; }
    std::span<const DrawCommand> commands() const { return {commands_.data(), size_}; }

    // What a camera keeps: it expires when this buffer is destroyed.
    std::weak_ptr<const CommandBuffer> reference() const { return self_; }

private:
    std::shared_ptr<const CommandBuffer> self_;  // owns nothing: only marks this buffer as alive
    std::vector<DrawCommand> commands_;
    std::size_t size_ = 0;
};

}  // namespace Host
