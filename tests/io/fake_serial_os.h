#pragma once
// A serial port in memory, for what a pseudo-terminal cannot show: line errors, stored parity.

#include <algorithm>
#include <cstring>
#include <string>

#include "io/serial_errors.h"
#include "io/serial_os.h"

namespace balvira::test {

class FakeSerialOs : public SerialPortOs {
 public:
  // Shared with the test, which keeps a pointer after handing the object to the port.
  std::string input;           // bytes waiting to be read
  std::string written;         // bytes the port sent
  uint32_t nextErrors = 0;     // flags the next queue query reports
  TSerialDCB state{};          // the line settings the "driver" holds
  int32_t setStateResult = 0;  // what SetState answers

  int32_t Open(const std::string&, std::string&) override {
    open_ = true;
    return ErrSerialOk;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  std::intptr_t Handle() const override { return open_ ? 3 : -1; }
  int32_t GetState(TSerialDCB& dcb) override {
    dcb = state;
    return ErrSerialOk;
  }
  int32_t SetState(const TSerialDCB& dcb) override {
    if (setStateResult == ErrSerialOk) state = dcb;
    return setStateResult;
  }
  int32_t QueueState(uint32_t& in, uint32_t& out, uint32_t& errors) override {
    in = static_cast<uint32_t>(input.size());
    out = 0;
    errors = nextErrors;
    nextErrors = 0;
    return ErrSerialOk;
  }
  int32_t Read(char* buffer, size_t length, uint32_t, size_t& done) override {
    done = std::min(length, input.size());
    std::memcpy(buffer, input.data(), done);
    input.erase(0, done);
    return done == length ? ErrSerialOk : ErrTimeout;
  }
  int32_t Write(const char* buffer, size_t length, uint32_t, size_t& done) override {
    written.append(buffer, length);
    done = length;
    return ErrSerialOk;
  }
  int32_t WaitReadable(uint32_t, bool& ready) override {
    ready = !input.empty();
    return ErrSerialOk;
  }
  int32_t WaitSent(uint32_t, bool& empty) override {
    empty = true;
    return ErrSerialOk;
  }
  int32_t Purge(uint32_t flags) override {
    if (flags & purgeRxClear) input.clear();
    return ErrSerialOk;
  }
  int32_t ModemStatus(uint32_t& status) override {
    status = msCtsOn | msDsrOn;
    return ErrSerialOk;
  }
  void SetLine(TModemLine, bool) override {}
  int32_t SetBreak(bool) override { return ErrSerialOk; }

 private:
  bool open_ = false;
};

}  // namespace balvira::test
