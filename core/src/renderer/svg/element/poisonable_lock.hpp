#pragma once

// A value behind a mutex that remembers a holder which failed while holding it.
//
// C++ mutexes are not poisoned, so this stands in for it: a guard that is
// destroyed while an exception passes through its holder (an allocation that
// fails half-way through a map insert, a failure while a glyph set is being
// built) marks the lock poisoned, and every later `lock` refuses, because the
// value may have been left half changed. Nothing clears the mark.
//
// Owns the value. Any thread may lock it; the guard belongs to the thread that
// took it. Movable only while no guard is alive (a moved-from lock is empty and
// may only be destroyed or assigned). Not offered: try-lock, timed lock,
// clearing the poison.

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quillmere_core::renderer::svg::element {

template <class T>
class PoisonableLock {
  struct State {
    std::mutex mutex;
    bool poisoned = false;
    T value{};
  };

 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : lock_(std::move(other.lock_)),
          state_(std::exchange(other.state_, nullptr)),
          exceptions_at_lock_(other.exceptions_at_lock_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (state_ != nullptr && std::uncaught_exceptions() > exceptions_at_lock_) state_->poisoned = true;
    }
    T& operator*() const { return state_->value; }
    T* operator->() const { return &state_->value; }

   private:
    friend class PoisonableLock;
    explicit Guard(State& state)
        : lock_(state.mutex), state_(&state), exceptions_at_lock_(std::uncaught_exceptions()) {}
    std::unique_lock<std::mutex> lock_;
    State* state_;
    int exceptions_at_lock_;
  };

  PoisonableLock() : state_(std::make_unique<State>()) {}

  // The guard, or none when a holder failed while holding the lock.
  std::optional<Guard> lock() {
    Guard guard(*state_);
    if (state_->poisoned) return std::nullopt;  // the guard unlocks on the way out
    return std::optional<Guard>(std::move(guard));
  }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace quillmere_core::renderer::svg::element
