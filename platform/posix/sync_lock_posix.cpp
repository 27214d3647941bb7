#include "platform/sync_lock.h"

namespace krv {

void SyncLock::Lock() { mutex_.lock(); }
void SyncLock::Unlock() { mutex_.unlock(); }

void SyncCondition::Wait(SyncLock& lock) {
  std::unique_lock<std::mutex> hold(lock.mutex_, std::adopt_lock);
  cv_.wait(hold);
  hold.release();  // the caller still holds the lock
}
void SyncCondition::WakeOne() { cv_.notify_one(); }

}  // namespace krv
