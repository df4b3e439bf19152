/*
 * Records draws into slots that outlive Clear: a later draw overwrites an old command and reuses
 * its matrix storage. Validation comes first, so a draw it rejects by throwing leaves the list
 * unchanged.
 */
#include "host/CommandBuffer.h"

#include "host/DrawValidation.h"

namespace Host {

void CommandBuffer::DrawMeshInstanced(const Mesh& mesh, int subMesh, const Material& material, int pass,
                                      std::span<const Matrix4x4> matrices, int count,
                                      const MaterialPropertyBlock* properties) {
    ValidateDraw(mesh, subMesh, pass, matrices.size(), count, properties);
    if (count == 0) return;
    if (size_ == commands_.size()) commands_.emplace_back();
    DrawCommand& c = commands_[size_++];
    c.mesh = &mesh;
    c.subMesh = subMesh;
    c.material = &material;
    c.pass = pass;
    c.count = count;
    c.matrices.assign(matrices.begin(), matrices.begin() + count);
    // A reused slot still holds its earlier properties, so a draw without any must clear them.
    if (properties)
        c.properties = *properties;
    else
        c.properties.Clear();
}

}  // namespace Host
