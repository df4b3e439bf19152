#pragma once
// Readable names of C++ types and symbols, for logs and ToString texts.
#include <optional>
#include <string>
#include <typeinfo>

namespace Util {

// The demangled form of a mangled name; nothing when it is not one.
std::optional<std::string> Demangle(const char* mangled);
// The type's full name, namespaces included; its mangled name when it cannot be demangled.
std::string TypeName(const std::type_info& type);
// TypeName without what precedes its last "::".
std::string ClassName(const std::type_info& type);

}  // namespace Util
