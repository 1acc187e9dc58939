/*
 * Writes to a parallel port, device or file through TSaidaLPT, either directly or through a worker
 * thread that the caller watches for stalls. Envia opens the output, writes in pieces sized by the
 * facade, then closes it. It turns any TSaidaLPT failure into the stream or I/O error family,
 * depending on fsUsarStream. Conectar checks the destination by sending nothing, which opens and
 * closes it. TDEDeThreadEnviaLPT calls Envia in 256-byte pieces, and EnviaComThread stops waiting
 * once BytesSent stops changing.
 */
#include "device/DEDeDeviceLPT.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/DEDeDevice.h"
#include "device/DEDeSerialParams.h"
#include "util/oserror.h"
#include "util/text.h"
#include "util/tick.h"

namespace balvira {
namespace {

using Etapa = EFalhaSaidaLPT::Etapa;

constexpr size_t kPedacoThread = 256;
// How often the caller looks at the worker's progress; the progress window is never
// shorter, or any piece slower than one look would count as a stalled output.
constexpr int32_t kPassoEspera = 200;

// The worker only accepts an LPT back end, because it calls Envia on it.
TDEDeDeviceLPT* DonoLPT(TDEDeDeviceClass* AOwner) {
  auto* dono = dynamic_cast<TDEDeDeviceLPT*>(AOwner);
  if (dono == nullptr) throw EDEDeException(TextoNativo("Uso Inválido da TDEDeThreadEnviaLPT"));
  return dono;
}

}  // namespace

// ---- The back end ----------------------------------------------------------------------

TDEDeDeviceLPT::TDEDeDeviceLPT(TDEDeDevice* AOwner) : TDEDeDeviceClass(AOwner) {}

TDEDeDeviceLPT::~TDEDeDeviceLPT() { FechaSaida(); }

std::string TDEDeDeviceLPT::NomeArq(const std::string& APorta) {
  // The "FILE:" prefix is removed whatever its case. Any other port name is used as is.
  if (Maiusculas(APorta.substr(0, 5)) == "FILE:") return APorta.substr(5);
  return APorta;
}

void TDEDeDeviceLPT::Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) {
  TDEDeDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  const std::string nome = NomeArq(APorta);
  fpOwner.GravaLogTexto("  NomeArq: " + nome);
  bool naoApagado = false;
  if (fpOwner.DeviceType() == TDEDeDeviceType::dtFile) {
    const TDestinoLPT destino = DestinoDaSaida(nome);
    // Only an old file goes: "FILE:" in front of a device or a pipe must never remove it.
    if (!destino.SoDispositivo && ArquivoComum(destino.Caminho)) {
      fpOwner.GravaLogTexto("  DeleteFile(" + nome + ")");
      // The result is remembered, so an open failure on a file that could not be deleted can be
      // reported as such.
      naoApagado = !ApagaArquivoComum(destino.Caminho);
    }
  }
  try {
    // An empty send opens and closes the output without writing, so the destination is tested at
    // connect time.
    Envia({});
  } catch (const EFOpenError& e) {
    // In stream mode, after a failed delete, the original EFOpenError goes up. Every other error
    // is wrapped with its class name in front.
    if (fsUsarStream && naoApagado) DoException(e);
    DoException(EDEDeException(NomeDaClasse(e) + ": " + e.what()));
  } catch (const std::exception& e) {
    DoException(EDEDeException(NomeDaClasse(e) + ": " + e.what()));
  }
}

void TDEDeDeviceLPT::Desconectar(bool IgnorarErros) {
  TDEDeDeviceClass::Desconectar(IgnorarErros);
  FechaSaida();
}

void TDEDeDeviceLPT::EnviaString(const ByteString& AString) {
  GravaLog(std::string("  TDEDeDeviceLPT.EnviaString ") + (fsUsarThread ? " - UsarThread" : ""));
  if (fsUsarThread)
    EnviaComThread(AString);
  else
    EnviarStringNormal(AString);
}

void TDEDeDeviceLPT::EnviarStringNormal(const ByteString& AString) {
  RegistraErros([&] { Envia(AString); });
}

void TDEDeDeviceLPT::Envia(const ByteString& AString) {
  const size_t n = AString.size();
  // A count of 0 sends everything at once. Example: a count of 100 over 250 bytes writes 100, 100
  // and 50. With no bytes, the loop does not run.
  const size_t pedaco = fpOwner.SendBytesCount() > 0 ? static_cast<size_t>(fpOwner.SendBytesCount()) : n;
  try {
    // The output is opened anew on every call, and the flag tells TSaidaLPT whether the
    // destination is a file.
    fsSaida = TSaidaLPT::Abre(DestinoDaSaida(NomeArq(fpPorta)), fpOwner.DeviceType() == TDEDeDeviceType::dtFile);
    for (size_t p = 0; p < n; p += pedaco) {
      GravaLog("  BytesToSend:" + std::to_string(pedaco));
      fsSaida->Escreve(std::string_view(AString).substr(p, pedaco), fpOwner.TimeOutMilissegundos());
      // The pause follows every piece, including the last one.
      if (const int32_t intervalo = fpOwner.SendBytesInterval(); intervalo > 0) {
        GravaLog("  Sleep(" + std::to_string(intervalo) + ")");
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
      }
    }
  } catch (const EFalhaSaidaLPT& falha) {
    FechaSaida();
    FalhaDaSaida(falha);
  } catch (...) {
    FechaSaida();
    throw;
  }
  // Closing can fail as well: a non-zero code becomes a write-stage failure.
  const int erro = fsSaida->Fecha();
  fsSaida.reset();
  if (erro != 0) FalhaDaSaida(EFalhaSaidaLPT(Etapa::Gravar, erro, DestinoDaSaida(NomeArq(fpPorta)).Descricao()));
}

