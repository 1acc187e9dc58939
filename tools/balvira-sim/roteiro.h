#pragma once
// The script of a simulated scale: steps that hold a weight or a state for a while, and
// instant steps (a burst of garbage, a closed connection). One step a line:
//   1.5s 1.250      a stable weight of 1,250 kg for 1,5 s ("300ms" works too)
//   2s unstable     the weight moving (also: stable, negative, overload)
//   1s 0            an empty platter
//   3s silent       nothing answered or sent
//   garbage 20      the next frame is 20 bytes of garbage instead
//   close           the connection (or the pty) is dropped
// Blank lines and lines starting with "#" are skipped. After the last step the last state
// stays.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scale/quadros_simulados.h"

namespace balvira::sim {

struct Passo {
  enum class Tipo { Peso, Situacao, Silencio, Lixo, Fecha };
  Tipo Acao = Tipo::Peso;
  int32_t DuracaoMs = 0;  // 0 for the instant steps
  double Peso = 0;
  SituacaoSimulada Situacao = SituacaoSimulada::Estavel;
  int32_t Bytes = 0;  // garbage
};

// Raises std::invalid_argument naming the line for a step it does not know.
std::vector<Passo> LeRoteiro(std::string_view texto);

// A state by its name in English or in Portuguese ("unstable", "instavel"...).
std::optional<SituacaoSimulada> SituacaoPorNome(std::string_view nome);

}  // namespace balvira::sim
