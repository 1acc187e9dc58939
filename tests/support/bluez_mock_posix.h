#pragma once
// A private system bus with a mock of the Bluetooth service: dbus-daemon on a socket of its
// own (DBUS_SYSTEM_BUS_ADDRESS points at it) and python3-dbusmock's bluez5 template, which
// offers adapters and paired devices the way BlueZ does. The test adds, pairs, powers and
// removes them through the mock's own methods.

#include <cstdint>
#include <memory>
#include <string>

#include "support/child_process_posix.h"
#include "support/pasta_temporaria.h"

namespace balvira::test {

class BluezMock {
 public:
  BluezMock();
  ~BluezMock();
  BluezMock(const BluezMock&) = delete;
  BluezMock& operator=(const BluezMock&) = delete;

  // Starts the bus and the mock and waits until org.bluez answers; false with `why` when
  // they cannot be started (dbus-daemon or python3-dbusmock missing, never ready).
  bool Start(std::string& why);

  // The mock's methods; each is true when the mock accepted it, or fails the test.
  bool AddAdapter(const std::string& device, const std::string& alias);
  bool RemoveAdapter(const std::string& device);
  bool AddDevice(const std::string& adapter, const std::string& address, const std::string& alias);
  bool PairDevice(const std::string& adapter, const std::string& address, uint32_t classOfDevice);
  // Sets the adapter's Powered property, as a user switching it off would.
  bool SetPowered(const std::string& adapter, bool on);
  // The adapter's Powered property as the mock holds it.
  bool Powered(const std::string& adapter);

 private:
  PastaTemporaria dir_{"balvira-bluez-"};
  std::string address_;
  ChildProcess bus_;
  ChildProcess mock_;
  std::unique_ptr<ScopedEnv> env_;
};

// The system bus pointed at a socket where nothing listens, for the paths without a bus.
class NoSystemBus {
 public:
  NoSystemBus();

 private:
  PastaTemporaria dir_{"balvira-nobus-"};
  ScopedEnv env_;
};

}  // namespace balvira::test
