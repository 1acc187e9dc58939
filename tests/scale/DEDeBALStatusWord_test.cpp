// The status-word and listening drivers: status words and letters, the frames of scales that
// send by themselves, the listening reads through the component against a scale on a pty
// (frames in sequence, a steady stream, silence), and answers no driver may stumble over.
#include "scale/DEDeBALStatusWord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <random>

#include "balanca_teste.h"
#include "support/pty_scale.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/weight.h"

namespace balvira {
namespace {

using test::BalancaDeTeste;
using test::kENQ;
using test::PtyScale;
using enum TDEDeBALModelo;

const std::string STXs(1, '\x02'), SOHs(1, '\x01'), CRs(1, '\r');

using test::CasoResposta;
using test::ConfereTabela;

TEST(DriversDePalavraDeStatus, ClasseENomeDeCadaModelo) {
  BalancaDeTeste bal;
  const std::pair<TDEDeBALModelo, const char*> modelos[] = {
      {balLibratek, "Libratek"},         {balLibratekWT3000IR, "Libratek WT3000IR"},
      {balPrecision, "Precision"},       {balLenkeLK2500, "Lenke LK2500"},
      {balLider, "Lider"},
  };
  for (const auto& [modelo, nome] : modelos) {
    bal->SetModelo(modelo);
    EXPECT_EQ(bal->ModeloStr(), nome);
  }
  bal->SetModelo(balLibratek);
  EXPECT_NE(dynamic_cast<TDEDeBALLibratek*>(&bal->BAL()), nullptr);
  bal->SetModelo(balLider);
  EXPECT_NE(dynamic_cast<TDEDeBALLider*>(&bal->BAL()), nullptr);
}

// ---- Libratek ----------------------------------------------------------------------------

std::string Libratek(const std::string& status, const std::string& peso) { return status + ",GS," + peso + "kg\r\n"; }

TEST(InterpretacaoLibratek, CampoEPalavraDeStatus) {
  struct CasoLibratek {
    std::string resposta;
    int32_t posIni, posFim;
    const char* campo;
    std::optional<double> peso;  // nothing: refused as a stable answer without a number
  };
  DefineSeparadorDecimal(',');
  const CasoLibratek casos[] = {
      {Libratek("ST", "+0001.234"), 7, 9, "+0001,234", 1.234},
      {Libratek("ST", "+0001.234"), 0, 0, "+0001,234", 1.234},  // left at 0: its own 7 and 9
      {Libratek("ST", "+0001.234"), 8, 8, "0001,234", 1.234},
      {Libratek("ST", "+0001.234"), 0, 4, "ST,G", std::nullopt},  // only both at 0 fall back
      {Libratek("ST", "+000A.234"), 7, 9, "+000A,234", std::nullopt},
      {Libratek("US", "+0001.234"), 7, 9, "+0001,234", kPesoInstavel},
      {Libratek("OL", "-9999.999"), 7, 9, "-9999,999", kPesoNegativo},
      {Libratek("OL", "+9999.999"), 7, 9, "+9999,999", kPesoSobrecarga},
      {"OL", 7, 9, "", kPesoSobrecarga},                         // no 7th byte
      {Libratek("st", "+0001.234"), 7, 9, "+0001,234", 0},       // case matters
      {Libratek("NT", "+0001.234"), 7, 9, "+0001,234", 0},
      {"", 7, 9, "", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.resposta) + " " + std::to_string(c.posIni));
    const std::string campo = CampoLibratek(c.resposta, c.posIni, c.posFim);
    EXPECT_EQ(campo, c.campo);
    if (c.peso)
      EXPECT_DOUBLE_EQ(PesoLibratek(c.resposta, campo), *c.peso);
    else
      EXPECT_THROW(PesoLibratek(c.resposta, campo), EConvertError);
  }
}

TEST(InterpretacaoLibratekWT3000IR, PalavraDeStatusEPeso) {
  const std::vector<CasoResposta> casos = {
      {Libratek("ST", "+0001.234"), 1.234},
      {Libratek("ST", "+0001,234"), 1.234},
      {Libratek("US", "+0001.234"), kPesoInstavel},
      {Libratek("OL", "-9999.999"), kPesoNegativo},
      {Libratek("OL", "+9999.999"), kPesoSobrecarga},
      {Libratek("st", "+0001.234"), kPesoErroLeitura},  // not a known status
      {"", kPesoErroLeitura},
  };
  ConfereTabela(balLibratekWT3000IR, casos);
  ConfereTabela(balLibratekWT3000IR, {{Libratek("ST", "+0001,234"), 1.234}}, ".");

  BalancaDeTeste bal;
  TDEDeBALLibratekWT3000IR driver(*bal);
  EXPECT_DOUBLE_EQ(driver.InterpretarRepostaPeso(Libratek("US", "+0001.234")), kPesoInstavel);
  EXPECT_DOUBLE_EQ(driver.UltimoPesoLido(), kPesoInstavel);  // also kept
  EXPECT_THROW(driver.InterpretarRepostaPeso(Libratek("ST", "+000A.234")), EConvertError);
}

TEST(LeituraLibratekWT3000IR, PedeComENQEPesoRuimEErro) {
  PtyScale escala;
  escala.AnswerInTurn(kENQ, {Libratek("ST", "+0001.234"), Libratek("ST", "+000A.234")});
  BalancaDeTeste bal;
  bal.Prepara(balLibratekWT3000IR, escala.Port());
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 1.234);
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), kPesoErroLeitura);  // the bad weight raised inside the read
  EXPECT_EQ(bal->UltimaResposta(), Libratek("ST", "+000A.234"));
  EXPECT_EQ(escala.Received(), kENQ + kENQ);
}

