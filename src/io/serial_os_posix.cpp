// The serial port on Linux: a terminal device opened non-blocking and waited on with poll().
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/serial_errors.h"
#include "io/serial_os.h"
#include "io/serial_posix.h"
#include "util/tick.h"

namespace balvira {
namespace {

// How often the output queue is looked at while waiting for it to empty: the kernel has no
// wait with a time-out for that (tcdrain has none and blocks for ever under flow control).
constexpr int kDrainStepMs = 2;

int32_t CodeOf(int err) { return SerialCodeFromErrno(err, ErrnoWhen::Open); }

int RemainingMs(uint64_t deadline) {
  const uint64_t now = MillisecondTick64();
  if (now >= deadline) return 0;
  return static_cast<int>(std::min<uint64_t>(deadline - now, 0x7FFFFFFF));
}

enum class PollOutcome { Ready, TimedOut, Failed };

// Waits for `events` until the deadline; a hang-up or error condition of the descriptor
// ends the wait as a failure, never as readiness.
PollOutcome PollUntil(int fd, short events, uint64_t deadline, int32_t& code) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, RemainingMs(deadline));
    if (r < 0) {
      if (errno == EINTR) continue;
      code = CodeOf(errno);
      return PollOutcome::Failed;
    }
    if (r > 0) {
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        code = ErrInvalidHandle;
        return PollOutcome::Failed;
      }
      if (p.revents & events) return PollOutcome::Ready;
    }
    if (RemainingMs(deadline) == 0) return PollOutcome::TimedOut;
  }
}

class PosixSerialPort final : public SerialPortOs {
 public:
  ~PosixSerialPort() override { Close(); }

