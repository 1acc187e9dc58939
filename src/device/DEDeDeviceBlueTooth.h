#pragma once
// The back end for "BTH:" ports: scales and printers paired with the computer over
// Bluetooth and reached through the serial port profile. The rest of the port name is the
// beginning of the paired device's name. Sends reconnect by themselves after a lost link;
// reads go through a buffer of the back end's own, by count, terminator or packet, and
// return what they have (possibly nothing) when the time-out passes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DEDeDeviceClass.h"
#include "device/DEDeDevicePapeis.h"
#include "device/bluetooth_adapter.h"

namespace balvira {

class TDEDeDeviceBlueTooth final : public TDEDeDeviceClass, public IDEDeBuscaBlueTooth {
 public:
  // The serial port profile.
  static constexpr const char* kUuidPortaSerial = "{00001101-0000-1000-8000-00805F9B34FB}";

  // `conector` opens the device streams: RFCOMM unless a caller brings another.
  explicit TDEDeDeviceBlueTooth(TDEDeDevice* AOwner,
                                std::unique_ptr<IBlueToothConector> conector = ConectorRFCOMM());
  ~TDEDeDeviceBlueTooth() override;  // Desconectar(true)

  const char* ClassName() const override { return "TDEDeDeviceBlueTooth"; }

  // The socket time-out of the stack (5000 until set); both check the adapter first.
  int32_t GetTimeOutMilissegundos() override;
  void SetTimeOutMilissegundos(int32_t value) override;
  // Grants itself the permission (no dialog is needed here) and answers true.
  bool PedirPermissoes() override;
  // Finds the paired device whose name begins with the port name after "BTH:" (letter case
  // ignored) and connects to its serial port service. Raises "Dispositivo [<porta>] não
  // encontrado ou não pareado" or "Erro ao conectar com Dispositivo [<nome>]".
  void Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) override;
  // Closes the link and withdraws the permission; writes no log line.
  void Desconectar(bool IgnorarErros) override;
  // Sends the bytes unchanged and then pauses the time they take at 9600 bytes per second
  // (at least 100 ms). A lost link is reconnected up to five times. Nothing is sent, and
  // nothing raised, before the first connection; once a link is lost for good, sending
  // raises "Erro ao conectar com Dispositivo [<nome>]".
  void EnviaString(const ByteString& AString) override;
  // A time-out of 0 means 5000 ms.
  ByteString LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes, const ByteString& Terminador) override;
  // Empties the back end's buffer, then discards what the device still sends.
  void Limpar() override;

  // Appends "BTH:" + name for each paired device, all of them or only the printers.
  void AcharPortasBlueTooth(std::vector<std::string>& AStringList, bool TodasPortas) override;
  // Its class of device has both bits 0x200 and 0x400 set.
  static bool IsPrinterDevice(const TBlueToothDispositivo& ABluetoothDevice);
  // The first paired device whose name begins with `AName`, letter case ignored; the first
  // of all for an empty name.
  std::optional<TBlueToothDispositivo> GetBluetoothDevice(const std::string& AName);

  TDEDeBlueTooth& BlueTooth() { return *fsBluetooth; }
  TBlueToothSocket* BlueToothSocket() { return fsBlueToothSocket.get(); }
  const std::optional<TBlueToothDispositivo>& BlueToothDevice() const { return fsBlueToothDevice; }

 private:
  // Checks the permission and switches the adapter on when it is off.
  void Prepara();
  void AbreSocket();
  void FechaSocket();
  // Closes the lost link and opens it again.
  void Reconecta();
  // One packet: what arrives first within the time-out; nothing once the link is closed.
  ByteString RecebePacote(int32_t ATimeOutMilissegundos);
  ByteString LeQuantidade(int32_t ATimeOutMilissegundos, int32_t NumBytes);
  ByteString LeAteTerminador(int32_t ATimeOutMilissegundos, const ByteString& Terminador);
  [[noreturn]] void ErroAoConectar();

  std::unique_ptr<TDEDeBlueTooth> fsBluetooth;
  std::unique_ptr<TBlueToothSocket> fsBlueToothSocket;
  std::optional<TBlueToothDispositivo> fsBlueToothDevice;
  ByteString fsInternalBuffer;
  bool fsTemPermissao = false;
  // A link was lost and could not be opened again: sends must not pretend to succeed.
  bool fsLinkPerdido = false;
};

}  // namespace balvira
