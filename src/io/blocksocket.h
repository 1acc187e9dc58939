#pragma once
// Blocking sockets with the reading model of the serial port: packets, fixed-length reads,
// terminated lines and single bytes, each bounded by a millisecond time-out, with bytes
// received but not yet delivered kept in LineBuffer. The receive family is the serial port's
// own (io/receive_core.h). TTCPBlockSocket is the TCP stream socket the device layer uses;
// through TSocksBlockSocket it can reach its destination over a SOCKS 4/4a/5 proxy or an HTTP
// CONNECT tunnel, and it carries a transport-security plug-in (io/ssl_plugin.h).
//
// Errors: every operation that touches the socket sets LastError, a Winsock number
// (io/socket_errors.h: 10054 a peer that closed or reset, 10060 a time-out, 10061 a refused
// connection), and ExceptCheck at its end fills LastErrorDesc, tells OnStatus (HR_Error) and
// raises ESocketError when RaiseExcept is true. "Would block" notices are never raised.
// WaitingData and the options report nothing; Purge never raises and leaves LastError 0.
// DeferRaise holds ExceptCheck back while a line read puts its partial line back into
// LineBuffer; the read raises afterwards.
// Ownership: the object owns its OS socket (closed by CloseSocket and the destructor),
// LineBuffer and the security plug-in; the callbacks are the caller's, and the destructor
// closes without calling any of them. A socket adopted with SetSocket becomes the object's.
// Threads: one thread at a time, the one that uses the socket; StopFlag alone may be set from
// another thread: the next transfer ends in 10053, a wait with heartbeats ends early.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "io/socket_address.h"
#include "io/socket_errors.h"
#include "io/socket_os.h"
#include "io/ssl_plugin.h"
#include "io/throttle.h"
#include "util/bytes.h"
#include "util/errors.h"

namespace balvira {

class TBlockSocket;
template <class Port>
class TReceiveCore;
template <class Port>
class TDeferRaise;

enum class THookSocketReason {
  HR_ResolvingBegin,  // host + ":" + port, as given
  HR_ResolvingEnd,    // resolved address + ":" + port number
  HR_SocketCreate,    // "IPv4" or "IPv6"
  HR_SocketClose,     // empty
  HR_Bind,            // host:port
  HR_Connect,         // host:port
  HR_CanRead,         // empty
  HR_CanWrite,        // empty
  HR_Listen,          // empty
  HR_Accept,          // empty
  HR_ReadCount,       // bytes, decimal
  HR_WriteCount,      // bytes, decimal
  HR_Wait,            // throttle pause in ms
  HR_Error,           // code + "," + description
};

using THookSocketStatus =
    std::function<void(TBlockSocket& Sender, THookSocketReason Reason, const std::string& Value)>;
// May rewrite each block of received bytes; a longer result is cut to the count received.
using THookDataFilter = std::function<void(TBlockSocket& Sender, ByteString& Value)>;
using THookCreateSocket = std::function<void(TBlockSocket& Sender)>;
using THookMonitor = std::function<void(TBlockSocket& Sender, bool Writing, const void* Buffer, int Len)>;
using THookHeartbeat = std::function<void(TBlockSocket& Sender)>;
using THookAfterConnect = std::function<void(TBlockSocket& Sender)>;

// "TCP/IP Socket error %d: %s"; ErrorMessage is the text of ErrorCode.
class ESocketError : public EDEDeException {
 public:
  ESocketError(int32_t code, const std::string& text);
  const char* ClassName() const override { return "ESocketError"; }