  int32_t Open(const std::string& path, std::string& hint) override {
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      if (IsPermissionErrno(err)) hint = PermissionHint;
      return SerialCodeFromErrno(err, ErrnoWhen::Opening);
    }
    const int32_t code = TakeOwnership(fd, path);
    if (code != ErrSerialOk) {
      ::close(fd);
      return code;
    }
    fd_ = fd;
    ReadCounters(counters_);
    return ErrSerialOk;
  }

  void Close() override {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also releases the flock
    fd_ = -1;
  }

  bool IsOpen() const override { return fd_ >= 0; }
  std::intptr_t Handle() const override { return fd_; }

  int32_t GetState(TSerialDCB& dcb) override {
    if (fd_ < 0) return ErrInvalidHandle;
    const int32_t code = ReadTermiosState(fd_, dcb);
    dcb.XonLim = xonLim_;
    dcb.XoffLim = xoffLim_;
    return code;
  }

  int32_t SetState(const TSerialDCB& dcb) override {
    if (fd_ < 0) return ErrInvalidHandle;
    const int32_t code = WriteTermiosState(fd_, dcb);
    if (code != ErrSerialOk) return code;
    // termios has no place for the XON/XOFF thresholds: the kernel picks its own.
    xonLim_ = dcb.XonLim;
    xoffLim_ = dcb.XoffLim;
    // Windows sets the lines from the control fields; tcsetattr leaves them alone.
    SetLine(TModemLine::DTR, (dcb.Flags & dcb_DtrControlMask) == dcb_DtrControlEnable);
    if ((dcb.Flags & dcb_RtsControlMask) != dcb_RtsControlHandshake)
      SetLine(TModemLine::RTS, (dcb.Flags & dcb_RtsControlMask) == dcb_RtsControlEnable);
    return ErrSerialOk;
  }

  int32_t QueueState(uint32_t& inQueue, uint32_t& outQueue, uint32_t& commErrors) override {
    inQueue = outQueue = commErrors = 0;
    if (fd_ < 0) return ErrInvalidHandle;
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) return CodeOf(errno);
    inQueue = static_cast<uint32_t>(std::max(n, 0));
    n = 0;
    if (::ioctl(fd_, TIOCOUTQ, &n) == 0) outQueue = static_cast<uint32_t>(std::max(n, 0));
    commErrors = TakeNewErrors();
    return ErrSerialOk;
  }

  int32_t Read(char* buffer, size_t length, uint32_t timeoutMs, size_t& done) override {
    done = 0;
    if (fd_ < 0) return ErrInvalidHandle;
    const uint64_t deadline = MillisecondTick64() + timeoutMs;
    while (done < length) {
      const ssize_t n = ::read(fd_, buffer + done, length - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n == 0) return ErrInvalidHandle;  // hang-up: with VMIN 1 an empty port says EAGAIN
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return CodeOf(errno);
      int32_t code = ErrSerialOk;
      const PollOutcome w = PollUntil(fd_, POLLIN, deadline, code);
      if (w == PollOutcome::TimedOut) return ErrTimeout;
      if (w == PollOutcome::Failed) return code;
    }
    return ErrSerialOk;
  }

  int32_t Write(const char* buffer, size_t length, uint32_t timeoutMs, size_t& done) override {
    done = 0;
    if (fd_ < 0) return ErrInvalidHandle;
    const uint64_t deadline = MillisecondTick64() + timeoutMs;
    while (done < length) {
      const ssize_t n = ::write(fd_, buffer + done, length - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return CodeOf(errno);
      int32_t code = ErrSerialOk;
      const PollOutcome w = PollUntil(fd_, POLLOUT, deadline, code);
      if (w == PollOutcome::TimedOut) return AbandonOutput(done);
      if (w == PollOutcome::Failed) return code;
    }
    // write() returns once the bytes are queued; a purge right after would throw them away
    // before they leave, so the write lasts until the queue is empty.
    bool empty = false;
    const int32_t code = WaitOutputEmpty(deadline, empty);
    if (code != ErrSerialOk) return code;
    return empty ? ErrSerialOk : AbandonOutput(done);
  }

  int32_t WaitReadable(uint32_t timeoutMs, bool& ready) override {
    ready = false;
    if (fd_ < 0) return ErrInvalidHandle;
    int32_t code = ErrSerialOk;
    const PollOutcome w = PollUntil(fd_, POLLIN, MillisecondTick64() + timeoutMs, code);
    ready = w == PollOutcome::Ready;
    return w == PollOutcome::Failed ? code : ErrSerialOk;
  }

  int32_t WaitSent(uint32_t timeoutMs, bool& empty) override {
    empty = false;
    if (fd_ < 0) return ErrInvalidHandle;
    return WaitOutputEmpty(MillisecondTick64() + timeoutMs, empty);
  }

  int32_t Purge(uint32_t purgeFlags) override {
    if (fd_ < 0) return ErrInvalidHandle;
    // Nothing is ever pending here (every transfer has ended when its call returns), so the
    // abort flags have nothing to abort; the clear flags discard the queues.
    const bool input = purgeFlags & purgeRxClear;
    const bool output = purgeFlags & purgeTxClear;
    const int32_t code = FlushTty(fd_, input, output);
    if (input) TakeNewErrors();  // errors of discarded bytes concern nobody any more
    return code;
  }

  int32_t ModemStatus(uint32_t& status) override {
    status = 0;
    if (fd_ < 0) return ErrInvalidHandle;
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) != 0) {
      // A port without modem lines (a pseudo-terminal, some virtual ports) reports the lines
      // a three-wire cable with looped-back handshake would show: the other side is there.
      if (errno == ENOTTY || errno == EINVAL) {
        status = msCtsOn | msDsrOn | msRlsdOn;
        return ErrSerialOk;
      }
      return CodeOf(errno);
    }
    if (bits & TIOCM_CTS) status |= msCtsOn;
    if (bits & TIOCM_DSR) status |= msDsrOn;
    if (bits & TIOCM_RNG) status |= msRingOn;
    if (bits & TIOCM_CAR) status |= msRlsdOn;
    return ErrSerialOk;
  }

  void SetLine(TModemLine line, bool on) override {
    if (fd_ < 0) return;
    int bit = line == TModemLine::RTS ? TIOCM_RTS : TIOCM_DTR;
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);  // set or clear that bit alone, never TIOCMSET
  }

  int32_t SetBreak(bool on) override {
    if (fd_ < 0) return ErrInvalidHandle;
    return ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0 ? ErrSerialOk : CodeOf(errno);
  }

 private:
  struct Counters {
    int frame = 0, overrun = 0, bufOverrun = 0, parity = 0;
    bool known = false;
  };

  // Exclusive use: flock stops every other opener that asks (root included, whom TIOCEXCL
  // does not stop); TIOCEXCL stops the others that do not ask. Then the node must be a
  // terminal with a device behind it.
  static int32_t TakeOwnership(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
      return errno == EWOULDBLOCK ? ErrAccessDenied : SerialCodeFromErrno(errno, ErrnoWhen::Opening);
    if (const int32_t code = ForceRawMode(fd); code != ErrSerialOk) return code;
    if (::ioctl(fd, TIOCEXCL) != 0) return SerialCodeFromErrno(errno, ErrnoWhen::Opening);
    if (path.rfind("/dev/ttyS", 0) == 0 && !HasUart(fd)) return ErrFileNotFound;
    return ErrSerialOk;
  }

  // ttyS nodes exist for every possible 8250 port; only those with a UART behind are ports.
  static bool HasUart(int fd) {
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) != 0) return true;  // the driver does not tell
    return info.type != PORT_UNKNOWN;
  }

  void ReadCounters(Counters& c) const {
    serial_icounter_struct ic{};
    // Pseudo-terminals and many USB adapters keep no counters (ENOTTY, EINVAL): no flags.
    c.known = ::ioctl(fd_, TIOCGICOUNT, &ic) == 0;
    if (!c.known) return;
    c.frame = ic.frame;
    c.overrun = ic.overrun;
    c.bufOverrun = ic.buf_overrun;
    c.parity = ic.parity;
  }

  // The error flags since the last look, as the counters moved; reading them clears them.
  uint32_t TakeNewErrors() {
    Counters now;
    ReadCounters(now);
    if (!now.known) return 0;
    uint32_t flags = 0;
    if (counters_.known) {
      if (now.frame != counters_.frame) flags |= ceFrame;
      if (now.overrun != counters_.overrun) flags |= ceOverrun;
      if (now.bufOverrun != counters_.bufOverrun) flags |= ceRxOver;
      if (now.parity != counters_.parity) flags |= ceRxParity;
    }
    counters_ = now;
    return flags;
  }

  int32_t WaitOutputEmpty(uint64_t deadline, bool& empty) {
    for (;;) {
      int n = 0;
      if (::ioctl(fd_, TIOCOUTQ, &n) != 0) return CodeOf(errno);
      if (n <= 0) {
        empty = true;
        return ErrSerialOk;
      }
      const int left = RemainingMs(deadline);
      if (left == 0) return ErrSerialOk;
      DormeMs(std::min(left, kDrainStepMs));
    }
  }

  // The time is up with bytes still queued: they are dropped, and only what left counts.
  int32_t AbandonOutput(size_t& done) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
    FlushTty(fd_, false, true);
    done -= std::min(done, static_cast<size_t>(std::max(queued, 0)));
    return ErrTimeout;
  }

  int fd_ = -1;
  Counters counters_;
  uint16_t xonLim_ = 0;
  uint16_t xoffLim_ = 0;
};

}  // namespace

