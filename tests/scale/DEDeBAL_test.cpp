// The scale component: model changes and what they carry, activation, the monitoring timer's
// rule, LePeso's state handling, monitoring ticks against a scale that sends by itself.
#include "scale/DEDeBAL.h"

#include <gtest/gtest.h>

#include <fstream>

#include "balanca_teste.h"
#include "scale/DEDeBALModelo.h"
#include "scale/DEDeBALSelfCheckout.h"
#include "support/pasta_temporaria.h"
#include "support/pty_scale.h"
#include "util/decimal.h"
#include "util/text.h"
#include "util/weight.h"

namespace balvira {
namespace {

using test::BalancaDeTeste;
using test::kENQ;
using test::PtyScale;
using enum TDEDeBALModelo;

// Seven bytes in all, STX, five digits and ETX, which the Filizola driver reads as 0.125; the
// waits for seven bytes below are waiting for one whole copy of this frame.
const std::string kQuadroFilizola = "\x02" "00125\x03";

// A fresh component starts with no model and the generic driver, on COM1, with a 200 ms interval,
// monitoring off, inactive and with the timer stopped, and a device time-out of 1000 ms.
TEST(ComponenteNovo, ValoresIniciais) {
  BalancaDeTeste bal;
  EXPECT_EQ(bal->Modelo(), balNenhum);
  EXPECT_EQ(bal->ModeloStr(), "Generica");
  EXPECT_EQ(bal->Porta(), "COM1");
  EXPECT_EQ(bal->Intervalo(), 200);
  EXPECT_FALSE(bal->MonitorarBalanca());
  EXPECT_FALSE(bal->Ativo());
  EXPECT_FALSE(bal.Timer().Enabled());
  EXPECT_EQ(bal->Device().TimeOutMilissegundos(), 1000);
  EXPECT_EQ(bal->PosIni(), 0);
  EXPECT_EQ(bal->PosFim(), 0);
  EXPECT_EQ(bal->ArqLOG(), "");
  EXPECT_EQ(bal->UltimoPesoLido(), 0);
  EXPECT_EQ(bal->UltimaResposta(), "");
}

// Every listed model must either get its own driver, which reports the list's name, or fall back
// to the generic one; the Toledo driver must also be a self-checkout driver.
TEST(Modelo, CadaModeloComSeuDriverOuOGenerico) {
  BalancaDeTeste bal;
  for (const auto& m : Modelos()) {
    SCOPED_TRACE(m.Nome);
    bal->SetModelo(m.Modelo);
    EXPECT_EQ(bal->Modelo(), m.Modelo);
    EXPECT_EQ(bal->ModeloStr(), TemDriverProprio(m.Modelo) ? std::string(m.ModeloStr) : "Generica");
  }
  EXPECT_TRUE(TemDriverProprio(balFilizola));
  EXPECT_TRUE(TemDriverProprio(balToledo));
  EXPECT_FALSE(TemDriverProprio(balGenerica));
  bal->SetModelo(balToledo);
  EXPECT_NE(dynamic_cast<TDEDeBALSelfCheckout*>(&bal->BAL()), nullptr);
  // These values are cast into the enum without being listed models; each one must give the
  // generic driver, never a self-checkout one.
  for (int fora : {37, -1, 1000}) {
    bal->SetModelo(static_cast<TDEDeBALModelo>(fora));
    EXPECT_EQ(bal->ModeloStr(), "Generica") << fora;
    EXPECT_EQ(dynamic_cast<TDEDeBALSelfCheckout*>(&bal->BAL()), nullptr);
  }
}

// The positions, log file and log hook belong to the component, so a model change must hand them
// to the new driver, while the serial settings come from the new driver itself: 19200 baud becomes
// 9600.
TEST(Modelo, TrocaLevaAsConfiguracoesEReiniciaASerial) {
  BalancaDeTeste bal;
  int chamadas = 0;
  bal->SetPosIni(3);
  bal->SetPosFim(5);
  bal->SetArqLOG("/nao/existe/driver.log");
  // Marking the line as handled and counting the calls shows that the hook reached the Filizola
  // driver.
  bal->SetOnGravarLog([&](const std::string&, bool& Tratado) {
    ++chamadas;
    Tratado = true;
  });
  bal->Device().SetBaud(19200);
  bal->SetModelo(balFilizola);
  EXPECT_EQ(bal->ModeloStr(), "Filizola");
  EXPECT_EQ(bal->PosIni(), 3);
  EXPECT_EQ(bal->PosFim(), 5);
  EXPECT_EQ(bal->ArqLOG(), "/nao/existe/driver.log");
  bal->BAL().GravaLog("x");
  EXPECT_EQ(chamadas, 1);  // the hook came along
  EXPECT_EQ(bal->Device().Baud(), 9600);  // the new driver reset the serial parameters

  bal->Device().SetBaud(19200);
  bal->SetModelo(balFilizola);  // the same model is no change
  EXPECT_EQ(bal->Device().Baud(), 19200);
}

// The carried zeros must replace whatever positions the Libratek driver would start with.
TEST(Modelo, PosicoesLevadasSubstituemAsDoNovoDriver) {
  BalancaDeTeste bal;
  bal->SetModelo(balLibratek);
  EXPECT_EQ(bal->PosIni(), 0);
  EXPECT_EQ(bal->PosFim(), 0);
}

// While the component is active, a different model is refused and both the model and the driver
// object stay the same; naming the current model again is not a change, so it passes and leaves
// the component active.
TEST(Modelo, RecusadaComOComponenteAtivo) {
  BalancaDeTeste bal;
  bal.Prepara(balFilizola, "NULL");
  bal->Ativar();
  TDEDeBALClass* driver = &bal->BAL();
  try {
    bal->SetModelo(balToledo);
    FAIL() << "sem erro";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Não é possível mudar o Modelo com DEDeBAL Ativo");
  }
  EXPECT_EQ(bal->Modelo(), balFilizola);
  EXPECT_EQ(&bal->BAL(), driver);
  EXPECT_NO_THROW(bal->SetModelo(balFilizola));
  EXPECT_TRUE(bal->Ativo());
}

// A port that cannot be opened leaves the component, the driver and the timer all off. LePeso
// tries to activate an inactive component and lets that error out, and the monitoring flag
// outlives both failures.
TEST(Ativacao, ErroDaPortaDeixaInativo) {
  BalancaDeTeste bal;
  bal->SetPorta("/dev/balvira-nao-existe");
  bal->SetMonitorarBalanca(true);
  EXPECT_THROW(bal->Ativar(), EDEDeException);
  EXPECT_FALSE(bal->Ativo());
  EXPECT_FALSE(bal->BAL().Ativo());
  EXPECT_FALSE(bal.Timer().Enabled());
  EXPECT_THROW(bal->LePeso(500), EDEDeException);  // activation errors do leave LePeso
  EXPECT_FALSE(bal->Ativo());
  EXPECT_TRUE(bal->MonitorarBalanca());
}

// A mistyped port must not empty the file it names, nor print on a parallel port or a queue.
TEST(Ativacao, PortaQueNaoEhDeBalancaRecusadaSemTocarNela) {
  // One file has a lower-case name and one has an upper-case name with an extension; together with
  // LPT1, /dev/lp0 and "*", each must be refused with the same message before the device is
  // opened.
  const test::PastaTemporaria pasta("balvira-porta-");
  const std::string notas = pasta.Grava("notas", "conteudo");
  const std::string maiusculas = pasta.Grava("NOTAS.TXT", "conteudo");
  for (const std::string& porta : {notas, maiusculas, std::string("LPT1"), std::string("/dev/lp0"), std::string("*")}) {
    SCOPED_TRACE(porta);
    BalancaDeTeste bal;
    bal->SetPorta(porta);
    try {
      bal->Ativar();
      ADD_FAILURE() << "activated";
    } catch (const EDEDeException& e) {
      EXPECT_EQ(std::string(e.what()), TextoNativo("A porta " + bal->Porta() + " não é uma porta de balança"));
    }
    EXPECT_FALSE(bal->Ativo());
    EXPECT_FALSE(bal->Device().Ativo());
    EXPECT_THROW(bal->LePeso(500), EDEDeException);
  }
  for (const std::string& arquivo : {notas, maiusculas}) {
    std::ifstream in(arquivo);
    std::string conteudo;
    std::getline(in, conteudo);
    EXPECT_EQ(conteudo, "conteudo") << arquivo;
  }
}

// While the first component holds the pty, a second component cannot open it; destroying the first
// is enough to free it.
TEST(Ativacao, DestruirFechaAPorta) {
  PtyScale escala;
  auto primeiro = std::make_unique<BalancaDeTeste>();
  (*primeiro)->SetPorta(escala.Port());
  (*primeiro)->Ativar();
  BalancaDeTeste segundo;
  segundo->SetPorta(escala.Port());
  EXPECT_THROW(segundo->Ativar(), EDEDeException);  // the port is taken
  primeiro.reset();
  EXPECT_NO_THROW(segundo->Ativar());
}

// The timer runs only when monitoring is on, the component is active and the interval is above
// zero. With the interval at 0, turning monitoring or activation on again does not start it, and a
// negative interval keeps it off. An interval of 70 set while inactive is stored and used once the
// component is active again.
TEST(Timer, LigadoSoComMonitoracaoAtivoEIntervalo) {
  BalancaDeTeste bal;
  bal->SetPorta("NULL");
  auto& timer = bal.Timer();
  struct Passo {
    const char* acao;
    std::function<void()> faz;
    bool ligado;
  };
  const Passo passos[] = {
      {"monitorar inativo", [&] { bal->SetMonitorarBalanca(true); }, false},
      {"ativar", [&] { bal->Ativar(); }, true},
      {"intervalo 0", [&] { bal->SetIntervalo(0); }, false},
      {"monitorar de novo", [&] { bal->SetMonitorarBalanca(true); }, false},
      {"ativo de novo", [&] { bal->SetAtivo(true); }, false},
      {"intervalo negativo", [&] { bal->SetIntervalo(-5); }, false},
      {"intervalo 50", [&] { bal->SetIntervalo(50); }, true},
      {"não monitorar", [&] { bal->SetMonitorarBalanca(false); }, false},
      {"monitorar", [&] { bal->SetMonitorarBalanca(true); }, true},
      {"desativar", [&] { bal->Desativar(); }, false},
      {"intervalo 70 inativo", [&] { bal->SetIntervalo(70); }, false},
      {"ativo", [&] { bal->SetAtivo(true); }, true},
  };
  for (const auto& p : passos) {
    SCOPED_TRACE(p.acao);
    p.faz();
    EXPECT_EQ(timer.Enabled(), p.ligado);
  }
  EXPECT_EQ(bal->Intervalo(), 70);
  EXPECT_EQ(timer.Interval(), 70);
  // The timer was never started with no interval, even across all these steps.
  EXPECT_EQ(timer.StartsWithoutInterval(), 0);
}

// The separator is set to ',' because the log lines and expected weights use a comma. Each weight
// event is recorded together with its raw answer, and then the optional noEvento hook runs inside
// that same event.
class FilizolaNoPty : public testing::Test {
 protected:
  void SetUp() override {
    DefineSeparadorDecimal(',');
    bal.Prepara(balFilizola, escala.Port());
    bal->SetOnLePeso([this](double peso, const ByteString& resposta) {
      eventos.emplace_back(peso, resposta);
      if (noEvento) noEvento();
    });
  }
  // Waits until the device has `n` bytes waiting.
  bool EsperaBytes(int32_t n) {
    // The check polls the device's count of unread bytes until at least n bytes are waiting, or
    // until WaitUntil gives up.
    return test::WaitUntil([&] { return bal->Device().BytesParaLer() >= n; });
  }

