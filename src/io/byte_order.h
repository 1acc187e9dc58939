#pragma once
// 32-bit integers as the sockets' length prefixes carry them: 4 bytes, least significant
// first unless the big-endian form is asked for.

#include <cstdint>

#include "util/bytes.h"

namespace balvira {

inline ByteString Int32Bytes(int32_t value, bool bigEndian) {
  const auto u = static_cast<uint32_t>(value);
  ByteString b(4, '\0');
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(bigEndian ? 3 - i : i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return b;
}

// The first 4 bytes of `b`, which must hold them.
inline int32_t BytesInt32(const ByteString& b, bool bigEndian) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i)
    u |= static_cast<uint32_t>(static_cast<uint8_t>(b[static_cast<size_t>(bigEndian ? 3 - i : i)])) << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace balvira
