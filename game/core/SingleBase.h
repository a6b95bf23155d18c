#pragma once
// Process-wide managers made on first use: `class LevelsMgr : public Mgr::SingleBase<LevelsMgr>`,
// reached as `LevelsMgr::Instance()`. The instance is stored only once its construction has
// finished, so a construction that throws leaves the slot empty and the next access tries again.
// Main thread only.
#include <cassert>
#include <memory>

namespace Mgr {

/// Keeps the reset hooks of every process-wide slot (singletons, the message bus) so tests can
/// start each World from a clean process state.
class SingletonRegistry {
public:
    using ResetFn = void (*)();
    /// Adds a hook (once per hook); called by a slot when it first fills.
    static void Track(ResetFn reset);
    /// Empties every tracked slot, the most recently tracked first. For tests and the play
    /// report's fresh runs only: the game itself never destroys its managers.
    static void ResetAllForTests();
};

template <class T>
class SingleBase {
public:
    SingleBase(const SingleBase&) = delete;
    SingleBase& operator=(const SingleBase&) = delete;
    virtual ~SingleBase() = default;

    /// The one instance, made with T's parameterless construction on first access.
    static T& Instance() {
        if (!instance_) {
            // A construction that reaches its own Instance() would recurse forever.
            assert(!constructing_ && "Instance() reached from inside T's own construction");
            constructing_ = true;
            struct Guard {
                ~Guard() { constructing_ = false; }
            } guard;
            std::unique_ptr<T> made = std::make_unique<T>();
            instance_ = std::move(made);
            SingletonRegistry::Track(&ResetInstance);
        }
        return *instance_;
    }

    /// True once the instance exists (does not create it).
    static bool HasInstance() { return instance_ != nullptr; }

    /// An empty hook; managers do their set-up in their construction.
    virtual void InitManager() {}

protected:
    SingleBase() = default;

private:
    static void ResetInstance() { instance_.reset(); }
    static inline std::unique_ptr<T> instance_;
    static inline bool constructing_ = false;
};

} // namespace Mgr
