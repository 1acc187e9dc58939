#include "util/library.h"

#include <gtest/gtest.h>

#include <string>

#include "util/files.h"

namespace balvira {
namespace {

using Contador = int (*)();

// Built beside this test program and linked by nothing: its loads are the test's own.
std::string BibliotecaDeTeste() { return PastaDoPrograma() + BALVIRA_BIBLIOTECA_DE_TESTE; }

Contador LocalizaContador() {
  void* entrada = nullptr;
  if (!LocalizaFuncaoBiblioteca(BibliotecaDeTeste(), "balvira_conta_chamadas", entrada)) return nullptr;
  return reinterpret_cast<Contador>(entrada);
}

TEST(LocalizaFuncaoBiblioteca, FalhaLimpaAEntrada) {
  void* entrada = &entrada;
  EXPECT_FALSE(LocalizaFuncaoBiblioteca(PastaDoPrograma() + "balvira_nao_existe.dll", "f", entrada));
  EXPECT_EQ(entrada, nullptr);
  entrada = &entrada;
  EXPECT_FALSE(LocalizaFuncaoBiblioteca(BibliotecaDeTeste(), "balvira_nao_existe", entrada));
  EXPECT_EQ(entrada, nullptr);
  EXPECT_TRUE(DescarregaBiblioteca(BibliotecaDeTeste()));  // the load of the failed search
}

TEST(DescarregaBiblioteca, NomeVazioOuNaoCarregadaDaVerdadeiro) {
  EXPECT_TRUE(DescarregaBiblioteca(""));
  EXPECT_TRUE(DescarregaBiblioteca(PastaDoPrograma() + "balvira_nao_existe.dll"));
}

// The library's own counter tells whether it stayed loaded: it starts again only after the
// last load was taken back.
TEST(DescarregaBiblioteca, CadaLocalizacaoSomaUmaCargaQueODescarregarTira) {
  const Contador primeira = LocalizaContador();
  ASSERT_NE(primeira, nullptr);
  ASSERT_EQ(primeira(), 1) << "the test needs the library not yet loaded";
  const Contador segunda = LocalizaContador();
  ASSERT_EQ(segunda, primeira);
  EXPECT_EQ(segunda(), 2);

  EXPECT_TRUE(DescarregaBiblioteca(BibliotecaDeTeste()));
  EXPECT_EQ(primeira(), 3);  // the second load still holds it
  EXPECT_TRUE(DescarregaBiblioteca(BibliotecaDeTeste()));
  EXPECT_TRUE(DescarregaBiblioteca(BibliotecaDeTeste()));  // no longer loaded

  const Contador denovo = LocalizaContador();
  ASSERT_NE(denovo, nullptr);
  EXPECT_EQ(denovo(), 1);
  EXPECT_TRUE(DescarregaBiblioteca(BibliotecaDeTeste()));
}

}  // namespace
}  // namespace balvira