// ---- Precision, Lenke, Lider -------------------------------------------------------------

TEST(InterpretacaoPrecision, LetraDeStatusEPeso) {
  const std::vector<CasoResposta> casos = {
      {"A001234\r", kPesoInstavel},
      {"@001234\r", kPesoInstavel},
      {"G123456\r", 0},                       // whatever the digits
      {"f001234\r", 0},
      {"H001234\r", kPesoNegativo},
      {"t001234\r", kPesoNegativo},
      {" 001234\r", 1.234},
      {"X01,234\r", 1.234},
      {"X01.234\r", 1.234},
      {STXs + "S001234" + CRs, 1.234},        // the weight is in bytes 3 to 8
      {STXs + "A001234" + CRs, kPesoInstavel},  // the status after the STX
      {STXs + "G001234" + CRs, 0},
      {STXs + "M001234" + CRs, kPesoNegativo},
      {"34\r" + STXs + " 001234" + CRs, 1.234},  // the tail of an earlier frame before the STX
      {STXs + "A00A234" + CRs, 0},            // not a number: 0 whatever the status
      {STXs + "S001234", 1.234},              // no CR: to the end
      {STXs, 0},
      {"", 0},
  };
  ConfereTabela(balPrecision, casos);
  ConfereTabela(balPrecision, {{"X01,234\r", 1.234}, {STXs + "S001234" + CRs, 1.234}}, ".");
}

TEST(InterpretacaoLenkeLK2500, PalavraDeStatusEMN) {
  const std::vector<CasoResposta> casos = {
      {STXs + " 001234ST" + CRs, 1.234},
      {STXs + " 01.234ST" + CRs, 1.234},
      {STXs + " 001234MP" + CRs, kPesoInstavel},
      {STXs + " 001234mp" + CRs, kPesoInstavel},
      {STXs + " 001234MN" + CRs, kPesoNegativo},
      {STXs + " 001234STMN" + CRs, -1.234},   // "MN" elsewhere only makes the field negative
      {"34ST\r" + STXs + " 001234ST" + CRs, 1.234},  // the tail of an earlier frame before the STX
      {STXs + " 00A234ST" + CRs, 0},
      {STXs + CRs, 0},
      {"", 0},
  };
  ConfereTabela(balLenkeLK2500, casos);
}

std::string Lider(const std::string& peso, char estado) { return SOHs + peso + estado + STXs; }

