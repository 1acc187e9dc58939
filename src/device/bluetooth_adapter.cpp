#include "device/bluetooth_adapter.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "device/bluez_dbus.h"

namespace balvira {
namespace {

// Each question to the system's Bluetooth service waits at most this long: the port search
// runs on the window's thread.
constexpr int32_t kPrazoBlueZMs = 2000;

}  // namespace

struct TDEDeBlueTooth::Estado {
  std::optional<TBlueZAdaptador> Adaptador;
  std::vector<TBlueToothDispositivo> Pareados;
};

TDEDeBlueTooth::TDEDeBlueTooth(std::unique_ptr<IBlueToothConector> conector)
    : fsConector(std::move(conector)), fsEstado(std::make_unique<Estado>()) {}

TDEDeBlueTooth::~TDEDeBlueTooth() = default;

const TDEDeBlueTooth::Estado& TDEDeBlueTooth::Le() {
  *fsEstado = {};
  fsMotivo.clear();
  TBlueZObjetos objetos;
  if (!LeObjetosBlueZ(objetos, fsMotivo, kPrazoBlueZMs)) return *fsEstado;
  if (objetos.Adaptadores.empty()) {
    fsMotivo = "nenhum adaptador Bluetooth encontrado";
    return *fsEstado;
  }
  // The bus lists objects in no particular order: the first path is the default adapter
  // (hci0 before hci1), and sorted devices make "the first that matches" the same each time.
  const auto primeiro = std::min_element(objetos.Adaptadores.begin(), objetos.Adaptadores.end(),
                                         [](const auto& a, const auto& b) { return a.Caminho < b.Caminho; });
  fsEstado->Adaptador = *primeiro;
  for (const auto& d : objetos.Dispositivos)
    if (d.Pareado && d.Adaptador == primeiro->Caminho)
      fsEstado->Pareados.push_back({d.Nome, d.Endereco, static_cast<int32_t>(d.Classe & 0xFFFFFF)});
  std::sort(fsEstado->Pareados.begin(), fsEstado->Pareados.end(), [](const auto& a, const auto& b) {
    return std::tie(a.DeviceName, a.Endereco) < std::tie(b.DeviceName, b.Endereco);
  });
  return *fsEstado;
}

bool TDEDeBlueTooth::Presente() const { return fsEstado->Adaptador.has_value(); }

bool TDEDeBlueTooth::Enabled() {
  const Estado& e = Le();
  return e.Adaptador && e.Adaptador->Powered;
}

bool TDEDeBlueTooth::SetEnabled(bool value) {
  const Estado& e = Le();
  if (!e.Adaptador) return false;
  if (e.Adaptador->Powered == value) return true;
  if (!value) return false;  // nothing here ever switches the adapter off
  return LigaAdaptadorBlueZ(e.Adaptador->Caminho, fsMotivo, kPrazoBlueZMs);
}

TBlueToothConnectionState TDEDeBlueTooth::ConnectionState() {
  return Enabled() ? TBlueToothConnectionState::Connected : TBlueToothConnectionState::Disconnected;
}

std::optional<std::vector<TBlueToothDispositivo>> TDEDeBlueTooth::PairedDevices() {
  const Estado& e = Le();
  if (!e.Adaptador) return std::nullopt;
  return e.Pareados;
}

std::unique_ptr<TBlueToothSocket> TDEDeBlueTooth::CreateClientSocket(const TBlueToothDispositivo& dispositivo,
                                                                     const std::string& uuid, bool) {
  if (!fsConector) return nullptr;
  return std::make_unique<TBlueToothSocket>(*fsConector, dispositivo, uuid);
}

}  // namespace balvira
