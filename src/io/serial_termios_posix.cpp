// Line settings through termios2, which carries any baud rate (BOTHER) besides the standard
// ones. This file must not include <termios.h>: its struct termios clashes with the kernel's.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>

#include "io/serial_errors.h"
#include "io/serial_posix.h"

namespace balvira {
namespace {

struct StandardSpeed {
  uint32_t baud;
  tcflag_t constant;
};

constexpr StandardSpeed kStandardSpeeds[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},
    {150, B150},       {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

int32_t LastCode() { return SerialCodeFromErrno(errno, ErrnoWhen::Open); }

int IoctlRetrying(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ::ioctl(fd, request, arg);
  } while (r != 0 && errno == EINTR);
  return r;
}

// No translation of CR and LF, no echo, no signals, no swallowed XON/XOFF bytes, no parity
// marking: what arrives is what the caller gets, as a Windows port in binary mode delivers it.
// VMIN 1 with a non-blocking descriptor makes an empty read fail with EAGAIN, so a read of 0
// bytes can only mean a hang-up.
void MakeRaw(termios2& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                 IXANY | INPCK | IUCLC | IMAXBEL | IGNPAR);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

tcflag_t SizeFlag(uint8_t bits) {
  switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

uint8_t SizeBits(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

// What termios cannot express is refused as Windows refuses what its driver cannot do. There
// is no 1.5 stop bits except with 5-bit characters (where CSTOPB gives 1.5 on the usual UARTs),
// no 2 stop bits with 5-bit characters, no DTR/DSR flow control and no RTS toggling by the
// driver.
bool AcceptedByLine(const TSerialDCB& dcb) {
  if (dcb.BaudRate == 0) return false;  // 0 would hang the line up
  if (dcb.ByteSize < 5 || dcb.ByteSize > 8) return false;
  if (dcb.Parity > dcbParitySpace) return false;
  switch (dcb.StopBits) {
    case dcbStopOne: break;
    case dcbStopOneAndHalf:
      if (dcb.ByteSize != 5) return false;
      break;
    case dcbStopTwo:
      if (dcb.ByteSize == 5) return false;
      break;
    default: return false;
  }
  if (dcb.Flags & (dcb_OutxDsrFlow | dcb_DsrSensivity)) return false;
  if ((dcb.Flags & dcb_DtrControlMask) == dcb_DtrControlHandshake) return false;
  if ((dcb.Flags & dcb_RtsControlMask) == dcb_RtsControlToggle) return false;
  return true;
}

void ApplyDcb(const TSerialDCB& dcb, termios2& t) {
  MakeRaw(t);
  if (dcb.Flags & dcb_OutX) t.c_iflag |= IXON;
  if (dcb.Flags & dcb_InX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);

  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
  t.c_cflag |= SizeFlag(dcb.ByteSize);
  switch (dcb.Parity) {
    case dcbParityOdd: t.c_cflag |= PARENB | PARODD; break;
    case dcbParityEven: t.c_cflag |= PARENB; break;
    case dcbParityMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case dcbParitySpace: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (dcb.StopBits != dcbStopOne) t.c_cflag |= CSTOPB;
  if ((dcb.Flags & dcb_OutxCtsFlow) || (dcb.Flags & dcb_RtsControlMask) == dcb_RtsControlHandshake)
    t.c_cflag |= CRTSCTS;

  // Input speed left at 0 in CIBAUD follows the output speed.
  tcflag_t speed = BOTHER;
  for (const auto& s : kStandardSpeeds)
    if (s.baud == dcb.BaudRate) speed = s.constant;
  t.c_cflag |= speed;
  t.c_ispeed = dcb.BaudRate;
  t.c_ospeed = dcb.BaudRate;
}

// A driver that cannot produce a rate stores another one (the nearest it can, or a
// fallback); anything beyond a UART's tolerance of a few percent is not the rate asked for.
bool CloseEnough(uint32_t asked, uint32_t got) {
  const int64_t diff = std::llabs(static_cast<int64_t>(asked) - static_cast<int64_t>(got));
  return diff * 100 <= static_cast<int64_t>(asked) * 3;
}

}  // namespace

int32_t ForceRawMode(int fd) {
  termios2 t{};
  if (IoctlRetrying(fd, TCGETS2, &t) != 0) return SerialCodeFromErrno(errno, ErrnoWhen::Opening);
  MakeRaw(t);
  if (IoctlRetrying(fd, TCSETS2, &t) != 0) return SerialCodeFromErrno(errno, ErrnoWhen::Opening);
  return ErrSerialOk;
}

int32_t ReadTermiosState(int fd, TSerialDCB& dcb) {
  termios2 t{};
  if (IoctlRetrying(fd, TCGETS2, &t) != 0) return LastCode();
  dcb.DCBlength = 28;
  dcb.BaudRate = t.c_ospeed;
  dcb.ByteSize = SizeBits(t.c_cflag);
  if (!(t.c_cflag & PARENB))
    dcb.Parity = dcbParityNone;
  else if (t.c_cflag & CMSPAR)
    dcb.Parity = (t.c_cflag & PARODD) ? dcbParityMark : dcbParitySpace;
  else
    dcb.Parity = (t.c_cflag & PARODD) ? dcbParityOdd : dcbParityEven;
  if (!(t.c_cflag & CSTOPB))
    dcb.StopBits = dcbStopOne;
  else
    dcb.StopBits = dcb.ByteSize == 5 ? dcbStopOneAndHalf : dcbStopTwo;

  uint32_t flags = dcb_Binary | dcb_DtrControlEnable;
  if (t.c_cflag & PARENB) flags |= dcb_ParityCheck;
  if (t.c_iflag & IXON) flags |= dcb_OutX;
  if (t.c_iflag & IXOFF) flags |= dcb_InX;
  flags |= (t.c_cflag & CRTSCTS) ? (dcb_OutxCtsFlow | dcb_RtsControlHandshake) : dcb_RtsControlEnable;
  dcb.Flags = flags;
  dcb.XonChar = static_cast<char>(t.c_cc[VSTART]);
  dcb.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  return ErrSerialOk;
}

int32_t WriteTermiosState(int fd, const TSerialDCB& dcb) {
  if (!AcceptedByLine(dcb)) return ErrInvalidParameter;
  termios2 before{};
  if (IoctlRetrying(fd, TCGETS2, &before) != 0) return LastCode();
  termios2 t = before;
  ApplyDcb(dcb, t);
  if (IoctlRetrying(fd, TCSETS2, &t) != 0) return LastCode();

  termios2 stored{};
  if (IoctlRetrying(fd, TCGETS2, &stored) != 0) return LastCode();
  if (!CloseEnough(dcb.BaudRate, stored.c_ospeed)) {
    IoctlRetrying(fd, TCSETS2, &before);
    return ErrInvalidParameter;
  }
  return ErrSerialOk;
}

int32_t FlushTty(int fd, bool input, bool output) {
  if (!input && !output) return ErrSerialOk;
  const long which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
  int r;
  do {
    r = ::ioctl(fd, TCFLSH, which);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? ErrSerialOk : LastCode();
}

}  // namespace balvira
