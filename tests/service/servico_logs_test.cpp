// The service's logs: daily files, AtivarLog and AtivarLogTxt, pruning of its own old files only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "servico_em_processo.h"
#include "support/child_process_posix.h"

namespace balvira::test {
namespace {

// Time limit in milliseconds for each wait in these tests.
constexpr int kLimite = 15000;

// File names, not full paths, of the entries directly in `pasta`. A set allows exact-name lookups
// with contains().
std::set<std::string> Arquivos(const std::string& pasta) {
  std::set<std::string> nomes;
  for (const auto& e : std::filesystem::directory_iterator(pasta)) nomes.insert(e.path().filename().string());
  return nomes;
}

// True if any file name in `pasta` matches `padrao`. regex_match needs the whole name to match, so
// a pattern meant as a prefix must end in ".*".
bool TemArquivo(const std::string& pasta, const std::string& padrao) {
  const std::regex r(padrao);
  for (const auto& n : Arquivos(pasta))
    if (std::regex_match(n, r)) return true;
  return false;
}

class Logs : public ServicoEmProcesso {};

// Dated files with the service's three prefixes and dates older than PeriodoArmazenamentoLog days
// are deleted. Files with another prefix, another extension, a non-date suffix or a future date
// are kept.
TEST_F(Logs, PodaSoOsArquivosDatadosAntigosDoServico) {
  const std::vector<std::string> velhos = {"balvira-service-2020-01-01.log", "balvira-balanca-2020-01-01.log",
                                           "balvira-device-2020-01-01.log"};
  const std::vector<std::string> alheios = {"outro-2020-01-01.log", "balvira-service-2020-01-01.txt",
                                            "balvira-service-velho.log", "balvira-service-2099-01-01.log"};
  for (const auto& n : velhos) std::ofstream(logs + "/" + n) << "x";
  for (const auto& n : alheios) std::ofstream(logs + "/" + n) << "x";
  EscreveConfig({{"Service/PeriodoArmazenamentoLog", "15"}});
  Inicia();
  // The first old file vanishing is the sign that pruning ran; only then are all names checked at
  // once.
  ASSERT_TRUE(WaitUntil([&] { return !Arquivos(logs).contains(velhos[0]); }, kLimite));
  const auto nomes = Arquivos(logs);
  for (const auto& n : velhos) EXPECT_FALSE(nomes.contains(n)) << n;
  for (const auto& n : alheios) EXPECT_TRUE(nomes.contains(n)) << n;
  // The service still writes its own file with the same dated naming scheme it prunes by.
  EXPECT_TRUE(TemArquivo(logs, R"(balvira-service-\d{4}-\d\d-\d\d\.log)"));
}

// With AtivarLog=N there is no service file and no INFO lines, while AtivarLogTxt=S still writes
// the scale and device files. Swapping both flags through /paramupdate must take effect without a
// restart.
TEST_F(Logs, AtivarLogDesligadoSemArquivoAtivarLogTxtLigadoComLogsDaBalanca) {
  EscreveConfig({{"Service/AtivarLog", "N"}, {"Balanca/AtivarLogTxt", "S"}});
  Inicia();
  escala->Answer(kENQ, QuadroFilizola(1));
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 1, kLimite));
  EXPECT_FALSE(TemArquivo(logs, R"(balvira-service-.*)"));
  EXPECT_TRUE(TemArquivo(logs, R"(balvira-balanca-\d{4}-\d\d-\d\d\.log)"));
  EXPECT_TRUE(TemArquivo(logs, R"(balvira-device-\d{4}-\d\d-\d\d\.log)"));
  EXPECT_EQ(TodosOsLogs().find("INFO "), std::string::npos) << "only warnings and errors without AtivarLog";

  EscreveConfig({{"Service/AtivarLog", "S"}, {"Balanca/AtivarLogTxt", "N"}});
  // /paramupdate makes the running service reread the config. The log line checked below names
  // exactly the keys that changed.
  ASSERT_EQ(PedeAoServico(portaServico, "/paramupdate").Status, 200);
  ASSERT_TRUE(WaitUntil([&] { return TemArquivo(logs, R"(balvira-service-\d{4}-\d\d-\d\d\.log)"); }, kLimite));
  const std::string tudo = TodosOsLogs();
  EXPECT_NE(tudo.find("Parâmetros recarregados (/paramupdate): AtivarLog, AtivarLogTxt"), std::string::npos) << tudo;
}

// An accepted weighing and its delivery both reach the logs, with the weight in three decimals and
// the posted id.
TEST_F(Logs, PesagemAceitaEEntregaRegistradas) {
  EscreveConfig();
  Inicia();
  escala->Answer(kENQ, QuadroFilizola(2.5));
  ASSERT_TRUE(EsperaCorpos("/api/pesos", 1, kLimite));
  // The id from the posted body is what ties the log lines to this particular weighing.
  const std::string id = Corpos("/api/pesos")[0]["id"];
  ASSERT_TRUE(WaitUntil([&] { return TodosOsLogs().find("Entregue peso") != std::string::npos; }, kLimite));
  const std::string tudo = TodosOsLogs();
  EXPECT_NE(tudo.find("Pesagem aceita"), std::string::npos);
  EXPECT_NE(tudo.find("2.500 kg"), std::string::npos);
  EXPECT_NE(tudo.find(id), std::string::npos);
}

}  // namespace
}  // namespace balvira::test
