#pragma once
// The receive family the serial port and the socket share: count reads, terminated lines,
// single bytes, length-prefixed integers, blocks and streams, all built on the class's own
// RecvPacket and LineBuffer. Only the packet read differs between the two (a driver queue or
// a socket), and so do the error codes and the way each class records them; the core reaches
// those through a few private members the class grants it as a friend:
//   bool RecvRefused()       true when the class refuses the transfer (its error is set)
//   void RecvClearError()    LastError back to 0
//   void RecvFail(code)      LastError := code
//   kRecvTimeout, kRecvLineTooLong   the class's codes for a read out of time or too long
//   size_t RecvPiece()       the size of the pieces a long block or stream is read in
// and its state: FBuffer (LineBuffer), FLastError, FLastCR/FLastLF, FConvertLineEnd,
// FMaxLineLength, FInterPacketTimeout, FRaiseDeferred and ExceptCheck. The class's virtual
// receive operations are called through it, so a derived class's override is used.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>

#include "io/byte_order.h"
#include "util/bytes.h"
#include "util/lines.h"
#include "util/tick.h"

namespace balvira {

// Holds ExceptCheck back while an operation that must finish its bookkeeping runs (a line
// read puts back what it gathered, a close releases the port); the operation raises after.
template <class Port>
class TDeferRaise {
 public:
  explicit TDeferRaise(Port& owner) : owner_(owner) { ++owner_.FRaiseDeferred; }
  ~TDeferRaise() { --owner_.FRaiseDeferred; }
  TDeferRaise(const TDeferRaise&) = delete;
  TDeferRaise& operator=(const TDeferRaise&) = delete;

 private:
  Port& owner_;
};

template <class Port>
class TReceiveCore {
 public:
  // Gathers packets until `length` bytes are there; what a packet brings beyond them stays in
  // LineBuffer. Without InterPacketTimeout the time-out bounds the whole read.
  static int BufferEx(Port& p, void* buffer, int length, int timeout) {
    if (p.RecvRefused()) return 0;
    p.RecvClearError();
    if (buffer == nullptr || length <= 0) return 0;
    auto* out = static_cast<char*>(buffer);
    int copied = 0;
    ByteString s;
    for (;;) {
      const uint32_t start = MillisecondTick();
      s = p.RecvPacket(timeout);
      const int take = static_cast<int>(std::min<size_t>(s.size(), static_cast<size_t>(length - copied)));
      std::memcpy(out + copied, s.data(), static_cast<size_t>(take));
      copied += take;
      s.erase(0, static_cast<size_t>(take));
      if (p.FLastError != 0 || copied >= length) break;
      if (!p.FInterPacketTimeout) {
        timeout = RemainingAfter(timeout, start);
        if (timeout <= 0) {
          p.RecvFail(Port::kRecvTimeout);
          break;
        }
      }
    }
    p.FBuffer = s;
    p.ExceptCheck();  // the overall time-out too, not only the errors RecvPacket raised itself
    return copied;
  }

  // Exactly `length` bytes, or nothing when the read fails.
  static ByteString BufferStr(Port& p, int length, int timeout) {
    if (p.RecvRefused()) return {};
    p.RecvClearError();
    if (length < 1) return {};
    ByteString result(static_cast<size_t>(length), '\0');
    const int count = p.RecvBufferEx(result.data(), length, timeout);
    if (p.FLastError != 0) return {};
    result.resize(static_cast<size_t>(std::max(count, 0)));
    return result;
  }