  int32_t ErrorCode;
  std::string ErrorMessage;
};

enum class TSocketOptionType {
  SOT_Linger,
  SOT_RecvBuff,
  SOT_SendBuff,
  SOT_NonBlock,
  SOT_RecvTimeout,
  SOT_SendTimeout,
  SOT_Reuse,
  SOT_TTL,
  SOT_Broadcast,
  SOT_MulticastTTL,
  SOT_MulticastLoop,
};

struct TSocketOption {
  TSocketOptionType Option = TSocketOptionType::SOT_Linger;
  bool Enabled = false;
  int Value = 0;
};

// The socket interface's start-up record. On POSIX systems there is nothing to start.
struct TWSAData {
  uint16_t wVersion = 0x0202;
  uint16_t wHighVersion = 0x0202;
  std::string szDescription = "BSD sockets";
  std::string szSystemStatus = "Running";
};

// The set a wait looks at: this socket alone.
struct TFDSet {
  int fd_count = 0;
  std::array<TSocket, 64> fd_array{};
};

class TBlockSocket {
 public:
  TBlockSocket();
  virtual ~TBlockSocket();  // closes the socket; never raises, no callback is called
  TBlockSocket(const TBlockSocket&) = delete;
  TBlockSocket& operator=(const TBlockSocket&) = delete;

  // "" for 0, the fixed text of a listed number, "Other Winsock error (N)" otherwise.
  static std::string GetErrorDesc(int32_t ErrorCode);

  // Life and addresses. A new object has no OS socket; Connect or Bind creates one of the
  // family the address needs, and CloseSocket returns the object to that state.
  void CreateSocket();
  void CreateSocketByName(const std::string& Value);
  virtual void CloseSocket();
  virtual void AbortSocket();
  // ConnectionTimeout above 0 bounds the attempt (10060); a refused attempt is 10061.
  virtual void Connect(const std::string& IP, const std::string& Port);
  void Bind(const std::string& IP, const std::string& Port);
  virtual void Listen();
  virtual TSocket Accept();  // the accepted OS socket, for another object's SetSocket

  // Sending: each returns once the OS took every byte, or with LastError set.
  virtual int SendBuffer(const void* Buffer, int Length);
  virtual void SendByte(uint8_t Data);
  virtual void SendString(const ByteString& Data);
  virtual void SendInteger(int32_t Data);          // 4 bytes, least significant first
  virtual void SendBlock(const ByteString& Data);  // SendInteger of the length, then the data
  virtual void SendStreamRaw(std::istream& Stream);
  virtual void SendStream(std::istream& Stream);    // size least significant first, then bytes
  virtual void SendStreamBE(std::istream& Stream);  // size most significant first, then bytes

  // Receiving; LineBuffer is delivered first. Time-outs in ms end in 10060, a connection the
  // peer closed in 10054.
  virtual int RecvBuffer(void* Buffer, int Length);
  virtual int RecvBufferEx(void* Buffer, int Len, int Timeout);
  virtual ByteString RecvBufferStr(int Len, int Timeout);
  virtual uint8_t RecvByte(int Timeout);
  virtual int32_t RecvInteger(int Timeout);
  virtual ByteString RecvString(int Timeout);  // up to CR LF
  // Up to Terminator (consumed, not returned); what follows stays in LineBuffer, and so does
  // the partial line of a read that ends without its terminator, raised or not.
  virtual ByteString RecvTerminated(int Timeout, const ByteString& Terminator);
  // Whatever arrived when the first byte was noticed; the time-out bounds only that wait.
  virtual ByteString RecvPacket(int Timeout);
  virtual ByteString RecvBlock(int Timeout);
  virtual void RecvStreamRaw(std::ostream& Stream, int Timeout);
  void RecvStreamSize(std::ostream& Stream, int Timeout, int64_t Size);
  virtual void RecvStream(std::ostream& Stream, int Timeout);
  virtual void RecvStreamBE(std::ostream& Stream, int Timeout);
  virtual int PeekBuffer(void* Buffer, int Length);
  virtual uint8_t PeekByte(int Timeout);

  // Waiting and state.
  virtual int WaitingData();  // readable at once, at most 65536
  int WaitingDataEx();        // LineBuffer's length when not empty, else WaitingData
  // WaitingDataEx for a caller that polls the link: when nothing is left to read and the peer
  // has closed (or only ended its sending half) or reset the connection, 10054, raised with
  // RaiseExcept. A peer that is merely silent is 0 bytes and no error.
  int WaitingDataOrLost();
  virtual bool CanRead(int Timeout);
  virtual bool CanReadEx(int Timeout);  // at once when LineBuffer holds bytes
  virtual bool CanWrite(int Timeout);
  // One wait on several sockets; CanReadList gets the readable ones.
  bool GroupCanRead(const std::vector<TBlockSocket*>& SocketList, int Timeout,
                    std::vector<TBlockSocket*>& CanReadList);
  // Discards everything received; never raises and leaves LastError 0.
  void Purge();

