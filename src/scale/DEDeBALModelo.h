#pragma once
// The 37 scale models Balvira knows. The number is what config.ini stores as Modelo and the
// position in the window's model list; the member name is the text that list shows.

#include <optional>
#include <span>
#include <string_view>

namespace balvira {

enum class TDEDeBALModelo : int {
  balNenhum, balFilizola, balToledo, balToledo2090, balToledo2180, balUrano, balLucasTec,
  balMagna, balDigitron, balMagellan, balUranoPOP, balLider, balRinnert, balMuller, balSaturno,
  balAFTS, balGenerica, balLibratek, balMicheletti, balAlfa, balToledo9091_8530_8540,
  balWeightechWT1000, balMarelCG62XL, balWeightechWT3000_ABS, balToledo2090N, balToledoBCS21,
  balPrecision, balDigitron_UL, balLibratekWT3000IR, balToledoTi420, balWeightechWT27R_ETH,
  balCapital, balMarte, balLenkeLK2500, balWeighTRUTest, balUranoUDC, balSiciliano,
};

inline constexpr int kQuantidadeModelos = 37;

struct InfoModelo {
  TDEDeBALModelo Modelo;
  std::string_view Nome;          // member name, e.g. "balFilizola"
  std::string_view ClasseDriver;  // e.g. "TDEDeBALFilizola"
  std::string_view ModeloStr;     // model name the driver logs, e.g. "Filizola"
};

// All members in number order.
std::span<const InfoModelo> Modelos();

// A number outside 0..36 has no member (it selects the generic driver).
std::optional<TDEDeBALModelo> ModeloPorNumero(int numero);
std::optional<TDEDeBALModelo> ModeloPorNome(std::string_view nome);

const InfoModelo& InformacaoModelo(TDEDeBALModelo modelo);
inline int NumeroModelo(TDEDeBALModelo modelo) { return static_cast<int>(modelo); }

}  // namespace balvira