TEST(InterpretacaoLider, UltimoQuadroCompleto) {
  const std::vector<CasoResposta> casos = {
      {Lider("  1.234", 'E'), 1.234},          // blanks read as zeros
      {Lider("  1,234", 'E'), 1.234},
      {Lider("  1.234", 'I'), kPesoInstavel},
      {Lider("  1.234", 'X'), 0},
      {Lider("  1.000", 'E') + Lider("  2.500", 'E') + SOHs + "  3.", 2.5},  // the last complete frame
      {Lider("  1.000", 'I') + Lider("  2.500", 'E'), 2.5},
      {Lider("  1.000", 'E') + Lider("  2.500", 'I'), kPesoInstavel},  // the newest frame says moving
      {"  1.234E" + STXs, 1.234},              // no SOH
      {"1,234E", 1.234},                       // no STX
      {Lider("  A.234", 'E'), 0},
      {"E" + STXs, 0},
      {STXs, 0},
      {"", 0},
  };
  ConfereTabela(balLider, casos);
  ConfereTabela(balLider, {{Lider("  1.234", 'E'), 1.234}, {Lider("  1,234", 'E'), 1.234}}, ".");
}

// ---- Listening on a pty ------------------------------------------------------------------

// The component on a scale that sends by itself. The port is opened first: the scale must
// not send before it is in raw mode.
class Escuta : public testing::Test {
 protected:
  void Prepara(TDEDeBALModelo modelo) {
    DefineSeparadorDecimal(',');
    bal.Prepara(modelo, escala.Port());
    bal->SetOnGravarLog([this](const std::string& l, bool&) {
      log.push_back(test::SemHoras(l));
      if (l.find(" RX <- ") != std::string::npos && aposLeitura) aposLeitura();
    });
    bal->SetOnLePeso([this](double peso, const ByteString&) { eventos.push_back(peso); });
    bal->Ativar();
  }
  // Sends frames[0] now and each next one when the driver has read the one before.
  void EmSequencia(std::vector<std::string> frames) {
    sequencia = std::move(frames);
    escala.Send(sequencia[0]);
    aposLeitura = [this] {
      if (++lidos < sequencia.size()) escala.Send(sequencia[lidos]);
    };
  }
  size_t Linhas(const std::string& inicio) const {
    size_t n = 0;
    for (const auto& l : log) n += l.rfind(inicio, 0) == 0;
    return n;
  }

  PtyScale escala;
  BalancaDeTeste bal;
  std::vector<std::string> log;
  std::vector<double> eventos;
  std::vector<std::string> sequencia;
  size_t lidos = 0;
  std::function<void()> aposLeitura;
};

TEST_F(Escuta, LibratekOuveAteOPesoEstavel) {
  Prepara(balLibratek);
  ASSERT_EQ(bal->PosIni(), 0);  // the component handed its own 0 and 0 on
  const std::string instavel = Libratek("US", "+0001.234"), estavel = Libratek("ST", "+0002.500");
  EmSequencia({instavel, instavel, estavel});

  EXPECT_DOUBLE_EQ(bal->LePeso(5000), 2.5);

  EXPECT_EQ(lidos, 3u);
  EXPECT_EQ(escala.Received(), "");  // never asks
  EXPECT_TRUE(test::ContemEmOrdem(log, {
                                           "- hh:nn:ss:zzz RX <- " + test::NoLog(instavel),
                                           "              UltimoPesoLido: -1 , Resposta: +0001,234",
                                           "- hh:nn:ss:zzz RX <- " + test::NoLog(instavel),
                                           "              UltimoPesoLido: -1 , Resposta: +0001,234",
                                           "- hh:nn:ss:zzz RX <- " + test::NoLog(estavel),
                                           "              UltimoPesoLido: 2,5 , Resposta: +0002,500",
                                       }));
  EXPECT_EQ(Linhas(" - hh:nn:ss:zzz TX"), 0u);
  EXPECT_EQ(eventos, std::vector<double>{2.5});
}

TEST_F(Escuta, LibratekInstavelAteOPrazo) {
  Prepara(balLibratek);
  // The next unstable frame is always waiting when a read begins, so the last read before the
  // deadline gets one too.
  const std::string instavel = Libratek("US", "+0001.234");
  escala.Send(instavel);
  aposLeitura = [&] { escala.Send(instavel); };
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_DOUBLE_EQ(bal->LePeso(500), kPesoInstavel);
  // The deadline is kept on a whole-millisecond tick: allow for its rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(495));
  EXPECT_GE(Linhas("- hh:nn:ss:zzz RX <- US"), 2u);  // it kept listening
  EXPECT_EQ(escala.Received(), "");
}

