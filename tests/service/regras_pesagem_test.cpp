// The posting table: reading sequences and the weighings they give. docs/service-posting.md
// shows the same table.

#include "service/regras_pesagem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace balvira::service {
namespace {

struct Caso {
  std::string nome;
  AjustesPesagem ajustes;
  // Readings 100 ms apart.
  std::vector<double> leituras;
  std::vector<double> postados;
};

// These are the table's shared settings. Readings under PesoMinimoKG 0.005 count as an empty pan,
// and the pan is empty only after LeiturasZero 2 such readings in a row. So {1.25, 0, 1.25} posts
// once, while {1.25, 0.004, 0.001, 1.25} posts twice.
AjustesPesagem Compara(bool compara, int32_t zeraMs = 0, int32_t pausaMs = 0) {
  AjustesPesagem a;
  a.PesoMinimoKG = 0.005;
  // Sits just under 0.003 so the margin cases bracket it: 1.0029 and 0.9971 repeat 1.0, while
  // 1.003 and 0.9 post.
  a.MargemKG = 0.0029;
  a.CompararPesoAnterior = compara;
  a.LeiturasZero = 2;
  // With 300, five equal readings 100 ms apart post twice; with 0 they post once.
  a.ZeraAnteriorMs = zeraMs;
  // With comparison off, 250 turns five stable equal readings 100 ms apart into two posts.
  a.PausaAposEnvioMs = pausaMs;
  return a;
}

// Lets gtest name a failing parameter instead of dumping the struct's bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class TabelaDePostagem : public ::testing::TestWithParam<Caso> {};

// Each case starts from a fresh RegrasPesagem at time 0. The clock moves 100 ms after every
// reading, and a reading counts as posted exactly when Leitura returns true.
TEST_P(TabelaDePostagem, LeiturasDaoAsPesagens) {
  const Caso& c = GetParam();
  RegrasPesagem regras(c.ajustes);
  std::vector<double> postados;
  int64_t agora = 0;
  for (const double v : c.leituras) {
    if (regras.Leitura(v, agora)) postados.push_back(v);
    agora += 100;
  }
  EXPECT_EQ(postados, c.postados);
}

// The last argument turns case names into test names, so each nome must be unique and made only of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Regras, TabelaDePostagem,
    ::testing::Values(
        Caso{"ProdutoColocado", Compara(true), {0, 0, 1.25}, {1.25}},
        Caso{"ProdutoEmRepouso", Compara(true), {1.25, 1.25, 1.25, 1.25}, {1.25}},
        Caso{"DoisIguaisComPratoVazioEntre", Compara(true), {1.25, 1.25, 0, 0, 1.25}, {1.25, 1.25}},
        Caso{"UmZeroSoNaoEsvazia", Compara(true), {1.25, 0, 1.25}, {1.25}},
        Caso{"ZerosInterrompidosPorStatusNaoEsvaziam", Compara(true), {1.25, 0, -1, 0, 1.25}, {1.25}},
        Caso{"AbaixoDoMinimoContaComoVazio", Compara(true), {1.25, 0.004, 0.001, 1.25}, {1.25, 1.25}},
        Caso{"AbaixoDoMinimoNuncaPostado", Compara(false), {0.004, 0.001, 0.0049}, {}},
        Caso{"InstavelAteEstabilizar", Compara(true), {-1, -1, -1, 2.5}, {2.5}},
        Caso{"CodigosDeStatusNuncaPostados", Compara(false), {0, -1, -2, -9, -10, -11, -12}, {}},
        Caso{"DentroDaMargemInclusiveNaoRepete", Compara(true), {1.0, 1.0029, 0.9971}, {1.0}},
        Caso{"ForaDaMargemPosta", Compara(true), {1.0, 1.003, 0.9}, {1.0, 1.003, 0.9}},
        Caso{"SemCompararPostaCadaLeituraEstavel", Compara(false), {1.25, 1.25, -1, 1.25}, {1.25, 1.25, 1.25}},
        Caso{"PausaAposEnvioIgnoraLeituras", Compara(false, 0, 250), {1.25, 1.25, 1.25, 1.25, 1.25}, {1.25, 1.25}},
        Caso{"ZeraAnteriorPorTempo", Compara(true, 300), {1.25, 1.25, 1.25, 1.25, 1.25}, {1.25, 1.25}},
        Caso{"ZeraAnteriorDesligado", Compara(true, 0), {1.25, 1.25, 1.25, 1.25, 1.25}, {1.25}}),
    [](const auto& info) { return info.param.nome; });

// With LeiturasZero 3, the 1.25 at 300 ms follows only two empty readings and is still the same
// product. After three empty readings the same weight posts again.
TEST(RegrasPesagem, ZerosSeguidosConformeAjuste) {
  AjustesPesagem a = Compara(true);
  a.LeiturasZero = 3;
  RegrasPesagem regras(a);
  ASSERT_TRUE(regras.Leitura(1.25, 0));
  EXPECT_FALSE(regras.Leitura(0, 100));
  EXPECT_FALSE(regras.Leitura(0, 200));
  EXPECT_FALSE(regras.Leitura(1.25, 300)) << "two empty readings of three do not forget";
  EXPECT_FALSE(regras.Leitura(0, 400));
  EXPECT_FALSE(regras.Leitura(0, 500));
  EXPECT_FALSE(regras.Leitura(0, 600));
  EXPECT_TRUE(regras.Leitura(1.25, 700));
}

// Every field gets a distinct, non-default value, so a field copied into the wrong setting fails a
// check.
TEST(RegrasPesagem, AjustesDoConfig) {
  ConfigBalvira c;
  c.PesoMinimoEnvioKG = 0.1;
  c.MargemToleranciaPesoKG = 0.02;
  c.CompararPesoAnterior = true;
  c.QtdConsistirPesoZeroMonitor = 4;
  c.IntervaloZeraPesoAnterior = 7000;
  c.IntervaloPosEnvioPesoAPI = 900;
  const AjustesPesagem a = AjustesPesagemDe(c);
  EXPECT_EQ(a.PesoMinimoKG, 0.1);
  EXPECT_EQ(a.MargemKG, 0.02);
  EXPECT_TRUE(a.CompararPesoAnterior);
  EXPECT_EQ(a.LeiturasZero, 4);
  EXPECT_EQ(a.ZeraAnteriorMs, 7000);
  EXPECT_EQ(a.PausaAposEnvioMs, 900);
}

}  // namespace
}  // namespace balvira::service
