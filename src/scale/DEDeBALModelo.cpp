/*
 * Maps every scale model to one table row holding its member name, its driver class name, the
 * model name its driver logs and a factory for that driver. Lookups by number, by member name or
 * by typed text all resolve through this single table, and CriaDriver builds a driver by calling
 * the row's factory. A compile-time check keeps row i holding member i, so a model's number is
 * also the index of its row.
 */
#include "scale/DEDeBALModelo.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "scale/DEDeBALFilizola.h"
#include "scale/DEDeBALFramed.h"
#include "scale/DEDeBALOwnCycle.h"
#include "scale/DEDeBALStatusWord.h"
#include "scale/DEDeBALTextLine.h"
#include "scale/DEDeBALToledo.h"
#include "scale/DEDeBALToledoFamily.h"
#include "util/decimal.h"
#include "util/text.h"

namespace balvira {
namespace {

using enum TDEDeBALModelo;

// Each instantiation is a plain function whose address fits TFabricaDriver, which lets the table
// of factories be constexpr.
template <class TDriver>
std::unique_ptr<TDEDeBALClass> Cria(TDEDeBAL& AOwner) {
  return std::make_unique<TDriver>(AOwner);
}

// The member and the class once each, as code and as the names the window and the log show.
#define BALVIRA_MODELO(membro, classe, modeloStr) {membro, #membro, #classe, modeloStr, Cria<classe>}

// Two model names are shared: balNenhum and balGenerica both say "Generica" with the generic
// class, and balUrano and balUranoPOP both say "Urano".
constexpr std::array<InfoModelo, kQuantidadeModelos> kModelos = {{
    BALVIRA_MODELO(balNenhum, TDEDeBALClass, "Generica"),
    BALVIRA_MODELO(balFilizola, TDEDeBALFilizola, "Filizola"),
    BALVIRA_MODELO(balToledo, TDEDeBALToledo, "Toledo"),
    BALVIRA_MODELO(balToledo2090, TDEDeBALToledo2090, "Toledo 2090"),
    BALVIRA_MODELO(balToledo2180, TDEDeBALToledo2180, "Toledo 2180"),
    BALVIRA_MODELO(balUrano, TDEDeBALUrano, "Urano"),
    BALVIRA_MODELO(balLucasTec, TDEDeBALLucasTec, "LucasTec"),
    BALVIRA_MODELO(balMagna, TDEDeBALMagna, "Magna"),
    BALVIRA_MODELO(balDigitron, TDEDeBALDigitron, "Digitron"),
    BALVIRA_MODELO(balMagellan, TDEDeBALMagellan, "Magellan"),
    BALVIRA_MODELO(balUranoPOP, TDEDeBALUranoPOP, "Urano"),
    BALVIRA_MODELO(balLider, TDEDeBALLider, "Lider"),
    BALVIRA_MODELO(balRinnert, TDEDeBALRinnert, "Rinnert"),
    BALVIRA_MODELO(balMuller, TDEDeBALMuller, "Muller"),
    BALVIRA_MODELO(balSaturno, TDEDeBALSaturno, "Saturno"),
    BALVIRA_MODELO(balAFTS, TDEDeBALAFTS, "AFTS"),
    BALVIRA_MODELO(balGenerica, TDEDeBALClass, "Generica"),
    BALVIRA_MODELO(balLibratek, TDEDeBALLibratek, "Libratek"),
    BALVIRA_MODELO(balMicheletti, TDEDeBALMicheletti, "Micheletti"),
    BALVIRA_MODELO(balAlfa, TDEDeBALAlfa, "Alfa"),
    BALVIRA_MODELO(balToledo9091_8530_8540, TDEDeBALToledo9091_8530_8540, "Toledo 9091 8530 8540"),
    BALVIRA_MODELO(balWeightechWT1000, TDEDeBALWeightechWT1000, "Weightech WT1000"),
    BALVIRA_MODELO(balMarelCG62XL, TDEDeBALMarelCG62XL, "Marel"),
    BALVIRA_MODELO(balWeightechWT3000_ABS, TDEDeBALWeightechWT3000_ABS, "Weightech WT3000_ABS"),
    BALVIRA_MODELO(balToledo2090N, TDEDeBALToledo2090N, "Toledo 2090N"),
    BALVIRA_MODELO(balToledoBCS21, TDEDeBALToledoBCS21, "Toledo BCS21"),
    BALVIRA_MODELO(balPrecision, TDEDeBALPrecision, "Precision"),
    BALVIRA_MODELO(balDigitron_UL, TDEDeBALDigitron_UL, "Digitron_UL"),
    BALVIRA_MODELO(balLibratekWT3000IR, TDEDeBALLibratekWT3000IR, "Libratek WT3000IR"),
    BALVIRA_MODELO(balToledoTi420, TDEDeBALToledoTi420, "Toledo Ti420"),
    BALVIRA_MODELO(balWeightechWT27R_ETH, TDEDebalWeightechWT27R_ETH, "WeightechWT27R_ETH"),
    BALVIRA_MODELO(balCapital, TDEDeBALCapital, "Capital"),
    BALVIRA_MODELO(balMarte, TDEDeBALMarte, "Marte"),
    BALVIRA_MODELO(balLenkeLK2500, TDEDeBALLenkeLK2500, "Lenke LK2500"),
    BALVIRA_MODELO(balWeighTRUTest, TDEDeBALWeighTRUTest, "Weigh TRU-Test"),
    BALVIRA_MODELO(balUranoUDC, TDEDeBALUranoUDC, "UranoUDC"),
    BALVIRA_MODELO(balSiciliano, TDEDeBALSiciliano, "Siciliano"),
}};

#undef BALVIRA_MODELO

constexpr bool NumeradosEmOrdem() {
  for (int i = 0; i < kQuantidadeModelos; ++i)
    if (static_cast<int>(kModelos[i].Modelo) != i) return false;
  return true;
}
// Inserting or reordering a row out of enumeration order stops the build, since InformacaoModelo
// indexes the table by the member's number.
static_assert(NumeradosEmOrdem(), "the table must list the models in number order");

}  // namespace

std::span<const InfoModelo> Modelos() { return kModelos; }

std::optional<TDEDeBALModelo> ModeloPorNumero(int numero) {
  // Negatives and 37 upward give nullopt, so the cast below only ever yields a value that has a
  // row.
  if (numero < 0 || numero >= kQuantidadeModelos) return std::nullopt;
  return static_cast<TDEDeBALModelo>(numero);
}

std::optional<TDEDeBALModelo> ModeloPorNome(std::string_view nome) {
  for (const auto& m : kModelos)
    if (m.Nome == nome) return m.Modelo;
  return std::nullopt;
}

TDEDeBALModelo ModeloDoTexto(std::string_view texto) {
  // The match order is member name first, then number, then model name.
  const std::string procurado = Minusculas(texto);
  for (const auto& m : kModelos)
    if (Minusculas(m.Nome) == procurado) return m.Modelo;
  // A number outside 0..36 falls through to the model-name match rather than failing here.
  if (const auto numero = LeInteiro(texto))
    if (const auto porNumero = ModeloPorNumero(*numero)) return *porNumero;
  std::vector<const InfoModelo*> peloModelo;
  for (const auto& m : kModelos)
    if (Minusculas(m.ModeloStr) == procurado) peloModelo.push_back(&m);
  // Shared model names are refused. "urano" matches both balUrano and balUranoPOP, so the throw
  // below lists "balUrano, balUranoPOP"; "generica" likewise names balNenhum and balGenerica.
  if (peloModelo.size() == 1) return peloModelo.front()->Modelo;
  if (peloModelo.empty()) throw std::invalid_argument("modelo desconhecido: " + std::string(texto));
  std::string membros;
  for (const auto* m : peloModelo) membros += (membros.empty() ? "" : ", ") + std::string(m->Nome);
  throw std::invalid_argument("o nome de modelo " + std::string(texto) + " é de mais de um membro: " + membros);
}

const InfoModelo& InformacaoModelo(TDEDeBALModelo modelo) {
  // std::array::at throws std::out_of_range for a value outside the table, so callers holding
  // unchecked numbers guard first, as CriaDriver and TemDriverProprio do.
  return kModelos.at(static_cast<size_t>(modelo));
}

std::unique_ptr<TDEDeBALClass> CriaDriver(TDEDeBALModelo modelo, TDEDeBAL& AOwner) {
  // An enumeration value cast from a number with no member, such as 40, gets the generic driver
  // instead of reaching the throwing lookup.
  if (!ModeloPorNumero(NumeroModelo(modelo))) return Cria<TDEDeBALClass>(AOwner);
  return InformacaoModelo(modelo).Cria(AOwner);
}

bool TemDriverProprio(TDEDeBALModelo modelo) {
  // The range test comes first and short-circuits, sparing the throwing lookup. The class-name
  // comparison makes both balNenhum and balGenerica answer false.
  return ModeloPorNumero(NumeroModelo(modelo)) && InformacaoModelo(modelo).ClasseDriver != "TDEDeBALClass";
}

}  // namespace balvira
