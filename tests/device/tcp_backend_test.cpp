// The TCP back end on its own, owned by a facade that only logs for it, against scripted
// loopback scales: the port name, the log lines, chunked sending, the three reading modes
// and the socket's errors.
#include "device/DEDeDeviceTCP.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "device/DEDeDevice.h"
#include "log_temporario.h"
#include "support/loopback_server.h"

namespace balvira {
namespace {

using test::ClosedPort;
using test::FullBacklogListener;
using test::LogTemporario;
using test::LoopbackFamily;
using test::LoopbackServer;
using Clock = std::chrono::steady_clock;

// Elapsed milliseconds on the steady clock, so a change of wall time cannot skew the timing
// checks.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The "TCP:" prefix is matched regardless of case. A missing or empty port becomes 9100, and a
// port longer than five characters is cut to five. Brackets are removed from IPv6 hosts, keeping
// the zone. Without brackets the host ends at the first colon and the rest is the port, as "b:c"
// shows. A 300-character host keeps 255 characters and the port falls back to 9100.
TEST(SeparaEnderecoTCP, HostAndPortOfThePortName) {
  struct Caso {
    std::string porta, ip, tcp;
  };
  const Caso casos[] = {
      {"TCP:192.168.0.31:4001", "192.168.0.31", "4001"},
      {"TCP:192.168.0.31", "192.168.0.31", "9100"},
      {"TCP:192.168.0.31:", "192.168.0.31", "9100"},
      {"TCP:192.168.0.31:1234567", "192.168.0.31", "12345"},  // cut to five characters
      {"TCP:balanca.loja:80", "balanca.loja", "80"},          // a name goes as it is
      {"tcp:10.0.0.1:2", "10.0.0.1", "2"},
      {"TCP:", "", "9100"},
      {"TCP:[::1]:4001", "::1", "4001"},
      {"TCP:[fe80::1%2]", "fe80::1%2", "9100"},
      {"TCP:[::1]:", "::1", "9100"},
      {"TCP:a:b:c", "a", "b:c"},
      {"TCP:" + std::string(300, 'h') + ":1", std::string(255, 'h'), "9100"},  // at most 255 read
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porta);
    const TEnderecoTCP e = SeparaEnderecoTCP(c.porta);
    EXPECT_EQ(e.IP, c.ip);
    EXPECT_EQ(e.Porta, c.tcp);
  }
}

// The back end receives the facade's address and logs through it into the temporary file. Members
// are built in declaration order and destroyed in reverse, so dev exists before tcp is built and
// outlives it.
class TCPBackEnd : public ::testing::Test {
 protected:
  void SetUp() override { dev.SetArqLOG(log.Arquivo()); }

  // After connecting, waits until the server has seen the connection, then empties the log so each
  // test checks only its own lines.
  void Conecta(const LoopbackServer& scale, int32_t timeout = 3000) {
    tcp.Conectar("TCP:" + scale.Address(), timeout);
    ASSERT_TRUE(scale.WaitConnections(1, 3000));
    log.Esvazia();
  }

