/*
 * Keeps the shader programs in one table by name, filled with the built-ins on first use. Adding a
 * program scans its GLSL text for the properties a draw may or must supply, and stamps it with the
 * next generation number. A program registered later first passes the build checks, under their
 * own mutex, and then enters the table under the table's mutex. Lookups take the table's mutex and
 * return copies or shared pointers, so a result outlives a later replacement.
 */
#include "host/ShaderLibrary.h"

#include "ContentShaders.h"
#include "host/Debug.h"
#include "host/Shader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <utility>

namespace Host {
namespace {

// Vertex inputs 0 to 2 are the mesh layout; per-instance inputs are named after their property.
constexpr const char* kUnlitVertex = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inUV;
in mat4 _instanceMatrix;
in vec4 _color;
uniform mat4 _ViewProj;
out vec2 uv;
out vec4 tint;
void main() {
    gl_Position = _ViewProj * _instanceMatrix * vec4(inPosition, 1.0);
    uv = inUV;
    tint = _color;
}
)";

// With _UseTexture left at zero the texel is plain white and the texture is not sampled, which is
// why both _UseTexture and _MainTex can be optional.
constexpr const char* kUnlitFragment = R"(#version 330 core
in vec2 uv;
in vec4 tint;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _UseTexture;
out vec4 fragColor;
void main() {
    vec4 texel = _UseTexture > 0.5 ? texture(_MainTex, uv) : vec4(1.0);
    fragColor = texel * tint * _Color;
}
)";

// The colour comes from the mesh's vertices here, so this program has no per-instance _color to
// supply.
constexpr const char* kVertexColorVertex = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inUV;
in mat4 _instanceMatrix;
uniform mat4 _ViewProj;
out vec4 color;
void main() {
    gl_Position = _ViewProj * _instanceMatrix * vec4(inPosition, 1.0);
    color = inColor;
}
)";

constexpr const char* kVertexColorFragment = R"(#version 330 core
in vec4 color;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = color * _Color; }
)";

// Comments and preprocessor lines out, then one entry per statement (text up to ';', '{' or '}').
std::vector<std::string> Statements(const std::string& source) {
    std::string text;
    std::size_t i = 0;
    while (i < source.size()) {
        // A directive counts only when '#' is the first character of its line.
        const bool lineStart = i == 0 || source[i - 1] == '\n';
        if (source.compare(i, 2, "//") == 0 || (lineStart && source[i] == '#')) {
            // Stops at the newline rather than after it, so the next pass copies it and the line
            // below is seen as a line start. A comment on the last line ends at the end of the
            // text.
            i = std::min(source.find('\n', i), source.size());
        } else if (source.compare(i, 2, "/*") == 0) {
            const std::size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? source.size() : end + 2;
            text += ' ';
        } else {
            text += source[i++];
        }
    }
    std::vector<std::string> statements(1);
    for (char c : text) {
        if (c == ';' || c == '{' || c == '}')
            statements.emplace_back();
        else
            statements.back() += c;
    }
    return statements;
}

// Splits a statement into identifiers and numbers, keeping '=', '[', '(' and ')' as words of their
// own because Collect looks for most of them. "uniform float w[4]" gives uniform, float, w, [, 4.
std::vector<std::string> Words(const std::string& statement) {
    std::vector<std::string> words(1);
    for (char c : statement) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            words.back() += c;
        } else {
            // The last entry is the word being built; a run of separators must not leave empty
            // ones behind.
            if (!words.back().empty()) words.emplace_back();
            if (c == '=' || c == '[' || c == '(' || c == ')') words.back() = c, words.emplace_back();
        }
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

// Adds the uniforms of a stage, and with `inputs` its vertex inputs that have no layout location.
void Collect(const std::string& source, bool inputs, std::vector<std::string>& names) {
    for (const std::string& statement : Statements(source)) {
        std::vector<std::string> words = Words(statement);
        bool layout = false;
        if (!words.empty() && words[0] == "layout") {
            layout = true;
            // Drops the qualifier up to its closing bracket: "layout(location = 0) in vec3
            // inPosition" becomes "in vec3 inPosition". The flag remembers that it was there, so
            // such an input is skipped while a uniform with a layout still counts.
            const auto close = std::find(words.begin(), words.end(), ")");
            words.erase(words.begin(), close == words.end() ? words.end() : close + 1);
        }
        if (words.empty() || !(words[0] == "uniform" || (inputs && !layout && words[0] == "in"))) continue;
        // The name is the last word before an initialiser or an array size.
        const auto end =
            std::find_if(words.begin(), words.end(), [](const std::string& w) { return w == "=" || w == "["; });
        // A declaration needs a qualifier, a type and a name. The header of a uniform block,
        // "uniform Block", has two words and is passed over.
        if (end - words.begin() < 3) continue;
        const std::string& name = *(end - 1);
        // The mesh's own inputs are the device's, with or without a layout location.
        if (name.rfind("gl_", 0) == 0 || name == "inPosition" || name == "inColor" || name == "inUV") continue;
        names.push_back(name);
    }
}

