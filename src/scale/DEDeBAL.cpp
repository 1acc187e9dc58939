#include "scale/DEDeBAL.h"

#include <stdexcept>

#include "device/DEDeDevice.h"
#include "scale/DEDeBALModelo.h"
#include "util/errors.h"
#include "util/text.h"

namespace balvira {
namespace {

constexpr int32_t kLeituraMonitoradaMs = 500;

}  // namespace

TDEDeBAL::TDEDeBAL(std::unique_ptr<IMonitorTimer> timer)
    : fsDevice(std::make_unique<TDEDeDevice>()), fsTimer(std::move(timer)) {
  if (!fsTimer) throw std::invalid_argument("TDEDeBAL: a monitoring timer is required");
  fsDevice->SetPorta("COM1");
  fsDevice->SetTimeOut(1);
  fsTimer->Stop();
  fsTimer->SetInterval(fsIntervalo);
  fsTimer->SetOnTimer([this] { MonitorarTimer(); });
  fsBAL = CriaDriver(fsModelo, *this);
}

TDEDeBAL::~TDEDeBAL() {
  try {
    Desativar();
  } catch (...) {
    // The component goes away all the same; the device closes its port when it is freed.
  }
  fsTimer->Stop();
  fsTimer->SetOnTimer(nullptr);
  fsTimer.reset();
  fsBAL.reset();
  fsDevice.reset();
}

// ---- Model and port ----------------------------------------------------------------------

void TDEDeBAL::SetModelo(TDEDeBALModelo value) {
  if (value == fsModelo) return;
  if (fsAtivo) throw EDEDeException(TextoNativo("Não é possível mudar o Modelo com DEDeBAL Ativo"));
  // The new driver first: should its creation fail, the old one is still in place.
  std::unique_ptr<TDEDeBALClass> novo = CriaDriver(value, *this);
  novo->SetPosIni(fsBAL->PosIni());
  novo->SetPosFim(fsBAL->PosFim());
  novo->SetArqLOG(fsBAL->ArqLOG());
  novo->SetOnGravarLog(fsBAL->OnGravarLog());
  fsBAL = std::move(novo);
  fsModelo = value;
}

const std::string& TDEDeBAL::Porta() const { return fsDevice->Porta(); }
void TDEDeBAL::SetPorta(const std::string& value) { fsDevice->SetPorta(value); }

// ---- Activation and monitoring -----------------------------------------------------------

void TDEDeBAL::Ativar() {
  if (fsAtivo) return;
  fsBAL->Ativar();
  fsAtivo = true;
  SetIntervalo(fsIntervalo);
}

void TDEDeBAL::Desativar() {
  if (!fsAtivo) return;
  fsTimer->Stop();
  fsBAL->Desativar();
  fsAtivo = false;
}

void TDEDeBAL::AplicaRegraDoTimer() {
  if (fsMonitorarBalanca && fsAtivo && fsIntervalo > 0)
    fsTimer->Start();
  else
    fsTimer->Stop();
}

void TDEDeBAL::SetIntervalo(int32_t value) {
  fsTimer->SetInterval(value);
  fsIntervalo = fsTimer->Interval();
  AplicaRegraDoTimer();
}

void TDEDeBAL::SetMonitorarBalanca(bool value) {
  fsMonitorarBalanca = value;
  SetIntervalo(fsIntervalo);
}

void TDEDeBAL::AvisaLeitura() {
  if (!fsOnLePeso) return;
  // Copies: the handler may change the component, and with it the driver they live in.
  const double peso = fsBAL->UltimoPesoLido();
  const ByteString resposta = fsBAL->UltimaResposta();
  fsOnLePeso(peso, resposta);
}

void TDEDeBAL::MonitorarTimer() {
  fsTimer->Stop();
  if (fsDevice->Ativo() && fsDevice->BytesParaLer() > 0) {
    fsBAL->LeSerial(kLeituraMonitoradaMs);
    AvisaLeitura();
  }
  // The rule again rather than a plain restart: the event handler may have switched
  // monitoring off or deactivated the component.
  AplicaRegraDoTimer();
}

// ---- Reads and prices --------------------------------------------------------------------

void TDEDeBAL::Restaura(bool ativo, bool monitorar) {
  SetAtivo(ativo);
  SetMonitorarBalanca(monitorar);
}

double TDEDeBAL::LePeso(int32_t MillisecTimeOut) {
  const bool estavaAtivo = fsAtivo;
  const bool monitorava = fsMonitorarBalanca;
  double resultado = 0;
  try {
    SetMonitorarBalanca(false);
    if (!estavaAtivo) Ativar();
    resultado = fsBAL->LePeso(MillisecTimeOut);
    AvisaLeitura();
  } catch (...) {
    Restaura(estavaAtivo, monitorava);
    throw;
  }
  Restaura(estavaAtivo, monitorava);
  return resultado;
}

bool TDEDeBAL::EnviarPrecoKg(Currency aValor, int32_t aMillisecTimeOut) {
  const bool estavaAtivo = fsAtivo;
  if (!estavaAtivo) Ativar();
  bool aceito = false;
  try {
    aceito = fsBAL->EnviarPrecoKg(aValor, aMillisecTimeOut);
  } catch (...) {
    SetAtivo(estavaAtivo);
    throw;
  }
  SetAtivo(estavaAtivo);
  return aceito;
}

double TDEDeBAL::InterpretarRepostaPeso(const ByteString& aResposta) {
  return fsBAL->InterpretarRepostaPeso(aResposta);
}

}  // namespace balvira
