// Connecting a TCP socket to real loopback peers: refused, never completing, IPv4 and IPv6,
// names and services; and the life of the object around a connection.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "io/blocksocket.h"
#include "support/loopback_server.h"

namespace balvira {
namespace {

using test::ClosedPort;
using test::FullBacklogListener;
using test::LoopbackFamily;
using test::LoopbackServer;
using Clock = std::chrono::steady_clock;
using Events = std::vector<std::pair<THookSocketReason, std::string>>;

// Whole milliseconds since start, truncated by duration_cast. It is used for the lower and upper
// bounds on how long a call took.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Appends every status event, as reason and value, to events in the order raised. The hook holds a
// reference, so events must outlive the socket's use of it.
void Record(TBlockSocket& s, Events& events) {
  s.SetOnStatus([&events](TBlockSocket&, THookSocketReason r, const std::string& v) { events.emplace_back(r, v); });
}

// Returns the values of one reason in the order they were raised, or an empty vector when that
// reason never occurred.
std::vector<std::string> ValuesOf(const Events& events, THookSocketReason reason) {
  std::vector<std::string> values;
  for (const auto& [r, v] : events)
    if (r == reason) values.push_back(v);
  return values;
}

// A refused attempt is a failure at once, whether the attempt is bounded or left to the OS:
// a socket that wakes up writable because the attempt failed is not connected.
TEST(ConexaoDoSocket, RefusedPortIs10061AtOnce) {
  ClosedPort closed;
  // Timeout 0 leaves the attempt to the OS, while 3000 bounds it. Either way the refusal must show
  // as 10061 in under 2000 ms, not be waited out as a pending attempt.
  for (const int timeout : {0, 3000}) {
    SCOPED_TRACE(timeout);
    // A fresh socket each round, so the second case does not start with the first one's handle or
    // error.
    TTCPBlockSocket s;
    s.SetConnectionTimeout(timeout);
    const auto start = Clock::now();
    s.Connect("127.0.0.1", std::to_string(closed.Port()));
    EXPECT_EQ(s.LastError(), 10061);
    EXPECT_EQ(s.LastErrorDesc(), "Connection refused");
    EXPECT_LT(MsSince(start), 2000);
    // Nothing is pretended afterwards: a send fails instead of going nowhere.
    s.SendString("x");
    EXPECT_NE(s.LastError(), 0);
  }
}

TEST(ConexaoDoSocket, RaiseExceptTurnsTheFailureIntoESocketError) {
  ClosedPort closed;
  TTCPBlockSocket s;
  Events events;
  Record(s, events);
  s.SetRaiseExcept(true);
  s.SetConnectionTimeout(3000);
  try {
    s.Connect("127.0.0.1", std::to_string(closed.Port()));
    FAIL() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "TCP/IP Socket error 10061: Connection refused");
    EXPECT_EQ(e.ErrorCode, 10061);
    EXPECT_EQ(e.ErrorMessage, "Connection refused");
  }
  // The error hook fires exactly once, with the value "code,text", even though the failure is also
  // thrown.
  EXPECT_EQ(ValuesOf(events, THookSocketReason::HR_Error), std::vector<std::string>{"10061,Connection refused"});
}

// A listener whose queue is full drops the attempt, which stays pending until the bound.
TEST(ConexaoDoSocket, AttemptThatNeverCompletesEndsAtConnectionTimeoutWith10060) {
  FullBacklogListener full;
  // If the queue could not be filled, the attempt might be accepted and no time-out would happen,
  // so the test stops here.
  ASSERT_TRUE(full.Full()) << "the listener's queue could not be filled";
  TTCPBlockSocket s;
  s.SetConnectionTimeout(1000);
  const auto start = Clock::now();
  s.Connect("127.0.0.1", std::to_string(full.Port()));
  const long long elapsed = MsSince(start);
  EXPECT_EQ(s.LastError(), 10060);
  EXPECT_EQ(s.LastErrorDesc(), "Connection timed out");
  // 950 leaves room for timer rounding. 4000 catches an attempt that ran on past the 1000 ms
  // bound.
  EXPECT_GE(elapsed, 950);
  EXPECT_LT(elapsed, 4000);
  EXPECT_FALSE(s.NonBlockMode());  // restored, without losing the 10060
}

TEST(ConexaoDoSocket, ReachesLoopbackOverIPv4AndIPv6) {
  for (const auto family : {LoopbackFamily::IPv4, LoopbackFamily::IPv6}) {
    LoopbackServer scale(family);
    // The exchange at the end sends 0x05 and expects "ok" back, proving data flows both ways over
    // each family.
    scale.Answer("\x05", "ok");
    const std::string port = std::to_string(scale.Port());
    SCOPED_TRACE(scale.Host());
    TTCPBlockSocket s;
    Events events;
    Record(s, events);
    s.SetConnectionTimeout(3000);
    s.Connect(scale.Host(), port);
    ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
    const bool v6 = family == LoopbackFamily::IPv6;
    EXPECT_EQ(s.IP6used(), v6);
    EXPECT_EQ(s.GetRemoteSinIP(), scale.Host());
    EXPECT_EQ(s.GetRemoteSinPort(), scale.Port());
    // Both ends sit on the loopback interface, so the local address equals the server's host text.
    EXPECT_EQ(s.GetLocalSinIP(), scale.Host());
    EXPECT_FALSE(s.NonBlockMode());
    // Resolving, socket creation and connect each fire exactly once. With a numeric host, the
    // value is the given host and port joined by ':'.
    EXPECT_EQ(ValuesOf(events, THookSocketReason::HR_ResolvingBegin), std::vector{scale.Host() + ":" + port});
    EXPECT_EQ(ValuesOf(events, THookSocketReason::HR_ResolvingEnd), std::vector{scale.Host() + ":" + port});
    EXPECT_EQ(ValuesOf(events, THookSocketReason::HR_SocketCreate), std::vector<std::string>{v6 ? "IPv6" : "IPv4"});
    EXPECT_EQ(ValuesOf(events, THookSocketReason::HR_Connect), std::vector{scale.Host() + ":" + port});
    s.SendString("\x05");
    EXPECT_EQ(s.RecvBufferStr(2, 3000), "ok");
  }
}

TEST(ConexaoDoSocket, HostNameAndServiceNameAreResolved) {
  LoopbackServer scale;
  TTCPBlockSocket s;
  Events events;
  Record(s, events);
  s.Connect("localhost", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  EXPECT_EQ(ValuesOf(events, THookSocketReason::HR_ResolvingEnd),
            std::vector{"127.0.0.1:" + std::to_string(scale.Port())});
  // A service name is looked up in the system's services database and a decimal text is taken as
  // is. An unknown name gives 0 instead of an error code.
  EXPECT_EQ(s.ResolvePort("http"), 80);
  EXPECT_EQ(s.ResolvePort("9100"), 9100);
  EXPECT_EQ(s.ResolvePort("no-such-service-balvira"), 0);
  EXPECT_EQ(s.ResolveName("localhost"), "127.0.0.1");
  EXPECT_EQ(s.ResolveName("::1"), "::1");
  EXPECT_EQ(s.ResolveIPToName("127.0.0.1"), "localhost");
}

TEST(ConexaoDoSocket, UnknownServiceKeepsTheResolverCode) {
  TTCPBlockSocket s;
  s.Connect("127.0.0.1", "no-such-service-balvira");
  // The resolver's own code is kept as LastError, and no socket handle is created for an address
  // that was never found.
  EXPECT_EQ(s.LastError(), 10109);
  EXPECT_EQ(s.LastErrorDesc(), "Other Winsock error (10109)");
  EXPECT_EQ(s.Socket(), INVALID_SOCKET);  // nothing was created for an address not found
}

TEST(CicloDeVidaDoSocket, UnconnectedSocketIsHarmlessToCloseAndPurgeAndRefusesTransfers) {
  TTCPBlockSocket s;
  Events events;
  Record(s, events);
  EXPECT_EQ(s.Socket(), INVALID_SOCKET);
  // Purge and two CloseSocket calls on a never-created handle leave LastError at 0. Each close
  // still raises HR_SocketClose, hence two events.
  s.Purge();
  EXPECT_EQ(s.LastError(), 0);
  s.CloseSocket();
  s.CloseSocket();
  EXPECT_EQ(s.LastError(), 0);
  EXPECT_EQ(ValuesOf(events, THookSocketReason::HR_SocketClose).size(), 2u);
  // A read on no socket fails at once instead of waiting for nothing.
  const auto start = Clock::now();
  // A read with no socket returns at once with 10038 instead of waiting out the 5000 ms.
  EXPECT_EQ(s.RecvPacket(5000), "");
  EXPECT_EQ(s.LastError(), 10038);
  EXPECT_LT(MsSince(start), 1000);
}

TEST(CicloDeVidaDoSocket, ClosedObjectConnectsAgainAndCountersRestart) {
  LoopbackServer scale;
  scale.Answer("?", "!");
  TTCPBlockSocket s;
  // Both rounds use the same object. After one message each way the counters read 1 again in round
  // two, not 2, so they restart on each connection.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    s.Connect("127.0.0.1", std::to_string(scale.Port()));
    ASSERT_EQ(s.LastError(), 0);
    s.SendString("?");
    EXPECT_EQ(s.RecvPacket(3000), "!");
    EXPECT_EQ(s.SendCounter(), 1);
    EXPECT_EQ(s.RecvCounter(), 1);
    s.CloseSocket();
    // Closing clears the handle and resets the family to SF_Any. WaitClientGone makes sure the
    // server saw the close before the next round, so it counts exactly two connections.
    EXPECT_EQ(s.Socket(), INVALID_SOCKET);
    EXPECT_EQ(s.Family(), TSocketFamily::SF_Any);
    EXPECT_TRUE(scale.WaitClientGone(3000));
  }
  EXPECT_EQ(scale.Connections(), 2u);
}

// Options given before the socket exists wait for it; afterwards they apply at once.
TEST(CicloDeVidaDoSocket, OptionsQueuedBeforeTheSocketExistsAreApplied) {
  LoopbackServer scale;
  TTCPBlockSocket s;
  // Set before any socket exists, these are held and applied when Connect creates one. The buffer
  // size is checked with >= because the OS may enlarge it.
  s.SetSizeRecvBuffer(16384);
  s.SetTTL(17);
  bool created = false;
  // The create hook runs during Connect and receives the socket object itself.
  s.SetOnCreateSocket([&](TBlockSocket& sender) {
    created = true;
    EXPECT_EQ(&sender, &s);
  });
  s.Connect("127.0.0.1", std::to_string(scale.Port()));
  ASSERT_EQ(s.LastError(), 0);
  EXPECT_TRUE(created);
  EXPECT_GE(s.SizeRecvBuffer(), 16384);
  EXPECT_EQ(s.TTL(), 17);
  // Once the socket exists, a new TTL and non-blocking mode take effect directly.
  s.SetTTL(33);
  EXPECT_EQ(s.TTL(), 33);
  s.SetNonBlockMode(true);
  EXPECT_TRUE(s.NonBlockMode());
}

// The listening side of the same class: Bind, Listen, Accept, and an accepted handle adopted
// by a second object.
TEST(CicloDeVidaDoSocket, ListenAcceptAndAdoptTheAcceptedSocket) {
  TTCPBlockSocket listener;
  // Port "0" lets the OS pick a free port, which is read back with GetLocalSinPort after Listen.
  listener.Bind("127.0.0.1", "0");
  ASSERT_EQ(listener.LastError(), 0) << listener.LastErrorDesc();
  listener.Listen();
  ASSERT_EQ(listener.LastError(), 0) << listener.LastErrorDesc();
  const int port = listener.GetLocalSinPort();
  ASSERT_GT(port, 0);

  TTCPBlockSocket client;
  client.Connect("127.0.0.1", std::to_string(port));
  ASSERT_EQ(client.LastError(), 0);
  // A listener turns readable when a connection is waiting, so Accept below does not block.
  ASSERT_TRUE(listener.CanRead(3000));
  TTCPBlockSocket served;
  // Accept hands back a raw handle, and SetSocket adopts it into a second object. That object's
  // remote port must be the client's local port.
  served.SetSocket(listener.Accept());
  ASSERT_NE(served.Socket(), INVALID_SOCKET);
  EXPECT_EQ(served.GetRemoteSinPort(), client.GetLocalSinPort());

  client.SendBlock("balanca");
  EXPECT_EQ(served.RecvBlock(3000), "balanca");
  // -2 checks that the sign of the integer survives the trip.
  served.SendInteger(-2);
  EXPECT_EQ(client.RecvInteger(3000), -2);

  std::vector<TBlockSocket*> ready;
  // A time-out of 0 polls without waiting, and nothing has been sent yet, so the result is false.
  // After one byte goes to the served side, only served lands in ready, though client is listed
  // first.
  EXPECT_FALSE(served.GroupCanRead({&served, &client}, 0, ready));
  client.SendByte(7);
  EXPECT_TRUE(served.GroupCanRead({&client, &served}, 3000, ready));
  EXPECT_EQ(ready, std::vector<TBlockSocket*>{&served});
  // PeekByte leaves the byte queued, so RecvByte still gets the same 7.
  EXPECT_EQ(served.PeekByte(1000), 7);
  EXPECT_EQ(served.RecvByte(1000), 7);
}

TEST(CicloDeVidaDoSocket, SocketCreatedByNameTakesTheFamilyOfTheAddress) {
  TTCPBlockSocket s;
  // The family is taken from the address text. After closing, Family returns to the set SF_Any.
  // Setting SF_IP4 then makes CreateSocket build an IPv4 socket.
  s.CreateSocketByName("::1");
  ASSERT_NE(s.Socket(), INVALID_SOCKET);
  EXPECT_TRUE(s.IP6used());
  EXPECT_EQ(s.Family(), TSocketFamily::SF_IP6);
  s.CloseSocket();
  EXPECT_EQ(s.Family(), TSocketFamily::SF_Any);  // back to what was set, not what was used
  s.SetFamily(TSocketFamily::SF_IP4);
  s.CreateSocket();
  ASSERT_NE(s.Socket(), INVALID_SOCKET);
  EXPECT_FALSE(s.IP6used());
}

// Another thread stops a long wait: it ends at the next heartbeat, not at its time-out.
TEST(CicloDeVidaDoSocket, StopFlagFromAnotherThreadEndsTheWaitAtTheNextHeartbeat) {
  LoopbackServer silent;
  TTCPBlockSocket s;
  s.Connect("127.0.0.1", std::to_string(silent.Port()));
  ASSERT_EQ(s.LastError(), 0);
  // With a heartbeat every 50 ms, the stopper waits for two beats so the read is already waiting
  // before the flag is set. The read then ends empty with 10060 long before its 10000 ms, and the
  // flag is cleared afterwards.
  s.SetHeartbeatRate(50);
  std::atomic<int> beats{0};
  s.SetOnHeartbeat([&](TBlockSocket&) { ++beats; });
  const auto start = Clock::now();
  std::thread stopper([&] {
    while (beats < 2 && MsSince(start) < 5000) std::this_thread::yield();
    s.SetStopFlag(true);
  });
  EXPECT_EQ(s.RecvPacket(10000), "");
  stopper.join();
  EXPECT_LT(MsSince(start), 5000);
  EXPECT_EQ(s.LastError(), 10060);
  EXPECT_FALSE(s.StopFlag());
}

}  // namespace
}  // namespace balvira
