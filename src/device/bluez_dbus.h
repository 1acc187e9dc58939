#pragma once
// The system's Bluetooth service (BlueZ) over the system bus: the adapters and devices it
// manages, and switching an adapter on. Each call opens its own connection and is bounded
// by a time-out, so a missing or stuck bus costs at most that time.

#include <cstdint>
#include <string>
#include <vector>

namespace balvira {

struct TBlueZAdaptador {
  std::string Caminho;  // the object path, e.g. /org/bluez/hci0
  bool Powered = false;
};

struct TBlueZDispositivo {
  std::string Caminho;
  std::string Adaptador;  // the object path of the adapter it belongs to
  std::string Nome;       // Alias (which BlueZ fills from Name or the address)
  std::string Endereco;
  uint32_t Classe = 0;    // 0 when the device has no class (Bluetooth LE)
  bool Pareado = false;
};

struct TBlueZObjetos {
  std::vector<TBlueZAdaptador> Adaptadores;
  std::vector<TBlueZDispositivo> Dispositivos;
};

// The adapters and devices org.bluez manages, as the bus lists them; false with `motivo`
// when the bus or the service cannot be reached within `prazoMs`.
bool LeObjetosBlueZ(TBlueZObjetos& objetos, std::string& motivo, int32_t prazoMs);

// Sets the adapter's Powered property; false with `motivo` when refused (rfkill, policy).
bool LigaAdaptadorBlueZ(const std::string& caminho, std::string& motivo, int32_t prazoMs);

}  // namespace balvira
