// The writer's archive key: a CAST5 key schedule that is wiped when it goes.
#pragma once
#include "crypto/cast5.h"
#include "platform/heap.h"

namespace krv {

class WriterKey {
 public:
  WriterKey() = default;
  ~WriterKey() { SecureWipe(&schedule_, sizeof schedule_); }
  WriterKey(const WriterKey&) = delete;
  WriterKey& operator=(const WriterKey&) = delete;

  Cast5KeySchedule* get() { return &schedule_; }
  const Cast5KeySchedule* get() const { return &schedule_; }

 private:
  Cast5KeySchedule schedule_{};
};

}  // namespace krv