std::unique_ptr<SerialPortOs> NewSerialPortOs() { return std::make_unique<PosixSerialPort>(); }

// COMn and \\.\COMn are the n-th UART, /dev/ttyS<n-1>; /dev/... names are taken as they are.
// Nothing else is looked up, so a stray name never opens a file of the working directory.
std::optional<std::string> SerialDevicePath(std::string_view name) {
  if (name.rfind("/dev/", 0) == 0 || IsLinkToTerminal(name)) return std::string(name);
  const auto n = ComPortNumber(name);
  if (!n) return std::nullopt;
  return "/dev/ttyS" + std::to_string(*n - 1);
}

// Decided from the device numbers, without opening the device: opening a UART raises its
// modem lines. Pty slaves have majors of their own; every other terminal is in sysfs' tty class.
bool IsLinkToTerminal(std::string_view name) {
  const std::string path(name);
  struct stat link {};
  struct stat target {};
  if (path.rfind("/dev/", 0) == 0 || ::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
  if (::stat(path.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return false;
  const unsigned maj = ::major(target.st_rdev);
  constexpr unsigned kFirstPtsMajor = 136, kLastPtsMajor = 143;
  if (maj >= kFirstPtsMajor && maj <= kLastPtsMajor) return true;
  const std::string subsystem =
      "/sys/dev/char/" + std::to_string(maj) + ":" + std::to_string(::minor(target.st_rdev)) + "/subsystem";
  char buffer[256];
  const ssize_t n = ::readlink(subsystem.c_str(), buffer, sizeof buffer);
  return n > 4 && std::string_view(buffer, static_cast<size_t>(n)).ends_with("/tty");
}

int32_t LastOsErrorCode() { return CodeOf(errno); }

}  // namespace balvira
