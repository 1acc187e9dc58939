// Opening, exclusive use, closing and the line settings, on real pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "io/blockserial.h"
#include "support/pty_pair.h"

namespace balvira {
namespace {

using test::PtyPair;

TEST(AberturaDaSerial, ConnectOpensTheDeviceAndCloseReleasesIt) {
  PtyPair pty;
  TBlockSerial port;
  std::vector<std::pair<THookSerialReason, std::string>> events;
  port.SetOnStatus([&](TBlockSerial&, THookSerialReason r, const std::string& v) {
    events.emplace_back(r, v);
  });
  EXPECT_FALSE(port.InstanceActive());
  EXPECT_EQ(port.Handle(), -1);

  port.Connect(pty.SlavePath());
  EXPECT_EQ(port.LastError(), 0);
  EXPECT_EQ(port.LastErrorDesc(), "OK");
  EXPECT_TRUE(port.InstanceActive());
  EXPECT_GE(port.Handle(), 0);
  EXPECT_EQ(port.Device(), pty.SlavePath());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), std::make_pair(THookSerialReason::HR_Connect, pty.SlavePath()));

  // Connect twice: refused, the port stays open and usable.
  port.Connect(pty.SlavePath());
  EXPECT_EQ(port.LastError(), ErrAlreadyInUse);
  EXPECT_TRUE(port.InstanceActive());
  port.SendString("x");
  EXPECT_EQ(pty.Read(1), "x");

  port.CloseSocket();
  EXPECT_EQ(port.LastError(), 0);
  EXPECT_FALSE(port.InstanceActive());
  EXPECT_EQ(port.Handle(), -1);
  EXPECT_EQ(events.back(), std::make_pair(THookSerialReason::HR_SerialClose, pty.SlavePath()));

  // The object can connect again.
  port.Connect(pty.SlavePath());
  EXPECT_EQ(port.LastError(), 0);
  EXPECT_TRUE(port.InstanceActive());
}

TEST(AberturaDaSerial, ConnectPutsThePortInRawModeWhateverItWasBefore) {
  PtyPair pty;  // a fresh pty is cooked: ICANON, ECHO, ICRNL, IXON, OPOST
  TBlockSerial port;
  port.Connect(pty.SlavePath());
  ASSERT_EQ(port.LastError(), 0);
  const auto s = pty.SlaveSettings();
  EXPECT_EQ(s.lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(s.iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | PARMRK), 0u);
  EXPECT_EQ(s.oflag & OPOST, 0u);

  // Every byte value passes unchanged both ways: CR stays CR, XON/XOFF are data, no echo.
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  ASSERT_TRUE(pty.Write(all));
  EXPECT_EQ(port.RecvBufferStr(256, 5000), all);
  EXPECT_EQ(port.LastError(), 0);
  const std::string back(all.rbegin(), all.rend());  // an echo would come first and differ
  port.SendString(back);
  EXPECT_EQ(pty.Read(256), back);
}

TEST(AberturaDaSerial, SecondOpenOfTheSamePortIsAccessDenied) {
  PtyPair pty;
  TBlockSerial first, second;
  first.Connect(pty.SlavePath());
  ASSERT_EQ(first.LastError(), 0);

  second.Connect(pty.SlavePath());
  EXPECT_EQ(second.LastError(), ErrAccessDenied);
  EXPECT_EQ(second.LastErrorDesc(), "Access is denied.");  // busy, not a permission matter
  EXPECT_FALSE(second.InstanceActive());
  EXPECT_EQ(second.Handle(), -1);

  second.SetRaiseExcept(true);
  try {
    second.Connect(pty.SlavePath());
    ADD_FAILURE() << "no exception";
  } catch (const ESerialError& e) {
    EXPECT_EQ(e.ErrorCode, ErrAccessDenied);
    EXPECT_STREQ(e.what(), "Communication error 5: Access is denied.");
  }

  first.CloseSocket();
  second.Connect(pty.SlavePath());
  EXPECT_EQ(second.LastError(), 0);
  EXPECT_TRUE(second.InstanceActive());
}

