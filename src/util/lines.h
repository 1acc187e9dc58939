#pragma once
// Line ends in received data, for the line reading of the serial port and the sockets.

#include <cstddef>
#include <string_view>

#include "util/bytes.h"

namespace balvira {

// 1-based position of the first CR or LF in `dados`, with `terminador` set to the line end
// that starts there: CR LF or LF CR when the next byte completes such a pair, else the byte
// alone. -1 and an empty `terminador` when `dados` has neither.
std::ptrdiff_t FindLineEnd(std::string_view dados, ByteString& terminador);

}  // namespace balvira
