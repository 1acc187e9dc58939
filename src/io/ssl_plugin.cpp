/*
 * Implements the base plug-in as one that secures nothing: each handshake, shutdown and transfer
 * call records error -1 with its text and fails, and the peer and cipher queries return empty
 * strings or fixed numbers. TSSLNone only gives the library its own names.
 */
#include "io/ssl_plugin.h"

namespace balvira {

TCustomSSL::TCustomSSL(TTCPBlockSocket& Value) : FSocket(Value) {}

// The CA file goes through ApplyCertCAFile, so a derived plug-in that overrides it sees the value;
// the SSH channel settings, the verify hook, the socket and the enabled and error state stay as
// they are.
void TCustomSSL::Assign(const TCustomSSL& Value) {
  FUsername = Value.FUsername;
  FPassword = Value.FPassword;
  FVerifyCert = Value.FVerifyCert;
  FSSLType = Value.FSSLType;
  FKeyPassword = Value.FKeyPassword;
  FCiphers = Value.FCiphers;
  FCertificateFile = Value.FCertificateFile;
  FPrivateKeyFile = Value.FPrivateKeyFile;
  ApplyCertCAFile(Value.FCertCAFile);
  FCertCA = Value.FCertCA;
  FTrustCertificate = Value.FTrustCertificate;
  FTrustCertificateFile = Value.FTrustCertificateFile;
  FCertificate = Value.FCertificate;
  FPrivateKey = Value.FPrivateKey;
  FPFX = Value.FPFX;
  FPFXfile = Value.FPFXfile;
  FCertComplianceLevel = Value.FCertComplianceLevel;
  FSNIHost = Value.FSNIHost;
}

void TCustomSSL::ApplyCertCAFile(const std::string& Value) { FCertCAFile = Value; }

bool TCustomSSL::AlwaysFalse() { return false; }

void TCustomSSL::ReportNoSecurity() {
  // -1 keeps this apart from 0, which ResetError uses for no error and which the socket's
  // GetErrorDescEx reads as no plug-in error.
  FLastError = -1;
  FLastErrorDesc = "SSL/TLS support is not compiled!";
}

void TCustomSSL::ResetError() {
  FLastError = 0;
  FLastErrorDesc.clear();
}

std::string TCustomSSL::LibVersion() { return {}; }
std::string TCustomSSL::LibName() { return {}; }

bool TCustomSSL::Connect() {
  ReportNoSecurity();
  return false;
}

bool TCustomSSL::Accept() {
  ReportNoSecurity();
  return false;
}

bool TCustomSSL::Shutdown() {
  ReportNoSecurity();
  return false;
}

bool TCustomSSL::BiShutdown() {
  ReportNoSecurity();
  return false;
}

int TCustomSSL::SendBuffer(const void*, int) {
  ReportNoSecurity();
  return -1;
}

int TCustomSSL::RecvBuffer(void*, int) {
  ReportNoSecurity();
  return -1;
}

// Returns 0, so the socket never counts data as waiting inside this plug-in.
int TCustomSSL::WaitingData() {
  ReportNoSecurity();
  return 0;
}

std::string TCustomSSL::GetSSLVersion() { return {}; }
std::string TCustomSSL::GetPeerSubject() { return {}; }
int TCustomSSL::GetPeerSerialNo() { return -1; }
std::string TCustomSSL::GetPeerIssuer() { return {}; }
std::string TCustomSSL::GetPeerName() { return {}; }
uint32_t TCustomSSL::GetPeerNameHash() { return 0; }
std::string TCustomSSL::GetPeerFingerprint() { return {}; }
std::string TCustomSSL::GetCertInfo() { return {}; }
std::string TCustomSSL::GetCipherName() { return {}; }
int TCustomSSL::GetCipherBits() { return 0; }
int TCustomSSL::GetCipherAlgBits() { return 0; }
int TCustomSSL::GetVerifyCert() { return 1; }

std::string TSSLNone::LibVersion() { return "Without SSL support"; }
std::string TSSLNone::LibName() { return "tls_none"; }

}  // namespace balvira