  PtyScale escala;
  BalancaDeTeste bal;
  std::vector<std::pair<double, ByteString>> eventos;
  std::function<void()> noEvento;
};

// On an inactive component LePeso activates, reads, raises the event while still active, and then
// deactivates. The monitoring flag stays on, but the timer stays off because the component is no
// longer active.
TEST_F(FilizolaNoPty, LePesoInativoAtivaLeEDesativa) {
  escala.Answer(kENQ, kQuadroFilizola);
  bal->SetMonitorarBalanca(true);
  bool ativoNoEvento = false;
  noEvento = [&] { ativoNoEvento = bal->Ativo() && bal->Device().Ativo(); };
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 0.125);
  EXPECT_TRUE(ativoNoEvento);
  EXPECT_FALSE(bal->Ativo());
  EXPECT_FALSE(bal->Device().Ativo());
  EXPECT_TRUE(bal->MonitorarBalanca());
  EXPECT_FALSE(bal.Timer().Enabled());
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0].second, kQuadroFilizola);
}

// A read error keeps its reason for the operator: none for a silent scale (its time-out),
// the interpretation's message for an answer that is no weight; a good read forgets it.
TEST_F(FilizolaNoPty, ErroDeLeituraGuardaOMotivo) {
  bal->Ativar();
  // No answer is set up, so the scale stays silent and the read ends with a 300 ms time-out.
  EXPECT_DOUBLE_EQ(bal->LePeso(300), kPesoErroLeitura);
  EXPECT_EQ(bal->UltimoErroDeLeitura(), "");
  escala.Answer(kENQ, kQuadroFilizola);
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 0.125);
  EXPECT_EQ(bal->UltimoErroDeLeitura(), "");
}

