// The Bluetooth radios and the devices this computer knows, from the Windows Bluetooth API
// (bthprops), in the shape the back end reads for every platform.
#include "device/bluez_dbus.h"

#include <winsock2.h>
#include <windows.h>
#include <bluetoothapis.h>

#include <cstdio>

#include "util/wide_win32.h"

namespace balvira {
namespace {

std::string TextoDoEndereco(const BLUETOOTH_ADDRESS& a) {
  char texto[18];
  std::snprintf(texto, sizeof texto, "%02X:%02X:%02X:%02X:%02X:%02X", a.rgBytes[5], a.rgBytes[4], a.rgBytes[3],
                a.rgBytes[2], a.rgBytes[1], a.rgBytes[0]);
  return texto;
}

void LeDispositivos(HANDLE radio, const std::string& adaptador, int32_t prazoMs, std::vector<TBlueZDispositivo>& lista) {
  BLUETOOTH_DEVICE_SEARCH_PARAMS busca{};
  busca.dwSize = sizeof busca;
  busca.fReturnAuthenticated = TRUE;
  busca.fReturnRemembered = TRUE;
  busca.fReturnConnected = TRUE;
  busca.fIssueInquiry = FALSE;  // the devices already known: no radio inquiry
  busca.cTimeoutMultiplier = static_cast<UCHAR>(std::min<int32_t>(std::max<int32_t>(prazoMs / 1280, 1), 48));
  busca.hRadio = radio;
  BLUETOOTH_DEVICE_INFO info{};
  info.dwSize = sizeof info;
  HBLUETOOTH_DEVICE_FIND achado = ::BluetoothFindFirstDevice(&busca, &info);
  if (achado == nullptr) return;
  do {
    TBlueZDispositivo d;
    d.Endereco = TextoDoEndereco(info.Address);
    d.Caminho = adaptador + "/" + d.Endereco;
    d.Adaptador = adaptador;
    d.Nome = info.szName[0] != L'\0' ? Estreito(info.szName) : d.Endereco;
    d.Classe = info.ulClassofDevice;
    d.Pareado = info.fAuthenticated != FALSE;
    lista.push_back(std::move(d));
    info.dwSize = sizeof info;
  } while (::BluetoothFindNextDevice(achado, &info));
  ::BluetoothFindDeviceClose(achado);
}

}  // namespace

// A radio Windows lists is switched on: an adapter switched off in the settings is absent.
bool LeObjetosBlueZ(TBlueZObjetos& objetos, std::string& motivo, int32_t prazoMs) {
  objetos = {};
  BLUETOOTH_FIND_RADIO_PARAMS parametros{sizeof(BLUETOOTH_FIND_RADIO_PARAMS)};
  HANDLE radio = nullptr;
  HBLUETOOTH_RADIO_FIND busca = ::BluetoothFindFirstRadio(&parametros, &radio);
  if (busca == nullptr) {
    const DWORD erro = ::GetLastError();
    if (erro == ERROR_NO_MORE_ITEMS) return true;  // no adapter: an empty list, not a failure
    motivo = "Bluetooth indisponível (erro " + std::to_string(erro) + ")";
    return false;
  }
  do {
    BLUETOOTH_RADIO_INFO info{};
    info.dwSize = sizeof info;
    if (::BluetoothGetRadioInfo(radio, &info) == ERROR_SUCCESS) {
      TBlueZAdaptador a;
      a.Caminho = TextoDoEndereco(info.address);
      a.Powered = true;
      objetos.Adaptadores.push_back(a);
      LeDispositivos(radio, a.Caminho, prazoMs, objetos.Dispositivos);
    }
    ::CloseHandle(radio);
  } while (::BluetoothFindNextRadio(busca, &radio));
  ::BluetoothFindRadioClose(busca);
  return true;
}

// Windows has no call that switches a radio on; the operator does it in the settings.
bool LigaAdaptadorBlueZ(const std::string& /*caminho*/, std::string& motivo, int32_t /*prazoMs*/) {
  motivo = "ligue o Bluetooth nas configurações do Windows";
  return false;
}

}  // namespace balvira
