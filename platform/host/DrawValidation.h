#pragma once
// The checks every draw passes, the same for every device and for command buffers.
#include <cstddef>

namespace Host {

class Mesh;
class MaterialPropertyBlock;

// Throws std::invalid_argument: a negative count or one beyond the matrices, a missing sub-mesh,
// a pass other than 0, or a per-instance array shorter than the count.
void ValidateDraw(const Mesh& mesh, int subMesh, int pass, std::size_t matrixCount, int count,
                  const MaterialPropertyBlock* properties);

}  // namespace Host