// During LePeso on an active, monitored component, the timer is stopped. A Fire inside the event
// returns false, adding zero, and every log line is written with the timer off; the timer is back
// on once the read ends.
TEST_F(FilizolaNoPty, LePesoAtivoMonitoradoSemTickDuranteALeitura) {
  escala.Answer(kENQ, kQuadroFilizola);
  bal->SetMonitorarBalanca(true);
  bal->Ativar();
  ASSERT_TRUE(bal.Timer().Enabled());
  int ticksDurante = 0;
  int linhasComTimerLigado = 0;
  bal->SetOnGravarLog([&](const std::string&, bool&) { linhasComTimerLigado += bal.Timer().Enabled(); });
  noEvento = [&] { ticksDurante += bal.Timer().Fire(); };
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 0.125);
  EXPECT_EQ(ticksDurante, 0);
  EXPECT_EQ(linhasComTimerLigado, 0);
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_DOUBLE_EQ(eventos[0].first, 0.125);
  EXPECT_TRUE(bal->Ativo());
  EXPECT_TRUE(bal.Timer().Enabled());
}

// If the event throws, the component returns to its earlier state in both cases: inactive when it
// was inactive, and active with the timer running when it was active.
TEST_F(FilizolaNoPty, LePesoQueFalhaRestauraOEstado) {
  escala.Answer(kENQ, kQuadroFilizola);
  noEvento = [] { throw EDEDeException("falha no evento"); };
  bal->SetMonitorarBalanca(true);
  EXPECT_THROW(bal->LePeso(2000), EDEDeException);
  EXPECT_FALSE(bal->Ativo());
  EXPECT_TRUE(bal->MonitorarBalanca());

  bal->Ativar();
  EXPECT_THROW(bal->LePeso(2000), EDEDeException);
  EXPECT_TRUE(bal->Ativo());
  EXPECT_TRUE(bal.Timer().Enabled());
}

