/*
 * Implements the read cycle shared by every scale driver. LePeso either sends one request, pauses
 * and reads once, or runs EsperarPesoEstavel, depending on the profile's Espera. Each read goes
 * LeSerial → LeEInterpreta → LeResposta. LeResposta cuts whole frames out of fpPendente plus fresh
 * device bytes, then the virtual InterpretarRepostaPeso turns the answer into a weight or status
 * code. fpUltimaResposta and fpUltimoPesoLido keep the last read for LinhaResumo and for callers.
 * Log lines pass through GravaLog, where the hook can claim a line before it reaches ArqLOG.
 */
#include "scale/DEDeBALClass.h"

#include <algorithm>
#include <limits>

#include "device/DEDeDevice.h"
#include "scale/DEDeBAL.h"
#include "util/codepage.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/logfile.h"
#include "util/text.h"
#include "util/tick.h"
#include "util/weight.h"

namespace balvira {
namespace {

// Floor for each read of the wait loop, so a deadline that has nearly run out still gives a late
// answer a full second.
constexpr int32_t kLeituraMinimaMs = 1000;

const ByteString kFimDeLinha = "\r\n";
const ByteString kTracos(80, '-');

// What is left of `prazo` at `agora`, in milliseconds, at least 1.
int32_t TempoRestante(uint64_t prazo, uint64_t agora) {
  // A deadline already passed gives 0 instead of wrapping the unsigned subtraction.
  const uint64_t resta = prazo > agora ? prazo - agora : 0;
  // Clamped to the int32 maximum before the cast, so the cast cannot overflow; the max with 1
  // keeps the result from ever being 0, e.g. prazo 5000 and agora 5200 give 1.
  const uint64_t limitado = std::min<uint64_t>(resta, std::numeric_limits<int32_t>::max());
  return std::max(1, static_cast<int32_t>(limitado));
}

// The read time of one pass of the wait loop: what is left of the deadline, at least 1000 ms.
int32_t TempoDeLeitura(uint64_t prazo) {
  // With 300 ms left this returns 1000, so the last pass of the wait loop can run past its
  // deadline by up to a second.
  return std::max(kLeituraMinimaMs, TempoRestante(prazo, MillisecondTick64()));
}

}  // namespace

TDEDeBALClass::TDEDeBALClass(TDEDeBAL& AOwner, const PerfilBalanca& perfil)
    : fpDevice(AOwner.Device()), fpPerfil(perfil) {
  fpDevice.SetDefaultValues();
}

TDEDeBALClass::~TDEDeBALClass() = default;

// ---- Log -------------------------------------------------------------------------------

void TDEDeBALClass::GravaLog(const ByteString& texto, bool traduz, bool adicionaHora) {
  ByteString linha = traduz ? TraduzNaoImprimiveis(texto) : texto;
  bool Tratado = false;
  // The hook sees the line before the timestamp prefix is added.
  if (fOnGravarLog) fOnGravarLog(linha, Tratado);
  // A line the hook did not handle is dropped when no log file is set.
  if (Tratado || fArqLOG.empty()) return;
  if (adicionaHora) linha = "-- " + CarimboDeTempo("dd/mm hh:nn:ss:zzz") + " - " + linha;
  AnexaLinhaLog(fArqLOG, linha, traduz);
}

void TDEDeBALClass::GravaLinhaHora(const char* rotulo, const ByteString& bytes) {
  GravaLog(" - " + CarimboDeTempo("hh:nn:ss:zzz") + rotulo + bytes);
}

ByteString TDEDeBALClass::LinhaResumo() const {
  return "              UltimoPesoLido: " + FormataReal(fpUltimoPesoLido, SeparadorDecimal()) +
         " - Resposta: " + fpUltimaResposta;
}

ByteString TDEDeBALClass::BannerAtivacao() const {
  const std::string texto = "ATIVAR - " + CarimboDeTempo("dd/mm/yy hh:nn:ss:zzz") + " - Modelo: " + fpModeloStr +
                            " - Porta: " + fpDevice.Porta() + "         Device: " + fpDevice.DeviceToString(false);
  return kFimDeLinha + kTracos + kFimDeLinha + TextoParaCp1252Aproximado(texto) + kFimDeLinha + kTracos + kFimDeLinha;
}

// ---- Activation ------------------------------------------------------------------------

void TDEDeBALClass::Ativar() {
  if (fAtivo) return;
  GravaLog(BannerAtivacao());
  // Bytes left over from an earlier session must not start the first frame read after activation.
  fpPendente.clear();
  // With an empty port the driver still becomes active; only the device stays closed.
  if (!fpDevice.Porta().empty()) fpDevice.Ativar();
  fAtivo = true;
  fpUltimaResposta.clear();
  fpUltimoPesoLido = 0;
}

void TDEDeBALClass::Desativar() {
  if (!fAtivo) return;
  if (!fpDevice.Porta().empty()) fpDevice.Desativar();
  fAtivo = false;
}

// ---- The read cycle ----------------------------------------------------------------------

void TDEDeBALClass::PausaAposPedido() { DormeMs(kPausaAposPedidoMs); }

void TDEDeBALClass::SolicitarPeso() {
  if (fpPerfil.Pedido.empty()) return;
  const ByteString pedido(fpPerfil.Pedido);
  if (fpPerfil.RegistraPedido) GravaLinhaHora(" TX -> ", pedido);
  // Clearing the device without fpPendente would let a stale partial frame join the new answer.
  if (fpPerfil.LimpaAntesDoPedido) {
    fpDevice.Limpar();
    fpPendente.clear();
  }
  fpDevice.EnviaString(pedido);
}

ByteString TDEDeBALClass::LeResposta(int32_t MillisecTimeOut) {
  const QuadroBalanca& quadro = fpPerfil.Quadro;
  // Without an end marker, one device read is the answer and fpPendente is neither used nor
  // changed.
  if (!quadro.TemFim()) return fpDevice.LeString(MillisecTimeOut, 0, ByteString());
  // A zero or negative time-out still gets one pass, so a frame already whole in fpPendente is
  // returned without reading.
  const uint64_t prazo = MillisecondTick64() + static_cast<uint64_t>(std::max(MillisecTimeOut, 1));
  for (;;) {
    Recorte recorte = CortaQuadros(quadro, fpPendente);
    // Bytes after the cut frame stay for the next call.
    fpPendente = std::move(recorte.Resto);
    if (recorte.Quadro) return std::move(*recorte.Quadro);
    const uint64_t agora = MillisecondTick64();
    // LeEInterpreta catches this and turns it into kPesoErroLeitura.
    if (agora >= prazo) throw EDEDeException("answer incomplete at the time-out");
    fpPendente += fpDevice.LeString(TempoRestante(prazo, agora), 0, ByteString());
  }
}

void TDEDeBALClass::LeEInterpreta(int32_t MillisecTimeOut) {
  fpUltimoPesoLido = kPesoNenhum;
  fpUltimaResposta.clear();
  try {
    fpUltimaResposta = LeResposta(MillisecTimeOut);
    GravaLinhaHora(" RX <- ", fpUltimaResposta);
    // Virtual dispatch, so each model's own interpretation runs here.
    fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
  } catch (const std::exception&) {
    // A time-out, a broken port or a failing hook: the read reports the error code instead.
    fpUltimoPesoLido = kPesoErroLeitura;
  }
}

void TDEDeBALClass::LeSerial(int32_t MillisecTimeOut) {
  LeEInterpreta(MillisecTimeOut);
  // Logged after the read, so the summary shows the error code when the read failed.
  GravaLog(LinhaResumo());
}

double TDEDeBALClass::LePeso(int32_t MillisecTimeOut) {
  switch (fpPerfil.Espera) {
    case EsperaEstavel::Pedindo: return EsperarPesoEstavel(MillisecTimeOut, true);
    case EsperaEstavel::Ouvindo: return EsperarPesoEstavel(MillisecTimeOut, false);
    case EsperaEstavel::Nao: break;
  }
  SolicitarPeso();
  // A single read uses the profile's pause; the wait loop uses the fixed PausaAposPedido.
  DormeMs(fpPerfil.PausaAposPedidoMs);
  LeSerial(MillisecTimeOut);
  return fpUltimoPesoLido;
}

double TDEDeBALClass::EsperarPesoEstavel(int32_t T, bool reenviar) {
  double resultado = kPesoInstavel;
  if (T <= 0) return resultado;
  const uint64_t prazo = MillisecondTick64() + static_cast<uint64_t>(T);
  // Only kPesoInstavel repeats the loop; a weight, kPesoNenhum or kPesoErroLeitura ends it at
  // once.
  while (resultado == kPesoInstavel && MillisecondTick64() < prazo) {
    if (reenviar) {
      SolicitarPeso();
      PausaAposPedido();
    }
    LeSerial(TempoDeLeitura(prazo));
    resultado = fpUltimoPesoLido;
  }
  return resultado;
}

double TDEDeBALClass::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  // Both positions still 0 means no field was set, so no weight is read.
  if (fPosIni == 0 && fPosFim == 0) return kPesoNenhum;
  const std::string campo = AparaControles(Copia(aResposta, fPosIni, fPosFim));
  try {
    // An integer field is divided by 1000, e.g. "1500" becomes 1.5.
    return ConverterPeso(campo, 1000);
  } catch (const EConvertError&) {
    // A field that is not a number is checked for the status letters I, N and S; any other text
    // gives kPesoNenhum.
    return PesoDeStatus(campo, "INS", kPesoNenhum);
  }
}

bool TDEDeBALClass::EnviarPrecoKg(Currency, int32_t) {
  throw EDEDeException(TextoNativo("Modelo " + fpModeloStr + " não possui essa funcionalidade"));
}

}  // namespace balvira
