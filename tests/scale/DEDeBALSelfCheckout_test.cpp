// The self-checkout commands: one byte each, sent alone, logged after the send.
#include "scale/DEDeBALSelfCheckout.h"

#include <gtest/gtest.h>

#include "balanca_teste.h"
#include "scale/DEDeBALToledo.h"
#include "support/pty_scale.h"

namespace balvira {
namespace {

using test::BalancaDeTeste;
using test::PtyScale;
using enum TDEDeBALModelo;

// The five commands write T, T, Z, L and L in call order, and the three bytes already waiting stay
// buffered, so no command clears the input.
TEST(ComandosSelfCheckout, UmByteCadaSemLimparAEntrada) {
  PtyScale escala;
  BalancaDeTeste bal;
  bal.Prepara(balToledo, escala.Port());
  std::vector<std::string> log;
  bal->Ativar();
  // The hook is set after Ativar so the activation line is not collected.
  bal->SetOnGravarLog([&](const std::string& l, bool&) { log.push_back(test::SemHoras(l)); });
  auto* sc = dynamic_cast<TDEDeBALSelfCheckout*>(&bal->BAL());
  ASSERT_NE(sc, nullptr);

  escala.Send("abc");  // waiting input is none of the commands' business
  ASSERT_TRUE(test::WaitUntil([&] { return bal->Device().BytesParaLer() == 3; }));

  sc->AtivarTara();
  sc->DesativarTara();
  sc->ZerarDispositivo();
  sc->LigarDisplay();
  sc->DesligarDisplay();

  ASSERT_TRUE(escala.WaitReceived(5, 5000));
  // Exactly five bytes: no sixth arrives within 200 ms.
  EXPECT_FALSE(escala.WaitReceived(6, 200));
  EXPECT_EQ(escala.Received(), "TTZLL");
  EXPECT_EQ(bal->Device().BytesParaLer(), 3);
  const std::vector<std::string> esperadas = {
      " - hh:nn:ss:zzz Ativar Tara",       " - hh:nn:ss:zzz Desativar Tara", " - hh:nn:ss:zzz Zerar Dispositivo",
      " - hh:nn:ss:zzz LigarDisplay",      " - hh:nn:ss:zzz DesligarDisplay",
  };
  EXPECT_EQ(log, esperadas);
}

TEST(ComandosSelfCheckout, EnvioQueFalhaNaoGravaLinha) {
  PtyScale escala;
  BalancaDeTeste bal;
  bal.Prepara(balToledo, escala.Port());  // never activated: the port is closed
  int linhas = 0;
  bal->SetOnGravarLog([&](const std::string&, bool&) { ++linhas; });
  // A reference dynamic_cast throws std::bad_cast if the Toledo driver is not a self-checkout one,
  // which fails the test.
  auto& sc = dynamic_cast<TDEDeBALSelfCheckout&>(bal->BAL());
  // The send on the closed port throws before any log line, since each command logs only after its
  // send.
  EXPECT_THROW(sc.ZerarDispositivo(), EDEDeException);
  EXPECT_EQ(linhas, 0);
}

}  // namespace
}  // namespace balvira