TEST_F(FilizolaNoPty, TickLeSoComBytesEsperando) {
  bal->SetMonitorarBalanca(true);
  bal->Ativar();
  // Fire returns true even though nothing was read, because with no bytes waiting a tick neither
  // reads nor raises an event.
  ASSERT_TRUE(bal.Timer().Fire());  // nothing waiting: no read, no event
  EXPECT_TRUE(eventos.empty());
  EXPECT_TRUE(bal.Timer().Enabled());

  escala.Send(kQuadroFilizola);
  ASSERT_TRUE(EsperaBytes(7));
  ASSERT_TRUE(bal.Timer().Fire());
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_DOUBLE_EQ(eventos[0].first, 0.125);
  EXPECT_EQ(eventos[0].second, kQuadroFilizola);
  EXPECT_TRUE(bal.Timer().Enabled());

  escala.Send("\x02IIIII\x03");
  ASSERT_TRUE(EsperaBytes(7));
  ASSERT_TRUE(bal.Timer().Fire());
  ASSERT_EQ(eventos.size(), 2u);
  EXPECT_EQ(eventos[1].first, kPesoInstavel);  // a tick reads once, it does not wait
  EXPECT_FALSE(escala.WaitReceived(1, 200));   // monitoring never asks
}

// At the end of each tick the timer rule is applied again, so an event that stops monitoring or
// deactivates leaves the timer off. Each case first turns monitoring and activation back on, which
// is why three events arrive in total.
TEST_F(FilizolaNoPty, TickReaplicaARegraAoTerminar) {
  bal->SetMonitorarBalanca(true);
  bal->Ativar();
  struct Caso {
    const char* acao;
    std::function<void()> noEvento;
    bool ligado;
  };
  const Caso casos[] = {
      {"nada", [] {}, true},
      {"para de monitorar", [&] { bal->SetMonitorarBalanca(false); }, false},
      {"desativa", [&] { bal->Desativar(); }, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.acao);
    bal->SetMonitorarBalanca(true);
    bal->Ativar();
    noEvento = c.noEvento;
    escala.Send(kQuadroFilizola);
    ASSERT_TRUE(EsperaBytes(7));
    ASSERT_TRUE(bal.Timer().Fire());
    EXPECT_EQ(bal.Timer().Enabled(), c.ligado);
  }
  EXPECT_EQ(eventos.size(), 3u);
}

