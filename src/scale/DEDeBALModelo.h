#pragma once
// The 37 scale models Balvira knows. The number is what config.ini stores as Modelo and the
// position in the window's model list; the member name is the text that list shows.

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace balvira {

class TDEDeBAL;
class TDEDeBALClass;

enum class TDEDeBALModelo : int {
  balNenhum, balFilizola, balToledo, balToledo2090, balToledo2180, balUrano, balLucasTec,
  balMagna, balDigitron, balMagellan, balUranoPOP, balLider, balRinnert, balMuller, balSaturno,
  balAFTS, balGenerica, balLibratek, balMicheletti, balAlfa, balToledo9091_8530_8540,
  balWeightechWT1000, balMarelCG62XL, balWeightechWT3000_ABS, balToledo2090N, balToledoBCS21,
  balPrecision, balDigitron_UL, balLibratekWT3000IR, balToledoTi420, balWeightechWT27R_ETH,
  balCapital, balMarte, balLenkeLK2500, balWeighTRUTest, balUranoUDC, balSiciliano,
};

inline constexpr int kQuantidadeModelos = 37;

// A new driver for the component `AOwner` (which resets its serial parameters).
using TFabricaDriver = std::unique_ptr<TDEDeBALClass> (*)(TDEDeBAL& AOwner);

// One row per model: all a model needs besides its driver class. What the driver asks and
// how it waits is the driver's PerfilBalanca.
struct InfoModelo {
  TDEDeBALModelo Modelo;
  std::string_view Nome;          // member name, e.g. "balFilizola"
  std::string_view ClasseDriver;  // e.g. "TDEDeBALFilizola"; "TDEDeBALClass" for the generic one
  std::string_view ModeloStr;     // model name the driver logs, e.g. "Filizola"
  TFabricaDriver Cria;
};

// All members in number order.
std::span<const InfoModelo> Modelos();

// A number outside 0..36 has no member (it selects the generic driver).
std::optional<TDEDeBALModelo> ModeloPorNumero(int numero);
std::optional<TDEDeBALModelo> ModeloPorNome(std::string_view nome);

// A model as a person types it: the member name in any letter case ("balfilizola"), the
// number ("1"), or the model name ("Filizola", "toledo 2090") when only one member has it.
// Raises std::invalid_argument for anything else, saying what was wrong.
TDEDeBALModelo ModeloDoTexto(std::string_view texto);

const InfoModelo& InformacaoModelo(TDEDeBALModelo modelo);

// A new driver of `modelo` for the component `AOwner`; a number outside the enumeration
// gets the generic one.
std::unique_ptr<TDEDeBALClass> CriaDriver(TDEDeBALModelo modelo, TDEDeBAL& AOwner);
// Whether `modelo` has a driver of its own (false: the generic one serves it).
bool TemDriverProprio(TDEDeBALModelo modelo);
inline int NumeroModelo(TDEDeBALModelo modelo) { return static_cast<int>(modelo); }

}  // namespace balvira