// Turns both stages into sorted id lists. For "Host/Unlit" the declared names are _instanceMatrix,
// _color, _ViewProj, _MainTex, _Color and _UseTexture, of which only _color and _Color are needed.
std::shared_ptr<const ShaderProperties> Parse(const ShaderSource& source) {
    std::vector<std::string> names;
    Collect(source.vertex, true, names);
    // The fragment stage's inputs are the vertex stage's outputs, not something a draw supplies,
    // so only its uniforms are collected.
    Collect(source.fragment, false, names);
    auto properties = std::make_shared<ShaderProperties>();
    for (const std::string& name : names) {
        const int id = Shader::PropertyToID(name);
        properties->declared.push_back(id);
        const bool optional = std::find(source.optional.begin(), source.optional.end(), name) != source.optional.end();
        if (!optional && name != "_ViewProj" && name != "_instanceMatrix") properties->needed.push_back(id);
    }
    // A uniform used in both stages was added twice. Sorting brings the equal ids together for
    // unique, and Declares relies on the order for its binary search.
    for (auto* ids : {&properties->declared, &properties->needed}) {
        std::sort(ids->begin(), ids->end());
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    }
    return properties;
}

struct Entry {
    ShaderSource source;
    std::shared_ptr<const ShaderProperties> properties;
    std::uint64_t revision = 0;
};

// The battle sprite programs are game content (content/shaders/, packaged with the assets) built
// in from the same files: "quor/Universal", the ground shadow "common/commonshadow" and the HUD
// canvases' "MyParticles/Alpha Blended".
constexpr const char* kUniversalVertex = ContentShaders::quor_Universal_vert;
constexpr const char* kUniversalFragment = ContentShaders::quor_Universal_frag;
constexpr const char* kShadowVertex = ContentShaders::common_commonshadow_vert;
constexpr const char* kShadowFragment = ContentShaders::common_commonshadow_frag;

struct Library {
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> byName;
    std::atomic<std::uint64_t> generation{0};
    std::mutex checksMutex;  // held while checks run, so a device cannot go away under its own check
    std::map<int, ShaderLibrary::BuildCheck> checks;
    int nextCheck = 1;
    // Takes no lock itself: Register holds the table's mutex, and the constructor runs before
    // anyone else can reach the library.
    void Add(ShaderSource source) {
        // The name is copied first because the source is moved away below.
        std::string key = source.name;
        auto properties = Parse(source);
        // fetch_add returns the old count, hence the + 1: the five built-ins get revisions 1 to 5,
        // and the next registration gets 6.
        const std::uint64_t revision = generation.fetch_add(1) + 1;
        byName[key] = {std::move(source), std::move(properties), revision};
    }
    Library() {
        Add({"Host/Unlit", kUnlitVertex, kUnlitFragment, {"_MainTex", "_UseTexture"}});
        Add({"Host/VertexColor", kVertexColorVertex, kVertexColorFragment});
        Add({"quor/Universal", kUniversalVertex, kUniversalFragment});
        Add({"common/commonshadow", kShadowVertex, kShadowFragment});
        Add({"MyParticles/Alpha Blended", ContentShaders::MyParticles_Alpha_Blended_vert,
             ContentShaders::MyParticles_Alpha_Blended_frag});
    }
};

Library& library() {
    // Built on the first call, which C++ makes thread-safe, so lookups also work while other
    // statics are still being initialised.
    static Library instance;
    return instance;
}

}  // namespace

std::optional<ShaderSource> ShaderLibrary::Find(std::string_view name) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    auto it = l.byName.find(name);
    if (it == l.byName.end()) return std::nullopt;
    return it->second.source;
}

std::shared_ptr<const ShaderProperties> ShaderLibrary::Properties(std::string_view name) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    auto it = l.byName.find(name);
    return it == l.byName.end() ? nullptr : it->second.properties;
}

bool ShaderProperties::Declares(int id) const { return std::binary_search(declared.begin(), declared.end(), id); }

bool ShaderLibrary::Exists(std::string_view name) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.byName.find(name) != l.byName.end();
}

bool ShaderLibrary::Register(ShaderSource source) {
    Library& l = library();
    {
        // The table's mutex is not held here, so a check may look programs up. It must not
        // register a program or add or remove a check, since this mutex is not recursive.
        std::lock_guard checksLock(l.checksMutex);
        for (auto& [handle, check] : l.checks) {
            std::string error;
            // The first refusal ends the loop before the table is touched, so neither the old
            // program nor the generation changes. With no checks added, every source is accepted.
            if (!check(source, error)) {
                Debug::LogError("Shader " + source.name + " refused, the working one stays: " + error);
                return false;
            }
        }
    }
    std::lock_guard lock(l.mutex);
    l.Add(std::move(source));
    return true;
}

// The new check applies to later registrations; programs already in the table are not run through
// it.
int ShaderLibrary::AddBuildCheck(BuildCheck check) {
    Library& l = library();
    std::lock_guard lock(l.checksMutex);
    const int handle = l.nextCheck++;
    l.checks.emplace(handle, std::move(check));
    return handle;
}

void ShaderLibrary::RemoveBuildCheck(int handle) {
    Library& l = library();
    // Waits for a registration that is running its checks, so once this returns the check is no
    // longer in use and what it refers to may be destroyed. An unknown handle does nothing.
    std::lock_guard lock(l.checksMutex);
    l.checks.erase(handle);
}

// Read without the mutex. The count rises while Register holds that mutex, so a caller that sees
// the new count and then asks for a Revision waits until the entry is stored.
std::uint64_t ShaderLibrary::Generation() { return library().generation.load(std::memory_order_acquire); }

std::uint64_t ShaderLibrary::Revision(std::string_view name) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    auto it = l.byName.find(name);
    return it == l.byName.end() ? 0 : it->second.revision;
}

std::vector<std::string> ShaderLibrary::Names() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    std::vector<std::string> names;
    for (auto& [name, source] : l.byName) names.push_back(name);
    return names;
}

}  // namespace Host