  // Datagrams to and from RemoteSin.
  virtual int SendBufferTo(const void* Buffer, int Length);
  virtual int RecvBufferFrom(void* Buffer, int Length);

  // Addresses.
  void GetSinLocal();
  void GetSinRemote();
  void GetSins();
  virtual std::string GetLocalSinIP();
  virtual std::string GetRemoteSinIP();
  virtual int GetLocalSinPort();
  virtual int GetRemoteSinPort();
  void SetRemoteSin(const std::string& IP, const std::string& Port);
  std::string LocalName();  // "127.0.0.1" when the host has no name
  std::string ResolveName(const std::string& Name);  // the first address, "" when none
  void ResolveNameToIP(const std::string& Name, std::vector<std::string>& IPList);
  std::string ResolveIPToName(const std::string& IP);  // the IP itself when it has no name
  uint16_t ResolvePort(const std::string& Port);       // 0 when it cannot be resolved

  // Options; set before the socket exists they wait for it.
  void SetLinger(bool Enable, int Linger);
  void EnableReuse(bool Value);
  void SetTimeout(int Timeout);
  void SetSendTimeout(int Timeout);
  void SetRecvTimeout(int Timeout);

  // Errors.
  void ResetLastError();
  virtual int32_t SockCheck(int SockResult);  // -1: the OS's last socket error
  void ExceptCheck();
  virtual std::string GetErrorDescEx();

  virtual int GetSocketType();
  virtual int GetSocketProtocol();

  // Published properties.
  int Tag() const { return FTag; }
  void SetTag(int v) { FTag = v; }
  bool RaiseExcept() const { return FRaiseExcept; }
  void SetRaiseExcept(bool v) { FRaiseExcept = v; }
  int MaxLineLength() const { return FMaxLineLength; }
  void SetMaxLineLength(int v) { FMaxLineLength = v; }
  int MaxSendBandwidth() const { return FMaxSendBandwidth; }
  void SetMaxSendBandwidth(int v) { FMaxSendBandwidth = v; }
  int MaxRecvBandwidth() const { return FMaxRecvBandwidth; }
  void SetMaxRecvBandwidth(int v) { FMaxRecvBandwidth = v; }
  void SetMaxBandwidth(int v) { FMaxSendBandwidth = FMaxRecvBandwidth = v; }
  bool ConvertLineEnd() const { return FConvertLineEnd; }
  void SetConvertLineEnd(bool v) { FConvertLineEnd = v; }
  TSocketFamily Family() const { return FFamily; }
  void SetFamily(TSocketFamily v) { ApplyFamily(v); }
  bool PreferIP4() const { return FPreferIP4; }
  void SetPreferIP4(bool v) { FPreferIP4 = v; }
  bool InterPacketTimeout() const { return FInterPacketTimeout; }
  void SetInterPacketTimeout(bool v) { FInterPacketTimeout = v; }
  int SendMaxChunk() const { return FSendMaxChunk; }
  void SetSendMaxChunk(int v) { FSendMaxChunk = v; }
  bool StopFlag() const { return FStopFlag; }
  void SetStopFlag(bool v) { FStopFlag = v; }
  int NonblockSendTimeout() const { return FNonblockSendTimeout; }
  void SetNonblockSendTimeout(int v) { FNonblockSendTimeout = v; }
  int ConnectionTimeout() const { return FConnectionTimeout; }
  void SetConnectionTimeout(int v) { FConnectionTimeout = v; }
  int HeartbeatRate() const { return FHeartbeatRate; }
  void SetHeartbeatRate(int v) { FHeartbeatRate = v; }
  void* Owner() const { return FOwner; }
  void SetOwner(void* v) { FOwner = v; }
  const THookSocketStatus& OnStatus() const { return FOnStatus; }
  void SetOnStatus(THookSocketStatus v) { FOnStatus = std::move(v); }
  const THookDataFilter& OnReadFilter() const { return FOnReadFilter; }
  void SetOnReadFilter(THookDataFilter v) { FOnReadFilter = std::move(v); }
  const THookCreateSocket& OnCreateSocket() const { return FOnCreateSocket; }
  void SetOnCreateSocket(THookCreateSocket v) { FOnCreateSocket = std::move(v); }
  const THookMonitor& OnMonitor() const { return FOnMonitor; }
  void SetOnMonitor(THookMonitor v) { FOnMonitor = std::move(v); }
  const THookHeartbeat& OnHeartbeat() const { return FOnHeartbeat; }
  void SetOnHeartbeat(THookHeartbeat v) { FOnHeartbeat = std::move(v); }

