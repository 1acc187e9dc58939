// The TCP stream socket: direct connections, the HTTP CONNECT tunnel and the transport
// security plug-in.
#include <algorithm>

#include "io/blocksocket.h"
#include "io/http_tunnel.h"

namespace balvira {

// The default socket carries a TSSLNone plug-in.
TTCPBlockSocket::TTCPBlockSocket() : TTCPBlockSocket(&NewSSLPlugin<TSSLNone>) {}

// A null plug-in class falls back to TSSLNone, so FSSL is never null. The plug-in is built while
// the socket is still being constructed; the base plug-in only stores the reference.
TTCPBlockSocket::TTCPBlockSocket(TSSLClass SSLPlugin)
    : FSSL(SSLPlugin != nullptr ? SSLPlugin(*this) : NewSSLPlugin<TSSLNone>(*this)) {}

// Closes the connection the TCP way (the peer sees the end of the stream) before the plug-in
// goes; never raises and calls no callback.
TTCPBlockSocket::~TTCPBlockSocket() {
  // Callbacks are dropped and raising is turned off before closing, so the close neither calls out
  // nor throws; the qualified call runs this class's close without virtual dispatch.
  ForgetCallbacks();
  FOnAfterConnect = nullptr;
  SetRaiseExcept(false);
  try {
    TTCPBlockSocket::CloseSocket();
  } catch (...) {
    // Nothing is left to tell about a failure while the object goes away.
  }
}

int TTCPBlockSocket::GetSocketType() { return SOCK_TYPE_STREAM; }
int TTCPBlockSocket::GetSocketProtocol() { return PROTOCOL_TCP; }

std::string TTCPBlockSocket::GetErrorDescEx() {
  // Plug-in failures are reported as WSASYSNOTREADY, so with that code and a plug-in error set,
  // the plug-in's own text explains it.
  if (LastError() == WSASYSNOTREADY && FSSL->LastError() != 0) return FSSL->LastErrorDesc();
  return TBlockSocket::GetErrorDescEx();
}

void TTCPBlockSocket::CloseSocket() {
  if (FSSL->SSLEnabled()) FSSL->Shutdown();
  // The send half is shut and Purge called only on an open socket without error; after an error
  // the socket is closed at once.
  if (FSocket != INVALID_SOCKET && LastError() == WSAOk) {
    SockShutdownSend(FSocket);
    Purge();
  }
  TBlockSocket::CloseSocket();
}

void TTCPBlockSocket::Connect(const std::string& IP, const std::string& Port) {
  // The way the last connection went says nothing about this one.
  FUsingSocks = false;
  FHTTPTunnel = false;
  // A SOCKS proxy is chosen over an HTTP tunnel when both are set.
  if (!FSocksIP.empty())
    ConnectThroughSocks(IP, Port);
  else if (!FHTTPTunnelIP.empty())
    ConnectThroughHttpTunnel(IP, Port);
  else
    TBlockSocket::Connect(IP, Port);
  // The after-connect hook runs only on success, once any tunnel is in place.
  if (LastError() == WSAOk) NotifyAfterConnect();
}

void TTCPBlockSocket::NotifyAfterConnect() {
  if (FOnAfterConnect) FOnAfterConnect(*this);
}

void TTCPBlockSocket::ConnectThroughHttpTunnel(const std::string& IP, const std::string& Port) {
  const uint16_t port = ResolvePort(Port);
  TBlockSocket::Connect(FHTTPTunnelIP, FHTTPTunnelPort);
  if (LastError() != WSAOk) return;
  FHTTPTunnel = false;
  const auto request = HttpConnectRequest(IP, port, FHTTPTunnelUser, FHTTPTunnelPass);
  if (!request) {
    SetLastError(WSASYSNOTREADY);
  } else {
    SendString(*request);
    // Reads the reply head line by line until the headers end; each status line that parses sets
    // FHTTPTunnel to its outcome, so the last one decides.
    while (LastError() == WSAOk) {
      const ByteString line = RecvTerminated(FHTTPTunnelTimeout, "\n");
      if (LastError() != WSAOk || HttpHeadersEnd(line)) break;
      if (const auto success = HttpTunnelStatus(line)) FHTTPTunnel = *success;
    }
  }
  // A reply read without error that granted no tunnel becomes WSAECONNREFUSED.
  if (LastError() == WSAOk && !FHTTPTunnel) SetLastError(WSAECONNREFUSED);
  // The target is recorded also on failure, as the remote address a tunnel reports.
  FHTTPTunnelRemoteIP = HttpTunnelHost(IP);
  FHTTPTunnelRemotePort = std::to_string(port);
  ExceptCheck();
}

void TTCPBlockSocket::Listen() {
  if (!FSocksIP.empty())
    ListenThroughSocks();
  else
    TBlockSocket::Listen();
}

TSocket TTCPBlockSocket::Accept() {
  // After a SOCKS BIND, accepting means reading the proxy's second reply, not taking a new socket.
  if (FUsingSocks) return AcceptThroughSocks();
  return TBlockSocket::Accept();
}

int TTCPBlockSocket::SendBuffer(const void* Buffer, int Length) {
  if (!FSSL->SSLEnabled()) return TBlockSocket::SendBuffer(Buffer, Length);
  return SendPieces(static_cast<const char*>(Buffer), Length, [this](const char* p, int n) {
    ResetLastError();
    const int count = FSSL->SendBuffer(p, n);
    // A plug-in failure counts as 0 bytes sent, with WSASYSNOTREADY set.
    if (count < 0) SetLastError(WSASYSNOTREADY);
    return std::max(count, 0);
  });
}

int TTCPBlockSocket::RecvBuffer(void* Buffer, int Length) {
  if (!FSSL->SSLEnabled()) return TBlockSocket::RecvBuffer(Buffer, Length);
  return ReceiveThrough(Buffer, Length, [this](void* p, int n) {
    ResetLastError();
    const int count = FSSL->RecvBuffer(p, n);
    if (count < 0) SetLastError(WSASYSNOTREADY);
    // 0 bytes from the plug-in is taken as the connection closed.
    if (count == 0) SetLastError(WSAECONNRESET);
    return count;
  });
}

// True only when an enabled plug-in reports waiting data of its own; never with TSSLNone.
bool TTCPBlockSocket::PendingOutsideTheSocket() { return FSSL->SSLEnabled() && FSSL->WaitingData() > 0; }

int TTCPBlockSocket::WaitingData() {
  if (FSSL->SSLEnabled()) return FSSL->WaitingData();
  return TBlockSocket::WaitingData();
}

std::string TTCPBlockSocket::GetLocalSinIP() {
  // Through SOCKS the proxy's reply addresses stand for the socket's own; SOCKS is checked before
  // the HTTP tunnel.
  if (FUsingSocks) return FSocksLocalIP;
  return TBlockSocket::GetLocalSinIP();
}

std::string TTCPBlockSocket::GetRemoteSinIP() {
  if (FUsingSocks) return FSocksRemoteIP;
  if (FHTTPTunnel) return FHTTPTunnelRemoteIP;
  return TBlockSocket::GetRemoteSinIP();
}

int TTCPBlockSocket::GetLocalSinPort() {
  if (FUsingSocks) return ResolvePort(FSocksLocalPort);
  return TBlockSocket::GetLocalSinPort();
}

int TTCPBlockSocket::GetRemoteSinPort() {
  if (FUsingSocks) return ResolvePort(FSocksRemotePort);
  if (FHTTPTunnel) return ResolvePort(FHTTPTunnelRemotePort);
  return TBlockSocket::GetRemoteSinPort();
}

void TTCPBlockSocket::SSLDoConnect() {
  ResetLastError();
  // A failed handshake sets WSASYSNOTREADY, so GetErrorDescEx gives the plug-in's text.
  if (!FSSL->Connect()) SetLastError(WSASYSNOTREADY);
  ExceptCheck();
}

void TTCPBlockSocket::SSLDoShutdown() {
  ResetLastError();
  // The plug-in's result is not checked and nothing is raised.
  FSSL->BiShutdown();
}

bool TTCPBlockSocket::SSLAcceptConnection() {
  ResetLastError();
  if (!FSSL->Accept()) SetLastError(WSASYSNOTREADY);
  ExceptCheck();
  return LastError() == WSAOk;
}

}  // namespace balvira
