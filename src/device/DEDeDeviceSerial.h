#pragma once
// The back end for serial ports (COM names, "\\.\" paths and /dev/... nodes): one blocking
// port object, opened by Conectar with the facade's time-out and the serial parameters,
// which it also keeps, validates and reports whatever the facade's device type.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/DEDeDeviceClass.h"
#include "device/DEDeSerialParams.h"
#include "device/serial_ports.h"
#include "io/blockserial.h"

namespace balvira {

class TDEDeDeviceSerial final : public TDEDeDeviceClass {
 public:
  explicit TDEDeDeviceSerial(TDEDeDevice* AOwner);
  ~TDEDeDeviceSerial() override;

  const char* ClassName() const override { return "TDEDeDeviceSerial"; }

  int32_t GetMaxSendBandwidth() override;
  int32_t GetTimeOutMilissegundos() override;
  void SetMaxSendBandwidth(int32_t value) override;
  void SetTimeOutMilissegundos(int32_t value) override;
  // Opens the port and applies the parameters. A failure closes the port again and raises
  // "Porta <name> não encontrada" when it does not exist, else the port's own message.
  void Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) override;
  void Desconectar(bool IgnorarErros) override;
  // Waits up to the time-out for the handshake input line (CTS, DSR); true at once without
  // a handshake; false at once on a closed port.
  bool EmLinha(int32_t ATimeOutMilissegundos) override;
  int32_t BytesParaLer() override;
  // Sends in chunks of the facade's SendBytesCount (the whole string when it is 0 or less),
  // pausing SendBytesInterval ms after each; ten writes in a row that send nothing raise
  // "Erro ao enviar dados para a porta: <name>".
  void EnviaString(const ByteString& AString) override;
  void EnviaByte(uint8_t AByte) override;
  // NumBytes of 1 or more: that many bytes; else a terminator: up to it; else a packet. A
  // time-out raises the port's ESerialError 9997.
  ByteString LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes,
                      const ByteString& Terminador) override;
  uint8_t LeByte(int32_t ATimeOutMilissegundos) override;
  void Limpar() override;  // discards pending input; what was written still leaves

  // Applies the parameters to the port when it is open.
  void ConfigurarSerial();

  // The parameters. Each accepted change is applied to an open port at once; a value out of
  // range is refused with a message and changes nothing.
  void ValoresPadroes() { fsParams.ValoresPadroes(); }
  int32_t Baud() const { return fsParams.fsBaud; }
  void SetBaud(int32_t value);
  int32_t Data() const { return fsParams.fsData; }
  void SetData(int32_t value);
  TDEDeSerialParity Parity() const { return fsParams.Parity(); }
  void SetParity(TDEDeSerialParity value);
  TDEDeSerialStop Stop() const { return fsParams.Stop(); }
  void SetStop(TDEDeSerialStop value);
  TDEDeHandShake HandShake() const { return fsParams.fsHandShake; }
  // Sets the handshake and makes the flow-control flags follow it.
  void SetHandShake(TDEDeHandShake value);
  bool HardFlow() const { return fsParams.fsHardFlow; }
  bool SoftFlow() const { return fsParams.fsSoftFlow; }
  // Flow control is a handshake: true selects RTS/CTS (XON/XOFF); false drops it when it is
  // the current handshake. The flags, the handshake and the text form therefore always agree.
  void SetHardFlow(bool value);
  void SetSoftFlow(bool value);
  const TDEDeSerialParams& Params() const { return fsParams; }

  // The text form of the parameters, logged as "  DeviceToString: " + text.
  std::string ParametrosSerial(bool ApenasExcecoes);
  std::string ParamsString() { return ParametrosSerial(true); }
  // Parses a text form: the parameters start from their defaults, each key found goes
  // through its setter, and an open port gets the result once, even when a value raised.
  void SetParamsString(const std::string& value);

  TBlockSerial& Serial() { return *fsSerial; }
  const THookSerialStatus& OnStatus() const { return fsSerial->OnStatus(); }
  void SetOnStatus(THookSerialStatus value) { fsSerial->SetOnStatus(std::move(value)); }

  // Appends the serial ports present (device/serial_ports.h); the own port is not touched.
  void AcharPortasSeriais(std::vector<std::string>& AStringList, int32_t UltimaPorta);
  void SetRaizesBusca(TRaizesPortasSeriais raizes) { fsRaizes = std::move(raizes); }

 private:
  // Takes the new parameters and applies them to an open port; a port that refuses them
  // keeps the old ones, and so does the back end.
  void Muda(const TDEDeSerialParams& novos);

  std::unique_ptr<TBlockSerial> fsSerial;
  TDEDeSerialParams fsParams;
  TRaizesPortasSeriais fsRaizes;
  bool fsAplicacaoAdiada = false;  // while a parameter text is parsed
};

}  // namespace balvira
