// Members the rest of the system does not call: blocks, streams and modem commands.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "io/blockserial.h"
#include "support/pty_pair.h"

namespace balvira {
namespace {

class ExtrasDaSerial : public testing::Test {
 protected:
  void SetUp() override {
    port.Connect(pty.SlavePath());
    port.Config(115200, 8, 'N', 0, false, false);
    ASSERT_EQ(port.LastError(), 0);
  }

  test::PtyPair pty;
  TBlockSerial port;
};

TEST_F(ExtrasDaSerial, BlocksAndStreamsCarryTheirLength) {
  port.SendBlock("hello");
  EXPECT_EQ(pty.Read(9), std::string("\x05\0\0\0hello", 9));
  ASSERT_TRUE(pty.Write(std::string("\x05\0\0\0hello", 9)));
  EXPECT_EQ(port.RecvBlock(5000), "hello");

  // More than one piece of 8192 and more than the terminal holds: the device sends back
  // what it receives while the port is still sending.
  std::string data(20000, 'z');
  data[8191] = 'A';
  data[19999] = 'B';
  std::thread device([&] { pty.Write(pty.Read(4 + data.size(), 20000), 20000); });
  std::istringstream in(data);
  port.SendStream(in);
  EXPECT_EQ(port.LastError(), 0);
  std::ostringstream out;
  port.RecvStream(out, 5000);
  device.join();
  EXPECT_EQ(port.LastError(), 0);
  EXPECT_TRUE(out.str() == data) << out.str().size() << " bytes";

  std::istringstream inBE("abc");
  port.SendStreamBE(inBE);
  EXPECT_EQ(pty.Read(7), std::string("\0\0\0\x03" "abc", 7));
}

TEST_F(ExtrasDaSerial, AHostileBlockLengthIsNotTakenOnTrust) {
  // 2 GiB announced, 3 bytes sent: the read ends in a time-out without reserving the 2 GiB.
  ASSERT_TRUE(pty.Write(std::string("\xFF\xFF\xFF\x7F" "abc", 7)));
  EXPECT_EQ(port.RecvBlock(200), "");
  EXPECT_EQ(port.LastError(), ErrTimeout);
}

TEST_F(ExtrasDaSerial, ModemCommandCollectsTheAnswerWithoutTheEcho) {
  ASSERT_TRUE(pty.Write("AT\r\r\nOK\r\n"));  // echo, then the answer
  EXPECT_EQ(port.ATCommand("AT"), "\r\nOK\r\n");
  EXPECT_TRUE(port.ATResult());
  EXPECT_EQ(pty.Read(3), "AT\r");
  EXPECT_FALSE(port.ConvertLineEnd());  // switched on only for the command

  ASSERT_TRUE(pty.Write("ATD1\r\nBUSY\r\n"));
  EXPECT_EQ(port.ATConnect("ATD1"), "BUSY\r\n");
  EXPECT_FALSE(port.ATResult());
  ASSERT_TRUE(pty.Write("CONNECT 9600\r\n"));
  EXPECT_EQ(port.ATConnect("ATD2"), "CONNECT 9600\r\n");
  EXPECT_TRUE(port.ATResult());
}

}  // namespace
}  // namespace balvira
