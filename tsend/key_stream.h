// The relay key stream derived from EncryptKey, and the masking of tunnel
// records with it. The receiving end builds the same stream from the same
// key text to undo the mask (masking twice gives the record back).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tsend {

constexpr std::size_t kKeyStreamLength = 5000;

class KeyStream {
 public:
  // Builds the stream from the key text with its white space dropped;
  // false (and the stream unchanged) when nothing is left.
  bool build(const std::string& encryptKey);

  std::uint8_t byte(std::size_t k) const { return bytes_[k]; }

  // XORs a record of `length` bytes in place, starting at key byte `length`
  // (0 for records of 5000 bytes or more) and wrapping at 5000.
  void mask(std::uint8_t* record, std::size_t length) const;
  void mask(std::string* record) const;

 private:
  std::array<std::uint8_t, kKeyStreamLength> bytes_{};
};

}  // namespace tsend
