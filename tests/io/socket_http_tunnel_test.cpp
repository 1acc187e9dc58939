// The HTTP CONNECT tunnel: the request and the answer's status rule, then a real tinyproxy
// started by the test (200 and 407), and a scripted proxy for the exact bytes.
#include <gtest/gtest.h>

#include <functional>

#include "io/blocksocket.h"
#include "io/http_tunnel.h"
#include "support/loopback_server.h"
#include "support/peer_process.h"

namespace balvira {
namespace {

using test::LoopbackFamily;
using test::LoopbackServer;
using test::PeerProcess;

TEST(PedidoDoTunelHttp, Base64OfTheStandardVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
  };
  for (const auto& [plain, encoded] : cases) EXPECT_EQ(Base64Encode(plain), encoded) << plain;
  EXPECT_EQ(Base64Encode(std::string("\xFF\xFE\x00", 3)), "//4A");
}

TEST(PedidoDoTunelHttp, ConnectLineAuthorizationAndRefusedHosts) {
  EXPECT_EQ(HttpConnectRequest("10.0.0.5", 9100, "", ""), "CONNECT 10.0.0.5:9100 HTTP/1.0\r\n\r\n");
  EXPECT_EQ(HttpConnectRequest("::1", 9100, "", ""), "CONNECT [::1]:9100 HTTP/1.0\r\n\r\n");
  EXPECT_EQ(HttpConnectRequest("scale", 80, "Aladdin", "open sesame"),
            "CONNECT scale:80 HTTP/1.0\r\nProxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n");
  // Whatever is in the user and password stays inside the Base64 text.
  EXPECT_EQ(HttpConnectRequest("scale", 80, "a\r\nX-Evil: 1", "")->find("X-Evil"), std::string::npos);
  for (const char* host : {"scale\r\nX-Evil: 1", "scale\nX", "scale com", "sc\tale"})
    EXPECT_FALSE(HttpConnectRequest(host, 80, "", "")) << host;
}

TEST(PedidoDoTunelHttp, StatusLineRule) {
  EXPECT_EQ(HttpTunnelStatus("HTTP/1.0 200 Connection established\r"), true);
  EXPECT_EQ(HttpTunnelStatus("HTTP/1.1 204 x"), true);
  EXPECT_EQ(HttpTunnelStatus("HTTP/1.1 407 Proxy Authentication Required\r"), false);
  EXPECT_EQ(HttpTunnelStatus("HTTP/1.0 200"), true);  // 12 characters
  EXPECT_EQ(HttpTunnelStatus("HTTP/1.0 20"), std::nullopt);
  EXPECT_EQ(HttpTunnelStatus("Proxy-agent: tinyproxy\r"), std::nullopt);
  EXPECT_TRUE(HttpHeadersEnd(""));
  EXPECT_TRUE(HttpHeadersEnd("\r"));
  EXPECT_FALSE(HttpHeadersEnd(" \r"));
}

// A scripted proxy: the request goes out byte for byte, header lines after the status are
// read up to the empty line, and what follows it is already the scale's data.
TEST(TunelHttpComRoteiro, TwoHundredWithHeadersThenTheScalesBytes) {
  LoopbackServer proxy;
  proxy.Answer("\r\n\r\n", "HTTP/1.1 200 OK\r\nX-One: 1\r\nX-Two: 2\r\n\r\n  1.234kg");
  TTCPBlockSocket s;
  s.SetHTTPTunnelIP("127.0.0.1");
  s.SetHTTPTunnelPort(std::to_string(proxy.Port()));
  s.SetHTTPTunnelUser("op");
  s.SetHTTPTunnelPass("pw");
  bool afterConnect = false;
  s.SetOnAfterConnect([&](TBlockSocket&) { afterConnect = true; });
  s.Connect("fe80::1", "9100");
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  EXPECT_TRUE(s.HTTPTunnel());
  EXPECT_TRUE(afterConnect);
  EXPECT_EQ(proxy.Received(), "CONNECT [fe80::1]:9100 HTTP/1.0\r\nProxy-Authorization: Basic b3A6cHc=\r\n\r\n");
  EXPECT_EQ(s.GetRemoteSinIP(), "[fe80::1]");
  EXPECT_EQ(s.GetRemoteSinPort(), 9100);
  EXPECT_EQ(s.RecvPacket(3000), "  1.234kg");
}

TEST(TunelHttpComRoteiro, HostThatWouldInjectLinesIsRefusedWithNothingSent) {
  LoopbackServer proxy;
  TTCPBlockSocket s;
  s.SetHTTPTunnelIP("127.0.0.1");
  s.SetHTTPTunnelPort(std::to_string(proxy.Port()));
  s.Connect("scale\r\nX-Evil: 1", "9100");
  EXPECT_EQ(s.LastError(), 10091);
  EXPECT_FALSE(s.HTTPTunnel());
  s.CloseSocket();
  ASSERT_TRUE(proxy.WaitClientGone(3000));
  EXPECT_EQ(proxy.Received(), "");
}

class Tinyproxy : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PeerProcess::Find("tinyproxy")) GTEST_SKIP() << "tinyproxy is not installed (Debian package tinyproxy-bin)";
    scale.Answer("\x05", "  1.234kg");
  }

  // `extra` lines go into the configuration, after the allowed CONNECT ports.
  void Start(const std::string& extra) {
    std::string why;
    for (int attempt = 0; attempt < 3; ++attempt) {
      proxyPort = PeerProcess::FreePort();
      const std::string conf = proxy.WriteFile("tinyproxy.conf",
          "Port " + std::to_string(proxyPort) + "\n"
          "Listen 127.0.0.1\n"
          "Allow 127.0.0.1\n"
          "ConnectPort " + std::to_string(scale.Port()) + "\n"
          "ConnectPort " + std::to_string(scale6.Port()) + "\n"
          "LogLevel Warning\n"
          "Timeout 30\n" + extra);
      if (proxy.Start("tinyproxy", {"-d", "-c", conf}, proxyPort, why)) break;
    }
    ASSERT_TRUE(proxy.Running()) << why;
    s.SetHTTPTunnelIP("127.0.0.1");
    s.SetHTTPTunnelPort(std::to_string(proxyPort));
    s.SetHTTPTunnelTimeout(5000);
  }

  void ExpectScaleAnswers(LoopbackServer& target) {
    s.SendString("\x05");
    EXPECT_EQ(s.RecvBufferStr(9, 5000), "  1.234kg") << s.LastErrorDesc();
    EXPECT_EQ(target.Received(), "\x05");
  }

  LoopbackServer scale;
  LoopbackServer scale6{LoopbackFamily::IPv6};
  PeerProcess proxy;
  uint16_t proxyPort = 0;
  TTCPBlockSocket s;
};

