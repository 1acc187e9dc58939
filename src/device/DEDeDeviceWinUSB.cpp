/*
 * Routes the facade's connect, send, read and purge calls to a USB access object, and maps port
 * names to the devices that object finds. Conectar opens the device before applying the time-out.
 * EnviaString sends in chunks like the TCP back end, but also compares the count written against
 * each chunk's size. A search fills the access object's device list, and
 * DetectarTipoEProtocoloDispositivoUSB then scans that list through Corresponde, which accepts COM
 * names, interface paths, "USB:" names and /dev paths. DefineArqLog passes the owner's log file
 * name on to the access object.
 */
#include "device/DEDeDeviceWinUSB.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "device/DEDeDevice.h"
#include "device/DEDeSerialParams.h"
#include "util/text.h"

namespace balvira {
namespace {

// Two names of one node (a by-id link and the node itself, a link and a pty).
bool MesmoNo(const std::string& a, const std::string& b) {
  // An empty name never matches, not even another empty one.
  if (a.empty() || b.empty()) return false;
  std::error_code ea, eb;
  const auto ra = std::filesystem::canonical(a, ea);
  const auto rb = std::filesystem::canonical(b, eb);
  // When either name cannot be resolved (for example, a missing node), the plain texts are
  // compared instead.
  if (ea || eb) return a == b;
  return ra == rb;
}

std::string Inicio(const std::string& texto, size_t n) { return texto.substr(0, n); }

}  // namespace

TDEDeDeviceWinUSB::TDEDeDeviceWinUSB(TDEDeDevice* AOwner, TRaizesUSB raizes)
    : TDEDeDeviceClass(AOwner), fsWinUSB(std::make_unique<TDEDeUSBWinDeviceAPI>(std::move(raizes))) {
  // The facade is still being built (its log name among the members not made yet) and
  // starts without a log; from then on it hands every new log name over (DefineArqLog).
}

int32_t TDEDeDeviceWinUSB::GetTimeOutMilissegundos() { return fsWinUSB->TimeOut(); }
void TDEDeDeviceWinUSB::SetTimeOutMilissegundos(int32_t value) { fsWinUSB->SetTimeOut(value); }

void TDEDeDeviceWinUSB::Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) {
  TDEDeDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  // The time-out is set only after Connect succeeds; a failed connect leaves the previous time-out
  // in place.
  RegistraErros([&] { fsWinUSB->Connect(APorta); });
  fsWinUSB->SetTimeOut(ATimeOutMilissegundos);
}

void TDEDeDeviceWinUSB::Desconectar(bool IgnorarErros) {
  TDEDeDeviceClass::Desconectar(IgnorarErros);
  try {
    fsWinUSB->Close();
  } catch (const std::exception& e) {
    GravaErro(e);
    // Close errors are always logged, but they propagate only when IgnorarErros is false.
    if (!IgnorarErros) throw;
  }
}

void TDEDeDeviceWinUSB::EnviaString(const ByteString& AString) {
  GravaLog("  TDEDeDeviceWinUSB.EnviaString");
  const size_t n = AString.size();
  const size_t pedaco = fpOwner.SendBytesCount() > 0 ? static_cast<size_t>(fpOwner.SendBytesCount()) : n;
  for (size_t p = 0; p < n; p += pedaco) {
    GravaLog("  BytesToSend:" + std::to_string(pedaco));
    const ByteString parte = AString.substr(p, pedaco);
    const int32_t escritos = RegistraErros([&] { return fsWinUSB->SendData(parte, 0); });
    // A chunk with fewer bytes written than it holds is reported through DoException as a
    // time-out.
    if (escritos < static_cast<int32_t>(parte.size()))
      DoException(EDEDeException(
          TextoNativo("Erro TimeOut, ao enviar " + std::to_string(parte.size()) + " bytes para USB")));
    if (const int32_t intervalo = fpOwner.SendBytesInterval(); intervalo > 0) {
      GravaLog("  Sleep(" + std::to_string(intervalo) + ")");
      std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
    }
  }
}

