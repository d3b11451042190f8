#include "tsend/relay_queue.h"

namespace tsend {

void RelayQueue::push(std::string record, std::int64_t now) {
  Entry& slot = slots_[(head_ + count_) % kQueueSlots];
  // Each slot owns a copy sized to its record; assigning releases the
  // oldest record's copy when the ring is full.
  slot.record = std::move(record);
  slot.record.shrink_to_fit();
  slot.queuedAt = now;
  if (count_ == kQueueSlots) {
    head_ = (head_ + 1) % kQueueSlots;
  } else {
    ++count_;
  }
}

void RelayQueue::popOldest() {
  if (count_ == 0) return;
  std::string().swap(slots_[head_].record);
  head_ = (head_ + 1) % kQueueSlots;
  --count_;
}

}  // namespace tsend
