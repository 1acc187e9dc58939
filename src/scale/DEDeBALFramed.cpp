#include "scale/DEDeBALFramed.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "device/DEDeDevice.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/text.h"
#include "util/weight.h"

namespace balvira {
namespace {

constexpr char kLetrasDeStatus[] = "INS";
constexpr size_t kRespostaLongaMagellan = 20;
constexpr int kBitCentesimosMagellan = 3;

// The weight `converte` reads from a field, or, when the field is no number, the status
// letter that leads `textoDoStatus` (`padrao` for any other letter).
template <class Conversao>
double PesoOuStatus(Conversao converte, std::string_view textoDoStatus, double padrao) {
  try {
    return converte();
  } catch (const EConvertError&) {
    return PesoDeStatus(textoDoStatus, kLetrasDeStatus, padrao);
  }
}

void TiraInicial(std::string& campo, char c) {
  if (!campo.empty() && campo.front() == c) campo.erase(0, 1);
}

// The field after the first "+" (seven bytes), or the whole answer without one; `fechado`
// tells whether it ended with ETX, which is dropped.
std::string CampoAposMais(std::string_view resposta, bool& fechado) {
  const size_t mais = resposta.find('+');
  std::string campo =
      mais == std::string_view::npos ? std::string(resposta) : Copia(resposta, static_cast<std::ptrdiff_t>(mais) + 2, 7);
  fechado = !campo.empty() && campo.back() == ETX;
  if (fechado) campo.pop_back();
  return campo;
}

// The bytes between the first STX (the start without one) and `fim`, empty when `fim`
// stands before it.
std::string EntreStxE(std::string_view resposta, std::ptrdiff_t fim) {
  const std::ptrdiff_t stx = Posicao(STX, resposta);
  return Copia(resposta, stx + 1, fim - stx - 1);
}

std::string CampoCurtoMagellan(std::string_view resposta) {
  if (const std::ptrdiff_t etx = Posicao(ETX, resposta); etx != 0) return EntreStxE(resposta, etx);
  const std::ptrdiff_t cr = Posicao(CR, resposta);
  return EntreStxE(resposta, cr != 0 ? cr : static_cast<std::ptrdiff_t>(resposta.size()) + 1);
}

// As ConverterPeso, but only "." stands for the decimal point: a "," stays what it is, so it
// is a decimal point only where the process's separator is ",".
double ConverterPesoSoPonto(std::string campo, int32_t divisor) {
  const char separador = SeparadorDecimal();
  std::replace(campo.begin(), campo.end(), '.', separador);
  std::optional<double> valor;
  if (campo.find(separador) != std::string::npos) {
    valor = LeDecimal(campo, separador);
  } else if (const std::optional<int32_t> inteiro = LeInteiro(campo)) {
    valor = static_cast<double>(*inteiro) / divisor;
  }
  if (!valor) throw EConvertError("'" + campo + "' is not a valid number");
  return *valor;
}

}  // namespace

// ---- Digitron ------------------------------------------------------------------------------

TDEDeBALDigitron::TDEDeBALDigitron(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {.Quadro = {.Fim = kETX}}) { fpModeloStr = "Digitron"; }

double TDEDeBALDigitron::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoErroLeitura;
  std::string campo = Copia(aResposta, 1, 10);
  TiraInicial(campo, STX);
  campo = campo.substr(0, campo.find(ETX));
  return PesoOuStatus([&] { return ConverterPeso(campo, 100); }, campo, kPesoErroLeitura);
}

// ---- Digitron UL ---------------------------------------------------------------------------

TDEDeBALDigitron_UL::TDEDeBALDigitron_UL(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {}) { fpModeloStr = "Digitron_UL"; }

double TDEDeBALDigitron_UL::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoErroLeitura;
  std::string campo = Copia(aResposta, 1, 8);
  // The status letters come in this order only; each goes once.
  for (char letra : {'D', 'E', 'F', '@'}) TiraInicial(campo, letra);
  return PesoOuStatus([&] { return ConverterPeso(campo, 100); }, campo, kPesoErroLeitura);
}

// ---- Alfa ----------------------------------------------------------------------------------

TDEDeBALAlfa::TDEDeBALAlfa(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {}) { fpModeloStr = "Alfa"; }

