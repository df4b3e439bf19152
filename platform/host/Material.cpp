/*
 * Keeps a material's shader property values in one map from property id to variant. Setting a name
 * again replaces its value even when the kind differs, so a name holds one value at a time. The
 * typed getters go through GetProperty and then check the kind.
 */
#include "host/Material.h"

#include "host/Shader.h"
#include "host/ShaderLibrary.h"

#include <stdexcept>

namespace Host {

Material::Material(std::string_view shaderName) : shaderName_(shaderName) {
    if (!ShaderLibrary::Exists(shaderName)) throw std::invalid_argument("no shader named \"" + shaderName_ + "\"");
}

void Material::SetFloat(std::string_view name, float value) { properties_[Shader::PropertyToID(name)] = value; }
void Material::SetVector(std::string_view name, const Vector4& value) {
    properties_[Shader::PropertyToID(name)] = value;
}
void Material::SetMatrix(std::string_view name, const Matrix4x4& value) {
    properties_[Shader::PropertyToID(name)] = value;
}
void Material::SetTexture(std::string_view name, std::shared_ptr<const Texture2D> texture) {
    properties_[Shader::PropertyToID(name)] = std::move(texture);
}
void Material::SetTexture(std::string_view name, std::shared_ptr<const Texture2DArray> texture) {
    properties_[Shader::PropertyToID(name)] = std::move(texture);
}

// A texture set to a null pointer still counts as present, since only the key is looked up.
bool Material::HasProperty(std::string_view name) const { return properties_.count(Shader::PropertyToID(name)) != 0; }

// Returns the value whatever kind it holds; the pointer refers into the map, so a later set of the
// same name changes what it points at.
const Material::Value* Material::GetProperty(std::string_view name) const {
    auto it = properties_.find(Shader::PropertyToID(name));
    return it == properties_.end() ? nullptr : &it->second;
}

float Material::GetFloat(std::string_view name) const {
    const Value* v = GetProperty(name);
    // get_if gives null for another kind, so a property set as a Vector4 reads as 0 here.
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : 0.0f;
}

Vector4 Material::GetVector(std::string_view name) const {
    const Value* v = GetProperty(name);
    const Vector4* f = v ? std::get_if<Vector4>(v) : nullptr;
    return f ? *f : Vector4{};
}

}  // namespace Host
