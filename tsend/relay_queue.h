// The relay queue used while BufferData is on: a ring of 10000 slots, each
// a copy of one unmasked record and the second it was queued. When full,
// a new record replaces the oldest without notice, so memory stays bounded
// (10000 records of at most 4998 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tsend {

constexpr std::size_t kQueueSlots = 10000;

class RelayQueue {
 public:
  struct Entry {
    std::string record;
    std::int64_t queuedAt = 0;  // seconds since 1970
  };

  RelayQueue() : slots_(kQueueSlots) {}

  void push(std::string record, std::int64_t now);
  bool empty() const { return count_ == 0; }
  std::size_t count() const { return count_; }
  const Entry& oldest() const { return slots_[head_]; }
  void popOldest();

 private:
  std::vector<Entry> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tsend
