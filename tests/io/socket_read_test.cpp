// Reading from a TCP socket connected to a scripted loopback peer: the packet, count and line
// reads, their time-outs, the line buffer, and a peer that closes or resets.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "io/blocksocket.h"
#include "support/loopback_server.h"

namespace balvira {
namespace {

using test::LoopbackServer;
using test::OnAccept;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class LeituraDoSocket : public ::testing::Test {
 protected:
  void Connect(OnAccept onAccept = OnAccept::Serve, std::string greeting = {}) {
    peer = std::make_unique<LoopbackServer>(test::LoopbackFamily::IPv4, onAccept, std::move(greeting));
    s.SetConnectionTimeout(3000);
    s.Connect("127.0.0.1", std::to_string(peer->Port()));
    ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
    ASSERT_TRUE(peer->WaitConnections(1, 3000));
  }

  // Runs `then` once, when the socket has read its first block: what the peer sends there
  // is sure to arrive as a later packet.
  void AfterFirstRead(std::function<void()> then) {
    s.SetOnStatus([then = std::move(then), done = false](TBlockSocket&, THookSocketReason r,
                                                         const std::string&) mutable {
      if (r == THookSocketReason::HR_ReadCount && !done) {
        done = true;
        then();
      }
    });
  }

  std::unique_ptr<LoopbackServer> peer;
  TTCPBlockSocket s;
};

TEST_F(LeituraDoSocket, PacketIsWhatArrivedAndSilenceIs10060AfterTheTimeOut) {
  Connect();
  peer->Send("12.345");
  EXPECT_EQ(s.RecvPacket(3000), "12.345");
  EXPECT_EQ(s.LastError(), 0);

  const auto start = Clock::now();
  EXPECT_EQ(s.RecvPacket(500), "");
  const long long elapsed = MsSince(start);
  EXPECT_EQ(s.LastError(), 10060);
  EXPECT_GE(elapsed, 450);
  EXPECT_LT(elapsed, 2500);

  s.SetRaiseExcept(true);
  try {
    s.RecvPacket(100);
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "TCP/IP Socket error 10060: Connection timed out");
  }
}

TEST_F(LeituraDoSocket, TerminatorKeepsWhatFollowsInLineBuffer) {
  Connect();
  peer->Send("A\nB");
  EXPECT_EQ(s.RecvTerminated(3000, "\n"), "A");
  EXPECT_EQ(s.LineBuffer(), "B");
  EXPECT_EQ(s.WaitingDataEx(), 1);
  peer->Send("C\n");
  EXPECT_EQ(s.RecvTerminated(3000, "\n"), "BC");
  EXPECT_EQ(s.LineBuffer(), "");
}

TEST_F(LeituraDoSocket, LineSplitOverPacketsIsAssembled) {
  Connect();
  AfterFirstRead([this] { peer->Send("45\x03tail"); });
  peer->Send("\x02" "0012");
  EXPECT_EQ(s.RecvTerminated(3000, "\x03"), "\x02" "001245");
  EXPECT_EQ(s.LineBuffer(), "tail");
}

TEST_F(LeituraDoSocket, CountReadGathersPacketsAndKeepsTheRest) {
  Connect();
  AfterFirstRead([this] { peer->Send("DEFG"); });
  peer->Send("ABC");
  EXPECT_EQ(s.RecvBufferStr(5, 3000), "ABCDE");
  EXPECT_EQ(s.LineBuffer(), "FG");
  EXPECT_EQ(s.RecvByte(3000), 'F');
  EXPECT_EQ(s.RecvByte(3000), 'G');
  EXPECT_EQ(s.RecvByte(200), 0);
  EXPECT_EQ(s.LastError(), 10060);
}

TEST_F(LeituraDoSocket, CountReadThatGetsTooFewIsEmptyWith10060) {
  Connect();
  peer->Send("ABCD");
  EXPECT_EQ(s.RecvBufferStr(10, 300), "");
  EXPECT_EQ(s.LastError(), 10060);
}

// A time-out in the middle of a line does not lose its start: the next read completes it,
// whether the first one raised or not.
TEST_F(LeituraDoSocket, PartialLineSurvivesATimeOut) {
  Connect();
  for (const bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    s.SetRaiseExcept(raise);
    peer->Send("12");
    ASSERT_TRUE(s.CanRead(3000));
    try {
      s.RecvTerminated(300, "\r");
      EXPECT_FALSE(raise);
    } catch (const ESocketError& e) {
      EXPECT_TRUE(raise);
      EXPECT_EQ(e.ErrorCode, 10060);
    }
    EXPECT_EQ(s.LastError(), 10060);
    EXPECT_EQ(s.LineBuffer(), "12");
    peer->Send("345\r");
    EXPECT_EQ(s.RecvTerminated(3000, "\r"), "12345");
  }
}

TEST_F(LeituraDoSocket, LineLongerThanMaxLineLengthIs10055) {
  Connect();
  s.SetMaxLineLength(8);
  s.SetRaiseExcept(true);
  peer->Send("0123456789ABCDEF");
  try {
    s.RecvTerminated(3000, "\r");
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "TCP/IP Socket error 10055: No Buffer space available");
  }
  // A complete line within the bound is fine even when more follows it.
  s.Purge();
  peer->Send("1234\r" "0123456789");
  EXPECT_EQ(s.RecvTerminated(3000, "\r"), "1234");
}

