// A lock and the conditions threads sleep on under it. On Windows an SRWLOCK
// and CONDITION_VARIABLEs: no kernel object behind them, so taking a free
// lock or waking nobody costs nothing (winpthreads' mutexes and condition
// variables are events and semaphores, a Wine-server round trip each). On
// POSIX the C++ library's mutex and condition variable.
#pragma once
#ifndef _WIN32
#include <condition_variable>
#include <mutex>
#endif

namespace krv {

class SyncLock {
 public:
  SyncLock() = default;
  SyncLock(const SyncLock&) = delete;
  SyncLock& operator=(const SyncLock&) = delete;
  void Lock();
  void Unlock();

 private:
  friend class SyncCondition;
#ifdef _WIN32
  void* srw_ = nullptr;  // an SRWLOCK, statically initialised
#else
  std::mutex mutex_;
#endif
};

class SyncCondition {
 public:
  SyncCondition() = default;
  SyncCondition(const SyncCondition&) = delete;
  SyncCondition& operator=(const SyncCondition&) = delete;
  // Called with lock held; holds it again on return (also after a
  // spurious wake-up, so callers test their condition in a loop).
  void Wait(SyncLock& lock);
  void WakeOne();

 private:
#ifdef _WIN32
  void* cv_ = nullptr;  // a CONDITION_VARIABLE, statically initialised
#else
  std::condition_variable cv_;
#endif
};

// Holds a SyncLock for its scope; Unlock ends the hold early.
class SyncGuard {
 public:
  explicit SyncGuard(SyncLock& lock) : lock_(lock) { lock_.Lock(); }
  ~SyncGuard() {
    if (held_) lock_.Unlock();
  }
  SyncGuard(const SyncGuard&) = delete;
  SyncGuard& operator=(const SyncGuard&) = delete;
  void Unlock() {
    lock_.Unlock();
    held_ = false;
  }
  void Lock() {
    lock_.Lock();
    held_ = true;
  }

 private:
  SyncLock& lock_;
  bool held_ = true;
};

}  // namespace krv
