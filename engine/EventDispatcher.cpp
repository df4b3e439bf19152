#include "engine/EventDispatcher.h"

#include "engine/EngineLogger.h"
#include "util/Exceptions.h"
#include "util/MainThread.h"
#include "util/StringFormat.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>

namespace Engine {

namespace {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

EventDispatcher& EventDispatcher::Global() {
    // Never destroyed: holders may still unregister from static destructors at exit.
    static EventDispatcher* const global = new EventDispatcher();
    return *global;
}

void EventDispatcher::DispatchEvent(int id) { InvokeLogged<void()>(id); }

void EventDispatcher::ClearEventListener() { listeners_.clear(); }

const EventDispatcher::Entry* EventDispatcher::Find(int id) const {
    QUOR_ASSERT_MAIN_THREAD("EventDispatcher");
    const auto it = listeners_.find(id);
    return it == listeners_.end() ? nullptr : &it->second;
}

void EventDispatcher::ThrowTypeMismatch(int id, const std::type_info& held, const std::type_info& given) {
    throw Util::ArgumentException(
        Util::Format("Delegates must be of the same type: event {0} holds '{1}' handlers, not '{2}'.", id,
                     TypeName(held), TypeName(given)));
}

void EventDispatcher::ThrowInvalidCast(const std::type_info& held, const std::type_info& wanted) {
    throw Util::InvalidCastException(
        Util::Format("Unable to cast object of type '{0}' to type '{1}'.", TypeName(held), TypeName(wanted)));
}

void EventDispatcher::LogFailure(const std::exception& e) {
    EngineLogger::LogError(e.what());
    EngineLogger::LogError(Util::StackTraceOf(e));
}

void EventDispatcher::LogUnknownFailure() {
    EngineLogger::LogError("Unknown exception");
    EngineLogger::LogError(Util::CurrentStackTrace());
}

}  // namespace Engine