TEST_F(Tinyproxy, ConnectTunnelReachesTheScale) {
  Start("");
  s.Connect("127.0.0.1", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc() << proxy.Output();
  EXPECT_TRUE(s.HTTPTunnel());
  EXPECT_EQ(s.GetRemoteSinIP(), "127.0.0.1");
  ExpectScaleAnswers(scale);
}

TEST_F(Tinyproxy, IPv6DestinationGoesInBrackets) {
  Start("");
  scale6.Answer("\x05", "  1.234kg");
  s.Connect("::1", std::to_string(scale6.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc() << proxy.Output();
  EXPECT_EQ(s.GetRemoteSinIP(), "[::1]");
  ExpectScaleAnswers(scale6);
}

TEST_F(Tinyproxy, ProxyAuthenticationRequiredIs10061UntilTheCredentialsAreRight) {
  Start("BasicAuth balvira s3nha\n");
  s.Connect("127.0.0.1", std::to_string(scale.Port()));
  EXPECT_EQ(s.LastError(), 10061);
  EXPECT_FALSE(s.HTTPTunnel());
  s.CloseSocket();

  s.SetRaiseExcept(true);
  s.SetHTTPTunnelUser("balvira");
  s.SetHTTPTunnelPass("errada");
  EXPECT_THROW(s.Connect("127.0.0.1", std::to_string(scale.Port())), ESocketError);
  EXPECT_EQ(s.LastError(), 10061);
  s.CloseSocket();

  s.SetHTTPTunnelPass("s3nha");
  s.Connect("127.0.0.1", std::to_string(scale.Port()));
  EXPECT_TRUE(s.HTTPTunnel());
  ExpectScaleAnswers(scale);
}

TEST_F(Tinyproxy, PortTheProxyRefusesIsNotATunnel) {
  Start("");
  test::ClosedPort other;
  s.Connect("127.0.0.1", std::to_string(other.Port()));
  EXPECT_EQ(s.LastError(), 10061);
  EXPECT_FALSE(s.HTTPTunnel());
}

}  // namespace
}  // namespace balvira
