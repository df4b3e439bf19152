#pragma once
// Per-draw values that override a material's, and the per-instance arrays of an instanced draw:
// an instance attribute of the shader named like an array here reads element i for instance i.
#include "host/Matrix4x4.h"
#include "host/Vector4.h"

#include <map>
#include <string_view>
#include <vector>

namespace Host {

class MaterialPropertyBlock {
public:
    MaterialPropertyBlock() = default;
    MaterialPropertyBlock(const MaterialPropertyBlock&) = default;
    MaterialPropertyBlock(MaterialPropertyBlock&&) noexcept = default;
    // Copies into the arrays already held under the same names, so that a block copied every frame
    // (as a command buffer does) allocates nothing once the sizes settle.
    MaterialPropertyBlock& operator=(const MaterialPropertyBlock& other);
    MaterialPropertyBlock& operator=(MaterialPropertyBlock&&) noexcept = default;

    void SetFloat(std::string_view name, float value);
    void SetVector(std::string_view name, const Vector4& value);
    void SetFloatArray(std::string_view name, const std::vector<float>& values);
    void SetVectorArray(std::string_view name, const std::vector<Vector4>& values);
    void SetMatrixArray(std::string_view name, const std::vector<Matrix4x4>& values);
    void SetFloatArray(int id, const std::vector<float>& values);
    void SetVectorArray(int id, const std::vector<Vector4>& values);
    void SetMatrixArray(int id, const std::vector<Matrix4x4>& values);
    void Clear();
    bool isEmpty() const;

    // Keyed by Shader::PropertyToID.
    const std::map<int, float>& floats() const { return floats_; }
    const std::map<int, Vector4>& vectors() const { return vectors_; }
    const std::map<int, std::vector<float>>& floatArrays() const { return floatArrays_; }
    const std::map<int, std::vector<Vector4>>& vectorArrays() const { return vectorArrays_; }
    const std::map<int, std::vector<Matrix4x4>>& matrixArrays() const { return matrixArrays_; }

    friend bool operator==(const MaterialPropertyBlock&, const MaterialPropertyBlock&) = default;

private:
    std::map<int, float> floats_;
    std::map<int, Vector4> vectors_;
    std::map<int, std::vector<float>> floatArrays_;
    std::map<int, std::vector<Vector4>> vectorArrays_;
    std::map<int, std::vector<Matrix4x4>> matrixArrays_;
};

}  // namespace Host
