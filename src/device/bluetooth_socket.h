#pragma once
// A byte stream to a paired Bluetooth device's serial-port service. A connector opens it
// (RFCOMM on the channel the device announces; the tests put a local stream in its place);
// this class then moves the bytes with bounded waits. A lost link is told apart from the
// other failures, since the back end reconnects on it.

#include <cstdint>
#include <memory>
#include <string>

#include "io/socket_os.h"
#include "util/bytes.h"
#include "util/errors.h"

namespace balvira {

// A failed send. Message: "Bluetooth socket error <code>: <the system's text>".
class EBlueToothError : public EDEDeException {
 public:
  EBlueToothError(int codigo, const std::string& descricao, bool linkPerdido);
  const char* ClassName() const override { return "EBlueToothError"; }
  int ErrorCode() const { return fsCodigo; }
  // The link to the device went away (reset, closed, out of range): worth reconnecting.
  bool LinkPerdido() const { return fsLinkPerdido; }

 private:
  int fsCodigo;
  bool fsLinkPerdido;
};

// A device paired with this computer.
struct TBlueToothDispositivo {
  std::string DeviceName;   // the name it is shown and chosen by
  std::string Endereco;     // "AA:BB:CC:DD:EE:FF"
  int32_t ClassDevice = 0;  // the 24-bit class of device; 0 when the device gives none
};

// Opens the stream to a device's service.
class IBlueToothConector {
 public:
  virtual ~IBlueToothConector() = default;
  // A connected stream socket within `timeoutMs` (a descriptor on Linux, a SOCKET on
  // Windows), or INVALID_SOCKET with `motivo` telling why.
  virtual TSocket Conecta(const TBlueToothDispositivo& dispositivo, const std::string& uuid, int32_t timeoutMs,
                          std::string& motivo) = 0;
};

// RFCOMM on the channel the device's service discovery gives for `uuid`.
std::unique_ptr<IBlueToothConector> ConectorRFCOMM();

class TBlueToothSocket {
 public:
  TBlueToothSocket(IBlueToothConector& conector, TBlueToothDispositivo dispositivo, std::string uuid);
  ~TBlueToothSocket();
  TBlueToothSocket(const TBlueToothSocket&) = delete;
  TBlueToothSocket& operator=(const TBlueToothSocket&) = delete;

  // Blocks until connected or failed, at most `timeoutMs`; Connected() tells which and
  // Motivo() why not.
  void Connect(int32_t timeoutMs);
  bool Connected() const { return fsDescritor != INVALID_SOCKET; }
  void Close();
  // Sends every byte, waiting at most `timeoutMs` for the link to take more; raises
  // EBlueToothError otherwise (a closed socket counts as a lost link).
  void SendData(const ByteString& dados, int32_t timeoutMs);
  // What arrived within `timeoutMs`, possibly nothing. A link that ended closes the socket.
  ByteString ReceiveData(int32_t timeoutMs);
  const std::string& Motivo() const { return fsMotivo; }
  const TBlueToothDispositivo& Dispositivo() const { return fsDispositivo; }

 private:
  IBlueToothConector& fsConector;
  TBlueToothDispositivo fsDispositivo;
  std::string fsUuid;
  std::string fsMotivo;
  TSocket fsDescritor = INVALID_SOCKET;
};

}  // namespace balvira
