#pragma once
// The checks every draw passes, the same for every device and for command buffers.
#include <cstddef>

namespace Host {

class Material;
class Mesh;
class MaterialPropertyBlock;

// Throws std::invalid_argument: a negative count or one beyond the matrices, a missing sub-mesh,
// a pass other than 0, or a per-instance array shorter than the count.
void ValidateDraw(const Mesh& mesh, int subMesh, int pass, std::size_t matrixCount, int count,
                  const MaterialPropertyBlock* properties);

}  // namespace Host

namespace Host {

// Throws std::invalid_argument: the material or the block names a property its shader does not
// declare, or the shader needs a property that neither gives a value for.
void ValidateProperties(const Material& material, const MaterialPropertyBlock* properties);

}  // namespace Host
