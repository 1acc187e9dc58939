#pragma once
// The back end for network scales: "TCP:" + host + ":" + port names (the port 9100 when none
// is given; an IPv6 address in brackets, "TCP:[::1]:4001"). One blocking TCP socket, connected
// by Conectar with the facade's time-out; sends in the facade's chunks and reads by count,
// terminator or packet. Its errors are the socket's ESocketError, logged and passed on as
// they are: 10061 refused, 10060 a connect or read time-out, 10054 a peer that closed.

#include <cstdint>
#include <memory>
#include <string>

#include "device/DEDeDeviceClass.h"
#include "io/blocksocket.h"

namespace balvira {

// Host and TCP port of a "TCP:" port name.
struct TEnderecoTCP {
  std::string IP;
  std::string Porta;
};

// The name after its first four characters (at most 255 of them) is cut at its first ":"
// into host and port; the port keeps at most 5 characters and is "9100" when empty. A host in
// brackets may hold colons: "[::1]:4001" is the host "::1" and the port "4001".
TEnderecoTCP SeparaEnderecoTCP(const std::string& APorta);

class TDEDeDeviceTCP final : public TDEDeDeviceClass {
 public:
  explicit TDEDeDeviceTCP(TDEDeDevice* AOwner);
  ~TDEDeDeviceTCP() override;

  const char* ClassName() const override { return "TDEDeDeviceTCP"; }

  int32_t GetMaxSendBandwidth() override;
  int32_t GetTimeOutMilissegundos() override;  // the socket's ConnectionTimeout
  void SetMaxSendBandwidth(int32_t value) override;
  void SetTimeOutMilissegundos(int32_t value) override;
  // Logs "  IP:<host>, Porta:<port>)" and connects within ATimeOutMilissegundos; a failure
  // releases the socket and raises the socket's error.
  void Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) override;
  void Desconectar(bool IgnorarErros) override;
  // Bytes waiting; a scale that closed, half-closed or reset the connection raises 10054 once
  // nothing is left to read, as a serial device that vanished ends its port's queue query.
  int32_t BytesParaLer() override;
  // Sends in chunks of the facade's SendBytesCount (the whole string when it is 0 or less),
  // pausing SendBytesInterval ms after each chunk, the last one included.
  void EnviaString(const ByteString& AString) override;
  void EnviaByte(uint8_t AByte) override;
  // NumBytes of 1 or more: that many bytes; else a terminator: up to it; else a packet. Too
  // little in time raises the socket's 10060.
  ByteString LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes,
                      const ByteString& Terminador) override;
  uint8_t LeByte(int32_t ATimeOutMilissegundos) override;
  void Limpar() override;  // discards whatever was received

  TBlockSocket& Socket() { return *fsSocket; }
  // Host and port of the last name connected; they stay after disconnecting.
  const std::string& IP() const { return fsIP; }
  const std::string& Porta() const { return fsPorta; }

 private:
  std::unique_ptr<TTCPBlockSocket> fsSocket;
  std::string fsIP;
  std::string fsPorta;
};

}  // namespace balvira