  // Public properties.
  const TWSAData& WSAData() const;
  const TFDSet& FDset() const { return FFDSet; }
  const TVarSin& LocalSin() const { return FLocalSin; }
  const TVarSin& RemoteSin() const { return FRemoteSin; }
  TSocket Socket() const { return FSocket; }
  void SetSocket(TSocket v) { AdoptSocket(v); }
  int32_t LastError() const { return FLastError; }
  const std::string& LastErrorDesc() const { return FLastErrorDesc; }
  const ByteString& LineBuffer() const { return FBuffer; }
  void SetLineBuffer(const ByteString& v) { FBuffer = v; }
  int SizeRecvBuffer();  // the OS's value; 1024 when it cannot be read
  void SetSizeRecvBuffer(int v);
  int SizeSendBuffer();
  void SetSizeSendBuffer(int v);
  bool NonBlockMode() const { return FNonBlockMode; }
  void SetNonBlockMode(bool v);
  int TTL();  // -1 when it cannot be read
  void SetTTL(int v);
  bool IP6used() const { return FIP6used; }
  int64_t RecvCounter() const { return FRecvCounter; }
  int64_t SendCounter() const { return FSendCounter; }

 protected:
  virtual void ApplyFamily(TSocketFamily Value);
  virtual void AdoptSocket(TSocket Value);
  virtual void SendStreamChunks(std::istream& Stream, bool WithSize, bool BigEndian);
  virtual bool SelectRead(int Timeout);
  virtual bool SelectWrite(int Timeout);

  void NotifyStatus(THookSocketReason Reason, const std::string& Value);
  void NotifyMonitor(bool Writing, const void* Buffer, int Len);
  void NotifyHeartbeat();
  void NotifyCreateSocket();
  // True when StopFlag refused the transfer (10053).
  bool CheckStopFlag();
  void SetLastError(int32_t code) { FLastError = code; }
  // The address of IP and Port for this socket's family; answers LastError.
  int32_t ResolveSin(TVarSin& Sin, const std::string& IP, const std::string& Port);
  void CreateSocketFor(const TVarSin& Sin);
  void QueueOption(const TSocketOption& Option);
  void ApplyOption(const TSocketOption& Option);
  void ApplyQueuedOptions();
  void ThrottleBandwidth(int Length, int Max, TBandwidthThrottle& Next);
  int ApplyReadFilter(void* Buffer, int Count);
  // Sends through `send` in pieces of SendMaxChunk, with throttle, counters and notices.
  int SendPieces(const char* Buffer, int Length, const std::function<int(const char*, int)>& send);
  int ReceiveThrough(void* Buffer, int Length, const std::function<int(void*, int)>& receive);
  ByteString ReadReady();
  // Bytes received that the system no longer holds for the socket (decrypted by a security
  // plug-in), which a wait on the socket would not see.
  virtual bool PendingOutsideTheSocket();

  // Holds ExceptCheck back while an operation that must finish its bookkeeping runs; the
  // operation raises afterwards (io/receive_core.h).
  using DeferRaise = TDeferRaise<TBlockSocket>;

  // Drops every callback, so that a destructor closes without calling anyone.
  void ForgetCallbacks();

  TSocket FSocket = INVALID_SOCKET;
  TVarSin FLocalSin;
  TVarSin FRemoteSin;
  ByteString FBuffer;

