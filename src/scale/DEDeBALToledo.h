#pragma once
// Toledo retail scales: the base request (ENQ), an answer in one of five formats (the
// protocols A, B, C, Eth and P03, recognised anew from every answer), and the only price per
// kilogram frame of the system. As a self-checkout driver it also offers tare, zero and
// display commands.

#include <cstdint>
#include <string>

#include "scale/DEDeBALSelfCheckout.h"

namespace balvira {

class TDEDeBALToledo : public TDEDeBALSelfCheckout {
 public:
  explicit TDEDeBALToledo(TDEDeBAL& AOwner);

  // The base read, with " - Protocolo: <label>" added to the summary line.
  void LeSerial(int32_t MillisecTimeOut) override;
  // Recognises the protocol and keeps its label; answers of protocols A and P03 carry a
  // status byte whose bit 3 sets the divisor of fields without a decimal point (100, else
  // 1000), which later answers without a status byte keep. For protocol Eth UltimaResposta
  // becomes the frame alone. An empty answer gives 0 and changes nothing.
  double InterpretarRepostaPeso(const ByteString& aResposta) override;
  // Sends STX, the price in hundredths as six digits, ETX; true exactly when the scale
  // answers with the single byte ACK. A price below 0 or above 9999,99 is refused before
  // anything is sent or logged. Errors of the device (a time-out among them) reach the caller.
  bool EnviarPrecoKg(Currency aValor, int32_t aMillisecTimeOut) override;

  // "Não Definido" until an answer is recognised, then "Protocolo A", "Protocolo B",
  // "Protocolo C", "Protocolo Eth" or "Protocolo P03".
  const std::string& Protocolo() const { return fpProtocolo; }
  int32_t Decimais() const { return fpDecimais; }

 private:
  std::string fpProtocolo = "Não Definido";
  int32_t fpDecimais = 1000;
};

// The price frame of `aValor` (ten-thousandths): STX, six digits of hundredths rounded half
// away from zero, ETX. Raises EDEDeException for a price below 0 or above 9999,99.
ByteString QuadroPrecoToledo(Currency aValor);

}  // namespace balvira
