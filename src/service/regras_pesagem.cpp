#include "service/regras_pesagem.h"

#include <algorithm>
#include <cmath>

namespace balvira::service {
namespace {

// Weights come from decimal text through a double: a difference exactly at the margin must
// count as within it.
constexpr double kFolgaDecimal = 1e-9;

}  // namespace

AjustesPesagem AjustesPesagemDe(const ConfigBalvira& c) {
  return {c.PesoMinimoEnvioKG,       c.MargemToleranciaPesoKG,    c.CompararPesoAnterior,
          c.QtdConsistirPesoZeroMonitor, c.IntervaloZeraPesoAnterior, c.IntervaloPosEnvioPesoAPI};
}

bool RegrasPesagem::Vazia(double valor) const {
  return valor == 0 || (valor > 0 && valor < a_.PesoMinimoKG);
}

void RegrasPesagem::ContaVazia(double valor) {
  // Only empty readings in a row count: a status code or a real weight breaks the row.
  vaziasSeguidas_ = Vazia(valor) ? vaziasSeguidas_ + 1 : 0;
  if (vaziasSeguidas_ >= std::max<int32_t>(a_.LeiturasZero, 1)) anterior_.reset();
}

bool RegrasPesagem::RepeteAnterior(double valor) const {
  return a_.CompararPesoAnterior && anterior_ &&
         std::fabs(valor - *anterior_) <= a_.MargemKG + kFolgaDecimal;
}

bool RegrasPesagem::Leitura(double valor, int64_t agoraMs) {
  if (pausaAteMs_ && agoraMs < *pausaAteMs_) return false;
  pausaAteMs_.reset();
  ContaVazia(valor);
  if (valor <= 0 || valor < a_.PesoMinimoKG) return false;
  if (anterior_ && a_.ZeraAnteriorMs > 0 && agoraMs - ultimoEnvioMs_ >= a_.ZeraAnteriorMs)
    anterior_.reset();
  if (RepeteAnterior(valor)) return false;
  anterior_ = valor;
  ultimoEnvioMs_ = agoraMs;
  if (a_.PausaAposEnvioMs > 0) pausaAteMs_ = agoraMs + a_.PausaAposEnvioMs;
  return true;
}

}  // namespace balvira::service
