// Failures: a device that vanishes, line errors, closing after a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "io/blockserial.h"
#include "io/fake_serial_os.h"
#include "support/pty_pair.h"

namespace balvira {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Waits, at most `boundMs`, until thread `tid` of this process sleeps in the kernel.
void WaitUntilSleeping(pid_t tid, int boundMs) {
  const auto start = Clock::now();
  while (MsSince(start) < boundMs) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::stringstream text;
    text << stat.rdbuf();
    const std::string line = text.str();
    const auto paren = line.rfind(')');
    if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'S') return;
    std::this_thread::yield();
  }
}

struct VanishCase {
  const char* name;
  std::function<void(TBlockSerial&)> operation;
};

// The other end goes away (a USB adapter pulled): every operation ends at once with the
// invalid-handle error, never a silent time-out and never a spin until the time-out.
TEST(FalhasDaSerial, VanishedDeviceEndsEachOperationInAnError) {
  const VanishCase casos[] = {
      {"RecvPacket", [](TBlockSerial& p) { p.RecvPacket(10000); }},
      {"RecvTerminated", [](TBlockSerial& p) { p.RecvTerminated(10000, "\r"); }},
      {"RecvBufferStr", [](TBlockSerial& p) { p.RecvBufferStr(10, 10000); }},
      {"RecvByte", [](TBlockSerial& p) { p.RecvByte(10000); }},
      {"SendString", [](TBlockSerial& p) { p.SendString("ENQ"); }},
      {"WaitingDataEx", [](TBlockSerial& p) { p.WaitingDataEx(); }},
  };
  for (const bool raise : {false, true}) {
    for (const auto& c : casos) {
      SCOPED_TRACE(testing::Message() << c.name << " raise=" << raise);
      test::PtyPair pty;
      TBlockSerial port;
      port.Connect(pty.SlavePath());
      port.Config(9600, 8, 'N', 0, false, false);
      port.SetRaiseExcept(raise);
      pty.CloseMaster();
      const auto start = Clock::now();
      if (raise) {
        try {
          c.operation(port);
          ADD_FAILURE() << "no exception";
        } catch (const ESerialError& e) {
          EXPECT_EQ(e.ErrorCode, ErrInvalidHandle);
        }
      } else {
        c.operation(port);
      }
      EXPECT_EQ(port.LastError(), ErrInvalidHandle);
      EXPECT_LT(MsSince(start), 5000);
    }
  }
}

TEST(FalhasDaSerial, DeviceVanishingDuringAWaitEndsTheRead) {
  test::PtyPair pty;
  TBlockSerial port;
  port.Connect(pty.SlavePath());
  port.SetRaiseExcept(true);
  const pid_t reader = ::gettid();
  std::thread unplug([&] {
    // Unplugged while the read sleeps in its wait; should the read not have got there yet,
    // it has to end in the same error all the same.
    WaitUntilSleeping(reader, 5000);
    pty.CloseMaster();
  });
  const auto start = Clock::now();
  EXPECT_THROW(port.RecvPacket(20000), ESerialError);
  unplug.join();
  EXPECT_EQ(port.LastError(), ErrInvalidHandle);
  EXPECT_LT(MsSince(start), 10000);
}

TEST(FalhasDaSerial, CloseAfterTheDeviceVanishedReleasesThePortAndReportsTheFailure) {
  test::PtyPair pty;
  TBlockSerial port;
  port.Connect(pty.SlavePath());
  pty.CloseMaster();
  port.SetRaiseExcept(true);
  EXPECT_THROW(port.CloseSocket(), ESerialError);
  EXPECT_FALSE(port.InstanceActive());
  EXPECT_EQ(port.Handle(), -1);
  // Closed for good: the next Connect is not "already in use".
  test::PtyPair other;
  port.Connect(other.SlavePath());
  EXPECT_EQ(port.LastError(), 0);
  pty.CloseMaster();
  other.CloseMaster();
  // And the destructor of a port on a vanished device does not raise.
}

// Line errors found while counting the waiting bytes belong to those bytes: the read that
// delivers them reports the error instead of passing damaged data as good.
TEST(FalhasDaSerial, LineErrorsSeenWhileCountingAreReportedByTheRead) {
  auto fake = std::make_unique<test::FakeSerialOs>();
  test::FakeSerialOs& os = *fake;
  TBlockSerial port(std::move(fake));
  port.Connect("COM1");
  ASSERT_EQ(port.LastError(), 0);

  os.input = "1\xB2.5";
  os.nextErrors = ceRxParity;
  port.RecvPacket(100);
  EXPECT_EQ(port.LastError(), ErrRxParity);
  EXPECT_EQ(port.LastErrorDesc(), "Receive Parity Error");

  // Reported once: the next clean read is clean.
  os.input = "12.5";
  EXPECT_EQ(port.RecvPacket(100), "12.5");
  EXPECT_EQ(port.LastError(), 0);

  // A purge throws the damaged bytes away together with their errors.
  os.input = "xx";
  os.nextErrors = ceFrame;
  EXPECT_EQ(port.WaitingData(), 2);
  port.Purge();
  os.input = "ok";
  EXPECT_EQ(port.RecvPacket(100), "ok");
  EXPECT_EQ(port.LastError(), 0);

  port.SetRaiseExcept(true);
  os.input = "zz";
  os.nextErrors = ceFrame | ceOverrun;
  try {
    port.RecvPacket(100);
    ADD_FAILURE() << "no exception";
  } catch (const ESerialError& e) {
    EXPECT_EQ(e.ErrorCode, ErrOverrun);
  }
}

TEST(FalhasDaSerial, ConfigKeepsTheParityForAnUnknownLetter) {
  auto fake = std::make_unique<test::FakeSerialOs>();
  test::FakeSerialOs& os = *fake;
  TBlockSerial port(std::move(fake));
  port.Connect("COM1");
  os.state.Parity = dcbParityMark;
  port.Config(9600, 7, 'x', 1, false, false);
  EXPECT_EQ(port.LastError(), 0);
  EXPECT_EQ(os.state.Parity, dcbParityMark);
  EXPECT_EQ(os.state.StopBits, dcbStopOneAndHalf);  // the code goes through as it is
  EXPECT_EQ(os.state.ByteSize, 7);
  EXPECT_EQ(os.state.Flags, 0x1013u);
  EXPECT_EQ(os.state.XonLim, 1024);
  EXPECT_EQ(os.state.XoffLim, 1024);
}

}  // namespace
}  // namespace balvira