void TDEDeDeviceLPT::FalhaDaSaida(const EFalhaSaidaLPT& falha) {
  const std::string motivo = falha.etapa == Etapa::TempoEsgotado
                                 ? "nenhum byte aceito em " + std::to_string(fpOwner.TimeOutMilissegundos()) + " ms"
                                 : DescricaoErroSistema(falha.erro);
  // Reserving counts as opening, so it raises EFOpenError in stream mode.
  const bool abrindo = falha.etapa == Etapa::Abrir || falha.etapa == Etapa::Reservar;
  if (fsUsarStream) {
    if (abrindo) throw EFOpenError(TextoNativo("Não foi possível abrir o arquivo " + falha.descricao + ": " + motivo));
    throw EWriteError(TextoNativo("Erro ao gravar no arquivo " + falha.descricao + ": " + motivo));
  }
  const char* acao = falha.etapa == Etapa::Abrir      ? "ao abrir "
                     : falha.etapa == Etapa::Reservar ? "ao reservar "
                                                      : "ao gravar em ";
  throw EInOutError(TextoNativo(std::string("Erro de E/S ") + acao + falha.descricao + ": " + motivo));
}

void TDEDeDeviceLPT::FechaSaida() { fsSaida.reset(); }

void TDEDeDeviceLPT::EnviaComThread(const ByteString& AString) {
  TDEDeThreadEnviaLPT worker(this, AString);
  // Example: a time-out of 100 gives a 200 ms window, and the window restarts each time BytesSent
  // changes.
  const auto janela = static_cast<uint64_t>(std::max(GetTimeOutMilissegundos(), kPassoEspera));
  int32_t ultimo = -1;
  uint64_t limite = 0;
  bool parado = false;
  while (!worker.Finished()) {
    const int32_t enviados = worker.BytesSent();
    const uint64_t agora = MillisecondTick64();
    // On the first pass ultimo is -1, so the first deadline is always set here.
    if (enviados != ultimo) {
      limite = agora + janela;
      ultimo = enviados;
    }
    // ProcessMessages would pump the window's message queue here; this layer has no queue
    // of its own, and the application's stays with the application.
    if (agora > limite) {
      parado = true;
      break;
    }
    worker.EsperaTerminar(kPassoEspera);
  }
  // The worker finishes the piece it is writing (bounded by the write time-out) before the
  // caller goes on, so nothing writes behind its back.
  worker.Terminate();
  // The worker is joined before any error is raised.
  worker.WaitFor();
  // A stall takes precedence over an error reported by the worker.
  if (parado) DoException(EDEDeException(TextoNativo("Erro gravando em: " + fpPorta + " ")));
  // The worker's exception is logged and rethrown unchanged in the caller's thread.
  if (std::exception_ptr erro = worker.Erro()) RegistraErros([&] { std::rethrow_exception(erro); });
}

// ---- The worker ------------------------------------------------------------------------

TDEDeThreadEnviaLPT::TDEDeThreadEnviaLPT(TDEDeDeviceClass* AOwner, ByteString ATextoAEnviar)
    : fsTextoAEnviar(std::move(ATextoAEnviar)), fsOwner(DonoLPT(AOwner)), fsThread([this] { Execute(); }) {}

TDEDeThreadEnviaLPT::~TDEDeThreadEnviaLPT() {
  Terminate();
  // The thread is joined here, so it never outlives the text and the lock it uses.
  WaitFor();
}

void TDEDeThreadEnviaLPT::Execute() {
  std::exception_ptr erro;
  try {
    if (!fsTextoAEnviar.empty()) {
      fsBytesSent.store(0);
      // The stop flag is checked only between pieces, so a piece already started is finished. Each
      // piece goes through Envia, which opens and closes the output.
      for (size_t p = 0; p < fsTextoAEnviar.size() && !fsTerminated.load(); p += kPedacoThread) {
        fsOwner->Envia(fsTextoAEnviar.substr(p, kPedacoThread));
        fsBytesSent.fetch_add(static_cast<int32_t>(kPedacoThread));
      }
    }
  } catch (...) {
    erro = std::current_exception();
  }
  {
    // The error and finished flag are set under the lock before notification, so EsperaTerminar's
    // predicate cannot miss them.
    std::lock_guard trava(fsTrava);
    fsErro = erro;
    fsFinished = true;
  }
  fsTerminou.notify_all();
}

bool TDEDeThreadEnviaLPT::Finished() const {
  std::lock_guard trava(fsTrava);
  return fsFinished;
}

bool TDEDeThreadEnviaLPT::EsperaTerminar(int32_t ms) {
  std::unique_lock trava(fsTrava);
  // Returns true once finished, or false after ms. Negative waits count as 0.
  return fsTerminou.wait_for(trava, std::chrono::milliseconds(std::max(ms, 0)), [&] { return fsFinished; });
}

void TDEDeThreadEnviaLPT::WaitFor() {
  if (fsThread.joinable()) fsThread.join();
}

std::exception_ptr TDEDeThreadEnviaLPT::Erro() const {
  std::lock_guard trava(fsTrava);
  return fsErro;
}

}  // namespace balvira
