#pragma once
// The base of the program's lazily created process-wide managers:
//   class GameInstance : public Util::TSingleton<GameInstance> { ... };
// Instance() creates T on first access, stores it, then runs its Init(). Dispose() clears the
// stored instance so that the next access creates a new T; the disposed object stays alive (its
// operations still answer, as a disposed object's do) until ReleaseDisposed() at a safe point or
// the end of the process. Creation is not guarded: a first access must not race another.
#include <memory>
#include <vector>

namespace Util {

template <class T>
class TSingleton {
public:
    TSingleton(const TSingleton&) = delete;
    TSingleton& operator=(const TSingleton&) = delete;
    virtual ~TSingleton() = default;

    static T* Instance() {
        if (_instance) return _instance;
        _instance = new T();  // stored first, so an access from inside Init() sees it
        static_cast<TSingleton*>(_instance)->Init();
        return _instance;
    }
    // Whether an instance exists, without creating one.
    static bool HasInstance() { return _instance != nullptr; }

    virtual void Init() {}
    virtual void Dispose() {
        if (_instance != this) return;
        Disposed().emplace_back(_instance);
        _instance = nullptr;
    }

    // Destroys every disposed instance of T; call where none of them can be on the stack.
    static void ReleaseDisposed() { Disposed().clear(); }

protected:
    TSingleton() = default;

private:
    static std::vector<std::unique_ptr<T>>& Disposed() {
        static auto* list = new std::vector<std::unique_ptr<T>>();  // freed by ReleaseDisposed only
        return *list;
    }
    inline static T* _instance = nullptr;
};

}  // namespace Util
