#pragma once
// A shader found by name with its property values, a render queue and a blend mode. Copies are
// independent materials with the same values.
#include "host/Matrix4x4.h"
#include "host/Texture.h"
#include "host/Texture2DArray.h"
#include "host/Vector4.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace Host {

enum class BlendMode { Opaque, Alpha, Additive };

namespace RenderQueue {
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int Transparent = 3000;
constexpr int FirstTransparent = 2501;  // queues above 2500 draw in the transparent pass
}  // namespace RenderQueue

class Material {
public:
    using Value = std::variant<float, Vector4, Matrix4x4, std::shared_ptr<const Texture2D>,
                               std::shared_ptr<const Texture2DArray>>;

    // Throws std::invalid_argument when no shader has that name.
    explicit Material(std::string_view shaderName);

    const std::string& shaderName() const { return shaderName_; }
    int renderQueue = RenderQueue::Geometry;
    BlendMode blendMode = BlendMode::Opaque;
    bool enableInstancing = false;

    void SetFloat(std::string_view name, float value);
    void SetVector(std::string_view name, const Vector4& value);
    void SetColor(std::string_view name, const Color& value) { SetVector(name, Vector4(value)); }
    void SetMatrix(std::string_view name, const Matrix4x4& value);
    void SetTexture(std::string_view name, std::shared_ptr<const Texture2D> texture);
    void SetTexture(std::string_view name, std::shared_ptr<const Texture2DArray> texture);
    void SetFloat(int id, float value) { properties_[id] = value; }
    void SetVector(int id, const Vector4& value) { properties_[id] = value; }
    bool HasProperty(std::string_view name) const;
    // Null when the property is absent or of another kind.
    const Value* GetProperty(std::string_view name) const;
    float GetFloat(std::string_view name) const;     // 0 when absent
    Vector4 GetVector(std::string_view name) const;  // zero when absent

    const std::map<int, Value>& properties() const { return properties_; }

private:
    std::string shaderName_;
    std::map<int, Value> properties_;
};

}  // namespace Host