  LogTemporario log;
  TDEDeDevice dev;
  TDEDeDeviceTCP tcp{&dev};
};

// Conectar logs the call, then a Desconectar(True) that runs before connecting, then the split
// host and port. IP() and Porta() return the split parts, while the base-class Porta() reached
// through the cast keeps the full port name.
TEST_F(TCPBackEnd, ConectarLogsHostAndPortAndConnectsWithTheTimeOut) {
  LoopbackServer scale;
  const std::string porta = "TCP:127.0.0.1:" + std::to_string(scale.Port());
  tcp.Conectar(porta, 2500);
  EXPECT_EQ(log.Linhas(), (std::vector<std::string>{
                              "   TDEDeDeviceTCP.Conectar(" + porta + ", 2500)",
                              "   TDEDeDeviceTCP.Desconectar(True)",
                              "  IP:127.0.0.1, Porta:" + std::to_string(scale.Port()) + ")",
                          }));
  EXPECT_EQ(tcp.IP(), "127.0.0.1");
  EXPECT_EQ(tcp.Porta(), std::to_string(scale.Port()));
  EXPECT_EQ(static_cast<TDEDeDeviceClass&>(tcp).Porta(), porta);
  EXPECT_EQ(tcp.GetTimeOutMilissegundos(), 2500);
  EXPECT_EQ(tcp.Socket().GetRemoteSinPort(), scale.Port());
  EXPECT_TRUE(scale.WaitConnections(1, 3000));

  tcp.Desconectar(false);
  EXPECT_TRUE(scale.WaitClientGone(3000));
  EXPECT_EQ(tcp.IP(), "127.0.0.1");  // kept after disconnecting
  tcp.Desconectar(true);             // harmless on a closed socket
}

// The scale answers "6" to the single byte 0x05, which is read back with a count of 1.
TEST_F(TCPBackEnd, IPv6AddressInBrackets) {
  LoopbackServer scale(LoopbackFamily::IPv6);
  scale.Answer("\x05", "6");
  Conecta(scale);
  EXPECT_EQ(tcp.IP(), "::1");
  tcp.EnviaString("\x05");
  EXPECT_EQ(tcp.LeString(3000, 1, ""), "6");
}

// 25 bytes in chunks of 10 with 50 ms after each chunk, the last one included.
TEST_F(TCPBackEnd, SendsInChunksWithPauses) {
  // The monitor callback records the time and size of each socket write. So 25 bytes in chunks of
  // 10 must be three writes of 10, 10 and 5, at least 50 ms apart, and the three pauses take 150
  // ms or more.
  LoopbackServer scale;
  Conecta(scale);
  dev.SetSendBytesCount(10);
  dev.SetSendBytesInterval(50);
  std::vector<std::pair<Clock::time_point, int>> escritas;
  tcp.Socket().SetOnMonitor([&](TBlockSocket&, bool escrita, const void*, int n) {
    if (escrita) escritas.emplace_back(Clock::now(), n);
  });
  const ByteString dados = "0123456789ABCDEFGHIJabcde";
  const auto inicio = Clock::now();
  tcp.EnviaString(dados);
  EXPECT_GE(MsSince(inicio), 150);
  ASSERT_EQ(escritas.size(), 3u);
  EXPECT_EQ(escritas[0].second, 10);
  EXPECT_EQ(escritas[1].second, 10);
  EXPECT_EQ(escritas[2].second, 5);
  for (size_t i = 1; i < escritas.size(); ++i)
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(escritas[i].first - escritas[i - 1].first).count(), 50);
  ASSERT_TRUE(scale.WaitReceived(dados.size(), 3000));
  EXPECT_EQ(scale.Received(), dados);
  EXPECT_EQ(log.Linhas(), (std::vector<std::string>{
                              "  TDEDeDeviceTCP.EnviaString",
                              "  BytesToSend:10", "  Sleep(50)",
                              "  BytesToSend:10", "  Sleep(50)",
                              "  BytesToSend:10", "  Sleep(50)",
                          }));
}

// A chunk size of 0 or less sends the string in one write with no Sleep line. Sending the empty
// string adds nothing, so the server holds exactly 14 bytes.
TEST_F(TCPBackEnd, ChunkSizeOfZeroOrLessSendsTheWholeStringOnce) {
  LoopbackServer scale;
  Conecta(scale);
  for (const int32_t chunk : {0, -3}) {
    SCOPED_TRACE(chunk);
    dev.SetSendBytesCount(chunk);
    log.Esvazia();
    tcp.EnviaString("ABCDEFG");
    EXPECT_EQ(log.Linhas(), (std::vector<std::string>{"  TDEDeDeviceTCP.EnviaString", "  BytesToSend:7"}));
  }
  tcp.EnviaString("");
  ASSERT_TRUE(scale.WaitReceived(14, 3000));
  EXPECT_EQ(scale.Received(), "ABCDEFGABCDEFG");
}

// Count 0 with an empty terminator returns what has arrived. A terminator returns one line without
// it and keeps the rest buffered: 8 bytes, which is STX, six digits and CR. A count returns
// exactly that many bytes and ignores the terminator. Limpar throws away the leftover "GH" before
// the next question.
TEST_F(TCPBackEnd, TheThreeReadingModes) {
  LoopbackServer scale;
  scale.Answer("P", "  1.234kg");
  scale.Answer("T", "\x02" "001250\r" "\x02" "001260\r");
  scale.Answer("N", "ABCDEFGH");
  Conecta(scale);

  tcp.EnviaString("P");
  EXPECT_EQ(tcp.LeString(3000, 0, ""), "  1.234kg");

  tcp.EnviaString("T");
  EXPECT_EQ(tcp.LeString(3000, 0, "\r"), "\x02" "001250");
  EXPECT_EQ(tcp.BytesParaLer(), 8);  // the second frame waits in the line buffer
  EXPECT_EQ(tcp.LeString(3000, 0, "\r"), "\x02" "001260");

  tcp.EnviaString("N");
  EXPECT_EQ(tcp.LeString(3000, 5, "\r"), "ABCDE");  // a count ignores the terminator
  EXPECT_EQ(tcp.LeByte(3000), 'F');
  tcp.Limpar();
  EXPECT_EQ(tcp.BytesParaLer(), 0);
  tcp.EnviaByte('P');
  EXPECT_EQ(tcp.LeString(3000, 0, ""), "  1.234kg");
}

