// The parallel port and file back end's options, which the facade does not switch on: the
// sending thread and the stream mode. The back end is driven directly, with the facade as
// its owner for the port type, the chunk settings and the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/DEDeDevice.h"
#include "device/DEDeDeviceLPT.h"
#include "log_temporario.h"
#include "util/tick.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;
using test::LogTemporario;
using test::PastaTemporaria;

// Drive the parallel-port and file back end directly, in the modes the facade never turns on. The
// facade stays its owner: it gives the port type, the chunk settings, the timeout and the log.
// Conecta must run after a mode is set, because it sets the facade's port and then connects the
// back end with the facade's port and timeout. The tests cover the back end's fixed timeout,
// sending on a worker thread in 256-byte pieces, worker errors and stalls, the worker's owner
// check, and stream mode.
std::string Conteudo(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// lpt is declared after dev, so the facade it points to is built first and destroyed last.
class ModosLPT : public ::testing::Test {
 protected:
  void SetUp() override { dev.SetArqLOG(log.Arquivo()); }

  // The facade gets the port (and so its type); the back end is connected by hand.
  void Conecta(const std::string& arquivo) {
    dev.SetPorta("FILE:" + arquivo);
    lpt.Conectar(dev.Porta(), dev.TimeOutMilissegundos());
  }

  std::string Caminho(const std::string& nome) const { return (pasta.Caminho() / nome).string(); }

  PastaTemporaria pasta;
  LogTemporario log;
  TDEDeDevice dev;
  TDEDeDeviceLPT lpt{&dev};
};

TEST_F(ModosLPT, TempoFixoDoBackEnd) {
  // The back end's own timeout is fixed at 100 ms, and the setter has no effect on it.
  EXPECT_EQ(lpt.GetTimeOutMilissegundos(), 100);
  lpt.SetTimeOutMilissegundos(5000);
  EXPECT_EQ(lpt.GetTimeOutMilissegundos(), 100);
  EXPECT_FALSE(lpt.UsarThread());
  EXPECT_FALSE(lpt.UsarStream());
  // NomeArq strips the "FILE:" prefix in any letter case and leaves other names alone.
  EXPECT_EQ(TDEDeDeviceLPT::NomeArq("FiLe:/tmp/x"), "/tmp/x");
  EXPECT_EQ(TDEDeDeviceLPT::NomeArq("LPT1"), "LPT1");
}

TEST_F(ModosLPT, ThreadEnviaEmPedacosDe256) {
  const std::string arquivo = Caminho("thread.prn");
  lpt.SetUsarThread(true);
  Conecta(arquivo);
  std::string texto;
  // The repeating alphabet makes lost, repeated or reordered pieces show up in the file.
  for (int i = 0; i < 1000; ++i) texto += static_cast<char>('A' + i % 26);
  log.Esvazia();
  lpt.EnviaString(texto);
  EXPECT_EQ(Conteudo(arquivo), texto);
  // Thread mode sends 1000 bytes in pieces of 256: 3 × 256 = 768, leaving 232 for the last piece.
  const std::vector<std::string> esperadas = {"  TDEDeDeviceLPT.EnviaString  - UsarThread", "  BytesToSend:256",
                                              "  BytesToSend:256", "  BytesToSend:256", "  BytesToSend:232"};
  EXPECT_EQ(log.Linhas(), esperadas);
  // An empty send must write nothing.
  lpt.EnviaString("");  // nothing to send: the worker ends at once
  EXPECT_EQ(Conteudo(arquivo), texto);
}

TEST_F(ModosLPT, ThreadRelataOErroDoTrabalhador) {
  const fs::path sub = pasta.Caminho() / "sub";
  fs::create_directories(sub);
  const std::string arquivo = (sub / "saida.prn").string();
  lpt.SetUsarThread(true);
  Conecta(arquivo);
  fs::remove_all(sub);
  log.Esvazia();
  try {
    lpt.EnviaString(ByteString(600, 'x'));
    FAIL() << "a falha do trabalhador passou por sucesso";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.ClassName(), "EInOutError");
    // The worker's failure is rethrown in the caller with its original class and message, and it
    // is logged exactly once.
    EXPECT_EQ(e.what(), "Erro de E/S ao abrir " + arquivo + ": No such file or directory");
  }
  const auto linhas = log.Linhas();
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(),
                       "EInOutError: Erro de E/S ao abrir " + arquivo + ": No such file or directory"),
            1);
}

