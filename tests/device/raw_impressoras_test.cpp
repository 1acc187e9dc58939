// The RAW back end without a spooler to talk to: the printer lookups, and a spooler that is
// missing or never answers, which must neither hang the port-name deduction nor list
// anything.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "device/DEDeDevice.h"
#include "device/printer_list.h"
#include "log_temporario.h"
#include "support/child_process_posix.h"
#include "support/pasta_temporaria.h"
#include "util/tick.h"

namespace balvira {
namespace {

using enum TDEDeDeviceType;
using test::LogTemporario;
using test::ScopedEnv;
using test::PastaTemporaria;

TEST(ListaDeImpressoras, PosicaoPeloNomeEPeloCompartilhamento) {
  const std::vector<std::string> nomes = {"Zebra", "\\\\srv01\\Balcao", "\\\\srv02\\Etiquetas", "zebra",
                                          "\\\\semcompartilhamento"};
  struct Caso {
    const char* nome;
    int32_t porNome;
    int32_t naRede;
  };
  const Caso casos[] = {
      {"zebra", 0, -1},                 // letter case ignored, first one wins
      {"ZEBRA", 0, -1},
      {"balcao", -1, 1},                // only the share name after the server
      {"srv01\\Balcao", -1, -1},
      {"\\\\srv01\\Balcao", 1, -1},     // the full network name is an installed name
      {"Etiquetas", -1, 2},
      {"semcompartilhamento", -1, 4},   // no share part: the rest of the name
      {"Outra", -1, -1},
      {"", -1, -1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(PosicaoDaImpressora(nomes, c.nome), c.porNome);
    EXPECT_EQ(PosicaoDaImpressoraDeRede(nomes, c.nome), c.naRede);
  }
}

// A spooler socket that accepts connections and never answers them.
class SpoolerMudo {
 public:
  SpoolerMudo() {
    caminho_ = pasta_.Arquivo("cups.sock");
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, caminho_.c_str(), caminho_.size() + 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd_, 16), 0);
  }
  ~SpoolerMudo() { ::close(fd_); }
  const std::string& Caminho() const { return caminho_; }

 private:
  PastaTemporaria pasta_{"balvira-mudo-"};
  std::string caminho_;
  int fd_ = -1;
};

TEST(RawSemSpooler, NadaListadoNadaDeduzidoENenhumaImpressoraPadrao) {
  PastaTemporaria pasta("balvira-semcups-");
  ScopedEnv servidor("CUPS_SERVER", pasta.Arquivo("ninguem.sock"));
  ScopedEnv raiz("CUPS_SERVERROOT", pasta.Caminho().string());
  LogTemporario log;
  TDEDeDevice dev;
  dev.SetArqLOG(log.Arquivo());

  std::vector<std::string> portas{"COM1"};
  dev.AcharPortasRAW(portas);
  EXPECT_EQ(portas, std::vector<std::string>{"COM1"});
  EXPECT_EQ(dev.DeduzirTipoPorta("Zebra"), dtNenhum);

  dev.SetPorta("*");
  log.Esvazia();
  try {
    dev.Ativar();
    FAIL() << "ativou sem impressora";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Erro Nenhuma impressora Padrão foi detectada");
  }
  EXPECT_FALSE(dev.Ativo());
  const auto linhas = log.Linhas();
  ASSERT_EQ(linhas.size(), 5u);
  EXPECT_EQ(linhas[0], "Ativar - Porta RawPrinter: *");
  EXPECT_EQ(linhas[1], "   TDEDeDeviceRaw.Conectar(*, 3000)");
  EXPECT_EQ(linhas[2], "GetPrinterIndex");
  EXPECT_TRUE(linhas[3].starts_with("  Impressoras: servidor de impressão indisponível")) << linhas[3];
  EXPECT_EQ(linhas[4], "EDEDeException: Erro Nenhuma impressora Padrão foi detectada");
}

TEST(RawSemSpooler, SpoolerQueNaoRespondeNaoPrendeADeducao) {
  SpoolerMudo mudo;
  ScopedEnv servidor("CUPS_SERVER", mudo.Caminho());
  TDEDeDevice dev;
  const uint64_t inicio = MillisecondTick64();
  EXPECT_EQ(dev.DeduzirTipoPorta("Zebra"), dtNenhum);
  std::vector<std::string> portas;
  dev.AcharPortasRAW(portas);
  EXPECT_TRUE(portas.empty());
  // Each question gives up after its own limit of a few seconds.
  EXPECT_LT(MillisecondTick64() - inicio, 15000u);
}

}  // namespace
}  // namespace balvira
