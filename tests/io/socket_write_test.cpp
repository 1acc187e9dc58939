// Sending on a TCP socket to a loopback peer: pieces handed to the system, framing of the
// integer, block and stream forms, a peer that went away, the stop flag and the throttle.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "io/blocksocket.h"
#include "support/loopback_server.h"

namespace balvira {
namespace {

using test::LoopbackServer;
using test::OnAccept;

class EscritaNoSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    s.SetOnStatus([this](TBlockSocket&, THookSocketReason r, const std::string& v) {
      if (r == THookSocketReason::HR_WriteCount) writes.push_back(v);
      if (r == THookSocketReason::HR_Wait) waits.push_back(v);
    });
    s.Connect("127.0.0.1", std::to_string(peer.Port()));
    ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  }

  LoopbackServer peer;
  TTCPBlockSocket s;
  std::vector<std::string> writes;
  std::vector<std::string> waits;
};

TEST_F(EscritaNoSocket, LargeBufferGoesToTheSystemInPiecesOfSendMaxChunk) {
  ByteString data(3 * 65536 + 1, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  EXPECT_EQ(s.SendBuffer(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
  EXPECT_EQ(s.LastError(), 0);
  EXPECT_EQ(writes, (std::vector<std::string>{"65536", "65536", "65536", "1"}));
  EXPECT_EQ(s.SendCounter(), static_cast<int64_t>(data.size()));
  ASSERT_TRUE(peer.WaitReceived(data.size(), 5000));
  EXPECT_EQ(peer.Received(), data);
}

TEST_F(EscritaNoSocket, IntegerBlockAndStreamFraming) {
  s.SetSendMaxChunk(4);
  s.SendInteger(0x01020304);
  s.SendBlock("xyz");
  std::istringstream le("abcdefghij");
  s.SendStream(le);
  std::istringstream be("klm");
  s.SendStreamBE(be);
  std::istringstream raw("nop");
  s.SendStreamRaw(raw);
  const ByteString expected = ByteString("\x04\x03\x02\x01", 4) + ByteString("\x03\0\0\0xyz", 7) +
                              ByteString("\x0a\0\0\0abcdefghij", 14) + ByteString("\0\0\0\x03klm", 7) + "nop";
  ASSERT_TRUE(peer.WaitReceived(expected.size(), 5000));
  EXPECT_EQ(peer.Received(), expected);
  // The size travels in front of the first piece of a stream, pieces never exceed 4 bytes.
  for (const std::string& w : writes) EXPECT_LE(std::stoi(w), 4);
}

// The send that finds the connection gone reports it; SIGPIPE never ends the process.
TEST(EscritaParaParQueSumiu, SendAfterThePeerClosedIs10054) {
  LoopbackServer peer(test::LoopbackFamily::IPv4, OnAccept::SendAndFin);
  TTCPBlockSocket s;
  s.Connect("127.0.0.1", std::to_string(peer.Port()));
  ASSERT_EQ(s.LastError(), 0);
  s.RecvPacket(3000);
  ASSERT_EQ(s.LastError(), 10054);  // the end of the stream arrived
  int32_t error = 0;
  for (int i = 0; i < 50 && error == 0; ++i) {
    s.SendString("ENQ");
    error = s.LastError();
  }
  EXPECT_EQ(error, 10054);
  s.SetRaiseExcept(true);
  EXPECT_THROW(s.SendString("ENQ"), ESocketError);
}

TEST_F(EscritaNoSocket, StopFlagRefusesTheNextTransferWith10053) {
  s.SetStopFlag(true);
  EXPECT_EQ(s.SendBuffer("abc", 3), 0);
  EXPECT_EQ(s.LastError(), 10053);
  EXPECT_FALSE(s.StopFlag());  // used up by the refusal
  s.SendString("d");
  EXPECT_EQ(s.LastError(), 0);
  ASSERT_TRUE(peer.WaitReceived(1, 3000));
  EXPECT_EQ(peer.Received(), "d");
}

TEST_F(EscritaNoSocket, MaxSendBandwidthPausesTheNextSend) {
  s.SetMaxSendBandwidth(1000);
  const ByteString half(500, 'x');
  const auto start = std::chrono::steady_clock::now();
  s.SendString(half);
  s.SendString(half);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(waits.size(), 1u);
  const int pause = std::stoi(waits[0]);
  EXPECT_GT(pause, 0);
  EXPECT_LE(pause, 500);
  EXPECT_GE(elapsed, pause);
  ASSERT_TRUE(peer.WaitReceived(1000, 3000));
}

}  // namespace
}  // namespace balvira