TEST(AberturaDaSerial, MissingPortIsNotFoundAndLeavesTheObjectClosed) {
  // A file of the working directory with a port-like name must not be opened.
  const char* stray = "ttyBalviraStray";
  { std::ofstream(stray) << "x"; }
  const char* nomes[] = {"COM0", "COMX", "COM250", "\\\\.\\COM250", "/dev/ttyBalviraMissing",
                         "/dev/pts/99999", stray, "LPT1"};
  PtyPair pty;
  for (const char* nome : nomes) {
    SCOPED_TRACE(nome);
    TBlockSerial port;
    port.Connect(nome);
    EXPECT_EQ(port.LastError(), ErrFileNotFound);
    EXPECT_EQ(port.LastErrorDesc(), "The system cannot find the file specified.");
    EXPECT_FALSE(port.InstanceActive());
    EXPECT_EQ(port.Handle(), -1);
    // Nothing half-open is left behind: no "already in use", no transfer possible.
    EXPECT_EQ(port.RecvPacket(10), "");
    EXPECT_EQ(port.LastError(), ErrPortNotOpen);
    port.Connect(pty.SlavePath());
    EXPECT_EQ(port.LastError(), 0);
  }
  std::remove(stray);

  TBlockSerial port;
  port.SetRaiseExcept(true);
  try {
    port.Connect("COMX");
    ADD_FAILURE() << "no exception";
  } catch (const ESerialError& e) {
    EXPECT_EQ(e.ErrorCode, ErrFileNotFound);
    EXPECT_STREQ(e.what(), "Communication error 2: The system cannot find the file specified.");
  }
  EXPECT_EQ(port.LastError(), ErrFileNotFound);
  EXPECT_FALSE(port.InstanceActive());
}

TEST(AberturaDaSerial, NonTerminalIsNotASerialPort) {
  TBlockSerial port;
  port.Connect("/dev/null");
  EXPECT_EQ(port.LastError(), ErrFileNotFound);
  EXPECT_FALSE(port.InstanceActive());
}

// A user who may not open the device gets code 5 and is told about the dialout group. Root
// may open anything, so the attempt runs in a child that has dropped to an ordinary user.
TEST(AberturaDaSerial, PermissionRefusalNamesTheDialoutGroup) {
  PtyPair pty;
  ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0600), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    if (::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    } else if (::chmod(pty.SlavePath().c_str(), 0000) != 0) {  // the owner locks himself out
      ::_exit(3);
    }
    TBlockSerial port;
    port.Connect(pty.SlavePath());
    const std::string report = std::to_string(port.LastError()) + "|" + port.LastErrorDesc();
    const ssize_t n = ::write(pipeFds[1], report.data(), report.size());
    ::_exit(n == static_cast<ssize_t>(report.size()) ? 0 : 4);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(report, "5|Access is denied." + std::string(PermissionHint));
  EXPECT_NE(report.find("dialout"), std::string::npos);
}

struct ConfigCase {
  int baud, bits;
  char parity;
  int stop;
  bool soft, hard;
  uint32_t dcbFlags;
  tcflag_t cflagSet, cflagClear;
  tcflag_t iflagSet;
};

