#pragma once
// What a simulated scale of each model sends: one row per model with the builder of its
// frame, the states that frame can carry, and whether the scale answers a request or sends by
// itself. The request it answers is the one the model's driver sends, taken from the driver.

#include <cstdint>
#include <string_view>

#include "scale/DEDeBALModelo.h"
#include "util/bytes.h"

namespace balvira {

enum class SituacaoSimulada : uint8_t { Estavel, Instavel, Negativo, Sobrecarga, StatusC, StatusE };

struct LeituraSimulada {
  double Peso = 0;  // kilograms, never below 0; a negative weight is the state Negativo
  SituacaoSimulada Situacao = SituacaoSimulada::Estavel;
  // Counts the frames sent: scales without a status for motion show it as readings that differ.
  uint32_t Sequencia = 0;
};

using TQuadroSimulado = ByteString (*)(const LeituraSimulada&);

struct ModeloSimulado {
  TDEDeBALModelo Modelo;
  TQuadroSimulado Quadro;
  uint8_t Situacoes;         // bit per SituacaoSimulada the frame carries
  int32_t PeriodoMs;         // > 0: sends a frame by itself this often; 0: answers requests
  std::string_view Gatilho;  // the request answered when it is not the driver's own
};

const ModeloSimulado& Simulacao(TDEDeBALModelo modelo);

bool CarregaSituacao(TDEDeBALModelo modelo, SituacaoSimulada situacao);

// The frame for `leitura`; a state the frame cannot carry is sent as a stable weight.
ByteString QuadroSimulado(TDEDeBALModelo modelo, const LeituraSimulada& leitura);

// The bytes the simulated scale answers; empty for a scale that sends by itself.
ByteString PedidoAtendido(TDEDeBALModelo modelo);

// "estavel", "instavel", "negativo", "sobrecarga", "C", "E".
std::string_view NomeSituacao(SituacaoSimulada situacao);

}  // namespace balvira