 private:
  friend class TReceiveCore<TBlockSocket>;
  friend class TDeferRaise<TBlockSocket>;

  // What the shared receive family needs of this class: its codes and its pieces. A socket
  // refuses nothing up front; its receive reports what goes wrong.
  static constexpr int32_t kRecvTimeout = WSAETIMEDOUT;
  static constexpr int32_t kRecvLineTooLong = WSAENOBUFS;
  bool RecvRefused() { return false; }
  void RecvClearError() { ResetLastError(); }
  void RecvFail(int32_t code) { FLastError = code; }
  size_t RecvPiece() const;

  static TWSAData FWSAData;

  THookSocketStatus FOnStatus;
  THookDataFilter FOnReadFilter;
  THookCreateSocket FOnCreateSocket;
  THookMonitor FOnMonitor;
  THookHeartbeat FOnHeartbeat;
  int FTag = 0;
  bool FRaiseExcept = false;
  bool FNonBlockMode = false;
  int FMaxLineLength = 0;
  int FMaxSendBandwidth = 0;
  int FMaxRecvBandwidth = 0;
  TBandwidthThrottle FNextSend;
  TBandwidthThrottle FNextRecv;
  bool FConvertLineEnd = false;
  bool FLastCR = false;
  bool FLastLF = false;
  bool FBinded = false;
  TSocketFamily FFamily = TSocketFamily::SF_Any;
  TSocketFamily FFamilySave = TSocketFamily::SF_Any;
  bool FIP6used = false;
  bool FPreferIP4 = true;
  std::vector<TSocketOption> FDelayedOptions;  // the newest first
  bool FInterPacketTimeout = true;
  TFDSet FFDSet;
  int64_t FRecvCounter = 0;
  int64_t FSendCounter = 0;
  int FSendMaxChunk = 65536;
  std::atomic<bool> FStopFlag{false};
  int FNonblockSendTimeout = 15000;
  int FHeartbeatRate = 0;
  int FConnectionTimeout = 0;
  int32_t FLastError = 0;
  std::string FLastErrorDesc;
  void* FOwner = nullptr;
  int FRaiseDeferred = 0;
  ByteString FPacket;  // room for one packet, kept between reads
};

enum class TSocksType { ST_Socks5, ST_Socks4 };

// The SOCKS client between the plain socket and the TCP socket. With SocksIP set, Connect
// and Listen go through the proxy (SocksType 5 by default, or 4; host names travel to the
// proxy unless SocksResolver is false). A failed negotiation is 10091 (11003 for Listen).
class TSocksBlockSocket : public TBlockSocket {
 public:
  TSocksBlockSocket() = default;

  bool SocksOpen();
  bool SocksRequest(uint8_t Cmd, const std::string& IP, const std::string& Port);
  bool SocksResponse();

  const std::string& SocksIP() const { return FSocksIP; }
  void SetSocksIP(const std::string& v) { FSocksIP = v; }
  const std::string& SocksPort() const { return FSocksPort; }
  void SetSocksPort(const std::string& v) { FSocksPort = v; }
  const std::string& SocksUsername() const { return FSocksUsername; }
  void SetSocksUsername(const std::string& v) { FSocksUsername = v; }
  const std::string& SocksPassword() const { return FSocksPassword; }
  void SetSocksPassword(const std::string& v) { FSocksPassword = v; }
  int SocksTimeout() const { return FSocksTimeout; }
  void SetSocksTimeout(int v) { FSocksTimeout = v; }
  bool SocksResolver() const { return FSocksResolver; }
  void SetSocksResolver(bool v) { FSocksResolver = v; }
  TSocksType SocksType() const { return FSocksType; }
  void SetSocksType(TSocksType v) { FSocksType = v; }
  bool UsingSocks() const { return FUsingSocks; }
  // The proxy's reply code; -1 when no reply was read.
  int SocksLastError() const { return FSocksLastError; }
  const std::string& SocksResponseIP() const { return FSocksResponseIP; }
  const std::string& SocksResponsePort() const { return FSocksResponsePort; }

