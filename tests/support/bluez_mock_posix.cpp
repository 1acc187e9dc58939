/*
 * Brings up a private dbus-daemon on a socket in its temporary directory, points
 * DBUS_SYSTEM_BUS_ADDRESS at it, then runs python3-dbusmock's bluez5 template on that bus, waiting
 * for each to answer before going on. Every helper afterwards opens a fresh sd-bus system
 * connection, which follows that variable, makes one call and reports failure both as a gtest
 * expectation and as its return value. NoSystemBus instead aims the variable at a path where
 * nothing listens.
 */
#include "support/bluez_mock_posix.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <fstream>
#include <sstream>

namespace balvira::test {
namespace {

// Bound for each readiness wait: the bus socket, then the mock's first answer.
constexpr int kReadyMs = 20000;
constexpr const char* kPython = "/usr/bin/python3";

// One method call on the private bus; the error text, or empty when it succeeded.
template <typename... Args>
std::string Call(const char* path, const char* interface, const char* member, const char* signature, Args... args) {
  sd_bus* bus = nullptr;
  // A new connection per call reads DBUS_SYSTEM_BUS_ADDRESS now, so after Start it reaches the
  // private bus and no connection state is kept between calls.
  int r = sd_bus_open_system(&bus);
  if (r < 0) return "no bus: " + std::to_string(r);
  sd_bus_error error{};
  sd_bus_message* reply = nullptr;
  r = sd_bus_call_method(bus, "org.bluez", path, interface, member, &error, &reply, signature, args...);
  std::string why;
  // The "error" fallback keeps the text non-empty when the error has no name, since an empty
  // result means success.
  if (r < 0)
    why = std::string(error.name != nullptr ? error.name : "error") + ": " + (error.message ? error.message : "");
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return why;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

BluezMock::BluezMock() = default;

// The mock is a client of the bus, so it goes first. dir_ is declared first, so it is destroyed
// after both children have stopped.
BluezMock::~BluezMock() {
  mock_.Stop();
  bus_.Stop();
}

bool BluezMock::Start(std::string& why) {
  const std::string d = dir_.Caminho().string();
  std::string output;
  if (!FindProgram("dbus-daemon")) {
    why = "dbus-daemon is not installed (package dbus)";
    return false;
  }
  // Exits 0 only when the module imports; otherwise `output` carries Python's import error.
  if (RunProgram(kPython, {"-c", "import dbusmock"}, output) != 0) {
    why = "python3-dbusmock is not installed: " + output;
    return false;
  }
  const std::string socket = d + "/system_bus_socket";
  address_ = "unix:path=" + socket;
  // With --nofork the daemon stays the spawned process, so Stop's signals reach it; it listens
  // only on address_.
  if (!bus_.Start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + address_}, d + "/bus.log",
                  why))
    return false;
  // The predicate is also true when the daemon dies, ending the wait early; the Running() check
  // afterwards tells a crash from readiness. An early return leaves the bus for the destructor to
  // stop.
  if (!WaitUntil([&] { return !bus_.Running() || UnixSocketAccepts(socket); }, kReadyMs) || !bus_.Running()) {
    why = "dbus-daemon did not get ready: " + ReadAll(d + "/bus.log");
    return false;
  }
  // Set only after the bus is ready and before the mock starts, so the spawned mock inherits it
  // and every Call uses it.
  env_ = std::make_unique<ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS", address_);
  if (!mock_.Start(kPython, {"-m", "dbusmock", "--system", "--template", "bluez5"}, d + "/mock.log", why))
    return false;
  std::string last;
  // Polls GetManagedObjects on "/" until it succeeds; `last` keeps the latest error for the
  // failure text.
  const bool ready = WaitUntil(
      [&] {
        if (!mock_.Running()) return true;
        last = Call("/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", "");
        return last.empty();
      },
      kReadyMs);
  if (!ready || !mock_.Running()) {
    why = "the bluez5 mock did not get ready (" + last + "): " + ReadAll(d + "/mock.log");
    return false;
  }
  return true;
}

bool BluezMock::AddAdapter(const std::string& device, const std::string& alias) {
  const std::string why = Call("/org/bluez", "org.bluez.Mock", "AddAdapter", "ss", device.c_str(), alias.c_str());
  // A failed expectation marks the test failed but lets it go on; the return value lets the caller
  // stop early.
  EXPECT_EQ(why, "");
  return why.empty();
}

bool BluezMock::RemoveAdapter(const std::string& device) {
  const std::string why = Call("/org/bluez", "org.bluez.Mock", "RemoveAdapterWithDevices", "s", device.c_str());
  EXPECT_EQ(why, "");
  return why.empty();
}

bool BluezMock::AddDevice(const std::string& adapter, const std::string& address, const std::string& alias) {
  const std::string why =
      Call("/org/bluez", "org.bluez.Mock", "AddDevice", "sss", adapter.c_str(), address.c_str(), alias.c_str());
  EXPECT_EQ(why, "");
  return why.empty();
}

bool BluezMock::PairDevice(const std::string& adapter, const std::string& address, uint32_t classOfDevice) {
  // The "i" signature takes an int32, so the class is passed by its bits as signed.
  std::string why = Call("/org/bluez", "org.bluez.Mock", "PairDevice", "ssi", adapter.c_str(), address.c_str(),
                         static_cast<int32_t>(classOfDevice));
  // The mock keeps the class its AddDevice gave (0): set the one asked for.
  std::string path = "/org/bluez/" + adapter + "/dev_" + address;
  // D-Bus object paths allow no colons: adapter "hci0" and address "AA:BB:CC:DD:EE:FF" give
  // "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF".
  for (char& c : path)
    if (c == ':') c = '_';
  // The property is set only after pairing succeeded, so `why` holds the first failure.
  if (why.empty())
    why = Call(path.c_str(), "org.freedesktop.DBus.Properties", "Set", "ssv", "org.bluez.Device1", "Class", "u",
               classOfDevice);
  EXPECT_EQ(why, "");
  return why.empty();
}

bool BluezMock::SetPowered(const std::string& adapter, bool on) {
  const std::string path = "/org/bluez/" + adapter;
  // sd-bus reads a 'b' argument as int, hence the cast.
  const std::string why = Call(path.c_str(), "org.freedesktop.DBus.Properties", "Set", "ssv", "org.bluez.Adapter1",
                               "Powered", "b", static_cast<int>(on));
  EXPECT_EQ(why, "");
  return why.empty();
}

bool BluezMock::Powered(const std::string& adapter) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  const std::string path = "/org/bluez/" + adapter;
  // Stays 0 when the read fails, so a failed read reports false as well as failing the
  // expectation.
  int value = 0;
  sd_bus_error error{};
  const int r = sd_bus_get_property_trivial(bus, "org.bluez", path.c_str(), "org.bluez.Adapter1", "Powered", &error,
                                            'b', &value);
  EXPECT_GE(r, 0) << (error.message ? error.message : "");
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return value != 0;
}

// dir_ is declared before env_, so it exists when env_'s initializer names a file in it; nothing
// creates that file, so clients fail to connect.
NoSystemBus::NoSystemBus() : env_("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir_.Arquivo("nobody_listens")) {}

}  // namespace balvira::test
