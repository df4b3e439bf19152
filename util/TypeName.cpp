/*
 * Each function builds on the one before: demangle through the C++ ABI, fall back to the raw name,
 * then cut the qualifiers.
 */
#include "util/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Util {

std::optional<std::string> Demangle(const char* mangled) {
    int status = 0;
    // The demangler allocates its result with malloc, so free must release it.
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                           &std::free);
    if (status != 0 || !name) return std::nullopt;
    return std::string(name.get());
}

std::string TypeName(const std::type_info& type) { return Demangle(type.name()).value_or(type.name()); }

std::string ClassName(const std::type_info& type) {
    const std::string name = TypeName(type);
    const auto colon = name.rfind("::");
    // Skips both colons: "Util::Foo" gives "Foo".
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace Util