ByteString TDEDeDeviceWinUSB::LeString(int32_t ATimeOutMilissegundos, int32_t NumBytes,
                                       const ByteString& Terminador) {
  return RegistraErros([&] {
    // The first criterion that applies wins: a positive NumBytes ignores Terminador.
    if (NumBytes > 0) return fsWinUSB->ReceiveNumBytes(NumBytes, ATimeOutMilissegundos);
    if (!Terminador.empty()) return fsWinUSB->ReceiveTerminated(Terminador, ATimeOutMilissegundos);
    return fsWinUSB->ReceivePacket(ATimeOutMilissegundos);
  });
}

void TDEDeDeviceWinUSB::Limpar() {
  RegistraErros([&] { fsWinUSB->Purge(); });
}

void TDEDeDeviceWinUSB::AcharPortasUSB(std::vector<std::string>& AStringList) {
  GravaLog("AcharPortasUSB");
  // Each call runs a new search and then reads the list it filled. Names are appended, so entries
  // already in AStringList stay.
  fsWinUSB->FindUSBPrinters(nullptr);
  auto& lista = fsWinUSB->DeviceList();
  for (int32_t i = 0; i < lista.Count(); ++i) AStringList.push_back("USB:" + lista[i].DeviceName());
}

bool TDEDeDeviceWinUSB::Corresponde(TDEDeUSBWinDevice& d, const std::string& APorta) {
  const std::string U = Maiusculas(APorta);
  // The port name is dispatched by its first three upper-cased characters, so this matching
  // ignores letter case.
  const std::string prefixo = U.substr(0, 3);
  // The port is matched inside parentheses, so "COM3" does not match a device shown as "(COM31)".
  if (prefixo == "COM") return Maiusculas(d.FrendlyName()).find("(" + U + ")") != std::string::npos;
  // The interface path is cut to the port's own length before comparing, so a port equal to the
  // start of the path matches.
  if (prefixo == "\\\\?") return U == Maiusculas(Inicio(d.DeviceInterface(), U.size()));
  if (prefixo == "USB") {
    // Both sides go through MascaraPortaNaDescricao before the prefix comparison, so only their
    // masked forms have to agree.
    const std::string R = MascaraPortaNaDescricao(Copia(U, 5, static_cast<std::ptrdiff_t>(U.size())));
    return R == Maiusculas(Inicio(MascaraPortaNaDescricao(d.DeviceName()), R.size()));
  }
  // A path is compared in its original case (APorta, not U).
  if (APorta.starts_with("/")) return MesmoNo(APorta, d.DeviceInterface());
  return false;
}

void TDEDeDeviceWinUSB::DetectarTipoEProtocoloDispositivoUSB(const std::string& APorta,
                                                             TDEDeUSBHardwareType& TipoHardware,
                                                             int32_t& ProtocoloDEDe) {
  auto& lista = fsWinUSB->DeviceList();
  // The list is filled only when it is empty, so a list from an earlier search is reused.
  if (lista.Count() == 0) fsWinUSB->FindUSBPrinters(nullptr);
  for (int32_t i = 0; i < lista.Count(); ++i) {
    TDEDeUSBWinDevice& d = lista[i];
    // The first matching device wins. With no match, TipoHardware and ProtocoloDEDe keep whatever
    // the caller put in them.
    if (!Corresponde(d, APorta)) continue;
    TipoHardware = d.DeviceKind();
    ProtocoloDEDe = d.DEDeProtocol();
    if (fpOwner.DeviceType() == TDEDeDeviceType::dtUSB) {
      // A serial adapter is better served as the serial port it is.
      if (const std::string serial = NomePortaNaDescricao(d.DeviceName()); !serial.empty()) fpOwner.SetPorta(serial);
    }
    return;
  }
}

void TDEDeDeviceWinUSB::DefineArqLog(const std::string& arquivo) { fsWinUSB->SetLogFile(arquivo); }

}  // namespace balvira
