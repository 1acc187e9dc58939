// The window's own reload request against the real service: the text the window shows on
// success depends on this answer.

#include <gtest/gtest.h>

#include "app/pedido_recarga.h"
#include "servico_em_processo.h"

namespace balvira::test {
namespace {

class RecargaDaJanela : public ServicoEmProcesso {};

TEST_F(RecargaDaJanela, PedidoDaJanelaConfirmadoENovoModeloEmVigor) {
  EscreveConfig({{"Service/MonitorarBalancaManual", "N"}});
  Inicia();
  EscreveConfig({{"Service/MonitorarBalancaManual", "N"}, {"Balanca/Modelo", "16"}});
  const ResultadoRecarga r = PedeRecargaParametros(portaServico);
  EXPECT_TRUE(r.Confirmada()) << r.Status << " " << r.Detalhe;
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(Status()["balanca"]["modelo"], "balGenerica");
}

}  // namespace
}  // namespace balvira::test
