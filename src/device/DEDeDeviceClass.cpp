/*
 * Implements the base back end's defaults, which send nothing and read nothing. Logging always
 * goes through the owning facade. Connect and disconnect only log and keep the port name, while
 * LeByte and Limpar are built on the virtual LeString, so they work unchanged in any derived back
 * end.
 */
#include "device/DEDeDeviceClass.h"

#include <algorithm>
#include <new>

#include "device/DEDeDevice.h"
#include "util/text.h"
#include "util/tick.h"

namespace balvira {
namespace {

// The wait of each discarding read of Limpar.
constexpr int32_t kEsperaLimpar = 100;

TDEDeDevice& DonoObrigatorio(TDEDeDevice* AOwner) {
  // The reference member cannot be bound to null, so a missing owner is refused before the object
  // exists.
  if (AOwner == nullptr) throw EDEDeException(TextoNativo("Dono de TDEDeDeviceClass deve ser TDEDeDevice"));
  return *AOwner;
}

}  // namespace

std::string NomeDaClasse(const std::exception& e) {
  // The system's own errors report their ClassName. Allocation failures are named "EOutOfMemory",
  // and any other error is called "Exception".
  if (const auto* proprio = dynamic_cast<const EDEDeException*>(&e)) return proprio->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "EOutOfMemory";
  return "Exception";
}

TDEDeDeviceClass::TDEDeDeviceClass(TDEDeDevice* AOwner) : fpOwner(DonoObrigatorio(AOwner)) {}

int32_t TDEDeDeviceClass::GetMaxSendBandwidth() { return 0; }
int32_t TDEDeDeviceClass::GetTimeOutMilissegundos() { return 100; }
void TDEDeDeviceClass::SetMaxSendBandwidth(int32_t) {}
void TDEDeDeviceClass::SetTimeOutMilissegundos(int32_t) {}
bool TDEDeDeviceClass::PedirPermissoes() { return true; }

void TDEDeDeviceClass::Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) {
  fpOwner.GravaLogTexto(std::string("   ") + ClassName() + ".Conectar(" + APorta + ", " +
                        std::to_string(ATimeOutMilissegundos) + ")");
  fpPorta = APorta;
}

void TDEDeDeviceClass::Desconectar(bool IgnorarErros) {
  GravaLog(std::string("   ") + ClassName() + ".Desconectar(" + (IgnorarErros ? "True" : "False") + ")");
}

bool TDEDeDeviceClass::EmLinha(int32_t) { return true; }
int32_t TDEDeDeviceClass::BytesParaLer() { return 0; }
void TDEDeDeviceClass::EnviaString(const ByteString&) {}

void TDEDeDeviceClass::EnviaByte(uint8_t AByte) { EnviaString(ByteString(1, static_cast<char>(AByte))); }

ByteString TDEDeDeviceClass::LeString(int32_t, int32_t, const ByteString&) { return {}; }

uint8_t TDEDeDeviceClass::LeByte(int32_t ATimeOutMilissegundos) {
  const ByteString lido = LeString(ATimeOutMilissegundos, 1, {});
  // A read that returns nothing gives 0, so it cannot be told apart from a received zero byte.
  return lido.empty() ? 0 : static_cast<uint8_t>(lido.front());
}

void TDEDeDeviceClass::Limpar() {
  const uint64_t limite =
      MillisecondTick64() + static_cast<uint64_t>(std::max<int32_t>(fpOwner.TimeOutMilissegundos(), 0));
  // Each pass is a packet read of up to 100 ms through the derived LeString. The deadline is
  // checked only after data arrives.
  while (!LeString(kEsperaLimpar, 0, {}).empty()) {
    if (MillisecondTick64() >= limite) break;
  }
}

void TDEDeDeviceClass::GravaLog(const ByteString& AString, bool Traduz) { fpOwner.GravaLog(AString, Traduz); }

void TDEDeDeviceClass::GravaErro(const std::exception& e) { fpOwner.AnotaErro(e); }

}  // namespace balvira
