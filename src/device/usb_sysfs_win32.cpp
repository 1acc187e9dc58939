// The USB devices of this machine as SetupAPI lists them: printers by the USB printing
// iface, serial adapters by the COM port iface, and every present USB device.
#include "device/usb_sysfs.h"

#include <windows.h>
#include <initguid.h>
#include <setupapi.h>
#include <usbprint.h>

#include <vector>

#include "util/text.h"
#include "util/wide_win32.h"

namespace balvira {
namespace {

// The COM port device iface ({86E0D1E0-8089-11D0-9CE4-08003E301F73}).
DEFINE_GUID(kInterfaceComPort, 0x86E0D1E0L, 0x8089, 0x11D0, 0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73);

std::string Propriedade(HDEVINFO lista, SP_DEVINFO_DATA& dev, DWORD qual) {
  // The size passed leaves the last wchar_t of the zeroed buffer untouched, so the text is always
  // terminated even when a longer value is cut; any failure gives "".
  wchar_t buf[512] = {};
  DWORD tipo = 0;
  if (!::SetupDiGetDeviceRegistryPropertyW(lista, &dev, qual, &tipo, reinterpret_cast<BYTE*>(buf),
                                           sizeof buf - sizeof(wchar_t), nullptr))
    return {};
  return AparaControles(Estreito(buf));  // a multi-string gives its first text
}

// "vid_04b8" and "pid_0202" from a hardware id or device path, in lower case as USB ids
// are written elsewhere.
std::string IdDepois(const std::string& texto, std::string_view prefixo) {
  const std::string minusculo = Minusculas(texto);
  const size_t p = minusculo.find(prefixo);
  // Four characters must follow the prefix. Example: "usb\vid_1a2b&pid_3c4d" with "vid_" finds it
  // at 4 and returns "1a2b"; a text ending in "vid_1a" gives "".
  if (p == std::string::npos || p + prefixo.size() + 4 > minusculo.size()) return {};
  return minusculo.substr(p + prefixo.size(), 4);
}

std::string CaminhoDaInterface(HDEVINFO lista, SP_DEVICE_INTERFACE_DATA& iface, SP_DEVINFO_DATA& dev) {
  DWORD tamanho = 0;
  ::SetupDiGetDeviceInterfaceDetailW(lista, &iface, nullptr, 0, &tamanho, nullptr);
  if (tamanho == 0) return {};
  std::vector<BYTE> buf(tamanho);
  auto* detalhe = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buf.data());
  // cbSize is the size of the fixed structure, not of the buffer, as SetupAPI requires.
  detalhe->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  // This call also fills dev, the device behind the interface; PorInterface relies on that, so it
  // must run before Descreve.
  if (!::SetupDiGetDeviceInterfaceDetailW(lista, &iface, detalhe, tamanho, nullptr, &dev)) return {};
  return Estreito(detalhe->DevicePath);
}

std::string NomeDaPorta(HDEVINFO lista, SP_DEVINFO_DATA& dev) {
  HKEY chave = ::SetupDiOpenDevRegKey(lista, &dev, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  // INVALID_HANDLE_VALUE means the device's key could not be opened, giving no port name.
  if (chave == INVALID_HANDLE_VALUE) return {};
  wchar_t nome[64] = {};
  // One wchar_t is held back so the zeroed buffer stays terminated; only a REG_SZ value is used.
  DWORD tamanho = sizeof nome - sizeof(wchar_t);
  DWORD tipo = 0;
  const bool ok = ::RegQueryValueExW(chave, L"PortName", nullptr, &tipo, reinterpret_cast<BYTE*>(nome), &tamanho) ==
                  ERROR_SUCCESS;
  ::RegCloseKey(chave);
  return ok && tipo == REG_SZ ? Estreito(nome) : std::string();
}

TUSBEncontrado Descreve(HDEVINFO lista, SP_DEVINFO_DATA& dev) {
  TUSBEncontrado u;
  // Vendor and product ids are cut from the hardware id, which also serves as Nome; the friendly
  // name is preferred over the description.
  const std::string hardware = Propriedade(lista, dev, SPDRP_HARDWAREID);
  u.VendorID = IdDepois(hardware, "vid_");
  u.ProductID = IdDepois(hardware, "pid_");
  u.Fabricante = Propriedade(lista, dev, SPDRP_MFG);
  u.Produto = Propriedade(lista, dev, SPDRP_FRIENDLYNAME);
  if (u.Produto.empty()) u.Produto = Propriedade(lista, dev, SPDRP_DEVICEDESC);
  u.Driver = Propriedade(lista, dev, SPDRP_SERVICE);
  u.Porta = Propriedade(lista, dev, SPDRP_LOCATION_INFORMATION);
  u.Nome = hardware;
  return u;
}

std::vector<TUSBEncontrado> PorInterface(const GUID& guid, bool portas) {
  std::vector<TUSBEncontrado> achados;
  HDEVINFO lista = ::SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (lista == INVALID_HANDLE_VALUE) return achados;
  SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  // iface is reused for each index; the loop ends when SetupDiEnumDeviceInterfaces fails past the
  // last interface.
  for (DWORD i = 0; ::SetupDiEnumDeviceInterfaces(lista, nullptr, &guid, i, &iface); ++i) {
    SP_DEVINFO_DATA dev{};
    dev.cbSize = sizeof dev;
    const std::string caminho = CaminhoDaInterface(lista, iface, dev);
    TUSBEncontrado u = Descreve(lista, dev);
    // When the hardware id carries no ids, the interface path is searched instead.
    if (u.VendorID.empty() && u.ProductID.empty()) {
      u.VendorID = IdDepois(caminho, "vid_");
      u.ProductID = IdDepois(caminho, "pid_");
    }
    if (u.VendorID.empty() && u.ProductID.empty()) continue;  // not a USB device (a UART, a network port)
    u.CaminhoSysfs = caminho;
    // COM ports are opened by their port name, printers by the interface path, which CaminhoSysfs
    // also keeps here.
    u.No = portas ? NomeDaPorta(lista, dev) : caminho;
    u.NoSerial = portas;
    achados.push_back(std::move(u));
  }
  ::SetupDiDestroyDeviceInfoList(lista);
  return achados;
}

std::vector<TUSBEncontrado> TodosOsDispositivos() {
  std::vector<TUSBEncontrado> achados;
  // Only present devices whose enumerator is USB, of any class; one with neither id is left out.
  HDEVINFO lista = ::SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (lista == INVALID_HANDLE_VALUE) return achados;
  SP_DEVINFO_DATA dev{};
  dev.cbSize = sizeof dev;
  for (DWORD i = 0; ::SetupDiEnumDeviceInfo(lista, i, &dev); ++i) {
    TUSBEncontrado u = Descreve(lista, dev);
    if (!u.VendorID.empty() || !u.ProductID.empty()) achados.push_back(std::move(u));
  }
  ::SetupDiDestroyDeviceInfoList(lista);
  return achados;
}

}  // namespace

// The trees in raizes play no part here.
std::vector<TUSBEncontrado> ProcuraUSB(TClasseUSB classe, const TRaizesUSB& /*raizes*/) {
  switch (classe) {
    case TClasseUSB::Impressoras: return PorInterface(GUID_DEVINTERFACE_USBPRINT, false);
    case TClasseUSB::Portas: return PorInterface(kInterfaceComPort, true);
    case TClasseUSB::Dispositivos: return TodosOsDispositivos();
  }
  // Reached only for a value outside the three enumerators.
  return {};
}

}  // namespace balvira
