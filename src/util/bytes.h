#pragma once
// Raw bytes as they travel on a wire or into a log file. NUL is an ordinary byte; such a
// string becomes text only through the code page (util/codepage.h).

#include <string>

namespace balvira {

using ByteString = std::string;

inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char EOT = 0x04;
inline constexpr char ENQ = 0x05;
inline constexpr char ACK = 0x06;
inline constexpr char LF = 0x0A;
inline constexpr char CR = 0x0D;
inline constexpr char NAK = 0x15;

}  // namespace balvira
