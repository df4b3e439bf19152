/*
 * Holds each kind of value in its own map keyed by property id, so setting a float does not remove
 * a vector stored under the same name. The array setters that take a name resolve it to an id and
 * pass on to the id overloads. Copy assignment updates the five maps one by one, reusing the
 * storage they already hold.
 */
#include "host/MaterialPropertyBlock.h"

#include "host/Shader.h"

#include <iterator>

namespace Host {
namespace {

// Makes one map equal to the other while keeping the nodes of shared keys: when keys {1, 2}
// receive {2, 3}, 1 is erased, 2 is overwritten in place and 3 is added.
template <class Map>
void AssignReusing(Map& to, const Map& from) {
    // erase returns the following iterator, so the loop never advances from an erased node.
    for (auto it = to.begin(); it != to.end();) it = from.count(it->first) ? std::next(it) : to.erase(it);
    // try_emplace leaves an existing value alone, so a vector assigned here can reuse its
    // capacity.
    for (const auto& [key, value] : from) to.try_emplace(key).first->second = value;
}

}  // namespace

MaterialPropertyBlock& MaterialPropertyBlock::operator=(const MaterialPropertyBlock& other) {
    if (this == &other) return *this;
    AssignReusing(floats_, other.floats_);
    AssignReusing(vectors_, other.vectors_);
    AssignReusing(floatArrays_, other.floatArrays_);
    AssignReusing(vectorArrays_, other.vectorArrays_);
    AssignReusing(matrixArrays_, other.matrixArrays_);
    return *this;
}

void MaterialPropertyBlock::SetFloat(std::string_view name, float value) {
    floats_[Shader::PropertyToID(name)] = value;
}
void MaterialPropertyBlock::SetVector(std::string_view name, const Vector4& value) {
    vectors_[Shader::PropertyToID(name)] = value;
}
void MaterialPropertyBlock::SetFloatArray(std::string_view name, const std::vector<float>& values) {
    SetFloatArray(Shader::PropertyToID(name), values);
}
void MaterialPropertyBlock::SetVectorArray(std::string_view name, const std::vector<Vector4>& values) {
    SetVectorArray(Shader::PropertyToID(name), values);
}
void MaterialPropertyBlock::SetMatrixArray(std::string_view name, const std::vector<Matrix4x4>& values) {
    SetMatrixArray(Shader::PropertyToID(name), values);
}
// assign() keeps the stored array's capacity, so refilling a block every frame does not allocate.
void MaterialPropertyBlock::SetFloatArray(int id, const std::vector<float>& values) {
    // The source must not be the array already stored under this id, since assign() requires a
    // range from outside the vector it fills.
    floatArrays_[id].assign(values.begin(), values.end());
}
void MaterialPropertyBlock::SetVectorArray(int id, const std::vector<Vector4>& values) {
    vectorArrays_[id].assign(values.begin(), values.end());
}
void MaterialPropertyBlock::SetMatrixArray(int id, const std::vector<Matrix4x4>& values) {
    matrixArrays_[id].assign(values.begin(), values.end());
}

// Drops the stored arrays along with their keys, so the next set of an array has to allocate
// again.
void MaterialPropertyBlock::Clear() {
    floats_.clear();
    vectors_.clear();
    floatArrays_.clear();
    vectorArrays_.clear();
    matrixArrays_.clear();
}

// An array set with no elements still counts as content, because the maps are tested for keys.
bool MaterialPropertyBlock::isEmpty() const {
    return floats_.empty() && vectors_.empty() && floatArrays_.empty() && vectorArrays_.empty() &&
           matrixArrays_.empty();
}

}  // namespace Host
