#pragma once
// A value behind a mutex whose mark is set when a holder unwinds (or says it failed) while
// holding it. Later lockers still get the value and can see the mark; each caller decides what
// a marked lock means for it.
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace tarnwey {

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    Lock(Lock&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    Lock& operator=(Lock&&) = delete;
    ~Lock() {
      if (owner_ && std::uncaught_exceptions() > exceptions_at_entry_) owner_->mark();
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    // True when an earlier holder unwound or failed while holding the lock.
    bool poisoned() const { return owner_->is_poisoned(); }
    // For a holder that fails without unwinding: later lockers see the mark.
    void mark_poisoned() const { owner_->mark(); }

   private:
    friend class Guarded;
    explicit Lock(Guarded& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  Guarded() = default;
  template <class... Args>
  explicit Guarded(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  Lock lock() { return Lock(*this); }
  bool is_poisoned() const { return poisoned_.load(std::memory_order_acquire); }

 private:
  void mark() { poisoned_.store(true, std::memory_order_release); }

  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace tarnwey
