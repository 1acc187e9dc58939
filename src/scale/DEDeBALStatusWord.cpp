#include "scale/DEDeBALStatusWord.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "device/DEDeDevice.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/logfile.h"
#include "util/text.h"
#include "util/tick.h"
#include "util/weight.h"

namespace balvira {
namespace {

constexpr int kGramas = 1000;
constexpr char SOH = 0x01;
constexpr int32_t kPosIniLibratek = 7;
constexpr int32_t kPosFimLibratek = 9;

using Pos = std::ptrdiff_t;

// The summary line of the listening drivers: " , Resposta: " where the base has " - ".
ByteString ResumoComVirgula(double peso, const ByteString& resposta) {
  return "              UltimoPesoLido: " + FormataReal(peso, SeparadorDecimal()) + " , Resposta: " + resposta;
}

// Status "OL": negative when byte 7 of the answer is "-", otherwise over the limit.
double ForaDoLimite(std::string_view resposta) {
  return resposta.size() >= 7 && resposta[6] == '-' ? kPesoNegativo : kPesoSobrecarga;
}

// Precision and Lenke answers: from the first STX up to, not including, the next CR; without
// an STX, from the first byte through the first CR. Anything before the STX (the tail of an
// earlier frame from a scale that keeps sending) is left out.
struct QuadroSerial {
  std::string bytes;
  bool comStx = false;
};

QuadroSerial QuadroAteCR(std::string_view resposta) {
  const size_t stx = resposta.find(STX);
  if (stx == std::string_view::npos) {
    const size_t cr = resposta.find(CR);
    return {std::string(resposta.substr(0, cr == std::string_view::npos ? cr : cr + 1)), false};
  }
  const size_t cr = resposta.find(CR, stx + 1);
  return {std::string(resposta.substr(stx, cr == std::string_view::npos ? cr : cr - stx)), true};
}

}  // namespace

// ---- Libratek ----------------------------------------------------------------------------

std::string CampoLibratek(const ByteString& resposta, int32_t posIni, int32_t posFim) {
  // The component hands its positions on to every new driver, 0 and 0 unless set; those
  // would leave no field at all.
  if (posIni == 0 && posFim == 0) {
    posIni = kPosIniLibratek;
    posFim = kPosFimLibratek;
  }
  return ComSeparadorDoProcesso(AparaControles(Copia(resposta, posIni, posFim)));
}

double PesoLibratek(const ByteString& resposta, const std::string& campo) {
  const std::string_view status = std::string_view(resposta).substr(0, 2);
  if (status == "ST") return ConverterDecimal(campo);
  if (status == "OL") return ForaDoLimite(resposta);
  if (status == "US") return kPesoInstavel;
  return kPesoNenhum;
}

TDEDeBALLibratek::TDEDeBALLibratek(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {.Quadro = {.Fim = kLF}}) {
  fpModeloStr = "Libratek";
  fPosIni = kPosIniLibratek;
  fPosFim = kPosFimLibratek;
}

void TDEDeBALLibratek::LeSerial(int32_t MillisecTimeOut) {
  fpUltimoPesoLido = kPesoNenhum;
  fpUltimaResposta.clear();
  std::string campo;
  try {
    fpUltimaResposta = LeResposta(MillisecTimeOut);
    GravaLog("- " + CarimboDeTempo("hh:nn:ss:zzz") + " RX <- " + fpUltimaResposta);
    campo = CampoLibratek(fpUltimaResposta, fPosIni, fPosFim);
    fpUltimoPesoLido = PesoLibratek(fpUltimaResposta, campo);
  } catch (const std::exception&) {
    // A time-out, a broken port or a stable answer without a number.
    fpUltimoPesoLido = kPesoErroLeitura;
  }
  GravaLog(ResumoComVirgula(fpUltimoPesoLido, campo));
}

double TDEDeBALLibratek::LePeso(int32_t MillisecTimeOut) {
  fpUltimoPesoLido = kPesoNenhum;
  fpUltimaResposta.clear();
  double ultimo = kPesoNenhum;
  ByteString respostaDoUltimo;
  const uint64_t prazo = MillisecondTick64() + static_cast<uint64_t>(std::max(MillisecTimeOut, 0));
  for (uint64_t agora = MillisecondTick64(); ultimo <= 0 && agora < prazo; agora = MillisecondTick64()) {
    const uint64_t resta = std::min<uint64_t>(prazo - agora, std::numeric_limits<int32_t>::max());
    LeSerial(static_cast<int32_t>(resta));
    // A read that got no answer ran into the deadline: a scale that keeps sending "US" is in
    // motion, not broken, so the status it last sent stands. Only a silent scale is an error.
    if (fpUltimaResposta.empty() && !respostaDoUltimo.empty()) {
      fpUltimoPesoLido = ultimo;
      fpUltimaResposta = respostaDoUltimo;
      break;
    }
    ultimo = fpUltimoPesoLido;
    respostaDoUltimo = fpUltimaResposta;
  }
  return ultimo;
}

// ---- Libratek WT3000IR -------------------------------------------------------------------

TDEDeBALLibratekWT3000IR::TDEDeBALLibratekWT3000IR(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Quadro = {.Fim = kLF}}) {
  fpModeloStr = "Libratek WT3000IR";
}

