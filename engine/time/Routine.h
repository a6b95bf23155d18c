#pragma once
// Timed routines: C++20 coroutines owned by the component that starts them.
//
//   engine::Routine Flash(float t) {
//       co_await engine::WaitForSeconds(t);   // game seconds; resumes in a later frame
//       ...
//   }
//   StartCoroutine(Flash(0.2f));
//
// A routine runs at once up to its first wait. It resumes in frame step 4 of the first later frame
// whose game time has reached the end of the wait (never in the frame it started waiting). It is
// dropped, unfinished, when its component's object is deactivated or destroyed: nothing after the
// wait ever runs then, so the body may use `this` freely.
#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class Routine {
public:
    struct promise_type {
        double wakeTime = 0.0;
        long long waitFrame = 0; // frame in which the routine started its current wait
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    /// Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(handle_, {}); }
    bool Valid() const { return static_cast<bool>(handle_); }

private:
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

/// Waits `seconds` of game time (zero or less: until the next frame).
struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

} // namespace engine
