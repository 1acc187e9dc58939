// Sending against a pseudo-terminal: counts, large and chunked sends, bounded writes, throttle.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "io/blockserial.h"
#include "support/pty_pair.h"

namespace balvira {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class EscritaSerial : public testing::Test {
 protected:
  void SetUp() override {
    port.Connect(pty.SlavePath());
    port.Config(115200, 8, 'N', 0, false, false);
    ASSERT_EQ(port.LastError(), 0);
  }
  test::PtyPair pty;
  TBlockSerial port;
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

TEST_F(EscritaSerial, SendBufferReportsTheCountWritten) {
  std::string counts;
  port.SetOnStatus([&](TBlockSerial&, THookSerialReason r, const std::string& v) {
    if (r == THookSerialReason::HR_WriteCount) counts += v + ";";
  });
  EXPECT_EQ(port.SendBuffer("\x05hello", 6), 6);
  EXPECT_EQ(port.LastError(), 0);
  port.SendByte(0x00);
  port.SendInteger(0x04030201);
  EXPECT_EQ(pty.Read(11), std::string("\x05hello\0\x01\x02\x03\x04", 11));
  EXPECT_EQ(counts, "6;1;4;");
}

TEST_F(EscritaSerial, LargeAndChunkedSendsArriveIntact) {
  // 64 KiB is more than the terminal buffers: the sender has to wait for the reader.
  const std::string payload = Pattern(64 * 1024);
  std::string received;
  std::thread reader([&] { received = pty.Read(payload.size() * 2, 20000); });
  port.SendString(payload);
  EXPECT_EQ(port.LastError(), 0);
  for (size_t at = 0; at < payload.size(); at += 30) {
    const int n = static_cast<int>(std::min<size_t>(30, payload.size() - at));
    ASSERT_EQ(port.SendBuffer(payload.data() + at, n), n);
  }
  reader.join();
  ASSERT_EQ(received.size(), payload.size() * 2);
  EXPECT_TRUE(received == payload + payload);
}

// With XON/XOFF the terminal stops sending after an XOFF from the device: the write cannot
// complete and must end after DeadlockTimeout, not hang.
TEST_F(EscritaSerial, StalledWriteEndsAfterTheDeadlockTimeout) {
  port.Config(9600, 8, 'N', 0, true, false);
  ASSERT_EQ(port.LastError(), 0);
  port.SetDeadlockTimeout(300);
  // XOFF, then a byte: once the byte has arrived the XOFF before it has been acted on.
  ASSERT_TRUE(pty.Write("\x13Z"));
  ASSERT_EQ(port.RecvPacket(5000), "Z");

  for (const bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    port.SetRaiseExcept(raise);
    const auto start = Clock::now();
    int written = -1;
    if (raise) {
      try {
        port.SendString("abc");
        ADD_FAILURE() << "no exception";
      } catch (const ESerialError& e) {
        EXPECT_EQ(e.ErrorCode, ErrTimeout);
      }
    } else {
      written = port.SendBuffer("abc", 3);
      EXPECT_EQ(written, 0);
    }
    EXPECT_EQ(port.LastError(), ErrTimeout);
    EXPECT_GE(MsSince(start), 290);
    EXPECT_LT(MsSince(start), 5000);
  }

  port.SetRaiseExcept(false);
  ASSERT_TRUE(pty.Write("\x11"));  // XON: the line flows again
  port.SetDeadlockTimeout(5000);
  EXPECT_EQ(port.SendBuffer("ok", 2), 2);
  EXPECT_EQ(pty.Read(2), "ok");
}

TEST_F(EscritaSerial, SendThrottleSpacesTransfers) {
  port.SetMaxSendBandwidth(1000);  // 500 bytes: the next transfer waits 500 ms
  const std::string block = Pattern(500);
  std::thread reader([&] { pty.Read(1000, 10000); });
  std::string waits;
  port.SetOnStatus([&](TBlockSerial&, THookSerialReason r, const std::string& v) {
    if (r == THookSerialReason::HR_Wait) waits = v;
  });
  const auto start = Clock::now();
  port.SendString(block);
  port.SendString(block);
  EXPECT_GE(MsSince(start), 499);
  reader.join();
  if (!waits.empty()) {  // announced whenever the second transfer had to wait
    EXPECT_GT(std::stoi(waits), 0);
    EXPECT_LE(std::stoi(waits), 500);
  }
}

}  // namespace
}  // namespace balvira
