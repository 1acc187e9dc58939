// The SOCKS client of the TCP socket: version 5 with user/password, version 4 and 4a.
#include "io/blocksocket.h"
#include "io/socks_tunnel.h"

namespace balvira {
namespace {

// Marks the object as negotiating for as long as it lives, whatever leaves the scope.
class Negotiating {
 public:
  // Sets the flag on entry and clears it in the destructor, so the flag is false again even when
  // the negotiation inside the scope throws.
  explicit Negotiating(bool& flag) : flag_(flag) { flag_ = true; }
  ~Negotiating() { flag_ = false; }
  Negotiating(const Negotiating&) = delete;
  Negotiating& operator=(const Negotiating&) = delete;

 private:
  bool& flag_;
};

// Reads the byte as unsigned, so 0xC8 is 200 rather than negative where char is signed; the caller
// keeps i below s.size().
uint8_t Byte(const ByteString& s, size_t i) { return static_cast<uint8_t>(s[i]); }

}  // namespace

// Version 4 has no greeting and is marked as using SOCKS at once. Version 5 expects 05 and a
// method: 02 leads to the user/password exchange, 00 goes on without it, anything else fails.
// FUsingSocks is true only on success.
bool TSocksBlockSocket::SocksOpen() {
  FUsingSocks = false;
  if (FSocksType == TSocksType::ST_Socks4) {
    FUsingSocks = true;
    return true;
  }
  // Credentials that cannot be framed are refused before a byte goes out.
  const auto credentials = Socks5Credentials(FSocksUsername, FSocksPassword);
  if (!credentials) {
    SetLastError(WSASYSNOTREADY);
    return false;
  }
  SendString(Socks5Greeting(!FSocksUsername.empty()));
  if (LastError() != WSAOk) return false;
  ByteString reply = RecvBufferStr(2, FSocksTimeout);
  if (LastError() != WSAOk || reply.size() != 2 || Byte(reply, 0) != 5) return false;
  if (Byte(reply, 1) == 2) {
    SendString(*credentials);
    if (LastError() != WSAOk) return false;
    reply = RecvBufferStr(2, FSocksTimeout);
    if (LastError() != WSAOk || reply.size() != 2 || Byte(reply, 1) != 0) return false;
  } else if (Byte(reply, 1) != 0) {
    return false;
  }
  FUsingSocks = true;
  return true;
}

// Without FSocksResolver the name is resolved here and its address is sent; a name that does not
// resolve goes as given, which version 4 frames in its 4a form. With FSocksResolver the name goes
// to the proxy as given.
bool TSocksBlockSocket::SocksAddressCode(const std::string& IP, const std::string& Port, ByteString& Code) {
  std::string host = IP;
  if (!FSocksResolver) {
    const std::string resolved = ResolveName(IP);
    if (!resolved.empty()) host = resolved;
  }
  const uint16_t port = ResolvePort(Port);
  const auto part = FSocksType == TSocksType::ST_Socks4 ? Socks4AddressPart(host, port, FSocksUsername)
                                                        : Socks5AddressPart(host, port);
  if (!part) return false;
  Code = *part;
  return true;
}

bool TSocksBlockSocket::SocksRequest(uint8_t Cmd, const std::string& IP, const std::string& Port) {
  ByteString part;
  if (!SocksAddressCode(IP, Port, part)) {
    SetLastError(WSASYSNOTREADY);
    return false;
  }
  SendString(FSocksType == TSocksType::ST_Socks4 ? Socks4Request(Cmd, part) : Socks5Request(Cmd, part));
  return LastError() == WSAOk;
}

// Clears the last response first; -1 as the code means no reply byte was read. A version 4 reply
// is 8 bytes: 00, the code, the port high byte first, 4 address bytes; port bytes 1F 90 give 8080.
bool TSocksBlockSocket::SocksResponse() {
  FSocksResponseIP.clear();
  FSocksResponsePort.clear();
  FSocksLastError = -1;
  if (FSocksType == TSocksType::ST_Socks4) {
    const ByteString reply = RecvBufferStr(8, FSocksTimeout);
    if (LastError() != WSAOk || reply.size() != 8 || Byte(reply, 0) != 0) return false;
    FSocksLastError = Byte(reply, 1);
    if (!SocksGranted(FSocksLastError)) return false;
    FSocksResponsePort = std::to_string(Byte(reply, 2) << 8 | Byte(reply, 3));
    FSocksResponseIP = SocksReplyAddress(1, std::string_view(reply).substr(4, 4));
    return true;
  }
  const ByteString head = RecvBufferStr(4, FSocksTimeout);
  if (LastError() != WSAOk || head.size() != 4 || Byte(head, 0) != 5) return false;
  FSocksLastError = Byte(head, 1);
  // The address is read before the code is judged, so a refused version 5 reply is still taken off
  // the stream whole.
  return ReadSocksReplyAddress(Byte(head, 3)) && SocksGranted(FSocksLastError);
}

// The address and port that end a version 5 reply; kept as the response address.
bool TSocksBlockSocket::ReadSocksReplyAddress(uint8_t addressType) {
  // A name (type 03) brings its length byte first: 03 then 0B means 11 name bytes, then 2 port
  // bytes. An unknown type fails without reading further.
  uint8_t nameLength = 0;
  if (addressType == 3) {
    nameLength = RecvByte(FSocksTimeout);
    if (LastError() != WSAOk) return false;
  }
  const auto length = Socks5AddressLength(addressType, nameLength);
  if (!length) return false;
  const ByteString address = RecvBufferStr(static_cast<int>(*length), FSocksTimeout);
  if (LastError() != WSAOk || address.size() != *length) return false;
  const ByteString port = RecvBufferStr(2, FSocksTimeout);
  if (LastError() != WSAOk || port.size() != 2) return false;
  FSocksResponseIP = SocksReplyAddress(addressType, address);
  FSocksResponsePort = std::to_string(Byte(port, 0) << 8 | Byte(port, 1));
  return true;
}

void TSocksBlockSocket::ConnectThroughSocks(const std::string& IP, const std::string& Port) {
  FSocksLastError = -1;  // a reply of an earlier connection says nothing about this one
  {
    Negotiating negotiating(FBypassFlag);
    TBlockSocket::Connect(FSocksIP, FSocksPort);
    const bool granted =
        LastError() == WSAOk && SocksOpen() && SocksRequest(kSocksConnect, IP, Port) && SocksResponse();
    if (!granted) {
      FUsingSocks = false;
      // A refusal by the proxy leaves no socket error, so one is set for the caller to see.
      if (LastError() == WSAOk) SetLastError(WSASYSNOTREADY);
    }
  }
  // Recorded also after a failure; ExceptCheck then raises or leaves the error for the caller.
  FSocksLocalIP = FSocksResponseIP;
  FSocksLocalPort = FSocksResponsePort;
  FSocksRemoteIP = IP;
  FSocksRemotePort = Port;
  ExceptCheck();
  NotifyStatus(THookSocketReason::HR_Connect, IP + ":" + Port);
}

void TSocksBlockSocket::ListenThroughSocks() {
  std::string ip = SinAddressText(FLocalSin);
  // An unbound or wildcard local address is replaced by the local host name in the BIND request.
  if (ip.empty() || ip == "0.0.0.0") ip = LocalName();
  const std::string port = std::to_string(FLocalSin.Port);
  {
    Negotiating negotiating(FBypassFlag);
    TBlockSocket::Connect(FSocksIP, FSocksPort);
    const bool granted =
        LastError() == WSAOk && SocksOpen() && SocksRequest(kSocksBind, ip, port) && SocksResponse();
    if (!granted) {
      FUsingSocks = false;
      if (LastError() == WSAOk) SetLastError(WSANO_RECOVERY);
    }
  }
  FSocksLocalIP = FSocksResponseIP == "0.0.0.0" ? FSocksIP : FSocksResponseIP;
  FSocksLocalPort = FSocksResponsePort;
  FSocksRemoteIP.clear();
  FSocksRemotePort.clear();
  ExceptCheck();
  NotifyStatus(THookSocketReason::HR_Listen, "");
}

// The proxy's second reply names the peer that connected; the same socket carries it.
TSocket TSocksBlockSocket::AcceptThroughSocks() {
  // Reads the proxy's second BIND reply on the listening connection itself; the socket returned is
  // that same connection.
  ResetLastError();
  if (!SocksResponse() && LastError() == WSAOk) SetLastError(WSANO_RECOVERY);
  FSocksRemoteIP = FSocksResponseIP;
  FSocksRemotePort = FSocksResponsePort;
  ExceptCheck();
  NotifyStatus(THookSocketReason::HR_Accept, "");
  return FSocket;
}

}  // namespace balvira