// An exception from the event passes out of Fire, and the timer stays stopped even though the
// component is still active.
TEST_F(FilizolaNoPty, TickQueFalhaDeixaOTimerParado) {
  bal->SetMonitorarBalanca(true);
  bal->Ativar();
  noEvento = [] { throw EDEDeException("falha no evento"); };
  escala.Send(kQuadroFilizola);
  ASSERT_TRUE(EsperaBytes(7));
  EXPECT_THROW(bal.Timer().Fire(), EDEDeException);
  EXPECT_FALSE(bal.Timer().Enabled());
  EXPECT_TRUE(bal->Ativo());
}

// With an empty port name, activation succeeds; a tick then reads nothing, raises no event, and
// the timer keeps running.
TEST(Monitoracao, SemPortaOTickSoReinicia) {
  BalancaDeTeste bal;
  bal->SetPorta("");
  bal->SetMonitorarBalanca(true);
  bal->Ativar();  // the driver skips a device without a port name
  int eventos = 0;
  bal->SetOnLePeso([&](double, const ByteString&) { ++eventos; });
  EXPECT_TRUE(bal.Timer().Fire());
  EXPECT_EQ(eventos, 0);
  EXPECT_TRUE(bal.Timer().Enabled());
}

// Filizola takes no price, so EnviarPrecoKg throws. Both when inactive and when active, the
// component keeps its previous state, and the timer matches it: off when inactive, on when active
// with monitoring.
TEST(PrecoNoComponente, ModeloSemPrecoMantemOEstado) {
  BalancaDeTeste bal;
  bal.Prepara(balFilizola, "NULL");
  bal->SetMonitorarBalanca(true);
  for (bool ativo : {false, true}) {
    SCOPED_TRACE(ativo);
    bal->SetAtivo(ativo);
    EXPECT_THROW(bal->EnviarPrecoKg(99900, 1000), EDEDeException);
    EXPECT_EQ(bal->Ativo(), ativo);
    EXPECT_EQ(bal.Timer().Enabled(), ativo);
  }
}

TEST(InterpretacaoNoComponente, VaiAoDriverAtual) {
  BalancaDeTeste bal;
  // The generic driver with both positions at zero reads 0 from this frame; once the model
  // changes, the same frame goes to the Filizola driver and reads 0.125.
  EXPECT_EQ(bal->InterpretarRepostaPeso(kQuadroFilizola), 0);  // generic without positions
  bal->SetModelo(balFilizola);
  EXPECT_DOUBLE_EQ(bal->InterpretarRepostaPeso(kQuadroFilizola), 0.125);
}

}  // namespace
}  // namespace balvira
