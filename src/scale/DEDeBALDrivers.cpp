/*
 * Selects the driver class for a scale model. kDrivers is a constant table that maps each model
 * with a driver of its own to a factory function. CriaDriver scans it and falls back to the
 * generic TDEDeBALClass when no line matches. TemDriverProprio uses the same lookup, so the two
 * always agree. Adding a driver takes one table line.
 */
#include "scale/DEDeBALDrivers.h"

#include "scale/DEDeBALFilizola.h"
#include "scale/DEDeBALFramed.h"
#include "scale/DEDeBALOwnCycle.h"
#include "scale/DEDeBALStatusWord.h"
#include "scale/DEDeBALTextLine.h"
#include "scale/DEDeBALToledo.h"
#include "scale/DEDeBALToledoFamily.h"

namespace balvira {
namespace {

using enum TDEDeBALModelo;
using TFabricaDriver = std::unique_ptr<TDEDeBALClass> (*)(TDEDeBAL&);

// Each driver class gets its own instantiation, a plain function pointer that a constexpr table
// can hold.
template <class TDriver>
std::unique_ptr<TDEDeBALClass> Cria(TDEDeBAL& AOwner) {
  return std::make_unique<TDriver>(AOwner);
}

struct DriverDoModelo {
  TDEDeBALModelo modelo;
  TFabricaDriver cria;
};

// One line per model with a driver of its own.
constexpr DriverDoModelo kDrivers[] = {
    {balFilizola, Cria<TDEDeBALFilizola>},
    {balToledo, Cria<TDEDeBALToledo>},
    {balToledo2090, Cria<TDEDeBALToledo2090>},
    {balToledo2090N, Cria<TDEDeBALToledo2090N>},
    {balToledo2180, Cria<TDEDeBALToledo2180>},
    {balToledoTi420, Cria<TDEDeBALToledoTi420>},
    {balToledo9091_8530_8540, Cria<TDEDeBALToledo9091_8530_8540>},
    {balToledoBCS21, Cria<TDEDeBALToledoBCS21>},
    {balDigitron, Cria<TDEDeBALDigitron>},
    {balDigitron_UL, Cria<TDEDeBALDigitron_UL>},
    {balAlfa, Cria<TDEDeBALAlfa>},
    {balMicheletti, Cria<TDEDeBALMicheletti>},
    {balAFTS, Cria<TDEDeBALAFTS>},
    {balRinnert, Cria<TDEDeBALRinnert>},
    {balMuller, Cria<TDEDeBALMuller>},
    {balMarelCG62XL, Cria<TDEDeBALMarelCG62XL>},
    {balMagellan, Cria<TDEDeBALMagellan>},
    {balLucasTec, Cria<TDEDeBALLucasTec>},
    {balMarte, Cria<TDEDeBALMarte>},
    {balWeighTRUTest, Cria<TDEDeBALWeighTRUTest>},
    {balSiciliano, Cria<TDEDeBALSiciliano>},
    {balUrano, Cria<TDEDeBALUrano>},
    {balUranoUDC, Cria<TDEDeBALUranoUDC>},
    {balUranoPOP, Cria<TDEDeBALUranoPOP>},
    {balMagna, Cria<TDEDeBALMagna>},
    {balCapital, Cria<TDEDeBALCapital>},
    {balSaturno, Cria<TDEDeBALSaturno>},
    {balWeightechWT1000, Cria<TDEDeBALWeightechWT1000>},
    {balWeightechWT3000_ABS, Cria<TDEDeBALWeightechWT3000_ABS>},
    {balWeightechWT27R_ETH, Cria<TDEDebalWeightechWT27R_ETH>},
    {balLibratek, Cria<TDEDeBALLibratek>},
    {balLibratekWT3000IR, Cria<TDEDeBALLibratekWT3000IR>},
    {balPrecision, Cria<TDEDeBALPrecision>},
    {balLenkeLK2500, Cria<TDEDeBALLenkeLK2500>},
    {balLider, Cria<TDEDeBALLider>},
};

// Linear scan where the first match wins, so a second line for the same model would never be
// reached.
TFabricaDriver FabricaDe(TDEDeBALModelo modelo) {
  for (const auto& d : kDrivers)
    if (d.modelo == modelo) return d.cria;
  // nullptr is the signal for "no driver of its own", read by both public functions.
  return nullptr;
}

}  // namespace

std::unique_ptr<TDEDeBALClass> CriaDriver(TDEDeBALModelo modelo, TDEDeBAL& AOwner) {
  if (TFabricaDriver cria = FabricaDe(modelo)) return cria(AOwner);
  // The generic driver is built with kPerfilGenerico: ENQ requests, asked again while the weight
  // is unstable.
  return std::make_unique<TDEDeBALClass>(AOwner);
}

bool TemDriverProprio(TDEDeBALModelo modelo) { return FabricaDe(modelo) != nullptr; }

}  // namespace balvira