// Frames every 300 ms at 2400 baud against a deadline of 1000 ms: the last read runs into the
// deadline with nothing whole, which must not turn the scale's "US" into a read error. Once the
// scale falls silent, the read is an error again.
TEST_F(Escuta, LibratekEmMovimentoNoPrazoContinuaInstavel) {
  Prepara(balLibratek);
  const std::string instavel = Libratek("US", "+0001.234");
  escala.PaceBytes(2400);
  escala.SendEvery(instavel, 300);
  EXPECT_DOUBLE_EQ(bal->LePeso(1000), kPesoInstavel);
  EXPECT_EQ(bal->UltimaResposta(), instavel);
  EXPECT_EQ(eventos, std::vector<double>{kPesoInstavel});

  escala.StopSending();
  escala.PaceBytes(0);  // returns once a frame still on its way is out
  bal->Device().Limpar();
  EXPECT_DOUBLE_EQ(bal->LePeso(500), kPesoErroLeitura);
}

TEST_F(Escuta, LibratekSobrecargaNegativaContinuaOuvindo) {
  Prepara(balLibratek);
  EmSequencia({Libratek("OL", "-9999.999"), Libratek("ST", "+0000.750")});
  EXPECT_DOUBLE_EQ(bal->LePeso(5000), 0.75);  // a status is not a weight: it listens on
  EXPECT_EQ(lidos, 2u);
  EXPECT_TRUE(test::ContemEmOrdem(log, {"              UltimoPesoLido: -2 , Resposta: -9999,999"}));
}

TEST_F(Escuta, SilencioDaErroDeLeitura) {
  for (TDEDeBALModelo modelo : {balLibratek, balPrecision, balLenkeLK2500}) {
    bal->Desativar();
    bal->SetModelo(modelo);
    Prepara(modelo);
    SCOPED_TRACE(bal->ModeloStr());
    EXPECT_DOUBLE_EQ(bal->LePeso(300), kPesoErroLeitura);
  }
  EXPECT_EQ(escala.Received(), "");
  EXPECT_EQ(log.back(), "              UltimoPesoLido: -9 - Resposta: ");
  EXPECT_GE(Linhas("              UltimoPesoLido: -9 , Resposta: "), 1u);  // Libratek's, with no field
  EXPECT_EQ(Linhas(" - hh:nn:ss:zzz TX"), 0u);
}

TEST_F(Escuta, PrecisionLeOQueChegaSemPedir) {
  Prepara(balPrecision);
  const std::string quadro = STXs + "S001234" + CRs;
  escala.SendEvery(quadro, 50);
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 1.234);
  escala.StopSending();
  EXPECT_EQ(escala.Received(), "");
  EXPECT_EQ(Linhas(" - hh:nn:ss:zzz TX"), 0u);
  EXPECT_EQ(eventos, std::vector<double>{1.234});
}

TEST_F(Escuta, LenkeLeOQueChegaSemPedir) {
  Prepara(balLenkeLK2500);
  escala.SendEvery(STXs + " 001234MN" + CRs, 50);
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), kPesoNegativo);
  escala.StopSending();
  EXPECT_EQ(escala.Received(), "");
  EXPECT_EQ(Linhas(" - hh:nn:ss:zzz TX"), 0u);
}

TEST_F(Escuta, LiderOuveEnquantoInstavel) {
  Prepara(balLider);
  const std::string instavel = Lider("  1.234", 'I'), estavel = Lider("  1.500", 'E');
  EmSequencia({instavel, instavel, estavel});
  EXPECT_DOUBLE_EQ(bal->LePeso(5000), 1.5);
  EXPECT_EQ(lidos, 3u);
  EXPECT_EQ(escala.Received(), "");
  EXPECT_TRUE(test::ContemEmOrdem(log, {
                                           " - hh:nn:ss:zzz RX <- " + test::NoLog(instavel),
                                           "              UltimoPesoLido: -1 , Resposta: " + test::NoLog(instavel),
                                           " - hh:nn:ss:zzz RX <- " + test::NoLog(estavel),
                                           "              UltimoPesoLido: 1,5 , Resposta: " + test::NoLog(estavel),
                                       }));
  EXPECT_EQ(Linhas(" - hh:nn:ss:zzz TX"), 0u);
}

