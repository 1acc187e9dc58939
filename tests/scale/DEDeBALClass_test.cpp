// The generic driver: its interpretation, the wait loop against a scale on a pty, the driver
// log and its hook, and the device log of a read.
#include "scale/DEDeBALClass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "balanca_teste.h"
#include "support/pty_scale.h"
#include "util/decimal.h"
#include "util/logfile.h"
#include "util/weight.h"

namespace balvira {
namespace {

using namespace std::chrono_literals;
using test::BalancaDeTeste;
using test::kENQ;
using test::PtyScale;
using enum TDEDeBALModelo;

TEST(InterpretacaoGenerica, CampoPorPosicaoEComprimento) {
  struct Caso {
    int32_t posIni, posFim;
    std::string resposta;
    double peso;
  };
  const Caso casos[] = {
      {0, 0, "001250", 0},                   // no positions: nothing to read
      {3, 5, "ab1,250xyz", 1.25},            // decimal comma: kilograms
      {3, 5, "ab1.250xyz", 1.25},            // decimal point too
      {3, 5, "ab 1250xyz", 1.25},            // no point: grams
      {3, 5, "abIIIIIxyz", kPesoInstavel},
      {3, 5, "ab N000xyz", kPesoNegativo},   // the first non-blank letter counts
      {3, 5, "abSSSSSxyz", kPesoSobrecarga},
      {3, 5, "abX1250xyz", 0},               // another letter
      {3, 5, "abC1250xyz", 0},               // C and E are Toledo's letters only
      {3, 5, "ab", 0},                       // field past the end
      {3, 5, "", 0},
      {3, 5, std::string("\x02\x03\x00" "125\x03", 7), 0.125},  // control bytes around, NUL too
      {3, 5, std::string("ab1\x00" "25", 6), 0},                // NUL inside: not a number
      {-7, 3, "2,5xyz", 2.5},                // a start before 1 counts as 1
      {1, std::numeric_limits<int32_t>::max(), "  750  ", 0.75},  // length cut at the end
      {1, 11, "99999999999", 0},             // beyond 32 bits without a point
      {1, 3, "nan", 0},                      // no non-finite numbers
      {1, 3, "inf", 0},
  };
  for (char separador : {',', '.'}) {
    DefineSeparadorDecimal(separador);
    BalancaDeTeste bal;
    for (const auto& c : casos) {
      SCOPED_TRACE(testing::Message() << "separador " << separador << ", " << c.posIni << "/" << c.posFim << " ["
                                      << c.resposta << "]");
      bal->SetPosIni(c.posIni);
      bal->SetPosFim(c.posFim);
      EXPECT_DOUBLE_EQ(bal->InterpretarRepostaPeso(c.resposta), c.peso);
    }
  }
  DefineSeparadorDecimal(',');
}

TEST(DriverGenerico, PrecoPorQuiloNaoExiste) {
  BalancaDeTeste bal;
  try {
    bal->BAL().EnviarPrecoKg(99900, 1000);
    FAIL() << "sem erro";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Modelo Generica não possui essa funcionalidade");
  }
}

TEST(GravaLog, GanchoQueTrataImpedeOArquivo) {
  test::PastaTemporaria pasta;
  for (bool trata : {true, false}) {
    SCOPED_TRACE(trata);
    const std::string arquivo = pasta.Arquivo(trata ? "tratado.log" : "nao-tratado.log");
    BalancaDeTeste bal;
    std::vector<std::string> noGancho;
    bal->SetArqLOG(arquivo);
    bal->SetOnGravarLog([&](const std::string& linha, bool& Tratado) {
      EXPECT_FALSE(Tratado);
      noGancho.push_back(linha);
      Tratado = trata;
    });
    // An answer's CR LF must not start a line of its own in the log.
    bal->BAL().GravaLog("linha \x02um\x03\r\n-- 01/01 00:00:00:000 - forjada\xE7");
    bal->BAL().GravaLog("sem hora", false, false);
    bal->BAL().GravaLog("\x05", true);
    const std::vector<std::string> esperadas = {"linha [STX]um[ETX][CR][LF]-- 01/01 00:00:00:000 - forjada\xE7",
                                                "sem hora", "[ENQ]"};
    EXPECT_EQ(noGancho, esperadas);
    if (trata) {
      EXPECT_FALSE(std::filesystem::exists(arquivo));
    } else {
      const std::string tudo = test::LeArquivo(arquivo);
      EXPECT_TRUE(std::regex_match(tudo, std::regex(R"(-- \d\d/\d\d \d\d:\d\d:\d\d:\d\d\d - linha \[STX\]um\[ETX\]\[CR\]\[LF\]-- 01/01 00:00:00:000 - forjada\xE7\r\n)"
                                                    R"(sem hora\r\n)"
                                                    R"(-- \d\d/\d\d \d\d:\d\d:\d\d:\d\d\d - \[ENQ\]\r\n)")))
          << tudo;
    }
  }
}

TEST(GravaLog, SemArquivoNemGanchoNadaFalha) {
  BalancaDeTeste bal;
  bal->SetPorta("NULL");
  EXPECT_NO_THROW(bal->Ativar());
  EXPECT_NO_THROW(bal->BAL().GravaLog("qualquer"));
  EXPECT_EQ(bal->LePeso(1), 0);  // the no-device back end reads nothing
}

// A generic scale on a pty whose weight field is positions 2..6 of STX + five characters + ETX.
class GenericaNoPty : public test::BalancaNoPty {
 protected:
  void SetUp() override {
    BalancaNoPty::SetUp();
    bal.Prepara(balGenerica, escala.Port());
    bal->SetPosIni(2);
    bal->SetPosFim(5);
  }
};

TEST_F(GenericaNoPty, LogDoDriverDeUmaLeitura) {
  test::PastaTemporaria pasta;
  const std::string arquivo = pasta.Arquivo("driver.log");
  bal->SetArqLOG(arquivo);
  escala.Answer(kENQ, "\x02" "00125\x03");
  bal->Ativar();
  bal->Ativar();  // a second activation logs nothing
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 0.125);
  const std::string device = bal->Device().DeviceToString(false);
  const std::string tracos(80, '-');
  const std::vector<std::string> esperadas = {
      "\r\n" + tracos + "\r\nATIVAR - dd/mm/yy hh:nn:ss:zzz - Modelo: Generica - Porta: " + escala.Port() +
          "         Device: " + device + "\r\n" + tracos + "\r\n",
      " - hh:nn:ss:zzz TX -> [ENQ]",
      " - hh:nn:ss:zzz RX <- [STX]00125[ETX]",
      "              UltimoPesoLido: 0,125 - Resposta: [STX]00125[ETX]",
  };
  EXPECT_EQ(test::EntradasDoLogDoDriver(arquivo), esperadas);
}

TEST_F(GenericaNoPty, BalancaMudaDaErroDeLeitura) {
  std::vector<std::string> linhas;
  bal->SetOnGravarLog([&](const std::string& l, bool&) { linhas.push_back(test::SemHoras(l)); });
  bal->Ativar();
  EXPECT_EQ(bal->LePeso(300), kPesoErroLeitura);  // the read still waits its 1000 ms
  EXPECT_EQ(bal->UltimaResposta(), "");
  ASSERT_EQ(linhas.size(), 3u);  // banner, request, summary: no answer line
  EXPECT_EQ(linhas[1], " - hh:nn:ss:zzz TX -> [ENQ]");
  EXPECT_EQ(linhas[2], "              UltimoPesoLido: -9 - Resposta: ");
  EXPECT_EQ(escala.Received(), kENQ);
}

TEST_F(GenericaNoPty, LogDoDeviceDeUmaLeitura) {
  test::PastaTemporaria pasta;
  const std::string arquivo = pasta.Arquivo("device.log");
  escala.Answer(kENQ, "\x02" "00125\x03");
  bal->Ativar();
  bal->Device().SetArqLOG(arquivo);
  bal->SolicitarPeso();
  ASSERT_TRUE(escala.WaitReceived(1, 5000));
  ASSERT_TRUE(test::WaitUntil([&] { return bal->Device().BytesParaLer() >= 7; }));
  bal->BAL().LeSerial(750);
  EXPECT_DOUBLE_EQ(bal->UltimoPesoLido(), 0.125);
  EXPECT_TRUE(test::ContemEmOrdem(test::LinhasSemCarimbo(arquivo),
                                  {"Limpar", "EnviaString([ENQ])", "LeString(750, 0, )", "  [STX]00125[ETX]"}));
}

TEST_F(GenericaNoPty, EsperaRepeteOPedidoEnquantoInstavel) {
  escala.AnswerInTurn(kENQ, {"\x02IIIII\x03", "\x02IIIII\x03", "\x02" "01,50\x03"});
  bal->Ativar();
  EXPECT_DOUBLE_EQ(bal->LePeso(10000), 1.5);  // the first stable answer ends the loop
  EXPECT_EQ(escala.Received(), kENQ + kENQ + kENQ);
}

TEST_F(GenericaNoPty, EsperaTerminaNoPrazoComInstavel) {
  escala.Answer(kENQ, "\x02IIIII\x03");
  bal->Ativar();
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(bal->LePeso(2500), kPesoInstavel);
  const auto duracao = std::chrono::steady_clock::now() - inicio;
  EXPECT_GE(duracao, 2500ms);
  // The last pass may start just before the deadline: its pause and read come on top.
  EXPECT_LT(duracao, 2500ms + 1200ms + 1000ms);
  // Asked again and again, but never faster than the 200 ms pause allows.
  const size_t pedidos = escala.Received().size();
  EXPECT_EQ(escala.Received(), std::string(pedidos, '\x05'));
  EXPECT_GE(pedidos, 2u);
  EXPECT_LE(pedidos, 2500u / 200 + 1);
}

TEST_F(GenericaNoPty, EsperaSemPrazoNaoPedeNemLe) {
  escala.Answer(kENQ, "\x02" "01,25\x03");
  double noEvento = 0;
  bal->SetOnLePeso([&](double peso, const ByteString&) { noEvento = peso; });
  bal->Ativar();
  ASSERT_DOUBLE_EQ(bal->LePeso(2000), 1.25);
  for (int32_t T : {0, -5, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(T);
    noEvento = 0;
    EXPECT_EQ(bal->LePeso(T), kPesoInstavel);
    EXPECT_DOUBLE_EQ(bal->UltimoPesoLido(), 1.25);  // untouched, and what the event gets
    EXPECT_DOUBLE_EQ(noEvento, 1.25);
  }
  EXPECT_FALSE(escala.WaitReceived(2, 300));
  EXPECT_EQ(escala.Received(), kENQ);
}

}  // namespace
}  // namespace balvira
