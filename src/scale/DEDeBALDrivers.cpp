#include "scale/DEDeBALDrivers.h"

#include "scale/DEDeBALFilizola.h"
#include "scale/DEDeBALToledo.h"

namespace balvira {
namespace {

using enum TDEDeBALModelo;
using TFabricaDriver = std::unique_ptr<TDEDeBALClass> (*)(TDEDeBAL&);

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
};

TFabricaDriver FabricaDe(TDEDeBALModelo modelo) {
  for (const auto& d : kDrivers)
    if (d.modelo == modelo) return d.cria;
  return nullptr;
}

}  // namespace

std::unique_ptr<TDEDeBALClass> CriaDriver(TDEDeBALModelo modelo, TDEDeBAL& AOwner) {
  if (TFabricaDriver cria = FabricaDe(modelo)) return cria(AOwner);
  return std::make_unique<TDEDeBALClass>(AOwner);
}

bool TemDriverProprio(TDEDeBALModelo modelo) { return FabricaDe(modelo) != nullptr; }

}  // namespace balvira
