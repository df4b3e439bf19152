#include "host/DrawValidation.h"

#include "host/MaterialPropertyBlock.h"
#include "host/Mesh.h"

#include <stdexcept>
#include <string>

namespace Host {

void ValidateDraw(const Mesh& mesh, int subMesh, int pass, std::size_t matrixCount, int count,
                  const MaterialPropertyBlock* properties) {
    if (count < 0 || static_cast<std::size_t>(count) > matrixCount)
        throw std::invalid_argument("draw of " + std::to_string(count) + " instances with " +
                                    std::to_string(matrixCount) + " matrices");
    if (subMesh < 0 || subMesh >= mesh.subMeshCount())
        throw std::invalid_argument("draw of sub-mesh " + std::to_string(subMesh) + " of a mesh with " +
                                    std::to_string(mesh.subMeshCount()));
    if (pass != 0)
        throw std::invalid_argument("draw with shader pass " + std::to_string(pass) + "; shaders have one pass");
    if (!properties) return;
    const auto size = static_cast<std::size_t>(count);
    for (auto& [id, a] : properties->floatArrays())
        if (a.size() < size) throw std::invalid_argument("per-instance float array shorter than the instance count");
    for (auto& [id, a] : properties->vectorArrays())
        if (a.size() < size) throw std::invalid_argument("per-instance vector array shorter than the instance count");
    for (auto& [id, a] : properties->matrixArrays())
        if (a.size() < size) throw std::invalid_argument("per-instance matrix array shorter than the instance count");
}

}  // namespace Host
