// The reading modes against a pseudo-terminal: data present, partly present and absent.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>

#include "io/blockserial.h"
#include "support/pty_pair.h"

namespace balvira {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class LeituraSerial : public testing::Test {
 protected:
  void SetUp() override {
    port.Connect(pty.SlavePath());
    port.Config(9600, 8, 'N', 0, false, false);
    ASSERT_EQ(port.LastError(), 0);
  }

  // The device answers in pieces: the first now, each further one right after the port has
  // taken the previous one, so every piece arrives as a packet of its own.
  void SendInPieces(std::deque<std::string> pieces) {
    pending_ = std::move(pieces);
    port.SetOnStatus([this](TBlockSerial&, THookSerialReason r, const std::string&) {
      if (r == THookSerialReason::HR_ReadCount && !pending_.empty()) WriteNextPiece();
    });
    WriteNextPiece();
  }

  // Waits, with a generous bound, until the port sees `count` bytes waiting.
  void WaitUntilWaiting(int count) {
    const auto start = Clock::now();
    while (port.WaitingData() < count && MsSince(start) < 5000) port.CanRead(50);
    ASSERT_EQ(port.WaitingData(), count);
  }

  test::PtyPair pty;
  TBlockSerial port;

 private:
  void WriteNextPiece() {
    ASSERT_TRUE(pty.Write(pending_.front()));
    pending_.pop_front();
  }
  std::deque<std::string> pending_;
};

TEST_F(LeituraSerial, PacketReturnsWhatArrivedAndTimesOutWhenNothingDoes) {
  ASSERT_TRUE(pty.Write("12.3\r"));
  EXPECT_EQ(port.RecvPacket(5000), "12.3\r");
  EXPECT_EQ(port.LastError(), 0);

  auto start = Clock::now();
  EXPECT_EQ(port.RecvPacket(300), "");
  EXPECT_GE(MsSince(start), 290);
  EXPECT_LT(MsSince(start), 5000);
  EXPECT_EQ(port.LastError(), ErrTimeout);
  EXPECT_EQ(port.LastErrorDesc(), "Timeout during operation");

  port.SetRaiseExcept(true);
  start = Clock::now();
  try {
    port.RecvPacket(300);
    ADD_FAILURE() << "no exception";
  } catch (const ESerialError& e) {
    EXPECT_EQ(e.ErrorCode, ErrTimeout);
    EXPECT_STREQ(e.what(), "Communication error 9997: Timeout during operation");
  }
  EXPECT_GE(MsSince(start), 290);
}

TEST_F(LeituraSerial, LineBufferIsDeliveredFirstWithoutTouchingThePort) {
  ASSERT_TRUE(pty.Write("X"));
  WaitUntilWaiting(1);
  port.SetLineBuffer("abc");
  EXPECT_EQ(port.WaitingDataEx(), 3);
  EXPECT_EQ(port.RecvPacket(5000), "abc");
  EXPECT_EQ(port.WaitingDataEx(), 1);
  EXPECT_EQ(port.RecvPacket(5000), "X");
}

TEST_F(LeituraSerial, TerminatedReadKeepsWhatFollowsTheTerminator) {
  ASSERT_TRUE(pty.Write("12.3\r45"));
  EXPECT_EQ(port.RecvTerminated(5000, "\r"), "12.3");
  EXPECT_EQ(port.LineBuffer(), "45");
  EXPECT_EQ(port.WaitingDataEx(), 2);
  ASSERT_TRUE(pty.Write("\r"));
  EXPECT_EQ(port.RecvTerminated(5000, "\r"), "45");
  EXPECT_EQ(port.LineBuffer(), "");

  ASSERT_TRUE(pty.Write("A\r\nB\r\n"));
  EXPECT_EQ(port.RecvTerminated(5000, "\r\n"), "A");
  EXPECT_EQ(port.RecvTerminated(5000, "\r\n"), "B");
  EXPECT_EQ(port.LastError(), 0);
}

TEST_F(LeituraSerial, TerminatedReadAssemblesALineAndATerminatorSplitOverPackets) {
  SendInPieces({"P", "ESO 1", "2.5\r", "\nNEXT"});
  EXPECT_EQ(port.RecvTerminated(5000, "\r\n"), "PESO 12.5");
  EXPECT_EQ(port.LastError(), 0);
  EXPECT_EQ(port.LineBuffer(), "NEXT");
}

TEST_F(LeituraSerial, ConvertLineEndTakesACrAndALaterLfAsOneLineEnd) {
  port.SetConvertLineEnd(true);
  SendInPieces({"A\r", "\nB\r\n"});
  EXPECT_EQ(port.RecvTerminated(5000, "\r\n"), "A");
  EXPECT_EQ(port.RecvTerminated(5000, "\r\n"), "B");
  ASSERT_TRUE(pty.Write("C\nD\n\rE\r"));
  EXPECT_EQ(port.RecvTerminated(5000, "\r\n"), "C");
  EXPECT_EQ(port.RecvTerminated(5000, "\r\n"), "D");
  EXPECT_EQ(port.RecvTerminated(5000, "\r\n"), "E");
  EXPECT_EQ(port.LastError(), 0);
  // Only a line read drops the LF that completes a CR line end: a packet hands it over.
  ASSERT_TRUE(pty.Write("\nF"));
  EXPECT_EQ(port.RecvPacket(5000), "\nF");
}

// A time-out in the middle of a line keeps the partial line for the next read, whether the
// error is raised or only stored: "12345" must not come back as "45".
TEST_F(LeituraSerial, TimedOutLineKeepsThePartialLine) {
  for (const bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    port.Purge();
    port.SetRaiseExcept(raise);
    ASSERT_TRUE(pty.Write("123"));
    if (raise) {
      EXPECT_THROW(port.RecvTerminated(300, "\r"), ESerialError);
    } else {
      EXPECT_EQ(port.RecvTerminated(300, "\r"), "");
    }
    EXPECT_EQ(port.LastError(), ErrTimeout);
    EXPECT_EQ(port.LineBuffer(), "123");
    ASSERT_TRUE(pty.Write("45\r"));
    EXPECT_EQ(port.RecvTerminated(5000, "\r"), "12345");
  }
}

TEST_F(LeituraSerial, LineLongerThanTheBoundEndsTheReadInsteadOfGrowing) {
  port.SetMaxLineLength(8);
  ASSERT_TRUE(pty.Write("0123456789ABCDEF"));
  EXPECT_EQ(port.RecvTerminated(5000, "\r"), "");
  EXPECT_EQ(port.LastError(), ErrMaxBuffer);
  EXPECT_EQ(port.LastErrorDesc(), "Maximal buffer length exceeded");

  // The bound is on the line: a short line followed by many bytes in one packet is fine.
  port.Purge();
  ASSERT_TRUE(pty.Write("12\r0123456789ABCDEF"));
  EXPECT_EQ(port.RecvTerminated(5000, "\r"), "12");
  EXPECT_EQ(port.LastError(), 0);
}

TEST_F(LeituraSerial, OverallTimeoutEndsAStreamThatNeverSendsTheTerminator) {
  // Every packet taken brings another one: with the time-out per packet the read would go on
  // for ever; with the overall time-out it ends.
  port.SetInterPacketTimeout(false);
  port.SetOnStatus([this](TBlockSerial&, THookSerialReason r, const std::string&) {
    if (r == THookSerialReason::HR_ReadCount) {
      ASSERT_TRUE(pty.Write("x"));
    }
  });
  ASSERT_TRUE(pty.Write("x"));
  const auto start = Clock::now();
  EXPECT_EQ(port.RecvTerminated(400, "\r"), "");
  EXPECT_EQ(port.LastError(), ErrTimeout);
  EXPECT_GE(MsSince(start), 390);
  EXPECT_LT(MsSince(start), 5000);
  EXPECT_FALSE(port.LineBuffer().empty());
}

TEST_F(LeituraSerial, BufferStrReadsExactlyTheCountOrNothing) {
  ASSERT_TRUE(pty.Write("ABCDEFG"));
  EXPECT_EQ(port.RecvBufferStr(5, 5000), "ABCDE");
  EXPECT_EQ(port.LineBuffer(), "FG");

  // More than one packet: what the LineBuffer held, then the rest from the port.
  SendInPieces({"HIJ", "KL"});
  EXPECT_EQ(port.RecvBufferStr(7, 5000), "FGHIJKL");
  EXPECT_EQ(port.LastError(), 0);

  // 4 of 10 bytes, then silence: empty and a time-out.
  ASSERT_TRUE(pty.Write("1234"));
  EXPECT_EQ(port.RecvBufferStr(10, 200), "");
  EXPECT_EQ(port.LastError(), ErrTimeout);
  EXPECT_EQ(port.RecvBufferStr(0, 200), "");
  EXPECT_EQ(port.LastError(), 0);
}

TEST_F(LeituraSerial, RecvByteHandsOutAPacketByteByByte) {
  ASSERT_TRUE(pty.Write("xyz"));
  WaitUntilWaiting(3);
  EXPECT_EQ(port.RecvByte(5000), 'x');
  EXPECT_EQ(port.LineBuffer(), "yz");
  EXPECT_EQ(port.RecvByte(0), 'y');
  EXPECT_EQ(port.RecvByte(0), 'z');
  EXPECT_EQ(port.LastError(), 0);
  EXPECT_EQ(port.RecvByte(100), 0);
  EXPECT_EQ(port.LastError(), ErrTimeout);
}

TEST_F(LeituraSerial, PurgeDiscardsInputAndTheLineBuffer) {
  ASSERT_TRUE(pty.Write("junk"));
  WaitUntilWaiting(4);
  port.SetLineBuffer("old");
  port.Purge();
  EXPECT_EQ(port.LastError(), 0);
  EXPECT_EQ(port.WaitingDataEx(), 0);
  EXPECT_EQ(port.LineBuffer(), "");
  ASSERT_TRUE(pty.Write("ok"));
  EXPECT_EQ(port.RecvPacket(5000), "ok");
}

TEST_F(LeituraSerial, PurgeAndCloseKeepWhatWasWritten) {
  port.SendString("A");
  port.Purge();
  port.SendString("B");
  EXPECT_EQ(pty.Read(2, 3000), "AB");
  port.SendString("C");
  port.CloseSocket();
  EXPECT_EQ(pty.Read(1, 3000), "C");
}

}  // namespace
}  // namespace balvira
