#pragma once
// The serial communication parameters and their text form (BAUD=4800 DATA=7 PARITY=E ...).
// Pure values and texts: logging, validation errors and applying them to a port are the
// serial back end's (device/DEDeDeviceSerial.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/DEDeDeviceTypes.h"

namespace balvira {

struct TDEDeSerialParams {
  bool fsHardFlow = false;  // RTS/CTS flow control passed to the port
  bool fsSoftFlow = false;  // XON/XOFF flow control passed to the port
  TDEDeHandShake fsHandShake = TDEDeHandShake::hsNenhum;
  char fsParity = 'N';  // N O E M S
  int32_t fsData = 8;
  int32_t fsBaud = 9600;
  int32_t fsStop = 0;  // 0, 1 or 2

  void ValoresPadroes() { *this = TDEDeSerialParams{}; }
  // E pEven, M pMark, O pOdd, S pSpace, any other letter pNone.
  TDEDeSerialParity Parity() const;
  // 1 s1eMeio, 2 s2, any other code s1.
  TDEDeSerialStop Stop() const;
};

char LetraParidade(TDEDeSerialParity paridade);  // N for a number without a member
int32_t CodigoStop(TDEDeSerialStop stop);        // 0 for a number without a member

// The refusal of an out-of-range value, nothing for a valid one.
std::optional<std::string> ErroBaud(int32_t baud);
std::optional<std::string> ErroData(int32_t data);

// The values of the text form that the facade keeps rather than the parameter set.
struct TDEDeValoresEnvio {
  int32_t MaxBandwidth = 0;
  int32_t SendBytesCount = 0;
  int32_t SendBytesInterval = 0;
};

// The text form: every item, or only those that differ from the defaults; trimmed.
std::string TextoParametrosSerial(const TDEDeSerialParams& p, const TDEDeValoresEnvio& envio,
                                  bool ApenasExcecoes);

// The value of key `chave` in the (upper-cased, trimmed) text `texto`: "BAUD=4800",
// "BAUD = 4800" and "BAUD 4800" all give "4800"; empty when the key does not occur.
std::string ValorDaChave(std::string_view texto, std::string_view chave);

// The handshake a HANDSHAKE value names ("XON/XOFF", "RTS/CTS", "DTR/DSR"), if any.
std::optional<TDEDeHandShake> HandShakeDoTexto(std::string_view valor);
// The parity letter a PARITY value begins with ("E", "EVEN"), if it is one of N O E M S.
std::optional<char> LetraParidadeDoTexto(std::string_view valor);
// The stop bits a STOP value names ("1", "1,5", "2"), if any.
std::optional<TDEDeSerialStop> StopDoTexto(std::string_view valor);

}  // namespace balvira
