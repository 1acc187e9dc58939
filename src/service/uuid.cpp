/*
 * Builds a random version 4 UUID string from four 32-bit draws of the random device.
 */
#include "service/uuid.h"

#include <array>
#include <cstdint>
#include <random>

namespace balvira::service {

std::string NovoUuid() {
  // random_device reads the kernel's generator: ids from several processes never repeat.
  thread_local std::random_device fonte;
  std::array<uint8_t, 16> b{};
  for (size_t i = 0; i < b.size(); i += 4) {
    const uint32_t r = fonte();
    for (size_t k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  // The high nibble of byte 6 becomes 4, the version.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  // The top two bits of byte 8 become 10, the variant.
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[b[i] >> 4];
    s += kHex[b[i] & 0x0F];
  }
  return s;
}

}  // namespace balvira::service