  // A line split over several packets is assembled; what follows the terminator, or the
  // partial line when the read ends without one, stays in LineBuffer for the next read, also
  // when the read ends in an exception. With ConvertLineEnd and CR LF any line end counts, and
  // the LF (CR) that completes a CR (LF) ending the previous line is not a line of its own.
  static ByteString Terminated(Port& p, int timeout, const ByteString& terminator) {
    if (p.RecvRefused()) return {};
    p.RecvClearError();
    if (terminator.empty()) return {};
    const bool anyLineEnd = p.FConvertLineEnd && terminator == "\r\n";
    ByteString s;
    std::ptrdiff_t found = 0;  // 1-based position of the line end in s, 0 while none
    size_t endLength = terminator.size();
    size_t scanned = 0;  // bytes of s already searched without finding a line end
    {
      TDeferRaise<Port> defer(p);
      for (;;) {
        const uint32_t start = MillisecondTick();
        s += p.RecvPacket(timeout);
        if (p.FLastError != 0) break;
        found = 0;
        if (!s.empty()) {
          if (anyLineEnd) {
            DropCompletedLineEnd(p, s);
            scanned = std::min(scanned, s.size());
            ByteString ending;
            const std::ptrdiff_t at = FindLineEnd(std::string_view(s).substr(scanned), ending);
            if (at > 0) {
              found = at + static_cast<std::ptrdiff_t>(scanned);
              endLength = ending.size();
              p.FLastCR = ending == "\r";
              p.FLastLF = ending == "\n";
            } else {
              scanned = s.size();  // no CR or LF in s: the next round looks only at what it adds
            }
          } else {
            const size_t from = scanned >= terminator.size() ? scanned - (terminator.size() - 1) : 0;
            const size_t at = s.find(terminator, from);
            if (at != ByteString::npos) found = static_cast<std::ptrdiff_t>(at) + 1;
            scanned = s.size();
          }
        }
        // The bound is on one line: bytes after a complete line belong to the next one.
        const size_t lineLength = found > 0 ? static_cast<size_t>(found - 1) : s.size();
        if (p.FMaxLineLength > 0 && lineLength > static_cast<size_t>(p.FMaxLineLength)) {
          p.RecvFail(Port::kRecvLineTooLong);
          break;
        }
        if (found > 0) break;
        if (!p.FInterPacketTimeout) {
          timeout = RemainingAfter(timeout, start);
          if (timeout <= 0) {
            p.RecvFail(Port::kRecvTimeout);
            break;
          }
        }
      }
    }
    ByteString result;
    if (found > 0) {
      const size_t lineLength = static_cast<size_t>(found - 1);
      result = s.substr(0, lineLength);
      s.erase(0, std::min(s.size(), lineLength + endLength));
    }
    p.FBuffer = s;
    p.ExceptCheck();
    return result;
  }

  // A CR LF line; empty when the read failed.
  static ByteString Line(Port& p, int timeout) {
    ByteString line = p.RecvTerminated(timeout, "\r\n");
    return p.FLastError == 0 ? line : ByteString();
  }

  static uint8_t Byte(Port& p, int timeout) {
    if (p.RecvRefused()) return 0;
    p.RecvClearError();
    uint8_t result = 0;
    if (p.FBuffer.empty()) p.FBuffer = p.RecvPacket(timeout);
    if (p.FLastError == 0 && !p.FBuffer.empty()) {
      result = static_cast<uint8_t>(p.FBuffer[0]);
      p.FBuffer.erase(0, 1);
    }
    p.ExceptCheck();
    return result;
  }

  static int32_t Integer(Port& p, int timeout, bool bigEndian) {
    const ByteString b = p.RecvBufferStr(4, timeout);
    if (p.FLastError != 0 || b.size() != 4) return 0;
    return BytesInt32(b, bigEndian);
  }

  // The length comes from the other side: the block grows as its bytes arrive instead of
  // being allocated in full on the word of a 4-byte prefix.
  static ByteString Block(Port& p, int timeout) {
    const int32_t length = p.RecvInteger(timeout);
    if (p.FLastError != 0 || length < 1) return {};
    const size_t piece = p.RecvPiece();
    ByteString result;
    while (result.size() < static_cast<size_t>(length)) {
      const size_t want = std::min(piece, static_cast<size_t>(length) - result.size());
      const ByteString got = p.RecvBufferStr(static_cast<int>(want), timeout);
      if (p.FLastError != 0) return {};
      result += got;
    }
    return result;
  }

  // Every packet until a read fails (its time-out is the usual end).
  static void StreamRaw(Port& p, std::ostream& stream, int timeout) {
    for (;;) {
      const ByteString s = p.RecvPacket(timeout);
      if (p.FLastError != 0) return;
      stream.write(s.data(), static_cast<std::streamsize>(s.size()));
    }
  }

  static void StreamSize(Port& p, std::ostream& stream, int timeout, int64_t size) {
    const auto piece = static_cast<int64_t>(p.RecvPiece());
    for (int64_t left = std::max<int64_t>(size, 0); left > 0;) {
      const int want = static_cast<int>(std::min(left, piece));
      const ByteString s = p.RecvBufferStr(want, timeout);
      if (p.FLastError != 0) return;
      stream.write(s.data(), static_cast<std::streamsize>(s.size()));
      left -= want;
    }
  }

  // A 4-byte size, then that many bytes.
  static void Stream(Port& p, std::ostream& stream, int timeout, bool bigEndian) {
    const ByteString b = p.RecvBufferStr(4, timeout);
    if (p.FLastError == 0 && b.size() == 4) p.RecvStreamSize(stream, timeout, BytesInt32(b, bigEndian));
  }

  // The LF (CR) at the start of `s` that completes the CR (LF) which ended the previous line
  // is no line end of its own. A line read calls this; a class may call it from its packet
  // read as well, and then the flags are already clear when the line read looks.
  static void DropCompletedLineEnd(Port& p, ByteString& s) {
    if (p.FLastCR && s[0] == LF) s.erase(0, 1);
    if (p.FLastLF && !s.empty() && s[0] == CR) s.erase(0, 1);
    p.FLastCR = p.FLastLF = false;
  }
};

}  // namespace balvira
