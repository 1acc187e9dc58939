#pragma once
// The simulated scale without its wire: what it answers to the bytes it receives, what it
// sends by itself, and the lines it prints about both. The transports and the clock are the
// caller's.

#include <cstdint>
#include <functional>
#include <string>

#include "scale/quadros_simulados.h"

namespace balvira::sim {

class BalancaSimulada {
 public:
  // Every request, frame and event as one printed line.
  using Relato = std::function<void(const std::string& linha)>;

  BalancaSimulada(TDEDeBALModelo modelo, Relato relato);

  TDEDeBALModelo Modelo() const { return modelo_; }
  // > 0: the scale sends a frame by itself this often.
  int32_t PeriodoMs() const { return periodoMs_; }
  void DefinePeriodoMs(int32_t ms) { periodoMs_ = ms; }

  void DefinePeso(double kg);
  void DefineSituacao(SituacaoSimulada s) { leitura_.Situacao = s; }
  void DefineSilenciosa(bool s) { silenciosa_ = s; }
  bool Silenciosa() const { return silenciosa_; }
  // Prices are refused with NAK instead of taken with ACK.
  void DefineRecusaPreco(bool r) { recusaPreco_ = r; }
  // The next frame is `n` bytes of garbage.
  void TrocaProximoQuadroPorLixo(int32_t n) { lixo_ = n; }
  // RX and TX lines are not printed; events (prices, commands) still are.
  void DefineQuieta(bool q) { quieta_ = q; }

  const LeituraSimulada& Leitura() const { return leitura_; }

  // The bytes received; what to send back at once (often nothing).
  ByteString Recebe(const ByteString& bytes);
  // The frame a scale that sends by itself sends now; empty when silent.
  ByteString QuadroPeriodico();

 private:
  ByteString ProximoQuadro();
  bool AtendePreco();
  void AtendeComandos(const ByteString& bytes);
  void Relata(const std::string& linha) const;
  void RelataBytes(const char* rotulo, const ByteString& bytes) const;

  TDEDeBALModelo modelo_;
  Relato relato_;
  ByteString pedido_;
  int32_t periodoMs_ = 0;
  LeituraSimulada leitura_;
  ByteString recebido_;
  bool silenciosa_ = false;
  bool recusaPreco_ = false;
  bool quieta_ = false;
  int32_t lixo_ = 0;
};

}  // namespace balvira::sim