TEST_F(ModosLPT, ThreadSemProgressoDesiste) {
  const std::string fifo = Caminho("fila");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int leitor = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never reads
  ASSERT_GE(leitor, 0);
  // The facade's timeout of 1000 ms is what bounds the worker's blocked write. The caller gets a
  // generic "Erro gravando em" message, with a trailing space, and it is logged with a CRLF line
  // ending.
  dev.SetTimeOutMilissegundos(1000);  // bounds the worker's own blocked write
  lpt.SetUsarThread(true);
  Conecta(fifo);
  const uint64_t inicio = MillisecondTick64();
  try {
    lpt.EnviaString(ByteString(256 * 1024, 'x'));
    ADD_FAILURE() << "enviou sem ninguém ler";
  } catch (const EDEDeException& e) {
    EXPECT_EQ(e.what(), "Erro gravando em: FILE:" + fifo + " ");
  }
  EXPECT_LT(MillisecondTick64() - inicio, 5000u);
  EXPECT_NE(Conteudo(log.Arquivo()).find("EDEDeException: Erro gravando em: FILE:" + fifo + " \r\n"), std::string::npos);
  ::close(leitor);
}

TEST_F(ModosLPT, TrabalhadorSoDeUmBackEndLPT) {
  // The worker accepts only a TDEDeDeviceLPT as owner and rejects both another back end and a null
  // pointer.
  TDEDeDeviceClass outro(&dev);
  try {
    TDEDeThreadEnviaLPT trabalhador(&outro, "x");
    FAIL() << "aceitou outro dono";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Uso Inválido da TDEDeThreadEnviaLPT");
  }
  EXPECT_THROW(TDEDeThreadEnviaLPT(nullptr, "x"), EDEDeException);

  // Its progress counts whole pieces, and it stops when told to.
  const std::string arquivo = Caminho("contagem.prn");
  Conecta(arquivo);
  TDEDeThreadEnviaLPT trabalhador(&lpt, ByteString(300, 'y'));
  ASSERT_TRUE(trabalhador.EsperaTerminar(5000));
  // BytesSent counts whole pieces: 300 bytes make two pieces of 256, which gives 512, while the
  // file holds exactly 300.
  EXPECT_EQ(trabalhador.BytesSent(), 512);
  EXPECT_EQ(trabalhador.Erro(), nullptr);
  EXPECT_EQ(Conteudo(arquivo), ByteString(300, 'y'));
}

TEST_F(ModosLPT, StreamGravaIgualEFalhaComoFluxo) {
  lpt.SetUsarStream(true);
  const std::string arquivo = Caminho("fluxo.prn");
  std::ofstream(arquivo) << "velho";
  // Stream mode also starts the file over, so "velho" is gone before the two sends.
  Conecta(arquivo);
  lpt.EnviaString("AB");
  lpt.EnviaString("CD");
  EXPECT_EQ(Conteudo(arquivo), "ABCD");

  const std::string faltando = Caminho("nao/existe.prn");
  dev.SetPorta("FILE:" + faltando);
  try {
    lpt.Conectar(dev.Porta(), 3000);
    FAIL() << "conectou";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.ClassName(), "EDEDeException");
    // A failed open in stream mode is reported under EDEDeException, with EFOpenError opening the
    // message.
    EXPECT_EQ(e.what(),
              "EFOpenError: Não foi possível abrir o arquivo " + faltando + ": No such file or directory");
  }
}

}  // namespace
}  // namespace balvira
