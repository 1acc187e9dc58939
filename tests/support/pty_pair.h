#pragma once
// A pseudo-terminal standing in for a serial device. The test holds the master side and plays
// the device on it; the code under test opens SlavePath() as its port. The fixture keeps a
// descriptor of the slave open too, so the terminal lives (and its settings can be read) while
// the code under test closes and reopens the port.

#include <cstdint>
#include <string>
#include <string_view>

namespace balvira::test {

// The slave's settings as the kernel keeps them (termios2: any baud rate).
struct PtySettings {
  uint32_t iflag = 0, oflag = 0, cflag = 0, lflag = 0;
  uint32_t ispeed = 0, ospeed = 0;
  uint8_t vmin = 0, vtime = 0, vstart = 0, vstop = 0;
};

class PtyPair {
 public:
  PtyPair();  // throws std::runtime_error when no pseudo-terminal can be made
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // The path the code under test opens, /dev/pts/N.
  const std::string& SlavePath() const { return slavePath_; }

  // What the device sends: all of `bytes`, waiting for room up to `timeoutMs`. False when
  // not everything could be written in time.
  bool Write(std::string_view bytes, int timeoutMs = 5000);

  // What the device received: waits until `count` bytes arrived or `timeoutMs` passed and
  // returns what came (fewer bytes on a time-out).
  std::string Read(size_t count, int timeoutMs = 5000);

  // Waits up to `timeoutMs` for the first byte, then returns everything that is there.
  std::string ReadAvailable(int timeoutMs);

  // The device goes away: the code under test sees a hang-up.
  void CloseMaster();

  PtySettings SlaveSettings() const;

  int MasterFd() const { return master_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace balvira::test
