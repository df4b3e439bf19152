#pragma once
// A static toolbox of the engine core, exported to the Lua UI.
#include "engine/DateTime.h"
#include "host/Math.h"
#include "host/ShaderLibrary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Host {
class GameObject;
class Transform;
}  // namespace Host

namespace Engine {

class Utils {
public:
    // Lua scripts and UI packages always come from asset bundles.
    static bool IsLoadLuaFromAssetBundle() { return true; }
    static bool IsLoadUIFromAssetBundle() { return true; }

    // The engine's shader of that name; when it has none, the shader manager's (which logs a miss).
    static std::optional<Host::ShaderSource> GetShader(std::string_view name);
    // Editor builds only re-bind shaders; there is nothing to do here.
    static void SetEditorShader(Host::GameObject* /*object*/) {}

    // `strName` under `tf`: a direct child's name, or a path of child names "a/b"; when that finds
    // nothing, each direct child in order is searched the same way, depth first; the first hit, or
    // null (also for a null `tf`).
    static Host::Transform* FindTransform(const Host::Transform* tf, std::string_view strName);
    // Destroys the scene object of every child of `trans` (at the end of the frame), then detaches
    // the children at once. Null is ignored.
    static void DestroyChildren(Host::Transform* trans);

    // Tolerant parsing of texts from tables and the Lua UI. GetBool: false for null and "0", true for
    // every other text. The numbers (invariant, surrounding blanks and a sign allowed, floats also with
    // thousands separators and an exponent) are 0 when the text is null or does not parse whole.
    static bool GetBool(const char* text) { return text != nullptr && GetBool(std::string_view(text)); }
    static bool GetBool(std::string_view text) { return text != "0"; }
    static std::uint32_t GetUInt(const char* text) { return text ? GetUInt(std::string_view(text)) : 0; }
    static std::uint32_t GetUInt(std::string_view text);
    static int GetInt(const char* text) { return text ? GetInt(std::string_view(text)) : 0; }
    static int GetInt(std::string_view text);
    static std::int64_t GetLong(const char* text) { return text ? GetLong(std::string_view(text)) : 0; }
    static std::int64_t GetLong(std::string_view text);
    static float GetFloat(const char* text) { return text ? GetFloat(std::string_view(text)) : 0.0f; }
    static float GetFloat(std::string_view text);

    // The element at `index` of a list of texts, through the single-text forms; a null list or an
    // index outside it gives false, "" or 0.
    static bool GetBool(const std::vector<std::string>* list, int index);
    static std::string GetString(const std::vector<std::string>* list, int index);
    static int GetInt(const std::vector<std::string>* list, int index);
    static std::int64_t GetLong(const std::vector<std::string>* list, int index);
    static float GetFloat(const std::vector<std::string>* list, int index);

    // The angle from `from` to `to` in degrees, 0 to 360, turning the way that makes the cross
    // product point up; two equal vectors give 360.
    static float AngleVector360(const Host::Vector3& from, const Host::Vector3& to);

    // The resource name and the lower-cased bundle path of a UI texture named by path:
    // "UI/Icons/Hero_01.png" gives "hero_01" and "android/res/ui/icons/hero_01.bin".
    static void GetResName(std::string_view strName, std::string& strResName, std::string& strResPath);

    // Unix time <-> local date and time, in the zone rules of the process (daylight saving included).
    // GetTimeStamp of a local (or unspecified) date is its Unix time, of a universal date likewise;
    // fractions of a second are cut toward zero.
    static DateTime GetDateTime(std::int64_t nTimeStamp);
    static std::int64_t GetTimeStamp(const DateTime& date);
    static DateTime GetLocalTimeWithDateTime();
    static std::int64_t GetLocalTimeWithTimeStamp();

    // Splits at the last `splitChar`: false (both outputs unchanged) when there is none; otherwise
    // strKey takes the text before it unless that is empty, strValue the text after it unless that is
    // empty, and true.
    static bool GetSplitStringByLast(std::string_view strSrc, char splitChar, std::string& strKey,
                                     std::string& strValue);

    // The battle random generator of the native battle library.
    static void ToolSet_InitRandSeed(int seed);
    static int ToolSet_GetRand(int max);
    static void ToolSet_RandDiscard(int value);

    // Unpacks the zip archive at zipPath into outDir; the native result unchanged (negative: failed).
    static int TOOLUnCompress(const std::string& zipPath, const std::string& outDir);
};

}  // namespace Engine
