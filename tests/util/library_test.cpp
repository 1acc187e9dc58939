#include "util/library.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>

namespace balvira {
namespace {

bool Carregada(const char* biblioteca) {
  void* h = ::dlopen(biblioteca, RTLD_NOW | RTLD_NOLOAD);
  if (h != nullptr) ::dlclose(h);
  return h != nullptr;
}

TEST(LocalizaFuncaoBiblioteca, EncontraEChamaAFuncao) {
  void* entrada = nullptr;
  ASSERT_TRUE(LocalizaFuncaoBiblioteca("libm.so.6", "cos", entrada));
  ASSERT_NE(entrada, nullptr);
  EXPECT_EQ(reinterpret_cast<double (*)(double)>(entrada)(0.0), 1.0);
  EXPECT_TRUE(DescarregaBiblioteca("libm.so.6"));
}

TEST(LocalizaFuncaoBiblioteca, FalhaLimpaAEntrada) {
  void* entrada = &entrada;
  EXPECT_FALSE(LocalizaFuncaoBiblioteca("libbalvira_nao_existe.so.9", "f", entrada));
  EXPECT_EQ(entrada, nullptr);
  entrada = &entrada;
  EXPECT_FALSE(LocalizaFuncaoBiblioteca("libm.so.6", "balvira_nao_existe", entrada));
  EXPECT_EQ(entrada, nullptr);
  EXPECT_TRUE(DescarregaBiblioteca("libm.so.6"));
}

TEST(DescarregaBiblioteca, NomeVazioOuNaoCarregadaDaVerdadeiro) {
  EXPECT_TRUE(DescarregaBiblioteca(""));
  EXPECT_TRUE(DescarregaBiblioteca("libbalvira_nao_existe.so.9"));
}

// zlib is on every Debian system and not linked into the tests, so its loads are ours alone.
TEST(DescarregaBiblioteca, CadaLocalizacaoSomaUmaCargaQueODescarregarTira) {
  constexpr const char* kZlib = "libz.so.1";
  ASSERT_FALSE(Carregada(kZlib)) << "the test needs zlib not yet loaded";
  void* entrada = nullptr;
  ASSERT_TRUE(LocalizaFuncaoBiblioteca(kZlib, "zlibVersion", entrada));
  EXPECT_EQ(std::strncmp(reinterpret_cast<const char* (*)()>(entrada)(), "1.", 2), 0);
  ASSERT_TRUE(LocalizaFuncaoBiblioteca(kZlib, "zlibVersion", entrada));

  EXPECT_TRUE(DescarregaBiblioteca(kZlib));
  EXPECT_TRUE(Carregada(kZlib));  // the second load still holds it
  EXPECT_TRUE(DescarregaBiblioteca(kZlib));
  EXPECT_FALSE(Carregada(kZlib));
  EXPECT_TRUE(DescarregaBiblioteca(kZlib));  // no longer loaded
}

}  // namespace
}  // namespace balvira
