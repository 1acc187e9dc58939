// The transport-security plug-in point with the plug-in this system carries: none.
#include <gtest/gtest.h>

#include "io/blocksocket.h"
#include "io/ssl_plugin.h"
#include "support/loopback_server.h"

namespace balvira {
namespace {

// A socket built without a factory gets the no-SSL plug-in, which reports its fixed name and
// version, says it is disabled, points back to its owning socket and starts with error 0.
TEST(SSLNone, NamesItselfAndSecuresNothing) {
  TTCPBlockSocket s;
  TCustomSSL& ssl = s.SSL();
  EXPECT_EQ(ssl.LibName(), "tls_none");
  EXPECT_EQ(ssl.LibVersion(), "Without SSL support");
  EXPECT_FALSE(ssl.SSLEnabled());
  EXPECT_EQ(&ssl.Socket(), &s);
  EXPECT_EQ(ssl.LastError(), 0);

  // Connect fails and sets error -1 with the plug-in's fixed text; the transfers return -1 and the
  // queries below return fixed values.
  EXPECT_FALSE(ssl.Connect());
  EXPECT_EQ(ssl.LastError(), -1);
  EXPECT_EQ(ssl.LastErrorDesc(), "SSL/TLS support is not compiled!");
  char buffer[4];
  EXPECT_EQ(ssl.SendBuffer(buffer, 4), -1);
  EXPECT_EQ(ssl.RecvBuffer(buffer, 4), -1);
  EXPECT_EQ(ssl.WaitingData(), 0);
  EXPECT_FALSE(ssl.Accept());
  EXPECT_FALSE(ssl.Shutdown());
  EXPECT_FALSE(ssl.BiShutdown());
  EXPECT_EQ(ssl.GetPeerSerialNo(), -1);
  EXPECT_EQ(ssl.GetVerifyCert(), 1);
  EXPECT_EQ(ssl.GetCipherBits(), 0);
  EXPECT_EQ(ssl.GetPeerName(), "");
  EXPECT_EQ(ssl.CertComplianceLevel(), -1);
}

TEST(SSLNone, ConnectingSecurelyFailsWith10091AndThePluginsText) {
  test::LoopbackServer peer;
  TTCPBlockSocket s;
  s.Connect("127.0.0.1", std::to_string(peer.Port()));
  ASSERT_EQ(s.LastError(), 0);
  // The socket reports the plug-in's failure under its own code 10091 but keeps the plug-in's
  // description text.
  s.SSLDoConnect();
  EXPECT_EQ(s.LastError(), 10091);
  EXPECT_EQ(s.LastErrorDesc(), "SSL/TLS support is not compiled!");
  EXPECT_FALSE(s.SSLAcceptConnection());
  s.SetRaiseExcept(true);
  try {
    // With exceptions on, the same code and text make up the ESocketError message.
    s.SSLDoConnect();
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "TCP/IP Socket error 10091: SSL/TLS support is not compiled!");
  }
  // Shutting down through the plug-in leaves LastError at 0, so plain sends on the connection
  // still work.
  s.SSLDoShutdown();
  EXPECT_EQ(s.LastError(), 0);
  // The connection itself still carries plain bytes.
  s.SendString("ok");
  ASSERT_TRUE(peer.WaitReceived(2, 3000));
  EXPECT_EQ(peer.Received(), "ok");
}

TEST(SSLNone, AssignCopiesTheSettings) {
  TTCPBlockSocket a, b;
  a.SSL().SetUsername("u");
  a.SSL().SetPassword("p");
  a.SSL().SetVerifyCert(true);
  a.SSL().SetSSLType(TSSLType::LT_TLSv1_2);
  a.SSL().SetCertCAFile("/etc/ca.pem");
  a.SSL().SetPFX("pfx");
  a.SSL().SetCertComplianceLevel(3);
  a.SSL().SetSNIHost("scale.local");
  // Each setting made on a is checked on b, which started from defaults, so every match shows a
  // copy.
  b.SSL().Assign(a.SSL());
  EXPECT_EQ(b.SSL().Username(), "u");
  EXPECT_EQ(b.SSL().Password(), "p");
  EXPECT_TRUE(b.SSL().VerifyCert());
  EXPECT_EQ(b.SSL().SSLType(), TSSLType::LT_TLSv1_2);
  EXPECT_EQ(b.SSL().CertCAFile(), "/etc/ca.pem");
  EXPECT_EQ(b.SSL().PFX(), "pfx");
  EXPECT_EQ(b.SSL().CertComplianceLevel(), 3);
  EXPECT_EQ(b.SSL().SNIHost(), "scale.local");
}

// A plug-in chosen by class, as a real one would be.
class RecordingSSL : public TSSLNone {
 public:
  using TSSLNone::TSSLNone;
  // Only the name is overridden, so the version below still comes from TSSLNone.
  std::string LibName() override { return "recording"; }
};

TEST(SSLNone, SocketCreatesThePluginClassItIsGiven) {
  // The socket builds its plug-in through the factory it is given, so the plug-in class is fixed
  // at construction.
  TTCPBlockSocket s(&NewSSLPlugin<RecordingSSL>);
  EXPECT_EQ(s.SSL().LibName(), "recording");
  EXPECT_EQ(s.SSL().LibVersion(), "Without SSL support");
}

}  // namespace
}  // namespace balvira
