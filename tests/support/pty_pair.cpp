// Uses termios2 to read back any baud rate; <termios.h> must stay out of this file.
#include "support/pty_pair.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace balvira::test {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, truncated and floored at 0. A deadline already passed never
// gives poll a negative, endless timeout. For example, 1.9 ms left gives 1.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads errno as the failed call left it, so it must be called straight after that call.
[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string("PtyPair: ") + what + ": " + std::strerror(errno));
}

// Waits for `events` on fd until the deadline; false on time-out or hang-up.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, MsLeft(deadline));
    // An interrupted poll restarts with the time recomputed from the deadline, so signals never
    // stretch the wait.
    if (r < 0 && errno == EINTR) continue;
    // r == 0 is the time-out.
    if (r <= 0) return false;
    if (p.revents & events) return true;
    return false;  // POLLHUP/POLLERR without data
  }
}

}  // namespace

PtyPair::PtyPair() {
  // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) Fail("posix_openpt");
  // The slave cannot be opened until grantpt and unlockpt have run on the master.
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) Fail("grantpt/unlockpt");
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) Fail("ptsname_r");
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) Fail("open slave");
  // With a non-blocking master, Write, Read and ReadAvailable get EAGAIN and wait in WaitFor
  // against their own deadline instead of blocking.
  if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) Fail("fcntl");
}

PtyPair::~PtyPair() {
  // CloseMaster does nothing when the test already closed the master, so the descriptor is closed
  // once.
  CloseMaster();
  if (slave_ >= 0) ::close(slave_);
}

bool PtyPair::Write(std::string_view bytes, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < bytes.size()) {
    // Checked on every pass, so writing after CloseMaster returns false instead of using -1.
    if (master_ < 0) return false;
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN (buffer full) and a zero-byte write both fall through to waiting for POLLOUT.
    if (n < 0 && errno != EAGAIN) return false;
    if (!WaitFor(master_, POLLOUT, deadline)) return false;
  }
  return true;
}

std::string PtyPair::Read(size_t count, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string got;
  char buf[4096];
  while (got.size() < count && master_ >= 0) {
    // Asks only for the bytes still missing, so bytes past `count` stay for the next call. With
    // count 10 and 6 already got, it asks for 4.
    const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - got.size()));
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Any other error ends the read with what came so far.
    if (n < 0 && errno != EAGAIN) break;
    if (!WaitFor(master_, POLLIN, deadline)) break;
  }
  return got;
}

std::string PtyPair::ReadAvailable(int timeoutMs) {
  std::string got;
  if (master_ < 0) return got;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Only the first byte is waited for; after it the loop drains without waiting.
  if (!WaitFor(master_, POLLIN, deadline)) return got;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN, end of file or an error all end the drain. Bytes arriving after that are left for
    // the next call.
    return got;
  }
}

void PtyPair::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  // -1 marks the master closed for every other method.
  master_ = -1;
}

PtySettings PtyPair::SlaveSettings() const {
  termios2 t{};
  // Uses the fixture's own slave descriptor, so this works whether or not the code under test has
  // the port open.
  if (::ioctl(slave_, TCGETS2, &t) != 0) Fail("TCGETS2");
  PtySettings s;
  s.iflag = t.c_iflag;
  s.oflag = t.c_oflag;
  s.cflag = t.c_cflag;
  s.lflag = t.c_lflag;
  s.ispeed = t.c_ispeed;
  s.ospeed = t.c_ospeed;
  s.vmin = t.c_cc[VMIN];
  s.vtime = t.c_cc[VTIME];
  s.vstart = t.c_cc[VSTART];
  s.vstop = t.c_cc[VSTOP];
  return s;
}

}  // namespace balvira::test