TEST_F(Escuta, LiderMonitoradoPeloTimer) {
  bal->SetMonitorarBalanca(true);
  Prepara(balLider);
  ASSERT_TRUE(bal.Timer().Enabled());
  escala.SendEvery(Lider("  0.250", 'E'), 100);
  ASSERT_TRUE(test::WaitUntil([&] { return bal->Device().BytesParaLer() > 0; }));
  ASSERT_TRUE(bal.Timer().Fire());
  escala.StopSending();
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_DOUBLE_EQ(eventos[0], 0.25);
  EXPECT_TRUE(bal.Timer().Enabled());
  EXPECT_EQ(escala.Received(), "");
}

// ---- Broken answers ----------------------------------------------------------------------

std::vector<std::string> QuadrosInteiros() {
  return {
      Libratek("ST", "+0001.234"), Libratek("OL", "-9999.999"), STXs + "A001234" + CRs, "H001234\r",
      STXs + " 001234MN" + CRs,    Lider("  1.000", 'E') + Lider("  2.5", 'I'),
  };
}

std::vector<std::string> RuidoDeMarcas(size_t quantas, size_t maxPedacos) {
  static const std::vector<std::string> pedacos = {
      "ST", "OL", "US", "MP", "MN", "st", ",GS,", "+", "-", "0", "1", "9", ".", ",", " ", "kg", "\r", "\n",
      STXs, SOHs, "E", "I", "A", "@", "G", "H", std::string(1, '\0'), "\xff", "0001.234"};
  std::mt19937 gerador(1348);
  std::uniform_int_distribution<size_t> quantos(0, maxPedacos), qual(0, pedacos.size() - 1);
  std::vector<std::string> r;
  for (size_t k = 0; k < quantas; ++k) {
    std::string s;
    for (size_t n = quantos(gerador); n > 0; --n) s += pedacos[qual(gerador)];
    r.push_back(std::move(s));
  }
  return r;
}

TEST(RespostasQuebradasDePalavraDeStatus, NenhumDriverTropeca) {
  std::vector<std::string> respostas = RuidoDeMarcas(20000, 20);
  for (const auto& q : QuadrosInteiros())
    for (size_t i = 0; i <= q.size(); ++i)
      for (size_t j = i; j <= q.size(); ++j) respostas.push_back(q.substr(i, j - i));
  respostas.push_back(std::string(64, '\0'));
  std::string grande;
  for (const auto& r : RuidoDeMarcas(4000, 20)) grande += r;
  grande.resize(64 * 1024, ' ');
  respostas.push_back(grande);

  BalancaDeTeste bal;
  TDEDeBALLibratekWT3000IR wt3000ir(*bal);
  TDEDeBALPrecision precision(*bal);
  TDEDeBALLenkeLK2500 lenke(*bal);
  TDEDeBALLider lider(*bal);
  auto finito = [](double peso) { return std::isfinite(peso); };
  for (char separador : {',', '.'}) {
    DefineSeparadorDecimal(separador);
    for (const auto& r : respostas) {
      SCOPED_TRACE(testing::PrintToString(r.substr(0, 80)));
      for (TDEDeBALClass* d : std::initializer_list<TDEDeBALClass*>{&precision, &lenke, &lider}) {
        double peso = 0;
        ASSERT_NO_THROW(peso = d->InterpretarRepostaPeso(r)) << d->ModeloStr();
        ASSERT_TRUE(finito(peso)) << d->ModeloStr();
      }
      // These two may refuse a stable answer without a number, and nothing else.
      try {
        ASSERT_TRUE(finito(wt3000ir.InterpretarRepostaPeso(r)));
      } catch (const EConvertError&) {
        ASSERT_EQ(r.substr(0, 2), "ST");
      }
      for (int32_t pos : {0, 7, 1000}) {
        const std::string campo = CampoLibratek(r, pos, 9);
        try {
          ASSERT_TRUE(finito(PesoLibratek(r, campo)));
        } catch (const EConvertError&) {
          ASSERT_EQ(r.substr(0, 2), "ST");
        }
      }
    }
  }
  DefineSeparadorDecimal(',');
}

}  // namespace
}  // namespace balvira
