/*
 * Wraps an OS socket handle in blocking calls: it resolves addresses, creates the socket only when
 * first needed, connects, binds, listens, and sends and receives with optional bandwidth limits.
 * Every operation leaves its outcome in FLastError and then calls ExceptCheck, which raises
 * ESocketError when RaiseExcept is set. Options set before a socket exists wait in FDelayedOptions
 * and are applied when CreateSocketFor makes the socket. Received bytes that have not been
 * delivered yet sit in FBuffer, which is read before the socket. The RecvBufferEx and RecvString
 * families hand their work to TReceiveCore. FStopFlag, checked at the start of each transfer and
 * during waits, ends one operation early.
 */
#include "io/blocksocket.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <istream>
#include <ostream>

#include "io/byte_order.h"
#include "io/receive_core.h"
#include "util/tick.h"

namespace balvira {
namespace {

// Caps the count WaitingData reports and sets the size of the single receive that ReadReady makes.
constexpr int kMaxWaiting = 65536;
// A throttle pause sleeps in slices of this length, so a raised StopFlag is seen within 250 ms.
constexpr int kThrottleSliceMs = 250;
// The largest positive 32-bit int, passed unchanged to listen as the backlog.
constexpr int kListenBacklog = 0x7FFFFFFF;

// These two codes come from non-blocking calls that have not finished yet. ExceptCheck neither
// reports nor raises them, and Connect and SendPieces treat them as a cue to wait.
bool IsBlockingNotice(int32_t code) { return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS; }

// Matches exact text only: the IPv4 and IPv6 spellings of the wildcard and loopback addresses. Any
// other text, including "::", is resolved by name.
TResolveHost HostKind(const std::string& IP) {
  if (IP == "0.0.0.0" || IP == "::0") return TResolveHost::Wildcard;
  if (IP == "127.0.0.1" || IP == "::1") return TResolveHost::Loopback;
  return TResolveHost::ByName;
}

// A host name yields SF_Any, which makes ResolveSin try both families.
TSocketFamily FamilyOfText(const std::string& IP) {
  if (IsIPv4Text(IP)) return TSocketFamily::SF_IP4;
  if (IsIPv6Text(IP)) return TSocketFamily::SF_IP6;
  return TSocketFamily::SF_Any;
}

// What is left of a stream from where it stands; -1 when it cannot be told without reading.
std::streamoff RemainingSize(std::istream& s) {
  // tellg returns -1 on a stream that cannot seek. After measuring, the position is put back, so a
  // 10-byte stream that has been read up to byte 3 reports 7 and is still at byte 3.
  const std::streampos here = s.tellg();
  if (here == std::streampos(-1)) return -1;
  s.seekg(0, std::ios::end);
  const std::streampos end = s.tellg();
  s.seekg(here);
  if (end == std::streampos(-1)) return -1;
  return end - here;
}

}  // namespace

// One instance, shared by all sockets.
TWSAData TBlockSocket::FWSAData;

// For example, code 10054 becomes "TCP/IP Socket error 10054: " followed by its text.
ESocketError::ESocketError(int32_t code, const std::string& text)
    : EDEDeException("TCP/IP Socket error " + std::to_string(code) + ": " + text),
      ErrorCode(code),
      ErrorMessage(text) {}

TBlockSocket::TBlockSocket() = default;

// The socket closes without callbacks: whoever installed them may already be partly gone.
TBlockSocket::~TBlockSocket() {
  // The callbacks are cleared first, so the HR_SocketClose notice from AbortSocket reaches nobody.
  // Turning off RaiseExcept means nothing throws from the destructor. The qualified call runs this
  // class's AbortSocket.
  ForgetCallbacks();
  FRaiseExcept = false;
  TBlockSocket::AbortSocket();
}

void TBlockSocket::ForgetCallbacks() {
  FOnStatus = nullptr;
  FOnReadFilter = nullptr;
  FOnCreateSocket = nullptr;
  FOnMonitor = nullptr;
  FOnHeartbeat = nullptr;
}

const TWSAData& TBlockSocket::WSAData() const { return FWSAData; }

std::string TBlockSocket::GetErrorDesc(int32_t ErrorCode) { return SocketErrorText(ErrorCode); }

std::string TBlockSocket::GetErrorDescEx() { return GetErrorDesc(FLastError); }

// Both values are 0 here. They go to ResolveAddresses and SockCreate for every socket this class
// makes.
int TBlockSocket::GetSocketType() { return 0; }
int TBlockSocket::GetSocketProtocol() { return 0; }

// ---- Error bookkeeping ----

void TBlockSocket::ResetLastError() {
  FLastError = WSAOk;
  FLastErrorDesc.clear();
}

// Only -1 counts as a failure. Any other result, such as a byte count of 5 or a 0, leaves
// LastError at WSAOk.
int32_t TBlockSocket::SockCheck(int SockResult) {
  ResetLastError();
  if (SockResult == -1) {
    FLastError = LastSocketError();
    FLastErrorDesc = GetErrorDescEx();
  }
  return FLastError;
}

// The description is refreshed from the code on every call. While FRaiseDeferred is above 0 an
// error stays in LastError without a notice or an exception. Otherwise HR_Error receives
// "code,description" before any throw.
void TBlockSocket::ExceptCheck() {
  FLastErrorDesc = GetErrorDescEx();
  if (FLastError == WSAOk || IsBlockingNotice(FLastError)) return;
  if (FRaiseDeferred > 0) return;
  NotifyStatus(THookSocketReason::HR_Error, std::to_string(FLastError) + "," + FLastErrorDesc);
  if (FRaiseExcept) throw ESocketError(FLastError, FLastErrorDesc);
}

bool TBlockSocket::CheckStopFlag() {
  NotifyHeartbeat();
  // exchange(false) reads and clears the flag in one step, so one StopFlag ends one operation. The
  // heartbeat runs whether or not the flag is set.
  if (!FStopFlag.exchange(false)) return false;
  FLastError = WSAECONNABORTED;
  ExceptCheck();
  return true;
}

// ---- Notices ----

void TBlockSocket::NotifyStatus(THookSocketReason Reason, const std::string& Value) {
  // Each notice is skipped when no callback is installed.
  if (FOnStatus) FOnStatus(*this, Reason, Value);
}

void TBlockSocket::NotifyMonitor(bool Writing, const void* Buffer, int Len) {
  if (FOnMonitor) FOnMonitor(*this, Writing, Buffer, Len);
}

void TBlockSocket::NotifyHeartbeat() {
  if (FOnHeartbeat) FOnHeartbeat(*this);
}

void TBlockSocket::NotifyCreateSocket() {
  if (FOnCreateSocket) FOnCreateSocket(*this);
}

// ---- Addresses and socket creation ----

void TBlockSocket::ApplyFamily(TSocketFamily Value) {
  // FFamilySave keeps the chosen family so AbortSocket can restore it after CreateSocketFor has
  // replaced FFamily with the family of the resolved address.
  FFamily = Value;
  FFamilySave = Value;
}

int32_t TBlockSocket::ResolveSin(TVarSin& Sin, const std::string& IP, const std::string& Port) {
  NotifyStatus(THookSocketReason::HR_ResolvingBegin, IP + ":" + Port);
  ResetLastError();
  // The address text decides the family only when no socket is open and no family was set. An open
  // socket keeps its own family.
  const TSocketFamily family =
      FSocket == INVALID_SOCKET && FFamily == TSocketFamily::SF_Any ? FamilyOfText(IP) : FFamily;
  std::vector<TSocketFamily> attempts{family};
  // With SF_Any, the preferred family is tried first and the other only if that lookup fails. For
  // a host name with PreferIP4 set, IPv4 is tried and then IPv6.
  if (family == TSocketFamily::SF_Any) {
    attempts = FPreferIP4 ? std::vector{TSocketFamily::SF_IP4, TSocketFamily::SF_IP6}
                          : std::vector{TSocketFamily::SF_IP6, TSocketFamily::SF_IP4};
  }
  std::vector<TVarSin> found;
  for (const TSocketFamily attempt : attempts) {
    FLastError = ResolveAddresses(IP, Port, attempt, GetSocketType(), GetSocketProtocol(), HostKind(IP), found);
    if (FLastError == WSAOk) break;
  }
  // The first address the resolver returned is used. After a failure Sin is reset to an empty
  // address.
  Sin = FLastError == WSAOk ? found.front() : TVarSin{};
  FLastErrorDesc = GetErrorDescEx();
  // Reports the address actually chosen, or the text of the empty address after a failure.
  NotifyStatus(THookSocketReason::HR_ResolvingEnd, SinAddressText(Sin) + ":" + std::to_string(Sin.Port));
  return FLastError;
}

void TBlockSocket::CreateSocketFor(const TVarSin& Sin) {
  // The stop flag and the counters are reset on every call, even when the socket already exists
  // and the function returns at the next check.
  FStopFlag = false;
  FRecvCounter = 0;
  FSendCounter = 0;
  ResetLastError();
  // An existing socket is reused, so Connect or Bind after an earlier call keeps the same handle
  // and its options.
  if (FSocket != INVALID_SOCKET) return;
  FBuffer.clear();
  FBinded = false;
  FIP6used = Sin.IsIPv6();
  FSocket = SockCreate(Sin.Family, GetSocketType(), GetSocketProtocol());
  if (FSocket == INVALID_SOCKET) {
    SockCheck(-1);
  } else {
    FFamily = Sin.Family;
    FFDSet = TFDSet{};
    FFDSet.fd_count = 1;
    FFDSet.fd_array[0] = FSocket;
  }
  // May throw before any notice is sent. The queued options and OnCreateSocket run only for a
  // socket that was actually created.
  ExceptCheck();
  if (FSocket == INVALID_SOCKET) return;
  NotifyStatus(THookSocketReason::HR_SocketCreate, FIP6used ? "IPv6" : "IPv4");
  ApplyQueuedOptions();
  NotifyCreateSocket();
}

void TBlockSocket::CreateSocket() {
  // Does nothing while the family is still SF_Any, because no address has been resolved yet to
  // tell which family to use.
  if (FFamily == TSocketFamily::SF_Any || FSocket != INVALID_SOCKET) return;
  TVarSin sin;
  sin.Family = FFamily;
  CreateSocketFor(sin);
}

void TBlockSocket::CreateSocketByName(const std::string& Value) {
  TVarSin sin;
  // Port "0" is given only so the resolver can supply the family for the new socket.
  if (ResolveSin(sin, Value, "0") == WSAOk) CreateSocketFor(sin);
  ExceptCheck();
}

// Takes an existing handle, for example one returned by Accept. No options are applied, no
// HR_SocketCreate is sent, and the addresses are read from the handle itself.
void TBlockSocket::AdoptSocket(TSocket Value) {
  FRecvCounter = 0;
  FSendCounter = 0;
  FSocket = Value;
  FFDSet = TFDSet{};
  if (Value != INVALID_SOCKET) {
    FFDSet.fd_count = 1;
    FFDSet.fd_array[0] = Value;
  }
  GetSins();
  FIP6used = FRemoteSin.IsIPv6();
}

void TBlockSocket::AbortSocket() {
  // Options still queued are dropped with the socket. HR_SocketClose is sent even when no socket
  // was open.
  if (FSocket != INVALID_SOCKET) SockClose(FSocket);
  FSocket = INVALID_SOCKET;
  FFDSet = TFDSet{};
  FDelayedOptions.clear();
  FFamily = FFamilySave;
  NotifyStatus(THookSocketReason::HR_SocketClose, "");
}

void TBlockSocket::CloseSocket() { AbortSocket(); }

void TBlockSocket::Connect(const std::string& IP, const std::string& Port) {
  if (ResolveSin(FRemoteSin, IP, Port) == WSAOk) {
    if (FSocket == INVALID_SOCKET) CreateSocketFor(FRemoteSin);
    if (FLastError == WSAOk) {
      // A ConnectionTimeout of 0 or less means one plain connect in the current blocking mode.
      if (FConnectionTimeout <= 0) {
        SockCheck(SockConnect(FSocket, FRemoteSin));
      } else {
        const bool wasNonBlocking = FNonBlockMode;
        SetNonBlockMode(true);
        // Restore puts back the previous blocking mode on every way out of this block, including
        // an exception thrown from CanWrite.
        struct Restore {
          TBlockSocket& owner;
          bool mode;
          ~Restore() { owner.SetNonBlockMode(mode); }
        } restore{*this, wasNonBlocking};
        SockCheck(SockConnect(FSocket, FRemoteSin));
        // A would-block or in-progress code means the connect has started. CanWrite then waits up
        // to ConnectionTimeout for it to finish.
        if (IsBlockingNotice(FLastError)) {
          if (CanWrite(FConnectionTimeout)) {
            // A refused or unreachable attempt also makes the socket writable: its outcome
            // is the socket's pending error, not the wake-up.
            int32_t outcome = WSAOk;
            // A non-zero return means the query for the pending error failed, so its own OS error
            // becomes the outcome.
            if (SockPendingError(FSocket, outcome) != 0) outcome = LastSocketError();
            FLastError = outcome;
          } else if (FLastError == WSAOk) {
            FLastError = WSAETIMEDOUT;
          }
        }
      }
    }
    // Once the address has resolved, FBuffer and the line-end state are cleared whether or not the
    // connect succeeded. HR_Connect carries the requested IP:Port even after a failure, provided
    // ExceptCheck did not raise.
    if (FLastError == WSAOk) GetSins();
    FBuffer.clear();
    FLastCR = FLastLF = false;
  }
  ExceptCheck();
  NotifyStatus(THookSocketReason::HR_Connect, IP + ":" + Port);
}

void TBlockSocket::Bind(const std::string& IP, const std::string& Port) {
  ResetLastError();
  if (FSocket == INVALID_SOCKET && FFamily == TSocketFamily::SF_Any && IP == "0.0.0.0" && Port == "0") return;
  if (ResolveSin(FLocalSin, IP, Port) == WSAOk) {
    if (FSocket == INVALID_SOCKET) CreateSocketFor(FLocalSin);
    if (FLastError == WSAOk) {
      SockCheck(SockBind(FSocket, FLocalSin));
      // Reading the local address after bind picks up the port the system assigned when Port was
      // "0".
      GetSinLocal();
      FBuffer.clear();
      FBinded = true;
    }
  }
  ExceptCheck();
  NotifyStatus(THookSocketReason::HR_Bind, IP + ":" + Port);
}

void TBlockSocket::Listen() {
  SockCheck(SockListen(FSocket, kListenBacklog));
  GetSins();
  ExceptCheck();
  NotifyStatus(THookSocketReason::HR_Listen, "");
}

TSocket TBlockSocket::Accept() {
  // The new handle is returned, not adopted. The peer's address overwrites this listening object's
  // FRemoteSin.
  const TSocket accepted = SockAccept(FSocket, FRemoteSin);
  SockCheck(accepted == INVALID_SOCKET ? -1 : 0);
  ExceptCheck();
  NotifyStatus(THookSocketReason::HR_Accept, "");
  return accepted;
}

void TBlockSocket::GetSinLocal() {
  // With no socket the previously stored address is kept.
  if (FSocket != INVALID_SOCKET) SockLocalAddress(FSocket, FLocalSin);
}

void TBlockSocket::GetSinRemote() {
  if (FSocket != INVALID_SOCKET) SockPeerAddress(FSocket, FRemoteSin);
}

void TBlockSocket::GetSins() {
  GetSinLocal();
  GetSinRemote();
}

std::string TBlockSocket::GetLocalSinIP() { return SinAddressText(FLocalSin); }
std::string TBlockSocket::GetRemoteSinIP() { return SinAddressText(FRemoteSin); }
int TBlockSocket::GetLocalSinPort() { return FLocalSin.Port; }
int TBlockSocket::GetRemoteSinPort() { return FRemoteSin.Port; }

void TBlockSocket::SetRemoteSin(const std::string& IP, const std::string& Port) {
  // Sets only the destination for SendBufferTo. A failure stays in LastError, because ExceptCheck
  // is not called.
  ResolveSin(FRemoteSin, IP, Port);
}

std::string TBlockSocket::LocalName() {
  const std::string name = LocalHostName();
  return name.empty() ? "127.0.0.1" : name;
}

void TBlockSocket::ResolveNameToIP(const std::string& Name, std::vector<std::string>& IPList) {
  IPList.clear();
  // A literal address is returned as given, with no lookup.
  if (IsIPv4Text(Name) || IsIPv6Text(Name)) {
    IPList.push_back(Name);
    return;
  }
  std::vector<TVarSin> found;
  if (ResolveAddresses(Name, "", FFamily, GetSocketType(), GetSocketProtocol(), TResolveHost::ByName, found) != WSAOk)
    return;
  // The preferred family first, each address once, in the resolver's order.
  std::stable_partition(found.begin(), found.end(),
                        [this](const TVarSin& s) { return s.IsIPv6() != FPreferIP4; });
  for (const TVarSin& sin : found) {
    const std::string text = SinAddressText(sin);
    if (std::find(IPList.begin(), IPList.end(), text) == IPList.end()) IPList.push_back(text);
  }
}

std::string TBlockSocket::ResolveName(const std::string& Name) {
  std::vector<std::string> list;
  ResolveNameToIP(Name, list);
  // Returns an empty string when nothing resolved.
  return list.empty() ? std::string() : list.front();
}

std::string TBlockSocket::ResolveIPToName(const std::string& IP) {
  std::vector<TVarSin> found;
  // Falls back to the IP text unchanged whenever the lookup or the reverse lookup fails.
  if (ResolveAddresses(IP, "", FamilyOfText(IP), 0, 0, TResolveHost::ByName, found) != WSAOk) return IP;
  std::string name;
  return ResolveAddressName(found.front(), name) == WSAOk ? name : IP;
}

uint16_t TBlockSocket::ResolvePort(const std::string& Port) {
  std::vector<TVarSin> found;
  // Resolves a service name or number through a wildcard IPv4 lookup, so "80" gives 80. Returns 0
  // when the lookup fails.
  if (ResolveAddresses("", Port, TSocketFamily::SF_IP4, GetSocketType(), GetSocketProtocol(),
                       TResolveHost::Wildcard, found) != WSAOk)
    return 0;
  return found.front().Port;
}

// ---- Options ----

void TBlockSocket::QueueOption(const TSocketOption& Option) {
  // Queued options are added at the front and ApplyQueuedOptions walks the list backwards, so they
  // reach the socket in the order they were set. For example, RecvTimeout then NonBlock is stored
  // as [NonBlock, RecvTimeout] and applied as RecvTimeout, then NonBlock.
  if (FSocket == INVALID_SOCKET)
    FDelayedOptions.insert(FDelayedOptions.begin(), Option);
  else
    ApplyOption(Option);
}

void TBlockSocket::ApplyQueuedOptions() {
  // The list is taken out before applying. The clear leaves a known empty vector in place of the
  // moved-from one.
  const std::vector<TSocketOption> queued = std::move(FDelayedOptions);
  FDelayedOptions.clear();
  for (auto it = queued.rbegin(); it != queued.rend(); ++it) ApplyOption(*it);
}

// The OS's answer is not kept: an option is a wish, and LastError belongs to the operation
// that set it (a connect with a time-out restores the blocking mode after its own outcome).
void TBlockSocket::ApplyOption(const TSocketOption& Option) {
  const bool v6 = FIP6used;
  switch (Option.Option) {
    // The value is given in ms and passed on in whole seconds, so 2500 becomes 2.
    case TSocketOptionType::SOT_Linger: SockSetLinger(FSocket, Option.Enabled, Option.Value / 1000); break;
    case TSocketOptionType::SOT_RecvBuff: SockSetBufferSize(FSocket, true, Option.Value); break;
    case TSocketOptionType::SOT_SendBuff: SockSetBufferSize(FSocket, false, Option.Value); break;
    case TSocketOptionType::SOT_NonBlock:
      // FNonBlockMode follows the last request, and Connect reads it to know which mode to
      // restore.
      FNonBlockMode = Option.Enabled;
      SockSetNonBlocking(FSocket, Option.Enabled);
      break;
    case TSocketOptionType::SOT_RecvTimeout: SockSetTimeout(FSocket, true, Option.Value); break;
    case TSocketOptionType::SOT_SendTimeout: SockSetTimeout(FSocket, false, Option.Value); break;
    case TSocketOptionType::SOT_Reuse: SockSetReuse(FSocket, Option.Enabled); break;
    // FIP6used tells the setter which protocol family the socket belongs to.
    case TSocketOptionType::SOT_TTL: SockSetTTL(FSocket, v6, Option.Value); break;
    case TSocketOptionType::SOT_Broadcast: SockSetBroadcast(FSocket, Option.Enabled); break;
    case TSocketOptionType::SOT_MulticastTTL: SockSetMulticastTTL(FSocket, v6, Option.Value); break;
    case TSocketOptionType::SOT_MulticastLoop: SockSetMulticastLoop(FSocket, v6, Option.Enabled); break;
  }
}

void TBlockSocket::SetLinger(bool Enable, int Linger) {
  QueueOption({TSocketOptionType::SOT_Linger, Enable, Linger});
}

void TBlockSocket::EnableReuse(bool Value) { QueueOption({TSocketOptionType::SOT_Reuse, Value, 0}); }

void TBlockSocket::SetTimeout(int Timeout) {
  // Both directions get the same value.
  SetSendTimeout(Timeout);
  SetRecvTimeout(Timeout);
}

void TBlockSocket::SetSendTimeout(int Timeout) { QueueOption({TSocketOptionType::SOT_SendTimeout, true, Timeout}); }

void TBlockSocket::SetRecvTimeout(int Timeout) { QueueOption({TSocketOptionType::SOT_RecvTimeout, true, Timeout}); }

void TBlockSocket::SetNonBlockMode(bool v) { QueueOption({TSocketOptionType::SOT_NonBlock, v, 0}); }

int TBlockSocket::SizeRecvBuffer() {
  int bytes = 0;
  // Reports 1024 when the query fails.
  return SockGetBufferSize(FSocket, true, bytes) == 0 ? bytes : 1024;
}

void TBlockSocket::SetSizeRecvBuffer(int v) { QueueOption({TSocketOptionType::SOT_RecvBuff, true, v}); }

int TBlockSocket::SizeSendBuffer() {
  int bytes = 0;
  return SockGetBufferSize(FSocket, false, bytes) == 0 ? bytes : 1024;
}

void TBlockSocket::SetSizeSendBuffer(int v) { QueueOption({TSocketOptionType::SOT_SendBuff, true, v}); }

int TBlockSocket::TTL() {
  int ttl = 0;
  // Reports -1 when the query fails.
  return SockGetTTL(FSocket, FIP6used, ttl) == 0 ? ttl : -1;
}

void TBlockSocket::SetTTL(int v) { QueueOption({TSocketOptionType::SOT_TTL, true, v}); }

// ---- Waiting ----

bool TBlockSocket::SelectRead(int Timeout) {
  // A negative result is a failed wait. A wait that times out sets no error and returns false.
  const int r = SockWaitOne(FSocket, false, Timeout);
  SockCheck(r < 0 ? -1 : 0);
  return FLastError == WSAOk && r > 0;
}

bool TBlockSocket::SelectWrite(int Timeout) {
  const int r = SockWaitOne(FSocket, true, Timeout);
  SockCheck(r < 0 ? -1 : 0);
  return FLastError == WSAOk && r > 0;
}

bool TBlockSocket::CanRead(int Timeout) {
  int rounds = 0, first = Timeout;
  // With a heartbeat rate, the wait is split up. For Timeout 2500 and rate 1000 there is first a
  // 500 ms wait, then up to three 1000 ms waits, each preceded by a heartbeat. Once the first wait
  // finds nothing, the loop runs at least once.
  if (FHeartbeatRate != 0 && Timeout != -1) {
    rounds = Timeout / FHeartbeatRate;
    first = Timeout % FHeartbeatRate;
  }
  bool result = SelectRead(first);
  for (int i = 0; !result && FLastError == WSAOk && i <= rounds; ++i) {
    NotifyHeartbeat();
    // A stop request ends the wait with false and no error set.
    if (FStopFlag.exchange(false)) break;
    result = SelectRead(FHeartbeatRate);
  }
  ExceptCheck();
  if (result) NotifyStatus(THookSocketReason::HR_CanRead, "");
  return result;
}

bool TBlockSocket::CanWrite(int Timeout) {
  // Splits the wait into heartbeat rounds the same way CanRead does.
  int rounds = 0, first = Timeout;
  if (FHeartbeatRate != 0 && Timeout != -1) {
    rounds = Timeout / FHeartbeatRate;
    first = Timeout % FHeartbeatRate;
  }
  bool result = SelectWrite(first);
  for (int i = 0; !result && FLastError == WSAOk && i <= rounds; ++i) {
    NotifyHeartbeat();
    if (FStopFlag.exchange(false)) break;
    result = SelectWrite(FHeartbeatRate);
  }
  ExceptCheck();
  if (result) NotifyStatus(THookSocketReason::HR_CanWrite, "");
  return result;
}

bool TBlockSocket::CanReadEx(int Timeout) {
  // Bytes already held in FBuffer count as readable without any wait.
  if (!FBuffer.empty()) return true;
  return CanRead(Timeout);
}

bool TBlockSocket::GroupCanRead(const std::vector<TBlockSocket*>& SocketList, int Timeout,
                                std::vector<TBlockSocket*>& CanReadList) {
  CanReadList.clear();
  std::vector<TSocket> sockets;
  for (const TBlockSocket* s : SocketList) sockets.push_back(s->Socket());
  std::vector<bool> ready;
  // One wait covers all the sockets. The ready flags map back to the objects by index, and any
  // error lands in this object's LastError.
  const int r = SockWait(sockets, false, Timeout, ready);
  SockCheck(r < 0 ? -1 : 0);
  if (r > 0)
    for (size_t i = 0; i < SocketList.size(); ++i)
      if (ready[i]) CanReadList.push_back(SocketList[i]);
  ExceptCheck();
  return !CanReadList.empty();
}

int TBlockSocket::WaitingData() {
  int count = 0;
  // A failed query reports 0. Any count is clamped to the range 0 to 65536.
  if (SockBytesWaiting(FSocket, count) != 0) return 0;
  return std::clamp(count, 0, kMaxWaiting);
}

int TBlockSocket::WaitingDataEx() {
  // Bytes in FBuffer are reported first, capped at INT_MAX, and the socket is not asked.
  if (!FBuffer.empty()) return static_cast<int>(std::min<size_t>(FBuffer.size(), INT_MAX));
  return WaitingData();
}

// A socket that is readable with nothing to read has reached the end of the peer's stream or
// holds its reset; a peek tells which without taking a byte that arrived meanwhile.
int TBlockSocket::WaitingDataOrLost() {
  ResetLastError();
  const int waiting = WaitingDataEx();
  // Returns at once when there are bytes to report, no socket, data held outside the socket, or
  // nothing readable right now.
  if (waiting > 0 || FSocket == INVALID_SOCKET || PendingOutsideTheSocket() || !SelectRead(0)) {
    ExceptCheck();
    return waiting;
  }
  char first = 0;
  const int peeked = SockRecv(FSocket, &first, 1, true);
  // A peeked byte means data arrived after the count was taken, so the count is fetched again.
  if (peeked > 0) return WaitingData();
  if (peeked == 0)
    FLastError = WSAECONNRESET;
  else
    SockCheck(peeked);
  ExceptCheck();
  return 0;
}

// Waits in slices, so that StopFlag ends a long pause early.
void TBlockSocket::ThrottleBandwidth(int Length, int Max, TBandwidthThrottle& Next) {
  // There is no pause when a stop was requested or no limit is set (Max of 0 or less).
  if (FStopFlag || Max <= 0) return;
  const uint32_t wait = Next.DelayAt(MillisecondTick());
  if (wait > 0) {
    NotifyStatus(THookSocketReason::HR_Wait, std::to_string(wait));
    // The remainder is slept first, then whole slices while no stop is requested. For example, a
    // 600 ms wait becomes 100 ms followed by two 250 ms slices.
    DormeMs(wait % kThrottleSliceMs);
    for (uint32_t i = 0; i < wait / kThrottleSliceMs && !FStopFlag; ++i) DormeMs(kThrottleSliceMs);
  }
  // The next transfer's slot is set from the time after the pause, this length and the limit.
  Next.Schedule(MillisecondTick(), Length, Max);
}

// ---- Sending ----

int TBlockSocket::SendPieces(const char* Buffer, int Length, const std::function<int(const char*, int)>& send) {
  if (CheckStopFlag()) return 0;
  ResetLastError();
  // A null buffer or a negative length sends nothing. The monitor sees the whole request before
  // any piece is sent.
  Length = Buffer == nullptr ? 0 : std::max(Length, 0);
  NotifyMonitor(true, Buffer, Length);
  int sent = 0;
  while (sent < Length) {
    // For example, 10000 bytes with a chunk size of 4096 go out as 4096, 4096 and 1808. A short
    // send simply loops again for the rest.
    const int piece = std::min(FSendMaxChunk, Length - sent);
    // Stops the loop when SendMaxChunk is 0 or less.
    if (piece <= 0) break;
    ThrottleBandwidth(piece, FMaxSendBandwidth, FNextSend);
    int count = send(Buffer + sent, piece);
    // On a non-blocking socket, a would-block leads to one wait of up to NonblockSendTimeout and
    // one retry. If the wait ends without error, the send counts as timed out.
    if (FLastError == WSAEWOULDBLOCK) {
      if (CanWrite(FNonblockSendTimeout))
        count = send(Buffer + sent, piece);
      else if (FLastError == WSAOk)
        FLastError = WSAETIMEDOUT;
    }
    if (FLastError != WSAOk) break;
    sent += count;
    FSendCounter += count;
    // The guard avoids building the decimal text when nobody listens.
    if (FOnStatus) NotifyStatus(THookSocketReason::HR_WriteCount, std::to_string(count));
  }
  ExceptCheck();
  // Returns the bytes accepted before any error.
  return sent;
}

int TBlockSocket::SendBuffer(const void* Buffer, int Length) {
  return SendPieces(static_cast<const char*>(Buffer), Length, [this](const char* p, int n) {
    const int count = SockSend(FSocket, p, n);
    SockCheck(count);
    return std::max(count, 0);
  });
}

void TBlockSocket::SendByte(uint8_t Data) { SendString(ByteString(1, static_cast<char>(Data))); }

void TBlockSocket::SendString(const ByteString& Data) {
  size_t from = 0;
  // Each slice is at most INT_MAX bytes because SendBuffer takes an int. An empty string still
  // makes one SendBuffer call, which checks the stop flag and notifies the monitor.
  do {
    const size_t piece = std::min<size_t>(Data.size() - from, INT_MAX);
    SendBuffer(Data.data() + from, static_cast<int>(piece));
    from += piece;
  } while (from < Data.size() && FLastError == WSAOk);
}

// The false flag selects the same byte order as SendStream's size prefix.
void TBlockSocket::SendInteger(int32_t Data) { SendString(Int32Bytes(Data, false)); }

void TBlockSocket::SendBlock(const ByteString& Data) {
  // The prefix and the data go out as one string. A length above INT32_MAX is capped in the
  // prefix.
  SendString(Int32Bytes(static_cast<int32_t>(std::min<size_t>(Data.size(), INT32_MAX)), false) + Data);
}

// The stream in pieces of SendMaxChunk; the size prefix travels in front of the first piece.
void TBlockSocket::SendStreamChunks(std::istream& Stream, bool WithSize, bool BigEndian) {
  const size_t chunk = static_cast<size_t>(std::max(FSendMaxChunk, 1));
  ByteString pending;
  ByteString whole;
  bool wholeRead = false;
  if (WithSize) {
    std::streamoff size = RemainingSize(Stream);
    // When the stream cannot report its remaining size, it is read whole into memory to count it.
    if (size < 0) {
      whole.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
      wholeRead = true;
      size = static_cast<std::streamoff>(whole.size());
    }
    pending = Int32Bytes(static_cast<int32_t>(std::min<std::streamoff>(size, INT32_MAX)), BigEndian);
  }
  size_t wholeAt = 0;
  for (;;) {
    ByteString piece(chunk, '\0');
    size_t got = 0;
    if (wholeRead) {
      got = std::min(chunk, whole.size() - wholeAt);
      std::memcpy(piece.data(), whole.data() + wholeAt, got);
      wholeAt += got;
    } else {
      Stream.read(piece.data(), static_cast<std::streamsize>(chunk));
      got = static_cast<size_t>(Stream.gcount());
    }
    piece.resize(got);
    // An empty stream with a size prefix still sends the 4-byte prefix alone on the first pass.
    if (piece.empty() && pending.empty()) return;
    SendString(pending + piece);
    pending.clear();
    // A short piece marks the end of the stream. 5000 bytes go out as prefix + 4096, then 904.
    // Exactly 4096 bytes take a second read that returns 0 and ends the loop.
    if (FLastError != WSAOk || got < chunk) return;
  }
}

void TBlockSocket::SendStreamRaw(std::istream& Stream) { SendStreamChunks(Stream, false, false); }
void TBlockSocket::SendStream(std::istream& Stream) { SendStreamChunks(Stream, true, false); }
void TBlockSocket::SendStreamBE(std::istream& Stream) { SendStreamChunks(Stream, true, true); }

// Sends one datagram to FRemoteSin, without splitting it. The throttle is charged for the whole
// length.
int TBlockSocket::SendBufferTo(const void* Buffer, int Length) {
  if (CheckStopFlag()) return 0;
  Length = Buffer == nullptr ? 0 : std::max(Length, 0);
  NotifyMonitor(true, Buffer, Length);
  ThrottleBandwidth(Length, FMaxSendBandwidth, FNextSend);
  const int count = SockSendTo(FSocket, Buffer, Length, FRemoteSin);
  SockCheck(count);
  if (count > 0) {
    FSendCounter += count;
    NotifyStatus(THookSocketReason::HR_WriteCount, std::to_string(count));
  }
  ExceptCheck();
  return std::max(count, 0);
}

// ---- Receiving ----

int TBlockSocket::ApplyReadFilter(void* Buffer, int Count) {
  // The filter works on a copy. It may shorten the data, but anything beyond Count is dropped
  // because the buffer holds only Count bytes.
  if (!FOnReadFilter || Count <= 0) return Count;
  ByteString value(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
  FOnReadFilter(*this, value);
  const size_t kept = std::min(value.size(), static_cast<size_t>(Count));
  std::memcpy(Buffer, value.data(), kept);
  return static_cast<int>(kept);
}

int TBlockSocket::ReceiveThrough(void* Buffer, int Length, const std::function<int(void*, int)>& receive) {
  if (CheckStopFlag()) return 0;
  // The throttle is charged for the length requested, not the length received.
  ThrottleBandwidth(Length, FMaxRecvBandwidth, FNextRecv);
  int count = receive(Buffer, std::max(Length, 0));
  // With RaiseExcept set, a failure throws here, before the counter, the notices and the filter.
  ExceptCheck();
  if (count <= 0) return 0;
  FRecvCounter += count;
  if (FOnStatus) NotifyStatus(THookSocketReason::HR_ReadCount, std::to_string(count));
  // The monitor sees the bytes before the read filter changes them.
  NotifyMonitor(false, Buffer, count);
  return ApplyReadFilter(Buffer, count);
}

int TBlockSocket::RecvBuffer(void* Buffer, int Length) {
  return ReceiveThrough(Buffer, Length, [this](void* p, int n) {
    const int count = SockRecv(FSocket, p, n, false);
    // A zero-byte read means the peer closed the connection. Giving it WSAECONNRESET lets callers
    // tell a close apart from an empty read.
    if (count == 0)
      FLastError = WSAECONNRESET;  // the peer closed the connection
    else
      SockCheck(count);
    return count;
  });
}

int TBlockSocket::RecvBufferFrom(void* Buffer, int Length) {
  return ReceiveThrough(Buffer, Length, [this](void* p, int n) {
    // FRemoteSin receives the sender's address, so a following SendBufferTo replies to that
    // sender.
    const int count = SockRecvFrom(FSocket, p, n, FRemoteSin);
    SockCheck(count);
    return count;
  });
}

// Reports that no data is held outside the socket. WaitingDataOrLost and RecvPacket both consult
// this.
bool TBlockSocket::PendingOutsideTheSocket() { return false; }

// Everything the system holds for the socket, at most 65536 bytes, in one receive: a socket
// that is readable with nothing to read was closed (or reset) by the peer, which the receive
// reports as 10054 by itself.
ByteString TBlockSocket::ReadReady() {
  // FPacket is grown once and then reused by later reads.
  if (FPacket.size() < static_cast<size_t>(kMaxWaiting)) FPacket.resize(kMaxWaiting);
  const int count = RecvBuffer(FPacket.data(), kMaxWaiting);
  return ByteString(FPacket.data(), static_cast<size_t>(std::max(count, 0)));
}

ByteString TBlockSocket::RecvPacket(int Timeout) {
  ByteString result;
  ResetLastError();
  if (!FBuffer.empty()) {
    // Undelivered bytes are returned all at once, without touching the socket.
    result.swap(FBuffer);
  } else if (PendingOutsideTheSocket() || CanRead(Timeout)) {
    // The wait returns at once when bytes are already there: asking for their count first
    // would cost one more system call on every read.
    result = ReadReady();
  } else if (FLastError == WSAOk) {
    // Set only when the wait ended with no error of its own.
    FLastError = WSAETIMEDOUT;
  }
  // The socket drops the rest of a split line end from any read that follows, not only from
  // the next line.
  if (FConvertLineEnd && !result.empty()) TReceiveCore<TBlockSocket>::DropCompletedLineEnd(*this, result);
  ExceptCheck();
  return result;
}

int TBlockSocket::RecvBufferEx(void* Buffer, int Len, int Timeout) {
  // These wrappers hand the work to TReceiveCore with this object. For Integer and Stream the last
  // flag selects big-endian, which RecvStreamBE passes as true.
  return TReceiveCore<TBlockSocket>::BufferEx(*this, Buffer, Len, Timeout);
}

ByteString TBlockSocket::RecvBufferStr(int Len, int Timeout) {
  return TReceiveCore<TBlockSocket>::BufferStr(*this, Len, Timeout);
}

ByteString TBlockSocket::RecvTerminated(int Timeout, const ByteString& Terminator) {
  return TReceiveCore<TBlockSocket>::Terminated(*this, Timeout, Terminator);
}

ByteString TBlockSocket::RecvString(int Timeout) { return TReceiveCore<TBlockSocket>::Line(*this, Timeout); }

uint8_t TBlockSocket::RecvByte(int Timeout) { return TReceiveCore<TBlockSocket>::Byte(*this, Timeout); }

int32_t TBlockSocket::RecvInteger(int Timeout) { return TReceiveCore<TBlockSocket>::Integer(*this, Timeout, false); }

ByteString TBlockSocket::RecvBlock(int Timeout) { return TReceiveCore<TBlockSocket>::Block(*this, Timeout); }

void TBlockSocket::RecvStreamRaw(std::ostream& Stream, int Timeout) {
  TReceiveCore<TBlockSocket>::StreamRaw(*this, Stream, Timeout);
}

void TBlockSocket::RecvStreamSize(std::ostream& Stream, int Timeout, int64_t Size) {
  TReceiveCore<TBlockSocket>::StreamSize(*this, Stream, Timeout, Size);
}

void TBlockSocket::RecvStream(std::ostream& Stream, int Timeout) {
  TReceiveCore<TBlockSocket>::Stream(*this, Stream, Timeout, false);
}

void TBlockSocket::RecvStreamBE(std::ostream& Stream, int Timeout) {
  TReceiveCore<TBlockSocket>::Stream(*this, Stream, Timeout, true);
}

// The receive family reads in pieces the size of the send chunk, at least 1 byte.
size_t TBlockSocket::RecvPiece() const { return static_cast<size_t>(std::max(FSendMaxChunk, 1)); }

int TBlockSocket::PeekBuffer(void* Buffer, int Length) {
  // Does not wait and does not consume data. It bypasses FBuffer, the throttle, the counters, the
  // monitor and the read filter.
  const int count = SockRecv(FSocket, Buffer, std::max(Length, 0), true);
  SockCheck(count);
  ExceptCheck();
  return std::max(count, 0);
}

uint8_t TBlockSocket::PeekByte(int Timeout) {
  uint8_t result = 0;
  // Returns 0 after a time-out or a close. LastError tells which one happened.
  if (CanRead(Timeout)) {
    const int count = SockRecv(FSocket, &result, 1, true);
    SockCheck(count);
    if (count == 0) FLastError = WSAECONNRESET;
  } else if (FLastError == WSAOk) {
    FLastError = WSAETIMEDOUT;
  }
  ExceptCheck();
  return result;
}

void TBlockSocket::Purge() {
  DormeMs(1);
  try {
    // Drains FBuffer and then the socket with zero-time reads until nothing is waiting or a read
    // fails.
    while (!FBuffer.empty() || WaitingData() > 0) {
      RecvPacket(0);
      if (FLastError != WSAOk) break;
    }
  } catch (const ESocketError&) {
    // Whatever stopped the discarding, nothing is left to deliver.
  }
  FBuffer.clear();
  // Purge itself never reports an error: whatever stopped the draining is cleared from LastError.
  ResetLastError();
}

}  // namespace balvira
