/*
 * Computes, during static initialisation, the constants that need host calls and so are not
 * constexpr.
 */
#include "engine/ConstDefine.h"

#include "host/Shader.h"

const Host::Quaternion ConstDefine::revertQuat = Host::Quaternion::AngleAxis(180.0f, Host::Vector3::up());
const int ConstDefine::TINT_COLOR_ID = Host::Shader::PropertyToID("_TintColor");
const int ConstDefine::COLOR_ID = Host::Shader::PropertyToID("_Color");
