/*
 * Stores an SRWLOCK and a CONDITION_VARIABLE in one pointer-sized field each, with null as the
 * initial state; the static_asserts make sure the reinterpret_casts fit. Wait sleeps with no
 * timeout in exclusive mode, releasing the lock and taking it back before returning.
 */
#include "platform/sync_lock.h"

#include <windows.h>

namespace krv {

// SRWLOCK_INIT and CONDITION_VARIABLE_INIT are one null pointer each.
static_assert(sizeof(SRWLOCK) == sizeof(void*), "SRWLOCK is one pointer");
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*), "CONDITION_VARIABLE is one pointer");

void SyncLock::Lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)); }
void SyncLock::Unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)); }

void SyncCondition::Wait(SyncLock& lock) {
  SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&cv_),
                            reinterpret_cast<PSRWLOCK>(&lock.srw_), INFINITE, 0);
}
void SyncCondition::WakeOne() { WakeConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&cv_)); }

}  // namespace krv