TEST(ConfiguracaoDaSerial, AppliesEachParameterSetToTheLine) {
  // A pty keeps speed, stop bits, parity sense, flow control and the XON/XOFF characters;
  // it forces 8 data bits and clears PARENB, so those two are not checked here.
  const ConfigCase casos[] = {
      {9600, 8, 'N', 0, false, false, 0x1011, 0, CSTOPB | CRTSCTS | PARODD | CMSPAR, 0},
      {9600, 8, 'N', 0, false, true, 0x2015, CRTSCTS, CSTOPB, 0},
      {9600, 8, 'N', 0, true, false, 0x1311, 0, CRTSCTS, IXON | IXOFF},
      {19200, 7, 'e', 2, false, false, 0x1013, CSTOPB, PARODD | CMSPAR | CRTSCTS, 0},
      {4800, 8, 'O', 0, false, false, 0x1013, PARODD, CMSPAR | CSTOPB, 0},
      {115200, 8, 'M', 2, false, false, 0x1013, PARODD | CMSPAR | CSTOPB, 0, 0},
      {2400, 8, 's', 0, false, false, 0x1013, CMSPAR, PARODD, 0},
      {300, 5, 'N', 1, false, false, 0x1011, CSTOPB, 0, 0},  // 1.5 stop bits exist with 5 bits
      {14400, 8, 'N', 0, false, false, 0x1011, 0, 0, 0},   // not a standard rate: BOTHER
      {1234567, 8, 'N', 0, false, false, 0x1011, 0, 0, 0},
  };
  PtyPair pty;
  TBlockSerial port;
  port.SetRaiseExcept(true);
  port.Connect(pty.SlavePath());
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.baud << " " << c.bits << c.parity << c.stop << " soft=" << c.soft
                                    << " hard=" << c.hard);
    const int baud = c.baud;
    port.Config(baud, c.bits, c.parity, c.stop, c.soft, c.hard);
    EXPECT_EQ(port.LastError(), 0);
    EXPECT_EQ(port.DCB().Flags, c.dcbFlags);
    const auto s = pty.SlaveSettings();
    EXPECT_EQ(s.ospeed, static_cast<uint32_t>(baud));
    EXPECT_EQ(s.cflag & c.cflagSet, c.cflagSet);
    EXPECT_EQ(s.cflag & c.cflagClear, 0u);
    EXPECT_EQ(s.iflag & (IXON | IXOFF), c.iflagSet);
    EXPECT_EQ(s.vstart, 0x11);
    EXPECT_EQ(s.vstop, 0x13);
    EXPECT_EQ(s.lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(s.iflag & ICRNL, 0u);

    // What the port reads back agrees with what was written.
    port.GetCommState();
    EXPECT_EQ(port.DCB().BaudRate, static_cast<uint32_t>(baud));
    EXPECT_EQ(port.DCB().Flags & 0x3304u, c.dcbFlags & 0x3304u);
  }
}

TEST(ConfiguracaoDaSerial, SettingsTheLineCannotTakeAreRefusedAndChangeNothing) {
  struct Caso {
    int baud, bits, stop;
  };
  const Caso casos[] = {
      {9600, 8, 1},  // 1.5 stop bits only with 5-bit characters
      {9600, 7, 1}, {9600, 5, 2}, {9600, 8, 3}, {9600, 9, 0}, {9600, 4, 0}, {0, 8, 0}, {-9600, 8, 0},
  };
  PtyPair pty;
  TBlockSerial port;
  port.Connect(pty.SlavePath());
  port.Config(4800, 8, 'N', 2, false, false);
  ASSERT_EQ(port.LastError(), 0);
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.baud << " " << c.bits << " " << c.stop);
    port.Config(c.baud, c.bits, 'N', c.stop, true, false);
    EXPECT_EQ(port.LastError(), ErrInvalidParameter);
    EXPECT_EQ(port.LastErrorDesc(), "The parameter is incorrect.");
    const auto s = pty.SlaveSettings();
    EXPECT_EQ(s.ospeed, 4800u);
    EXPECT_EQ(s.cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
    EXPECT_EQ(s.iflag & IXON, 0u);
  }
  port.SetRaiseExcept(true);
  try {
    port.Config(9600, 8, 'N', 1, false, false);
    ADD_FAILURE() << "no exception";
  } catch (const ESerialError& e) {
    EXPECT_EQ(e.ErrorCode, ErrInvalidParameter);
  }
}

TEST(ConfiguracaoDaSerial, ClosedPortRefusesTransfersWithNotConnected) {
  TBlockSerial port;
  EXPECT_EQ(port.SendBuffer("x", 1), 0);
  EXPECT_EQ(port.LastError(), ErrPortNotOpen);
  EXPECT_EQ(port.LastErrorDesc(), "Instance not yet connected");
  EXPECT_EQ(port.RecvTerminated(10, "\r"), "");
  EXPECT_EQ(port.LastError(), ErrPortNotOpen);
  port.SetRaiseExcept(true);
  EXPECT_THROW(port.RecvPacket(10), ESerialError);
  EXPECT_THROW(port.SendString("x"), ESerialError);
  EXPECT_THROW(port.RecvBufferStr(1, 10), ESerialError);
  // Closing a closed object is harmless.
  EXPECT_NO_THROW(port.CloseSocket());
  EXPECT_EQ(port.LastError(), 0);
}

}  // namespace
}  // namespace balvira