// Each of the three reading modes, facing a scale that never answers, throws 10060 after the 300
// ms time-out. The 280 ms bound leaves room for timer slack. Exactly one line, the exception, is
// logged.
TEST_F(TCPBackEnd, SilentScaleRaisesTheTimeOutAndLogsIt) {
  LoopbackServer scale;
  Conecta(scale);
  for (const auto& [numBytes, terminador] : {std::pair{0, ByteString()}, {0, ByteString("\r")}, {4, ByteString()}}) {
    SCOPED_TRACE(numBytes);
    log.Esvazia();
    const auto inicio = Clock::now();
    try {
      tcp.LeString(300, numBytes, terminador);
      FAIL() << "no exception";
    } catch (const ESocketError& e) {
      EXPECT_EQ(e.ErrorCode, 10060);
      EXPECT_STREQ(e.what(), "TCP/IP Socket error 10060: Connection timed out");
    }
    EXPECT_GE(MsSince(inicio), 280);
    EXPECT_EQ(log.Linhas(), std::vector<std::string>{"ESocketError: TCP/IP Socket error 10060: Connection timed out"});
  }
}

// Data sent before the peer's FIN is still returned. The read after that finds the connection
// closed and raises 10054.
TEST_F(TCPBackEnd, ScaleThatClosedIs10054) {
  LoopbackServer scale;
  Conecta(scale);
  scale.Send("1.5");
  scale.Fin();
  EXPECT_EQ(tcp.LeString(3000, 0, ""), "1.5");
  try {
    tcp.LeString(3000, 0, "");
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.ErrorCode, 10054);
  }
}

// A refused connection raises 10061, leaves the socket handle at INVALID_SOCKET and logs the
// exception as the last line.
TEST_F(TCPBackEnd, RefusedConnectionRaisesLogsAndReleasesTheSocket) {
  ClosedPort closed;
  try {
    tcp.Conectar("TCP:127.0.0.1:" + std::to_string(closed.Port()), 3000);
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "TCP/IP Socket error 10061: Connection refused");
  }
  EXPECT_EQ(tcp.Socket().Socket(), INVALID_SOCKET);
  const auto linhas = log.Linhas();
  ASSERT_FALSE(linhas.empty());
  EXPECT_EQ(linhas.back(), "ESocketError: TCP/IP Socket error 10061: Connection refused");
}

// A listener whose queue is full never completes the handshake, so only the 800 ms time-out can
// end Conectar. The upper bound shows that it does not wait any longer than that limit allows.
TEST_F(TCPBackEnd, ConnectionThatNeverCompletesGivesUpAtTheTimeOut) {
  FullBacklogListener full;
  ASSERT_TRUE(full.Full()) << "the listener's queue could not be filled";
  const auto inicio = Clock::now();
  try {
    tcp.Conectar("TCP:127.0.0.1:" + std::to_string(full.Port()), 800);
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.ErrorCode, 10060);
  }
  EXPECT_GE(MsSince(inicio), 750);
  EXPECT_LT(MsSince(inicio), 4000);
}

// The bandwidth and time-out setters reach the socket. Exceptions are turned on there, and lines
// are capped at 4096 bytes, the limit the next test relies on.
TEST_F(TCPBackEnd, BandwidthAndTimeOutReachTheSocket) {
  tcp.SetMaxSendBandwidth(4800);
  EXPECT_EQ(tcp.GetMaxSendBandwidth(), 4800);
  EXPECT_EQ(tcp.Socket().MaxSendBandwidth(), 4800);
  tcp.SetTimeOutMilissegundos(1500);
  EXPECT_EQ(tcp.Socket().ConnectionTimeout(), 1500);
  EXPECT_TRUE(tcp.Socket().RaiseExcept());
  EXPECT_EQ(tcp.Socket().MaxLineLength(), 4096);
  EXPECT_TRUE(tcp.EmLinha(100));
}

// A scale that streams without ever sending the terminator ends the read with an error
// instead of growing the line for ever.
TEST_F(TCPBackEnd, EndlessLineIsBoundedAt4096Bytes) {
  // 5000 bytes with no CR pass the 4096-byte line cap, so the read fails with 10055 instead of
  // returning.
  LoopbackServer scale;
  Conecta(scale);
  scale.Send(std::string(5000, '9'));
  try {
    tcp.LeString(3000, 0, "\r");
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.ErrorCode, 10055);
  }
}

}  // namespace
}  // namespace balvira