double TDEDeBALAlfa::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  const std::string campo = Copia(aResposta, 5, 6);
  return PesoOuStatus([&] { return ConverterPeso(campo, 100); }, AparaControles(aResposta), kPesoNenhum);
}

// ---- Micheletti ----------------------------------------------------------------------------

TDEDeBALMicheletti::TDEDeBALMicheletti(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {}) { fpModeloStr = "Micheletti"; }

double TDEDeBALMicheletti::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  try {
    return ConverterDecimal(AparaControles(Copia(aResposta, 4, 7)));
  } catch (const EConvertError&) {
    return kPesoNenhum;
  }
}

// ---- AFTS ----------------------------------------------------------------------------------

TDEDeBALAFTS::TDEDeBALAFTS(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {}) { fpModeloStr = "AFTS"; }

double TDEDeBALAFTS::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  std::string campo = AparaControles(Copia(aResposta, 2, 7));
  std::reverse(campo.begin(), campo.end());  // the scale sends the last character first
  return PesoOuStatus([&] { return ConverterDecimal(campo); }, campo, kPesoNenhum);
}

// ---- Rinnert -------------------------------------------------------------------------------

TDEDeBALRinnert::TDEDeBALRinnert(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Espera = EsperaEstavel::Pedindo, .Quadro = {.Fim = kETX}}) { fpModeloStr = "Rinnert"; }

double TDEDeBALRinnert::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  bool fechado = false;
  const std::string campo = CampoAposMais(aResposta, fechado);
  return PesoOuStatus([&] { return ConverterDecimal(campo); }, campo, kPesoNenhum);
}

// ---- Muller --------------------------------------------------------------------------------

TDEDeBALMuller::TDEDeBALMuller(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Espera = EsperaEstavel::Pedindo}) { fpModeloStr = "Muller"; }

double TDEDeBALMuller::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  bool fechado = false;
  std::string campo = CampoAposMais(aResposta, fechado);
  if (!fechado) campo = ApenasDigitos(campo);
  return PesoOuStatus([&] { return ConverterDecimal(campo); }, campo, kPesoNenhum);
}

// ---- Marel ---------------------------------------------------------------------------------

TDEDeBALMarelCG62XL::TDEDeBALMarelCG62XL(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Espera = EsperaEstavel::Pedindo}) { fpModeloStr = "Marel"; }

double TDEDeBALMarelCG62XL::InterpretarRepostaPeso(const ByteString& aResposta) {
  // Everything taken from aResposta before UltimaResposta changes: they may be one string.
  const bool vazia = aResposta.empty();
  const std::ptrdiff_t P = UltimaPosicao(std::string_view(&STX, 1), aResposta);
  const std::string campo = AparaControles(Copia(aResposta, P + 14, 9));
  fpUltimaResposta = Copia(aResposta, P, static_cast<std::ptrdiff_t>(aResposta.size()));
  if (vazia) return kPesoErroLeitura;
  return PesoOuStatus([&] { return ConverterPeso(campo, 1); }, campo, kPesoErroLeitura);
}

// ---- Magellan ------------------------------------------------------------------------------

TDEDeBALMagellan::TDEDeBALMagellan(TDEDeBAL& AOwner) : TDEDeBALClass(AOwner, {.Pedido = "W"}) {
  fpModeloStr = "Magellan";
}

double TDEDeBALMagellan::InterpretarRepostaPeso(const ByteString& aResposta) {
  if (aResposta.empty()) return kPesoNenhum;
  std::string campo;
  if (aResposta.size() > kRespostaLongaMagellan) {
    // Each status byte decides for itself: a scale switched back to grams is followed.
    const bool centesimos = BitLigado(static_cast<uint8_t>(aResposta[8]), kBitCentesimosMagellan);
    fpDecimais = centesimos ? 100 : 1000;
    campo = Copia(aResposta, 3, 6);
  } else {
    campo = CampoCurtoMagellan(aResposta);
  }
  campo = AparaControles(campo);
  if (campo.empty()) return kPesoNenhum;
  return PesoOuStatus([&] { return ConverterPesoSoPonto(campo, fpDecimais); }, campo, kPesoNenhum);
}

}  // namespace balvira
