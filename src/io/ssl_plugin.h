/*
 * Declares the plug-in base, its no-security variant and the factory a TTCPBlockSocket uses to
 * build its own plug-in. The socket passes itself to the factory and owns the TCustomSSL it gets
 * back; transfers and waiting data go to the plug-in only while SSLEnabled is true, and the
 * plug-in keeps a reference to that socket for its whole life. Settings are getter and setter
 * pairs that Assign copies between plug-ins, and each failure is kept in LastError and
 * LastErrorDesc for the socket to report.
 */
#pragma once
// The transport-security plug-in point of the TCP socket. TCustomSSL is the base every
// plug-in derives from; by itself it secures nothing and says so through its error text.
// TSSLNone is the plug-in every socket of this system carries: no security at all.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "util/bytes.h"

namespace balvira {

class TTCPBlockSocket;
class TCustomSSL;

enum class TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

using THookVerifyCert = std::function<bool(TCustomSSL& Sender)>;

// Neither copyable nor assignable, as it is bound to one socket by reference; settings move
// between plug-ins through Assign.
class TCustomSSL {
 public:
  // A new plug-in has no error, is not enabled, has type LT_all and verification off.
  explicit TCustomSSL(TTCPBlockSocket& Value);
  virtual ~TCustomSSL() = default;
  TCustomSSL(const TCustomSSL&) = delete;
  TCustomSSL& operator=(const TCustomSSL&) = delete;

  // Copies the settings (credentials, certificates, ciphers, verification), not the state.
  virtual void Assign(const TCustomSSL& Value);
  // Empty strings in the base; TSSLNone returns its own names.
  virtual std::string LibVersion();
  virtual std::string LibName();

  // Each of these, in this base, fails with LastError -1 and "SSL/TLS support is not
  // compiled!": false, -1 bytes, 0 waiting.
  virtual bool Connect();
  virtual bool Accept();
  virtual bool Shutdown();
  virtual bool BiShutdown();
  virtual int SendBuffer(const void* Buffer, int Len);
  virtual int RecvBuffer(void* Buffer, int Len);
  virtual int WaitingData();

  // What a secured connection would tell about itself; nothing here.
  virtual std::string GetSSLVersion();
  virtual std::string GetPeerSubject();
  virtual int GetPeerSerialNo();  // -1
  virtual std::string GetPeerIssuer();
  virtual std::string GetPeerName();
  virtual uint32_t GetPeerNameHash();  // 0
  virtual std::string GetPeerFingerprint();
  virtual std::string GetCertInfo();
  virtual std::string GetCipherName();
  virtual int GetCipherBits();     // 0
  virtual int GetCipherAlgBits();  // 0
  virtual int GetVerifyCert();     // 1

  TTCPBlockSocket& Socket() const { return FSocket; }
  // Nothing in the base or in TSSLNone sets this, so with either plug-in every transfer of the
  // socket stays unsecured.
  bool SSLEnabled() const { return FSSLEnabled; }
  int32_t LastError() const { return FLastError; }
  const std::string& LastErrorDesc() const { return FLastErrorDesc; }

