#pragma once
// The render layers of a battle, in drawing order.
namespace Engine {

enum class RenderLayer : int {
    RL_EffectShadow = 0,
    RL_BkgEffect = 1,
    RL_Hero = 2,
    RL_Monster = 3,
    RL_Effect = 4,
    RL_Common = 5
};

inline constexpr int RenderLayerCount = 6;

// The layer's name as written in code ("RL_Hero"); "" for a value outside the enumeration.
inline const char* RenderLayerName(int layer) {
    static const char* const names[RenderLayerCount] = {"RL_EffectShadow", "RL_BkgEffect", "RL_Hero",
                                                        "RL_Monster",      "RL_Effect",    "RL_Common"};
    return layer >= 0 && layer < RenderLayerCount ? names[layer] : "";
}

}  // namespace Engine
