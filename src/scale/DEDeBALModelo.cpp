#include "scale/DEDeBALModelo.h"

#include <array>

namespace balvira {
namespace {

using enum TDEDeBALModelo;

constexpr std::array<InfoModelo, kQuantidadeModelos> kModelos = {{
    {balNenhum, "balNenhum", "TDEDeBALClass", "Generica"},
    {balFilizola, "balFilizola", "TDEDeBALFilizola", "Filizola"},
    {balToledo, "balToledo", "TDEDeBALToledo", "Toledo"},
    {balToledo2090, "balToledo2090", "TDEDeBALToledo2090", "Toledo 2090"},
    {balToledo2180, "balToledo2180", "TDEDeBALToledo2180", "Toledo 2180"},
    {balUrano, "balUrano", "TDEDeBALUrano", "Urano"},
    {balLucasTec, "balLucasTec", "TDEDeBALLucasTec", "LucasTec"},
    {balMagna, "balMagna", "TDEDeBALMagna", "Magna"},
    {balDigitron, "balDigitron", "TDEDeBALDigitron", "Digitron"},
    {balMagellan, "balMagellan", "TDEDeBALMagellan", "Magellan"},
    {balUranoPOP, "balUranoPOP", "TDEDeBALUranoPOP", "Urano"},
    {balLider, "balLider", "TDEDeBALLider", "Lider"},
    {balRinnert, "balRinnert", "TDEDeBALRinnert", "Rinnert"},
    {balMuller, "balMuller", "TDEDeBALMuller", "Muller"},
    {balSaturno, "balSaturno", "TDEDeBALSaturno", "Saturno"},
    {balAFTS, "balAFTS", "TDEDeBALAFTS", "AFTS"},
    {balGenerica, "balGenerica", "TDEDeBALClass", "Generica"},
    {balLibratek, "balLibratek", "TDEDeBALLibratek", "Libratek"},
    {balMicheletti, "balMicheletti", "TDEDeBALMicheletti", "Micheletti"},
    {balAlfa, "balAlfa", "TDEDeBALAlfa", "Alfa"},
    {balToledo9091_8530_8540, "balToledo9091_8530_8540", "TDEDeBALToledo9091_8530_8540", "Toledo 9091 8530 8540"},
    {balWeightechWT1000, "balWeightechWT1000", "TDEDeBALWeightechWT1000", "Weightech WT1000"},
    {balMarelCG62XL, "balMarelCG62XL", "TDEDeBALMarelCG62XL", "Marel"},
    {balWeightechWT3000_ABS, "balWeightechWT3000_ABS", "TDEDeBALWeightechWT3000_ABS", "Weightech WT3000_ABS"},
    {balToledo2090N, "balToledo2090N", "TDEDeBALToledo2090N", "Toledo 2090N"},
    {balToledoBCS21, "balToledoBCS21", "TDEDeBALToledoBCS21", "Toledo BCS21"},
    {balPrecision, "balPrecision", "TDEDeBALPrecision", "Precision"},
    {balDigitron_UL, "balDigitron_UL", "TDEDeBALDigitron_UL", "Digitron_UL"},
    {balLibratekWT3000IR, "balLibratekWT3000IR", "TDEDeBALLibratekWT3000IR", "Libratek WT3000IR"},
    {balToledoTi420, "balToledoTi420", "TDEDeBALToledoTi420", "Toledo Ti420"},
    {balWeightechWT27R_ETH, "balWeightechWT27R_ETH", "TDEDebalWeightechWT27R_ETH", "WeightechWT27R_ETH"},
    {balCapital, "balCapital", "TDEDeBALCapital", "Capital"},
    {balMarte, "balMarte", "TDEDeBALMarte", "Marte"},
    {balLenkeLK2500, "balLenkeLK2500", "TDEDeBALLenkeLK2500", "Lenke LK2500"},
    {balWeighTRUTest, "balWeighTRUTest", "TDEDeBALWeighTRUTest", "Weigh TRU-Test"},
    {balUranoUDC, "balUranoUDC", "TDEDeBALUranoUDC", "UranoUDC"},
    {balSiciliano, "balSiciliano", "TDEDeBALSiciliano", "Siciliano"},
}};

constexpr bool NumeradosEmOrdem() {
  for (int i = 0; i < kQuantidadeModelos; ++i)
    if (static_cast<int>(kModelos[i].Modelo) != i) return false;
  return true;
}
static_assert(NumeradosEmOrdem(), "the table must list the models in number order");

}  // namespace

std::span<const InfoModelo> Modelos() { return kModelos; }

std::optional<TDEDeBALModelo> ModeloPorNumero(int numero) {
  if (numero < 0 || numero >= kQuantidadeModelos) return std::nullopt;
  return static_cast<TDEDeBALModelo>(numero);
}

std::optional<TDEDeBALModelo> ModeloPorNome(std::string_view nome) {
  for (const auto& m : kModelos)
    if (m.Nome == nome) return m.Modelo;
  return std::nullopt;
}

const InfoModelo& InformacaoModelo(TDEDeBALModelo modelo) {
  return kModelos.at(static_cast<size_t>(modelo));
}

}  // namespace balvira
