/*
 * Holds the non-template half of the event bus: the shared instance, the lookup, and the throwing
 * and logging that the header's templates call. A dispatch goes through Find, then a type check,
 * then the handlers; the logged forms end in one of the two failure loggers here.
 */
#include "engine/EventDispatcher.h"

#include "engine/EngineLogger.h"
#include "util/Exceptions.h"
#include "util/MainThread.h"
#include "util/StringFormat.h"
#include "util/TypeName.h"

#include <string>

namespace Engine {

EventDispatcher& EventDispatcher::Global() {
    // Never destroyed: holders may still unregister from static destructors at exit.
    static EventDispatcher* const global = new EventDispatcher();
    return *global;
}

void EventDispatcher::DispatchEvent(int id) { InvokeLogged<void()>(id); }

void EventDispatcher::ClearEventListener() { listeners_.clear(); }

// Null means the id has no entry; an entry whose list is null has lost its handlers, and Invoke
// treats both alike. The pointer dies if the entry is erased, so Invoke copies the handlers before
// running them.
const EventDispatcher::Entry* EventDispatcher::Find(int id) const {
    QUOR_ASSERT_MAIN_THREAD("EventDispatcher");
    const auto it = listeners_.find(id);
    return it == listeners_.end() ? nullptr : &it->second;
}

void EventDispatcher::ThrowTypeMismatch(int id, const std::type_info& held, const std::type_info& given) {
    throw Util::ArgumentException(
        Util::Format("Delegates must be of the same type: event {0} holds '{1}' handlers, not '{2}'.", id,
                     Util::TypeName(held), Util::TypeName(given)));
}

void EventDispatcher::ThrowInvalidCast(const std::type_info& held, const std::type_info& wanted) {
    throw Util::InvalidCastException(Util::Format("Unable to cast object of type '{0}' to type '{1}'.",
                                                  Util::TypeName(held), Util::TypeName(wanted)));
}

void EventDispatcher::LogFailure(const std::exception& e) {
    EngineLogger::LogError(e.what());
    EngineLogger::LogError(Util::StackTraceOf(e));
}

// Reached for thrown values not derived from std::exception, which carry no message to log.
void EventDispatcher::LogUnknownFailure() {
    EngineLogger::LogError("Unknown exception");
    EngineLogger::LogError(Util::CurrentStackTrace());
}

}  // namespace Engine