  const THookVerifyCert& OnVerifyCert() const { return FOnVerifyCert; }
  void SetOnVerifyCert(THookVerifyCert v) { FOnVerifyCert = std::move(v); }
  TSSLType SSLType() const { return FSSLType; }
  void SetSSLType(TSSLType v) { FSSLType = v; }
  const std::string& KeyPassword() const { return FKeyPassword; }
  void SetKeyPassword(const std::string& v) { FKeyPassword = v; }
  const std::string& Ciphers() const { return FCiphers; }
  void SetCiphers(const std::string& v) { FCiphers = v; }
  const std::string& CertificateFile() const { return FCertificateFile; }
  void SetCertificateFile(const std::string& v) { FCertificateFile = v; }
  const std::string& PrivateKeyFile() const { return FPrivateKeyFile; }
  void SetPrivateKeyFile(const std::string& v) { FPrivateKeyFile = v; }
  const ByteString& Certificate() const { return FCertificate; }
  void SetCertificate(const ByteString& v) { FCertificate = v; }
  const ByteString& PrivateKey() const { return FPrivateKey; }
  void SetPrivateKey(const ByteString& v) { FPrivateKey = v; }
  const ByteString& PFX() const { return FPFX; }
  void SetPFX(const ByteString& v) { FPFX = v; }
  const std::string& PFXfile() const { return FPFXfile; }
  void SetPFXfile(const std::string& v) { FPFXfile = v; }
  const ByteString& CertCA() const { return FCertCA; }
  void SetCertCA(const ByteString& v) { FCertCA = v; }
  const std::string& CertCAFile() const { return FCertCAFile; }
  // Goes through the virtual ApplyCertCAFile, as Assign does, so a plug-in can act on the file
  // when it is set.
  void SetCertCAFile(const std::string& v) { ApplyCertCAFile(v); }
  const ByteString& TrustCertificate() const { return FTrustCertificate; }
  void SetTrustCertificate(const ByteString& v) { FTrustCertificate = v; }
  const std::string& TrustCertificateFile() const { return FTrustCertificateFile; }
  void SetTrustCertificateFile(const std::string& v) { FTrustCertificateFile = v; }
  bool VerifyCert() const { return FVerifyCert; }
  void SetVerifyCert(bool v) { FVerifyCert = v; }
  const std::string& Username() const { return FUsername; }
  void SetUsername(const std::string& v) { FUsername = v; }
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& v) { FPassword = v; }
  const std::string& SSHChannelType() const { return FSSHChannelType; }
  void SetSSHChannelType(const std::string& v) { FSSHChannelType = v; }
  const std::string& SSHChannelArg1() const { return FSSHChannelArg1; }
  void SetSSHChannelArg1(const std::string& v) { FSSHChannelArg1 = v; }
  const std::string& SSHChannelArg2() const { return FSSHChannelArg2; }
  void SetSSHChannelArg2(const std::string& v) { FSSHChannelArg2 = v; }
  int CertComplianceLevel() const { return FCertComplianceLevel; }
  void SetCertComplianceLevel(int v) { FCertComplianceLevel = v; }
  const std::string& SNIHost() const { return FSNIHost; }
  void SetSNIHost(const std::string& v) { FSNIHost = v; }

 protected:
  // The one path by which CertCAFile changes; the base only stores the value.
  virtual void ApplyCertCAFile(const std::string& Value);
  virtual bool AlwaysFalse();
  void ReportNoSecurity();
  void ResetError();

  // Kept for derived plug-ins; nothing in the base calls it.
  THookVerifyCert FOnVerifyCert;
  // Bound once at construction; the socket has to outlive the plug-in.
  TTCPBlockSocket& FSocket;
  bool FSSLEnabled = false;
  // 0 means no error; ReportNoSecurity sets -1.
  int32_t FLastError = 0;
  std::string FLastErrorDesc;
  TSSLType FSSLType = TSSLType::LT_all;
  std::string FKeyPassword;
  std::string FCiphers;
  std::string FCertificateFile;
  std::string FPrivateKeyFile;
  ByteString FCertificate;
  ByteString FPrivateKey;
  ByteString FPFX;
  std::string FPFXfile;
  ByteString FCertCA;
  std::string FCertCAFile;
  ByteString FTrustCertificate;
  std::string FTrustCertificateFile;
  bool FVerifyCert = false;
  std::string FUsername;
  std::string FPassword;
  std::string FSSHChannelType;
  std::string FSSHChannelArg1;
  std::string FSSHChannelArg2;
  // -1 by default; the base gives the level no meaning.
  int FCertComplianceLevel = -1;
  std::string FSNIHost;
};

// No transport security: "tls_none", "Without SSL support".
class TSSLNone : public TCustomSSL {
 public:
  using TCustomSSL::TCustomSSL;
  // Fixed names that let a caller tell this plug-in apart from one that secures the link.
  std::string LibVersion() override;
  std::string LibName() override;
};

// A plug-in class, as the socket is told which one to create for itself.
using TSSLClass = std::unique_ptr<TCustomSSL> (*)(TTCPBlockSocket& Owner);

// Matches TSSLClass, so &NewSSLPlugin<T> can be handed to a socket; T needs a constructor taking
// the owning socket, which TSSLNone inherits from TCustomSSL.
template <class Plugin>
std::unique_ptr<TCustomSSL> NewSSLPlugin(TTCPBlockSocket& Owner) {
  return std::make_unique<Plugin>(Owner);
}

}  // namespace balvira
