#pragma once
// Shaders as the engine names them. Only the property-name table exists so far.
#include <string>
#include <string_view>

namespace Host {

class Shader {
public:
    // The process-wide id of a shader property name: the same name always gives the same id, and
    // different names different ids. Thread-safe.
    static int PropertyToID(std::string_view name);
    // The name of an id PropertyToID gave; empty for any other id.
    static std::string PropertyName(int id);
};

}  // namespace Host
