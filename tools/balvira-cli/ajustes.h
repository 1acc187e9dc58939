#pragma once
// The scale settings a command uses: the Balanca section of config.ini, each value replaced
// by the command line's when one is given.

#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <utility>

#include "argumentos.h"
#include "device/DEDeDeviceTypes.h"
#include "scale/DEDeBALModelo.h"

namespace balvira::cli {

struct AjustesBalanca {
  TDEDeBALModelo Modelo = TDEDeBALModelo::balNenhum;
  std::string Porta;
  int32_t Baud = 9600;
  int32_t Data = 8;
  TDEDeSerialParity Parity = TDEDeSerialParity::pNone;
  TDEDeSerialStop Stop = TDEDeSerialStop::s1;
  TDEDeHandShake HandShake = TDEDeHandShake::hsNenhum;
  int32_t TimeOut = 3000;  // read and price, ms
  std::string ArqLOG;        // driver log
  std::string ArqLOGDevice;  // device log
  // The weight field's first position and length, as --pos-ini and --pos-fim give them; when
  // only one is given the other is 0. Without either the driver keeps its own.
  std::optional<std::pair<int32_t, int32_t>> Posicoes;
};

// The config.ini that gives the defaults: --config (which must exist), else the one beside
// the program when there is one; empty for none.
std::string ArquivoDeConfig(const Argumentos& a);

// Raises ErroDeUso for a value that is not one, naming the option or the config key.
AjustesBalanca ResolveAjustes(const Argumentos& a);

// --pos-ini and --pos-fim, when either is given; ErroDeUso for a value that is no number of 0
// or more.
std::optional<std::pair<int32_t, int32_t>> PosicoesDoCampo(const Argumentos& a);

// --model as ModeloDoTexto reads it; ErroDeUso for a text that names no single model.
TDEDeBALModelo ModeloDaOpcao(std::string_view texto);

// The decimal separator of --decimal-separator, else the one of the locale.
char SeparadorDoProcesso(const Argumentos& a);

}  // namespace balvira::cli