 protected:
  // The address part of a request; false when the host, user name or password cannot be
  // framed (too long for a length byte, or a NUL inside a SOCKS 4 field).
  bool SocksAddressCode(const std::string& IP, const std::string& Port, ByteString& Code);
  void ConnectThroughSocks(const std::string& IP, const std::string& Port);
  void ListenThroughSocks();
  TSocket AcceptThroughSocks();

  std::string FSocksIP;
  std::string FSocksPort = "1080";
  int FSocksTimeout = 60000;
  std::string FSocksUsername;
  std::string FSocksPassword;
  bool FUsingSocks = false;
  bool FSocksResolver = true;
  int FSocksLastError = -1;
  std::string FSocksResponseIP;
  std::string FSocksResponsePort;
  std::string FSocksLocalIP;
  std::string FSocksLocalPort;
  std::string FSocksRemoteIP;
  std::string FSocksRemotePort;
  bool FBypassFlag = false;
  TSocksType FSocksType = TSocksType::ST_Socks5;

 private:
  bool ReadSocksReplyAddress(uint8_t addressType);
};

// The TCP stream socket. Connect goes through SOCKS when SocksIP is set, else through an HTTP
// CONNECT tunnel when HTTPTunnelIP is set, else straight to the destination.
class TTCPBlockSocket : public TSocksBlockSocket {
 public:
  TTCPBlockSocket();  // with TSSLNone
  explicit TTCPBlockSocket(TSSLClass SSLPlugin);
  ~TTCPBlockSocket() override;

  void CloseSocket() override;  // ends the sending direction, discards what came, closes
  void Connect(const std::string& IP, const std::string& Port) override;
  void Listen() override;
  TSocket Accept() override;
  int SendBuffer(const void* Buffer, int Length) override;
  int RecvBuffer(void* Buffer, int Length) override;
  int WaitingData() override;
  std::string GetLocalSinIP() override;
  std::string GetRemoteSinIP() override;
  int GetLocalSinPort() override;
  int GetRemoteSinPort() override;
  int GetSocketType() override;      // stream
  int GetSocketProtocol() override;  // TCP
  std::string GetErrorDescEx() override;

  // Transport security on the connected socket; a plug-in that refuses is 10091.
  void SSLDoConnect();
  void SSLDoShutdown();
  bool SSLAcceptConnection();

  TCustomSSL& SSL() { return *FSSL; }
  bool HTTPTunnel() const { return FHTTPTunnel; }
  const std::string& HTTPTunnelIP() const { return FHTTPTunnelIP; }
  void SetHTTPTunnelIP(const std::string& v) { FHTTPTunnelIP = v; }
  const std::string& HTTPTunnelPort() const { return FHTTPTunnelPort; }
  void SetHTTPTunnelPort(const std::string& v) { FHTTPTunnelPort = v; }
  const std::string& HTTPTunnelUser() const { return FHTTPTunnelUser; }
  void SetHTTPTunnelUser(const std::string& v) { FHTTPTunnelUser = v; }
  const std::string& HTTPTunnelPass() const { return FHTTPTunnelPass; }
  void SetHTTPTunnelPass(const std::string& v) { FHTTPTunnelPass = v; }
  int HTTPTunnelTimeout() const { return FHTTPTunnelTimeout; }
  void SetHTTPTunnelTimeout(int v) { FHTTPTunnelTimeout = v; }
  const THookAfterConnect& OnAfterConnect() const { return FOnAfterConnect; }
  void SetOnAfterConnect(THookAfterConnect v) { FOnAfterConnect = std::move(v); }

 protected:
  void ConnectThroughHttpTunnel(const std::string& IP, const std::string& Port);
  void NotifyAfterConnect();
  bool PendingOutsideTheSocket() override;

 private:
  THookAfterConnect FOnAfterConnect;
  std::unique_ptr<TCustomSSL> FSSL;
  std::string FHTTPTunnelIP;
  std::string FHTTPTunnelPort;
  bool FHTTPTunnel = false;
  std::string FHTTPTunnelRemoteIP;
  std::string FHTTPTunnelRemotePort;
  std::string FHTTPTunnelUser;
  std::string FHTTPTunnelPass;
  int FHTTPTunnelTimeout = 30000;
};

}  // namespace balvira