TEST_F(LeituraDoSocket, ConvertLineEndTakesEveryLineEndOnceAcrossReads) {
  Connect();
  s.SetConvertLineEnd(true);
  peer->Send("A\rB\nC\r\nD\n\rE\r\n");
  for (const char* line : {"A", "B", "C", "D", "E"}) EXPECT_EQ(s.RecvString(3000), line);
  // A CR ending one read and the LF starting the next are one line end.
  peer->Send("F\r");
  EXPECT_EQ(s.RecvString(3000), "F");
  peer->Send("\nG\r\n");
  EXPECT_EQ(s.RecvString(3000), "G");
  EXPECT_EQ(s.LineBuffer(), "");
  // The socket drops that LF from whatever read comes next, a packet too.
  peer->Send("H\r");
  EXPECT_EQ(s.RecvString(3000), "H");
  peer->Send("\nI");
  EXPECT_EQ(s.RecvPacket(3000), "I");
}

TEST_F(LeituraDoSocket, PeerThatClosedIs10054AfterItsLastBytes) {
  Connect(OnAccept::SendAndFin, "AB");
  EXPECT_EQ(s.RecvPacket(3000), "AB");
  const auto start = Clock::now();
  EXPECT_EQ(s.RecvPacket(5000), "");
  EXPECT_EQ(s.LastError(), 10054);
  EXPECT_LT(MsSince(start), 2500);
}

TEST_F(LeituraDoSocket, PeerThatResetIs10054) {
  Connect();
  peer->Reset();
  ASSERT_TRUE(peer->WaitClientGone(3000));
  EXPECT_EQ(s.RecvPacket(5000), "");
  EXPECT_EQ(s.LastError(), 10054);
  EXPECT_EQ(s.LastErrorDesc(), "Connection reset by peer");
}

// Polling the link: bytes first, then the end of the connection as 10054, whichever way the
// peer ended it; an open but silent peer is no error.
TEST_F(LeituraDoSocket, PollingNoticesAPeerThatClosedResetOrStoppedSending) {
  const std::pair<const char*, void (LoopbackServer::*)()> endings[] = {
      {"FIN", &LoopbackServer::Fin}, {"RST", &LoopbackServer::Reset}, {"half-close", &LoopbackServer::HalfClose}};
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    Connect();
    EXPECT_EQ(s.WaitingDataOrLost(), 0);
    EXPECT_EQ(s.LastError(), 0);
    peer->Send("AB");
    auto start = Clock::now();
    while (s.WaitingDataOrLost() < 2 && MsSince(start) < 3000) s.CanRead(10);
    EXPECT_EQ(s.WaitingDataOrLost(), 2);
    EXPECT_EQ(s.RecvPacket(1000), "AB");
    ((*peer).*end)();
    start = Clock::now();
    while (s.WaitingDataOrLost() == 0 && s.LastError() == 0 && MsSince(start) < 3000) s.CanRead(10);
    EXPECT_EQ(s.LastError(), 10054);
    EXPECT_EQ(s.LastErrorDesc(), "Connection reset by peer");
    s.SetRaiseExcept(true);
    EXPECT_THROW(s.WaitingDataOrLost(), ESocketError);
    s.SetRaiseExcept(false);
    s.CloseSocket();
  }
}

TEST_F(LeituraDoSocket, PurgeDiscardsBufferedAndWaitingBytes) {
  Connect();
  peer->Send("A\nBCD");
  EXPECT_EQ(s.RecvTerminated(3000, "\n"), "A");
  ASSERT_EQ(s.LineBuffer(), "BCD");
  peer->Send("EFG");
  // The bytes must be waiting before the purge for it to mean anything.
  const auto start = Clock::now();
  while (s.WaitingData() < 3 && MsSince(start) < 3000) s.CanRead(10);
  ASSERT_EQ(s.WaitingData(), 3);
  s.Purge();
  EXPECT_EQ(s.LastError(), 0);
  EXPECT_EQ(s.WaitingDataEx(), 0);
  peer->Send("H");
  EXPECT_EQ(s.RecvPacket(3000), "H");
}

TEST_F(LeituraDoSocket, ReadFilterAndMonitorSeeEveryBlock) {
  Connect();
  std::string monitored;
  s.SetOnMonitor([&](TBlockSocket&, bool writing, const void* buffer, int len) {
    if (!writing) monitored.append(static_cast<const char*>(buffer), static_cast<size_t>(len));
  });
  s.SetOnReadFilter([](TBlockSocket&, ByteString& value) {
    for (char& c : value) c = static_cast<char>(c == 'a' ? 'b' : c);
    value += "longer than received";  // cut back to the count received
  });
  peer->Send("aXa");
  EXPECT_EQ(s.RecvPacket(3000), "bXb");
  EXPECT_EQ(monitored, "aXa");
}

}  // namespace
}  // namespace balvira
