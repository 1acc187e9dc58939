// The program's command line: --check-config, --version, --help, a bad option, and a store
// that cannot be read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "servico_em_processo.h"
#include "support/child_process_posix.h"

namespace balvira::test {
namespace {

// Fixture that runs the built service binary as a child process and captures what it prints.
class LinhaDeComando : public ServicoEmProcesso {
 protected:
  // Returns the exit status of the service run with `args`, filling `saida` with its output. The
  // 20000 passed to RunProgram is the run's time limit.
  int Executa(const std::vector<std::string>& args, std::string& saida) {
    return RunProgram(CaminhoDoServico(), args, saida, 20000);
  }
};

// With --check-config the service prints the settings it would use and exits 0 without opening the
// scale. Configuration problems give exit code 2 and one "problema:" line each.
TEST_F(LinhaDeComando, VerificaConfigMostraOQueFariaSemOToken) {
  EscreveConfig();
  std::string saida;
  EXPECT_EQ(Executa({"--config", config, "--state-dir", estado, "--check-config"}, saida), 0) << saida;
  for (const std::string& trecho : std::vector<std::string>{"balFilizola em " + porta, "pesos para: " + api.Url() + "/api/pesos",
                                   "status para: " + api.Url() + "/api/status", "token: ***",
                                   "CaracterTerminator=#3: não usado", estado + "/outbox.sqlite",
                                   "leitura pelo serviço (MonitorarBalancaManual)"})
    EXPECT_NE(saida.find(trecho), std::string::npos) << trecho << "\n" << saida;
  // The token value written by EscreveConfig must appear only masked, as "***".
  EXPECT_EQ(saida.find("token-secreto-123"), std::string::npos);
  // An empty Received() means the fake scale got no bytes at all during the check.
  EXPECT_EQ(escala->Received(), "") << "checking opens nothing";

  // Two bad values at once: both must be reported, not only the first one found.
  EscreveConfig({{"Balanca/StopBits", "7"}, {"Webhook/URL", "ftp://x"}});
  EXPECT_EQ(Executa({"--config", config, "--check-config"}, saida), 2);
  EXPECT_NE(saida.find("problema: StopBits inválido: 7"), std::string::npos) << saida;
  EXPECT_NE(saida.find("problema: URL deve começar com http:// ou https://"), std::string::npos) << saida;
}

TEST_F(LinhaDeComando, VersaoAjudaEOpcaoDesconhecida) {
  std::string saida;
  EXPECT_EQ(Executa({"--version"}, saida), 0);
  // An rfind at position 0 succeeds only if the output starts with the prefix.
  EXPECT_EQ(saida.rfind("balvira-service ", 0), 0u) << saida;
  EXPECT_EQ(Executa({"--help"}, saida), 0);
  EXPECT_NE(saida.find("--state-dir"), std::string::npos);
  EXPECT_EQ(Executa({"--daemon"}, saida), 2);
  EXPECT_NE(saida.find("opção desconhecida: --daemon"), std::string::npos) << saida;
  // --config without its value is a usage error, with the same exit code as an unknown option.
  EXPECT_EQ(Executa({"--config"}, saida), 2);
}

// A store file that is not a database (4096 'z' bytes) makes startup fail with exit 1 and a
// message naming the file.
TEST_F(LinhaDeComando, ArmazenamentoIlegivelImpedeOInicioENaoEApagado) {
  EscreveConfig();
  const std::string arquivo = estado + "/outbox.sqlite";
  const std::string lixo(4096, 'z');
  std::ofstream(arquivo, std::ios::binary) << lixo;
  std::string saida;
  EXPECT_EQ(Executa({"--config", config, "--state-dir", estado, "--log-dir", logs}, saida), 1);
  EXPECT_NE(saida.find(arquivo), std::string::npos) << saida;
  // An unchanged size shows the service neither truncated nor recreated the unreadable store.
  EXPECT_EQ(std::filesystem::file_size(arquivo), lixo.size());
}

}  // namespace
}  // namespace balvira::test
