#include "util/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/pasta_temporaria.h"
#include "support/wait_until.h"
#include "util/files.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;

// The child that writes back its arguments is built beside this test program.
std::string EcoArgumentos() { return PastaDoPrograma() + BALVIRA_ECO_ARGUMENTOS; }

// What the child received, one entry an argument; nullopt while it has not written.
std::optional<std::vector<std::string>> Recebidos(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> argumentos;
  for (size_t inicio = 0; inicio < bytes.size();) {
    const size_t fim = bytes.find('\0', inicio);
    argumentos.push_back(bytes.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return argumentos;
}

class Processo : public ::testing::Test {
 protected:
  std::string Saida() const { return pasta_.Arquivo("argumentos"); }

  test::PastaTemporaria pasta_{"balvira_proc_"};
};

// Whatever an argument holds arrives as that one argument: on Windows the command line is
// quoted so the C runtime splits it back; no shell sees it anywhere.
TEST_F(Processo, CadaArgumentoChegaComoFoiDado) {
  const std::vector<std::string> argumentos = {
      "simples",
      "com espaço",
      "",
      "  ",
      "tab\taqui",
      "diz \"oi\"",
      "\"",
      "termina\\",
      "C:\\pasta com espaço\\",
      "barra\\\"aspas",
      "duas\\\\\"aspas\" e \\\\ barras",
      "\\\\servidor\\fila",
      "$(x) `y` |z; &w",
      "%PATH% ^& <nada> !v!",
      "fim",
  };
  std::vector<std::string> linha{Saida()};
  linha.insert(linha.end(), argumentos.begin(), argumentos.end());
  ASSERT_TRUE(IniciaProcesso(EcoArgumentos(), linha, true));
  // No polling: waiting means the child has ended when the call returns.
  EXPECT_EQ(Recebidos(Saida()), argumentos);
}

TEST_F(Processo, ParametrosEmUmaLinhaSeparadosPorBrancosEAspas) {
  ExecutaComando("  " + EcoArgumentos() + "  ", "\"" + Saida() + "\"  p1 \"p 2\"\tp3", true, 0);
  EXPECT_EQ(Recebidos(Saida()), (std::vector<std::string>{"p1", "p 2", "p3"}));
}

TEST_F(Processo, ProgramaAusenteFalhaSemAvisar) {
  EXPECT_FALSE(IniciaProcesso("balvira_nao_existe", {}, true));
  EXPECT_FALSE(IniciaProcesso(pasta_.Arquivo("nao_existe"), {Saida()}, false));
  EXPECT_FALSE(IniciaProcesso("", {}, true));
  EXPECT_NO_THROW(ExecutaComando(pasta_.Arquivo("nao_existe"), Saida(), true, 0));
  EXPECT_NO_THROW(ExecutaComando("   ", Saida(), true, 0));
  EXPECT_FALSE(fs::exists(Saida()));
}

TEST_F(Processo, SemEsperarOProgramaSegueSozinho) {
  ASSERT_TRUE(IniciaProcesso(EcoArgumentos(), {Saida(), "a b", "c"}, false));
  std::optional<std::vector<std::string>> recebidos;
  test::WaitUntil([&] { return (recebidos = Recebidos(Saida())).has_value(); }, 30000);
  EXPECT_EQ(recebidos, (std::vector<std::string>{"a b", "c"}));
}

}  // namespace
}  // namespace balvira
