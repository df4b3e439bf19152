#pragma once
// Constants shared by several subsystems: the platform folder of the asset bundles, tint colours of
// the battle views, shader property ids and a few numbers.
#include "host/Math.h"

#include <string_view>

class ConstDefine {
public:
    static constexpr int GRAVITY = 20;
    static constexpr float CONFIG_PLACE = 0.01f;
    static constexpr float CONFIG_PLACE_TIME = 0.001f;
    static constexpr int INVALID_MAP_INDEX = -1;
    static constexpr std::string_view ResourcePath = "";

    // Half a turn about the up axis.
    static const Host::Quaternion revertQuat;

    // Shader property ids of "_TintColor" and "_Color".
    static const int TINT_COLOR_ID;
    static const int COLOR_ID;

    static constexpr Host::Color32 white{255, 255, 255, 255};
    // Black and gray are fully transparent: they are bases for colour arithmetic, not drawn as such.
    static constexpr Host::Color32 black{0, 0, 0, 0};
    static constexpr Host::Color32 gray{125, 125, 125, 0};
    static constexpr Host::Color32 collision{255, 192, 0, 255};

    static constexpr Host::Vector2 selectAlpha{102.0f, 13.0f};
    static constexpr Host::Vector2 collisionAlpha{90.0f, 13.0f};

    // The platform folder of the asset bundles.
    static constexpr std::string_view osDir = "android";
};
