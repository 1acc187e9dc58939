#include "scale/DEDeBALFilizola.h"

#include <string_view>

#include "util/decimal.h"
#include "util/errors.h"
#include "util/text.h"
#include "util/weight.h"

namespace balvira {
namespace {

constexpr size_t kCampoLongo = 11;
constexpr size_t kDigitosDoCampoLongo = 6;

// The text after the first STX (from the start without one) up to the next ETX, else the next
// CR, else the end of the answer.
std::string_view CampoDoQuadro(std::string_view resposta) {
  const size_t stx = resposta.find(STX);
  const size_t inicio = stx == std::string_view::npos ? 0 : stx + 1;
  size_t fim = resposta.find(ETX, inicio);
  if (fim == std::string_view::npos) fim = resposta.find(CR, inicio);
  if (fim == std::string_view::npos) fim = resposta.size();
  return resposta.substr(inicio, fim - inicio);
}

double ConverteCampo(const std::string& campo) {
  if (campo.size() >= kCampoLongo) return ConverterDecimal(campo.substr(0, kDigitosDoCampoLongo)) / 1000;
  return ConverterPeso(campo, 1000);
}

}  // namespace

TDEDeBALFilizola::TDEDeBALFilizola(TDEDeBAL& AOwner)
    : TDEDeBALClass(AOwner, {.Espera = EsperaEstavel::Pedindo, .Quadro = {.Inicio = kSTX, .Fim = kETXouCR}}) {
  fpModeloStr = "Filizola";
}

double TDEDeBALFilizola::InterpretarRepostaPeso(const ByteString& aResposta) {
  const std::string campo = ComSeparadorDoProcesso(AparaControles(CampoDoQuadro(aResposta)));
  if (campo.empty()) return kPesoNenhum;
  try {
    return ConverteCampo(campo);
  } catch (const EConvertError&) {
    return PesoDeStatus(campo, "INS", kPesoNenhum);
  }
}

}  // namespace balvira
