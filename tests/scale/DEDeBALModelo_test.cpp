#include "scale/DEDeBALModelo.h"

#include <gtest/gtest.h>

namespace balvira {
namespace {

TEST(TDEDeBALModelo, TrintaESeteMembrosEmOrdem) {
  const auto modelos = Modelos();
  ASSERT_EQ(modelos.size(), 37u);
  EXPECT_EQ(modelos.front().Nome, "balNenhum");
  EXPECT_EQ(modelos.back().Nome, "balSiciliano");
  EXPECT_EQ(modelos[20].Nome, "balToledo9091_8530_8540");
  EXPECT_EQ(modelos[30].ClasseDriver, "TDEDebalWeightechWT27R_ETH");
  EXPECT_EQ(modelos[10].ModeloStr, modelos[5].ModeloStr);  // two "Urano"
  EXPECT_EQ(modelos[34].ModeloStr, "Weigh TRU-Test");
}

TEST(TDEDeBALModelo, BuscaPorNumeroEPorNome) {
  EXPECT_EQ(ModeloPorNumero(0), TDEDeBALModelo::balNenhum);
  EXPECT_EQ(ModeloPorNumero(36), TDEDeBALModelo::balSiciliano);
  EXPECT_EQ(ModeloPorNumero(37), std::nullopt);
  EXPECT_EQ(ModeloPorNumero(-1), std::nullopt);
  EXPECT_EQ(ModeloPorNome("balMarte"), TDEDeBALModelo::balMarte);
  EXPECT_EQ(ModeloPorNome("balmarte"), std::nullopt);
  for (const auto& m : Modelos()) EXPECT_EQ(ModeloPorNome(m.Nome), m.Modelo);
}

TEST(TDEDeBALModelo, NenhumEGenericaUsamODriverGenerico) {
  for (auto m : {TDEDeBALModelo::balNenhum, TDEDeBALModelo::balGenerica}) {
    EXPECT_EQ(InformacaoModelo(m).ClasseDriver, "TDEDeBALClass");
    EXPECT_EQ(InformacaoModelo(m).ModeloStr, "Generica");
  }
}

}  // namespace
}  // namespace balvira
