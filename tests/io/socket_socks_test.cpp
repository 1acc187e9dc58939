// SOCKS through real proxies started by the test: microsocks (SOCKS 5, with and without
// user/password), danted (SOCKS 4 and 5) and OpenSSH's dynamic forwarding (SOCKS 4a); and
// the frames themselves, byte by byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "io/blocksocket.h"
#include "io/socks_tunnel.h"
#include "support/loopback_server.h"
#include "support/peer_process.h"

namespace balvira {
namespace {

using test::LoopbackFamily;
using test::LoopbackServer;
using test::PeerProcess;

ByteString B(std::initializer_list<int> bytes) {
  ByteString s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(QuadrosSocks, GreetingAndCredentials) {
  EXPECT_EQ(Socks5Greeting(false), B({5, 1, 0}));
  EXPECT_EQ(Socks5Greeting(true), B({5, 2, 2, 0}));
  EXPECT_EQ(Socks5Credentials("u", "pw"), B({1, 1, 'u', 2, 'p', 'w'}));
  EXPECT_EQ(Socks5Credentials("", ""), B({1, 0, 0}));
  EXPECT_EQ(Socks5Credentials(std::string(255, 'a'), "p")->size(), 259u);
  // A length byte cannot hold 256: refused instead of wrapping to 0.
  EXPECT_FALSE(Socks5Credentials(std::string(256, 'a'), "p"));
  EXPECT_FALSE(Socks5Credentials("u", std::string(256, 'p')));
}

TEST(QuadrosSocks, AddressParts) {
  EXPECT_EQ(Socks4AddressPart("10.1.2.3", 4001, "bob"), B({0x0F, 0xA1, 10, 1, 2, 3, 'b', 'o', 'b', 0}));
  EXPECT_EQ(Socks4AddressPart("scale", 9100, ""), B({0x23, 0x8C, 0, 0, 0, 1, 0, 's', 'c', 'a', 'l', 'e', 0}));
  EXPECT_FALSE(Socks4AddressPart("scale", 9100, ByteString("b\0b", 3)));
  EXPECT_FALSE(Socks4AddressPart(ByteString("sc\0ale", 6), 9100, ""));
  EXPECT_EQ(Socks5AddressPart("10.1.2.3", 80), B({1, 10, 1, 2, 3, 0, 80}));
  EXPECT_EQ(Socks5AddressPart("::1", 80), B({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 80}));
  EXPECT_EQ(Socks5AddressPart("scale", 80), B({3, 5, 's', 'c', 'a', 'l', 'e', 0, 80}));
  EXPECT_FALSE(Socks5AddressPart(std::string(256, 'n'), 80));
  EXPECT_EQ(Socks4Request(kSocksConnect, "P"), B({4, 1, 'P'}));
  EXPECT_EQ(Socks5Request(kSocksBind, "P"), B({5, 2, 0, 'P'}));
}

TEST(QuadrosSocks, ReplyAddresses) {
  EXPECT_EQ(SocksReplyAddress(1, B({192, 168, 0, 31})), "192.168.0.31");
  EXPECT_EQ(SocksReplyAddress(4, B({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})), "fe80::1");
  EXPECT_EQ(SocksReplyAddress(3, "proxy.example"), "proxy.example");
  EXPECT_EQ(Socks5AddressLength(1, 0), 4u);
  EXPECT_EQ(Socks5AddressLength(3, 9), 9u);
  EXPECT_EQ(Socks5AddressLength(4, 0), 16u);
  EXPECT_FALSE(Socks5AddressLength(2, 0));
}

// A proxy on a fresh loopback port; a port taken by someone else in between is tried anew.
::testing::AssertionResult Launch(PeerProcess& peer, const std::string& program,
                                  const std::function<std::vector<std::string>(uint16_t)>& argsFor,
                                  uint16_t& port) {
  std::string why;
  for (int attempt = 0; attempt < 3; ++attempt) {
    port = PeerProcess::FreePort();
    if (peer.Start(program, argsFor(port), port, why)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << why;
}

#define SKIP_UNLESS_INSTALLED(program, package)                                                    \
  if (!PeerProcess::Find(program)) GTEST_SKIP() << program " is not installed (Debian package " \
                                                << package ")"

// Everything the socket writes, to check what went on the wire.
struct Wire {
  explicit Wire(TBlockSocket& s) {
    s.SetOnMonitor([this](TBlockSocket&, bool writing, const void* buffer, int len) {
      if (writing) sent.append(static_cast<const char*>(buffer), static_cast<size_t>(len));
    });
  }
  ByteString sent;
};

// The exchange with a scale behind the proxy: ENQ out, the weight back.
void ExpectScaleAnswers(TTCPBlockSocket& s, LoopbackServer& scale) {
  s.SendString("\x05");
  EXPECT_EQ(s.RecvBufferStr(9, 5000), "  1.234kg") << s.LastErrorDesc();
  EXPECT_EQ(scale.Received(), "\x05");
}

class Microsocks : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_INSTALLED("microsocks", "microsocks");
    scale.Answer("\x05", "  1.234kg");
  }
  void Start(std::vector<std::string> auth) {
    ASSERT_TRUE(Launch(proxy, "microsocks", [&](uint16_t port) {
      std::vector<std::string> args{"-i", "127.0.0.1", "-p", std::to_string(port)};
      args.insert(args.end(), auth.begin(), auth.end());
      return args;
    }, proxyPort));
    s.SetSocksIP("127.0.0.1");
    s.SetSocksPort(std::to_string(proxyPort));
    s.SetSocksTimeout(5000);
  }

  LoopbackServer scale;
  PeerProcess proxy;
  uint16_t proxyPort = 0;
  TTCPBlockSocket s;
};

TEST_F(Microsocks, Socks5WithoutAuthenticationReachesTheScale) {
  Start({});
  s.Connect("127.0.0.1", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  EXPECT_TRUE(s.UsingSocks());
  EXPECT_EQ(s.SocksLastError(), 0);
  EXPECT_EQ(s.GetRemoteSinIP(), "127.0.0.1");
  EXPECT_EQ(s.GetRemoteSinPort(), scale.Port());
  ExpectScaleAnswers(s, scale);
}

TEST_F(Microsocks, Socks5CarriesHostNamesAndIPv6Addresses) {
  Start({});
  s.Connect("localhost", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  ExpectScaleAnswers(s, scale);
  s.CloseSocket();

  LoopbackServer scale6(LoopbackFamily::IPv6);
  scale6.Answer("\x05", "  1.234kg");
  s.Connect("::1", std::to_string(scale6.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  ExpectScaleAnswers(s, scale6);
}

TEST_F(Microsocks, Socks5UserAndPassword) {
  Start({"-u", "balvira", "-P", "s3nha"});
  s.SetSocksUsername("balvira");
  s.SetSocksPassword("s3nha");
  s.Connect("127.0.0.1", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  ExpectScaleAnswers(s, scale);
  s.CloseSocket();

  s.SetSocksPassword("errada");
  s.SetRaiseExcept(true);
  try {
    s.Connect("127.0.0.1", std::to_string(scale.Port()));
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "TCP/IP Socket error 10091: Network subsystem is unusable");
  }
  EXPECT_FALSE(s.UsingSocks());
  EXPECT_EQ(s.SocksLastError(), -1);  // refused before any request
}

// Offered user/password, the proxy picks "no authentication": the credentials never go out.
TEST_F(Microsocks, CredentialsStayHomeWhenTheProxyNeedsNone) {
  Start({});
  s.SetSocksUsername("balvira");
  s.SetSocksPassword("s3nha");
  Wire wire(s);
  s.Connect("127.0.0.1", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  const uint16_t p = scale.Port();
  EXPECT_EQ(wire.sent, B({5, 2, 2, 0, 5, 1, 0, 1, 127, 0, 0, 1, p >> 8, p & 0xFF}));
}

TEST_F(Microsocks, RefusedDestinationIs10091WithTheProxysReplyCode) {
  Start({});
  test::ClosedPort closed;
  s.Connect("127.0.0.1", std::to_string(closed.Port()));
  EXPECT_EQ(s.LastError(), 10091);
  EXPECT_GT(s.SocksLastError(), 0);
  EXPECT_FALSE(s.UsingSocks());
}

TEST_F(Microsocks, OverlongUserNameIsRefusedBeforeAnythingIsSent) {
  Start({});
  s.SetSocksUsername(std::string(300, 'u'));
  Wire wire(s);
  s.Connect("127.0.0.1", std::to_string(scale.Port()));
  EXPECT_EQ(s.LastError(), 10091);
  EXPECT_EQ(wire.sent, "");
}

class Danted : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_INSTALLED("danted", "dante-server");
    if (::geteuid() != 0) GTEST_SKIP() << "danted needs root here (user.privileged: root)";
    scale.Answer("\x05", "  1.234kg");
    ASSERT_TRUE(Launch(proxy, "danted", [&](uint16_t port) {
      const std::string conf = proxy.WriteFile("danted.conf",
          "logoutput: stderr\n"
          "internal: 127.0.0.1 port = " + std::to_string(port) + "\n"
          "external: 127.0.0.1\n"
          "socksmethod: none\n"
          "clientmethod: none\n"
          "user.privileged: root\n"
          "user.unprivileged: nobody\n"
          "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
          "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n");
      return std::vector<std::string>{"-f", conf};
    }, proxyPort));
    s.SetSocksIP("127.0.0.1");
    s.SetSocksPort(std::to_string(proxyPort));
    s.SetSocksTimeout(5000);
  }

  LoopbackServer scale;
  PeerProcess proxy;
  uint16_t proxyPort = 0;
  TTCPBlockSocket s;
};

TEST_F(Danted, Socks4WithAnIPv4Address) {
  s.SetSocksType(TSocksType::ST_Socks4);
  s.SetSocksUsername("op");
  Wire wire(s);
  s.Connect("127.0.0.1", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc() << proxy.Output();
  EXPECT_EQ(s.SocksLastError(), 90);
  const uint16_t p = scale.Port();
  EXPECT_EQ(wire.sent, B({4, 1, p >> 8, p & 0xFF, 127, 0, 0, 1, 'o', 'p', 0}));
  ExpectScaleAnswers(s, scale);
}

// With SocksResolver off the name is resolved here and travels as an address.
TEST_F(Danted, Socks4ResolvesLocallyWhenTheProxyMustNot) {
  s.SetSocksType(TSocksType::ST_Socks4);
  s.SetSocksResolver(false);
  Wire wire(s);
  s.Connect("localhost", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  const uint16_t p = scale.Port();
  EXPECT_EQ(wire.sent, B({4, 1, p >> 8, p & 0xFF, 127, 0, 0, 1, 0}));
  ExpectScaleAnswers(s, scale);
}

TEST_F(Danted, Socks5AndItsFailureReply) {
  s.Connect("127.0.0.1", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  EXPECT_EQ(s.SocksLastError(), 0);
  ExpectScaleAnswers(s, scale);
  s.CloseSocket();

  test::ClosedPort closed;
  s.Connect("127.0.0.1", std::to_string(closed.Port()));
  EXPECT_EQ(s.LastError(), 10091);
  EXPECT_EQ(s.SocksLastError(), 5);  // connection refused, as the proxy saw it
}

// SOCKS 4a through OpenSSH's dynamic forwarding against an sshd of the test's own. (sshd
// answers success before it connects, so only the success path is tried here.)
TEST(Socks4a, HostNameTravelsToTheProxyInThe4aForm) {
  SKIP_UNLESS_INSTALLED("/usr/sbin/sshd", "openssh-server");
  SKIP_UNLESS_INSTALLED("ssh", "openssh-client");
  SKIP_UNLESS_INSTALLED("ssh-keygen", "openssh-client");
  if (::geteuid() != 0) GTEST_SKIP() << "sshd needs root to run here";
  std::error_code ec;
  std::filesystem::create_directories("/run/sshd", ec);  // sshd's privilege separation directory
  if (ec) GTEST_SKIP() << "cannot create /run/sshd: " << ec.message();

  PeerProcess sshd;
  const std::string dir = sshd.Dir();
  ASSERT_EQ(sshd.RunToEnd("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", dir + "/host_key"}), 0);
  ASSERT_EQ(sshd.RunToEnd("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", dir + "/user_key"}), 0);
  std::filesystem::copy_file(dir + "/user_key.pub", dir + "/authorized_keys");
  uint16_t sshPort = 0;
  ASSERT_TRUE(Launch(sshd, "/usr/sbin/sshd", [&](uint16_t port) {
    const std::string conf = sshd.WriteFile("sshd_config",
        "ListenAddress 127.0.0.1\n"
        "HostKey " + dir + "/host_key\n"
        "AuthorizedKeysFile " + dir + "/authorized_keys\n"
        "PermitRootLogin prohibit-password\n"
        "PasswordAuthentication no\n"
        "KbdInteractiveAuthentication no\n"
        "UsePAM no\n"
        "StrictModes no\n"
        "PidFile none\n"
        "AllowTcpForwarding yes\n"
        "LogLevel ERROR\n");
    return std::vector<std::string>{"-D", "-e", "-f", conf, "-p", std::to_string(port)};
  }, sshPort));

  PeerProcess ssh;
  uint16_t socksPort = 0;
  ASSERT_TRUE(Launch(ssh, "ssh", [&](uint16_t port) {
    return std::vector<std::string>{"-N", "-D", "127.0.0.1:" + std::to_string(port), "-p", std::to_string(sshPort),
                                    "-i", dir + "/user_key", "-F", "/dev/null", "-o", "BatchMode=yes",
                                    "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                                    "-o", "ExitOnForwardFailure=yes", "-o", "LogLevel=ERROR", "root@127.0.0.1"};
  }, socksPort)) << sshd.Output();

  LoopbackServer scale;
  scale.Answer("\x05", "  1.234kg");
  TTCPBlockSocket s;
  s.SetSocksIP("127.0.0.1");
  s.SetSocksPort(std::to_string(socksPort));
  s.SetSocksType(TSocksType::ST_Socks4);
  s.SetSocksTimeout(5000);
  Wire wire(s);
  s.Connect("localhost", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc() << ssh.Output();
  const uint16_t p = scale.Port();
  EXPECT_EQ(wire.sent, B({4, 1, p >> 8, p & 0xFF, 0, 0, 0, 1, 0, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't', 0}));
  ExpectScaleAnswers(s, scale);
  s.CloseSocket();
  ssh.Stop();  // first, so that sshd's session ends with it
}

}  // namespace
}  // namespace balvira
