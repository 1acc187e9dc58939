#pragma once
// The computer's Bluetooth adapter as the Bluetooth back end sees it: whether it is on,
// the devices paired with it, client sockets to their services and the socket time-out.
// The adapter is the system's first one (BlueZ's default); its state is read afresh on
// every question, so a dongle plugged in or removed is seen at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/bluetooth_socket.h"

namespace balvira {

enum class TBlueToothConnectionState { Disconnected, Connected };

class TDEDeBlueTooth {
 public:
  // `conector` opens the streams of CreateClientSocket.
  explicit TDEDeBlueTooth(std::unique_ptr<IBlueToothConector> conector);
  ~TDEDeBlueTooth();
  TDEDeBlueTooth(const TDEDeBlueTooth&) = delete;
  TDEDeBlueTooth& operator=(const TDEDeBlueTooth&) = delete;

  bool Enabled();
  // Whether the last question found an adapter at all; when not, Motivo() says why (no
  // bus, no service, no adapter).
  bool Presente() const;
  // Switches the adapter on; false with Motivo() when there is none or it refused.
  bool SetEnabled(bool value);
  // Connected when an adapter is present and on.
  TBlueToothConnectionState ConnectionState();
  // The devices paired with the adapter, by name and then address; nothing when there is
  // no adapter.
  std::optional<std::vector<TBlueToothDispositivo>> PairedDevices();
  // A socket for the service `uuid` of `dispositivo`, not yet connected. This stack does
  // not ask for an encrypted link, whatever `secure` says.
  std::unique_ptr<TBlueToothSocket> CreateClientSocket(const TBlueToothDispositivo& dispositivo,
                                                       const std::string& uuid, bool secure);

  // The time-out of connecting and sending, in milliseconds (5000 until set).
  int32_t SocketTimeout() const { return fsSocketTimeout; }
  void SetSocketTimeout(int32_t value) { fsSocketTimeout = value; }

  const std::string& Motivo() const { return fsMotivo; }

 private:
  struct Estado;
  // Reads the adapter and its devices from the system.
  const Estado& Le();

  std::unique_ptr<IBlueToothConector> fsConector;
  std::unique_ptr<Estado> fsEstado;
  std::string fsMotivo;
  int32_t fsSocketTimeout = 5000;
};

}  // namespace balvira
