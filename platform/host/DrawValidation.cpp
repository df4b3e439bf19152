/*
 * Refuses bad draws with std::invalid_argument before a backend sees them. ValidateDraw compares
 * only counts and indices and runs for every draw that goes through Device::DrawMeshInstanced.
 * ValidateProperties looks up the shader's declared properties by name and compares ids, so the
 * device runs it only while its property check is on and the draw has instances. Both stop at the
 * first problem, whose text becomes the exception's message.
 */
#include "host/DrawValidation.h"

#include "host/Material.h"
#include "host/MaterialPropertyBlock.h"
#include "host/Mesh.h"
#include "host/Shader.h"
#include "host/ShaderLibrary.h"

#include <stdexcept>
#include <string>

namespace Host {

void ValidateDraw(const Mesh& mesh, int subMesh, int pass, std::size_t matrixCount, int count,
                  const MaterialPropertyBlock* properties) {
    // The sign is tested first, so the cast only ever sees a count of zero or more. Spare matrices
    // are fine: 4 instances with 10 matrices pass.
    if (count < 0 || static_cast<std::size_t>(count) > matrixCount)
        throw std::invalid_argument("draw of " + std::to_string(count) + " instances with " +
                                    std::to_string(matrixCount) + " matrices");
    if (subMesh < 0 || subMesh >= mesh.subMeshCount())
        throw std::invalid_argument("draw of sub-mesh " + std::to_string(subMesh) + " of a mesh with " +
                                    std::to_string(mesh.subMeshCount()));
    if (pass != 0)
        throw std::invalid_argument("draw with shader pass " + std::to_string(pass) + "; shaders have one pass");
    if (!properties) return;
    // An array may be longer than the count but not shorter, or the last instances would have no
    // value: for 4 instances an array of 3 throws. With a count of 0 any length passes.
    const auto size = static_cast<std::size_t>(count);
    for (auto& [id, a] : properties->floatArrays())
        if (a.size() < size) throw std::invalid_argument("per-instance float array shorter than the instance count");
    for (auto& [id, a] : properties->vectorArrays())
        if (a.size() < size) throw std::invalid_argument("per-instance vector array shorter than the instance count");
    for (auto& [id, a] : properties->matrixArrays())
        if (a.size() < size) throw std::invalid_argument("per-instance matrix array shorter than the instance count");
}

namespace {

// A template because the maps share the id as key but differ in the type of their values.
template <class Map>
bool Has(const Map& map, int id) {
    return map.find(id) != map.end();
}

template <class Map>
void ExpectDeclared(const ShaderProperties& shader, const Map& map, const Material& material, const char* where) {
    // The where text tells the reader of the message whether the material or the block holds the
    // stray name.
    for (const auto& entry : map)
        if (!shader.Declares(entry.first))
            throw std::invalid_argument(std::string(where) + " names \"" + Shader::PropertyName(entry.first) +
                                        "\", which shader \"" + material.shaderName() + "\" does not have");
}

}  // namespace

void ValidateProperties(const Material& material, const MaterialPropertyBlock* properties) {
    const auto shader = ShaderLibrary::Properties(material.shaderName());
    if (!shader)
        throw std::invalid_argument("draw with shader \"" + material.shaderName() + "\", which does not exist");
    // Two directions are checked: first that whatever is given is declared by the shader, then
    // that whatever the shader needs is given.
    ExpectDeclared(*shader, material.properties(), material, "the material");
    if (properties) {
        ExpectDeclared(*shader, properties->floats(), material, "the property block");
        ExpectDeclared(*shader, properties->vectors(), material, "the property block");
        ExpectDeclared(*shader, properties->floatArrays(), material, "the property block");
        ExpectDeclared(*shader, properties->vectorArrays(), material, "the property block");
        ExpectDeclared(*shader, properties->matrixArrays(), material, "the property block");
    }
    // A needed value may come from the material or from any of the block's five maps. Only the id
    // is looked for, not the kind of value stored under it.
    for (int id : shader->needed) {
        if (Has(material.properties(), id)) continue;
        if (properties &&
            (Has(properties->floats(), id) || Has(properties->vectors(), id) || Has(properties->floatArrays(), id) ||
             Has(properties->vectorArrays(), id) || Has(properties->matrixArrays(), id)))
            continue;
        throw std::invalid_argument("draw with shader \"" + material.shaderName() + "\" gives no value for \"" +
                                    Shader::PropertyName(id) + "\"");
    }
}

}  // namespace Host