double TDEDeBALLibratekWT3000IR::InterpretarRepostaPeso(const ByteString& aResposta) {
  const std::string campo = ComSeparadorDoProcesso(AparaControles(Copia(aResposta, 1, 19)));
  const std::string_view status = std::string_view(aResposta).substr(0, 2);
  double peso = kPesoErroLeitura;
  if (status == "ST")
    peso = ConverterDecimal(Copia(campo, 8, 8));
  else if (status == "OL")
    peso = ForaDoLimite(aResposta);
  else if (status == "US")
    peso = kPesoInstavel;
  fpUltimoPesoLido = peso;
  return peso;
}

// ---- Precision ---------------------------------------------------------------------------

TDEDeBALPrecision::TDEDeBALPrecision(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Pedido = {}, .Quadro = {.Fim = kCR}}) {
  fpModeloStr = "Precision";
}

double TDEDeBALPrecision::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  const QuadroSerial q = QuadroAteCR(aResposta);
  // The status letter opens the frame, after the STX when there is one; six bytes of weight
  // follow it.
  const Pos posStatus = q.comStx ? 2 : 1;
  const std::string status = Copia(q.bytes, posStatus, 1);
  std::string campo = AparaControles(Copia(q.bytes, posStatus + 1, 6));
  if (campo.empty()) return kPesoNenhum;
  if (!status.empty() && std::string_view("HILMT").find(status.front()) != std::string_view::npos)
    campo = "-" + campo;
  double peso = 0;
  try {
    peso = ConverterPeso(campo, kGramas);
  } catch (const EConvertError&) {
    return kPesoNenhum;
  }
  const std::string letra = Maiusculas(status);
  if (letra == "G" || letra == "F") return kPesoNenhum;
  if (letra == "A" || letra == "@") return kPesoInstavel;
  if (!letra.empty() && std::string_view("HTMLI").find(letra.front()) != std::string_view::npos)
    return kPesoNegativo;
  return peso;
}

// ---- Lenke LK2500 ------------------------------------------------------------------------

TDEDeBALLenkeLK2500::TDEDeBALLenkeLK2500(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Pedido = {}, .Quadro = {.Inicio = kSTX, .Fim = kCR}}) {
  fpModeloStr = "Lenke LK2500";
}

double TDEDeBALLenkeLK2500::InterpretarRepostaPeso(const ByteString& aResposta) {
  const QuadroSerial q = QuadroAteCR(aResposta);
  // The STX, when there is one, is trimmed off the field.
  std::string campo = AparaControles(Copia(q.bytes, 1, 8));
  if (campo.empty()) return kPesoNenhum;
  if (q.bytes.find("MN") != std::string::npos) campo = "-" + campo;
  double peso = 0;
  try {
    peso = ConverterPeso(campo, kGramas);
  } catch (const EConvertError&) {
    return kPesoNenhum;
  }
  const std::string status = Maiusculas(Copia(q.bytes, 9, 2));
  if (status == "MP") return kPesoInstavel;
  if (status == "MN") return kPesoNegativo;
  return peso;
}

// ---- Lider -------------------------------------------------------------------------------

TDEDeBALLider::TDEDeBALLider(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {.Espera = EsperaEstavel::Ouvindo, .Quadro = {.Inicio = kSOH, .Fim = kSTX}}) {
  fpModeloStr = "Lider";
}

void TDEDeBALLider::LeSerial(int32_t MillisecTimeOut) {
  LeEInterpreta(MillisecTimeOut);
  GravaLog(ResumoComVirgula(fpUltimoPesoLido, fpUltimaResposta));
}

double TDEDeBALLider::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  std::string s = aResposta;
  // The last complete frame, stable or not: up to the last "E" or "I" that an STX closes,
  // from its SOH. An older stable frame must not stand for a scale that now reports motion.
  const Pos A = std::max(UltimaPosicao(std::string{'E', STX}, s), UltimaPosicao(std::string{'I', STX}, s));
  if (A > 0) {
    s = Copia(s, 1, A + 1);
    const Pos B = UltimaPosicao(std::string(1, SOH), s);
    if (B > 0) s = Copia(s, B, std::ssize(s));
  }
  if (!s.empty() && s.front() == SOH) s.erase(0, 1);
  if (!s.empty() && s.back() == STX) s.pop_back();
  std::replace(s.begin(), s.end(), ' ', '0');
  s = ComSeparadorDoProcesso(std::move(s));
  const char estado = s.empty() ? ' ' : s.back();
  if (estado == 'E' || estado == 'I') s.pop_back();
  if (estado == 'I') return kPesoInstavel;
  if (estado != 'E') return kPesoNenhum;
  try {
    return ConverterDecimal(s);
  } catch (const EConvertError&) {
    return kPesoNenhum;
  }
}

}  // namespace balvira
