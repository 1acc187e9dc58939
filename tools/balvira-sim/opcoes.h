#pragma once
// The command line of balvira-sim. Model and serial options are spelled as balvira-cli
// spells them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scale/quadros_simulados.h"
#include "transporte.h"

namespace balvira::sim {

struct Opcoes {
  bool Ajuda = false;
  bool Versao = false;
  TDEDeBALModelo Modelo = TDEDeBALModelo::balToledo;
  enum class Via { Pty, Tcp, Serial } Transporte = Via::Pty;
  std::string Link;                   // --pty LINK
  std::string Host = "127.0.0.1";     // --tcp
  std::string Porta = "0";            // --tcp; --serial: the device
  ParametrosSerial Serial;
  std::optional<int32_t> PeriodoMs;   // the model's usual rate when not given
  double Peso = 0;
  SituacaoSimulada Situacao = SituacaoSimulada::Estavel;
  std::string Roteiro;                // --script FILE
  bool Fio = false;                   // --wire
  bool Quieta = false;
  bool RecusaPreco = false;           // --nak
};

// Raises std::invalid_argument with a message for the user.
Opcoes LeOpcoes(const std::vector<std::string>& args);

std::string TextoDeAjuda();

}  // namespace balvira::sim
