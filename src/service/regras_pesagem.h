#pragma once
// Which readings of the scale become a weighing to post. Pure logic: it sees the readings with
// the moment each one was taken and answers, for each, whether it is a new weighing. The loops
// feed it; it never touches the scale, the clock or the outbox itself.

#include <cstdint>
#include <optional>

#include "util/config_ini.h"

namespace balvira::service {

struct AjustesPesagem {
  double PesoMinimoKG = 0.005;
  double MargemKG = 0.0029;
  bool CompararPesoAnterior = false;
  // Consecutive empty readings that mean the pan was emptied; 0 or less counts as 1.
  int32_t LeiturasZero = 2;
  // After a post, the previous weight is forgotten this long later (0: never by time).
  int32_t ZeraAnteriorMs = 0;
  // After an accepted weight, readings are ignored this long.
  int32_t PausaAposEnvioMs = 1500;
};

AjustesPesagem AjustesPesagemDe(const ConfigBalvira& config);

class RegrasPesagem {
 public:
  explicit RegrasPesagem(AjustesPesagem ajustes = {}) : a_(ajustes) {}

  // New settings keep what the rules remember (the previous weight, the pause).
  void Ajusta(const AjustesPesagem& ajustes) { a_ = ajustes; }

  // One reading (a weight above 0 or a status code) taken at `agoraMs` (any monotonic
  // milliseconds). True when it is a weighing to post.
  bool Leitura(double valor, int64_t agoraMs);

  std::optional<double> PesoAnterior() const { return anterior_; }

 private:
  bool Vazia(double valor) const;
  void ContaVazia(double valor);
  bool RepeteAnterior(double valor) const;

  AjustesPesagem a_;
  std::optional<double> anterior_;
  int64_t ultimoEnvioMs_ = 0;
  int32_t vaziasSeguidas_ = 0;
  std::optional<int64_t> pausaAteMs_;
};

}  // namespace balvira::service
