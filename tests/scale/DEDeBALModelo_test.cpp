/*
 * Checks the model table and the three lookups over it. Modelos() holds 37 entries in enum order,
 * and ModeloPorNumero and ModeloPorNome map an index or an exact Nome back to the enum.
 * ModeloDoTexto takes what a person types and throws std::invalid_argument for unknown or
 * ambiguous text.
 */
#include "scale/DEDeBALModelo.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace balvira {
namespace {

TEST(TDEDeBALModelo, TrintaESeteMembrosEmOrdem) {
  const auto modelos = Modelos();
  ASSERT_EQ(modelos.size(), 37u);
  EXPECT_EQ(modelos.front().Nome, "balNenhum");
  EXPECT_EQ(modelos.back().Nome, "balSiciliano");
  // Index 20 must be this member, because the table order is the enum order that the index lookups
  // rely on.
  EXPECT_EQ(modelos[20].Nome, "balToledo9091_8530_8540");
  EXPECT_EQ(modelos[30].ClasseDriver, "TDEDebalWeightechWT27R_ETH");
  EXPECT_EQ(modelos[10].ModeloStr, modelos[5].ModeloStr);  // two "Urano"
  EXPECT_EQ(modelos[34].ModeloStr, "Weigh TRU-Test");
}

TEST(TDEDeBALModelo, BuscaPorNumeroEPorNome) {
  EXPECT_EQ(ModeloPorNumero(0), TDEDeBALModelo::balNenhum);
  EXPECT_EQ(ModeloPorNumero(36), TDEDeBALModelo::balSiciliano);
  // 37 is one past the last index and -1 is negative, and both give nullopt rather than an
  // exception.
  EXPECT_EQ(ModeloPorNumero(37), std::nullopt);
  EXPECT_EQ(ModeloPorNumero(-1), std::nullopt);
  EXPECT_EQ(ModeloPorNome("balMarte"), TDEDeBALModelo::balMarte);
  // ModeloPorNome matches case exactly, while ModeloDoTexto accepts any case.
  EXPECT_EQ(ModeloPorNome("balmarte"), std::nullopt);
  for (const auto& m : Modelos()) EXPECT_EQ(ModeloPorNome(m.Nome), m.Modelo);
}

TEST(TDEDeBALModelo, ModeloDoTextoComoAPessoaDigita) {
  const std::pair<const char*, TDEDeBALModelo> lidos[] = {
      {"balFilizola", TDEDeBALModelo::balFilizola},   {"BALFILIZOLA", TDEDeBALModelo::balFilizola},
      {"1", TDEDeBALModelo::balFilizola},             {"filizola", TDEDeBALModelo::balFilizola},
      {"toledo 2090", TDEDeBALModelo::balToledo2090}, {"36", TDEDeBALModelo::balSiciliano},
      {"0", TDEDeBALModelo::balNenhum},
  };
  for (const auto& [texto, modelo] : lidos) EXPECT_EQ(ModeloDoTexto(texto), modelo) << texto;
  for (const auto& m : Modelos()) EXPECT_EQ(ModeloDoTexto(m.Nome), m.Modelo) << m.Nome;

  const std::pair<const char*, const char*> recusados[] = {
      {"37", "modelo desconhecido: 37"},
      {"-1", "modelo desconhecido: -1"},
      {"", "modelo desconhecido: "},
      {"Filizola 2", "modelo desconhecido: Filizola 2"},
      {"urano", "o nome de modelo urano é de mais de um membro: balUrano, balUranoPOP"},
      {"Generica", "o nome de modelo Generica é de mais de um membro: balNenhum, balGenerica"},
  };
  for (const auto& [texto, mensagem] : recusados) {
    try {
      ModeloDoTexto(texto);
      ADD_FAILURE() << "accepted: " << texto;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), mensagem);
    }
  }
}

TEST(TDEDeBALModelo, NenhumEGenericaUsamODriverGenerico) {
  for (auto m : {TDEDeBALModelo::balNenhum, TDEDeBALModelo::balGenerica}) {
    EXPECT_EQ(InformacaoModelo(m).ClasseDriver, "TDEDeBALClass");
    EXPECT_EQ(InformacaoModelo(m).ModeloStr, "Generica");
  }
}

}  // namespace
}  // namespace balvira
