// The RAW back end against a private CUPS spooler whose raw queues print to sinks of the
// test on 127.0.0.1: the printer list, the deduction of a queue's name, the default printer,
// the bytes of each job, and the failures a stopped or rejecting queue must raise.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "device/DEDeDevice.h"
#include "log_temporario.h"
#include "support/cups_peer_posix.h"

namespace balvira {
namespace {

using enum TDEDeDeviceType;
using test::CupsPeer;
using test::LogTemporario;
using test::RawSink;

// Run the RAW back end against a private CUPS spooler. Three raw queues, "Zeta", "alpha" and
// "rawq", each print to their own sink, and the fixture skips when no spooler can be started.
// Tests select queues through the facade with "RAW:" names, bare names or "*", then read each
// job's bytes back from the sinks. The helpers send and wait for a job, or expect a send to fail
// with the queue named and nothing left queued. kEsperaJobMs bounds every wait for a job to reach
// a sink.
constexpr int kEsperaJobMs = 20000;

class RawCups : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!cups.Start(why)) GTEST_SKIP() << "sem spooler CUPS: " << why;
    // The names are mixed-case on purpose, to test sorting and case-insensitive matching.
    for (const char* nome : {"Zeta", "alpha", "rawq"}) {
      ASSERT_TRUE(cups.AddRawQueue(nome, Sink(nome).Port(), why)) << why;
    }
    dev.SetArqLOG(log.Arquivo());
  }

  // Any name other than Zeta or alpha yields the rawq sink.
  RawSink& Sink(const std::string& nome) { return nome == "Zeta" ? zeta : nome == "alpha" ? alpha : rawq; }

  // Activates `porta`, sends `dados` and waits for the job on `destino`.
  void EnviaEEspera(const std::string& porta, const ByteString& dados, const std::string& destino) {
    dev.SetPorta(porta);
    dev.Ativar();
    dev.EnviaString(dados);
    // If no job arrives, the spooler's error log goes into the failure message.
    ASSERT_TRUE(Sink(destino).WaitJobs(1, kEsperaJobMs)) << cups.ErrorLog();
    EXPECT_EQ(Sink(destino).Jobs().front(), dados);
  }

  // The send must raise the failure message naming `fila`, and leave no job behind.
  void EsperaFalhaDeEnvio(const std::string& fila) {
    dev.SetPorta("RAW:" + fila);
    dev.Ativar();
    log.Esvazia();
    try {
      dev.EnviaString("dados");
      FAIL() << "envio para fila indisponível passou por sucesso";
    } catch (const EDEDeException& e) {
      const std::string prefixo = "Erro ao enviar dados para a impressora [" + fila + "]: ";
      EXPECT_TRUE(std::string(e.what()).starts_with(prefixo)) << e.what();
      // The message must also carry the reason that follows the queue name.
      EXPECT_GT(std::string(e.what()).size(), prefixo.size()) << "sem o motivo";
      const auto linhas = log.Linhas();
      ASSERT_FALSE(linhas.empty());
      EXPECT_EQ(linhas.back(), std::string("EDEDeException: ") + e.what());
    }
    // A failed send must not leave a job waiting in the queue.
    EXPECT_TRUE(cups.QueuedJobs(fila).empty());
  }

  CupsPeer cups;
  RawSink zeta, alpha, rawq;
  LogTemporario log;
  TDEDeDevice dev;
};

TEST_F(RawCups, ListaAsFilasEDeduzOTipoPeloNome) {
  std::vector<std::string> portas{"COM1"};
  dev.AcharPortasRAW(portas);
  // The queues are appended after the existing entry, with the "RAW:" prefix, sorted without
  // regard to case.
  EXPECT_EQ(portas, (std::vector<std::string>{"COM1", "RAW:alpha", "RAW:rawq", "RAW:Zeta"}));
  EXPECT_EQ(dev.DeduzirTipoPorta("RAWQ"), dtRawPrinter);
  EXPECT_EQ(dev.DeduzirTipoPorta("zeta"), dtRawPrinter);
  EXPECT_EQ(dev.DeduzirTipoPorta("outra"), dtNenhum);
  // Queue names match whatever their letter case, but a known prefix such as "BTH:" decides the
  // type first.
  EXPECT_EQ(dev.DeduzirTipoPorta("BTH:rawq"), dtBlueTooth);  // the prefixes come first
}

TEST_F(RawCups, BytesDeCadaEnvioChegamIntactosComoUmJobCada) {
  ByteString todos;
  // All 256 byte values show that the spooler path filters nothing.
  for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
  dev.SetPorta("RAW:rawq");
  log.Esvazia();
  dev.Ativar();
  dev.EnviaString(todos);
  // The sink must then hold exactly two jobs.
  dev.EnviaString("");  // no job: there is nothing to print
  dev.EnviaString("segundo\r\n");
  ASSERT_TRUE(rawq.WaitJobs(2, kEsperaJobMs)) << cups.ErrorLog();
  EXPECT_EQ(rawq.Jobs(), (std::vector<std::string>{todos, "segundo\r\n"}));
  EXPECT_TRUE(zeta.Jobs().empty());
  EXPECT_TRUE(alpha.Jobs().empty());

  const auto linhas = log.Linhas();
  ASSERT_GE(linhas.size(), 8u);
  EXPECT_EQ(linhas[0], "Ativar - Porta RawPrinter: RAW:rawq");
  EXPECT_EQ(linhas[1], "   TDEDeDeviceRaw.Conectar(RAW:rawq, 3000)");
  EXPECT_EQ(linhas[2], "GetPrinterIndex");
  EXPECT_EQ(linhas[3], "  1");
  EXPECT_TRUE(linhas[4].starts_with("EnviaString([NUL][SOH][STX][ETX][4][ENQ]")) << linhas[4];
  EXPECT_EQ(linhas[5], "  TDEDeDeviceRaw.EnviaStringWindows");
  // The queue is looked up again on each send, not only at activation.
  EXPECT_EQ(linhas[6], "GetPrinterIndex");
  EXPECT_EQ(linhas[7], "  1");
}

TEST_F(RawCups, JobLevaONomeDoDocumento) {
  // A printer that refuses connections keeps the job in its queue, where its name is seen.
  const int fechada = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof a;
  // The socket is bound but never listens, so connections to it are refused and the job stays
  // queued.
  ASSERT_EQ(::bind(fechada, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(fechada, reinterpret_cast<sockaddr*>(&a), &tamanho), 0);
  std::string why;
  ASSERT_TRUE(cups.AddRawQueue("lenta", ntohs(a.sin_port), why)) << why;
  dev.SetNomeDocumento(" Etiqueta 42 ");  // kept trimmed
  dev.SetPorta("RAW:lenta");
  dev.Ativar();
  dev.EnviaString("x");
  cupsSetServer(nullptr);  // this process's spooler is the private one from here on
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "lenta", 0, CUPS_WHICHJOBS_ACTIVE);
  ASSERT_EQ(n, 1) << cupsLastErrorString();
  EXPECT_STREQ(jobs[0].title, "Etiqueta 42");
  // The job is submitted as raw data.
  EXPECT_STREQ(jobs[0].format, "application/vnd.cups-raw");
  cupsFreeJobs(n, jobs);
  ::close(fechada);
}

// A bare queue name selects the queue regardless of letter case.
TEST_F(RawCups, NomeDeFilaSemPrefixoImprimeNela) { EnviaEEspera("ZETA", "^XA^FDteste^XZ", "Zeta"); }

TEST_F(RawCups, AsteriscoUsaAPadraoOuAPrimeira) {
  // With no default queue set, "*" takes the first one listed, which is alpha.
  EnviaEEspera("*", "sem padrao", "alpha");  // no default: the first listed
  dev.Desativar();
  std::string why;
  ASSERT_TRUE(cups.Run("lpadmin", {"-d", "Zeta"}, why)) << why;
  // Once Zeta is the default, "RAW:*" must print there.
  EnviaEEspera("RAW:*", "com padrao", "Zeta");
}

TEST_F(RawCups, FilaDesconhecidaNaoAtiva) {
  dev.SetPorta("RAW:naoexiste");
  log.Esvazia();
  try {
    dev.Ativar();
    FAIL() << "ativou";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Impressora não encontrada [naoexiste]");
  }
  EXPECT_FALSE(dev.Ativo());
  // The failure is also logged as the last line.
  const auto linhas = log.Linhas();
  ASSERT_FALSE(linhas.empty());
  EXPECT_EQ(linhas.back(), "EDEDeException: Impressora não encontrada [naoexiste]");
}

TEST_F(RawCups, FilaParadaFalhaSemDeixarJob) {
  std::string why;
  // A disabled queue must make the send fail.
  ASSERT_TRUE(cups.Run("cupsdisable", {"-r", "sem papel", "rawq"}, why)) << why;
  EsperaFalhaDeEnvio("rawq");
}

TEST_F(RawCups, FilaQueRecusaJobsFalha) {
  std::string why;
  // A queue that rejects jobs must make the send fail.
  ASSERT_TRUE(cups.Run("cupsreject", {"-r", "manutencao", "alpha"}, why)) << why;
  EsperaFalhaDeEnvio("alpha");
}

// Because the queue is looked up at send time, removing it after activation makes the send fail.
TEST_F(RawCups, FilaRemovidaDepoisDeAtivarNaoEhEncontrada) {
  dev.SetPorta("RAW:rawq");
  dev.Ativar();
  std::string why;
  ASSERT_TRUE(cups.Run("lpadmin", {"-x", "rawq"}, why)) << why;
  try {
    dev.EnviaString("x");
    FAIL() << "enviou para uma fila removida";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Impressora não encontrada [rawq]");
  }
}

// With no queues at all, "*" fails at activation.
TEST(RawCupsVazio, AsteriscoSemNenhumaFila) {
  CupsPeer cups;
  std::string why;
  if (!cups.Start(why)) GTEST_SKIP() << "sem spooler CUPS: " << why;
  TDEDeDevice dev;
  dev.SetPorta("*");
  try {
    dev.Ativar();
    FAIL() << "ativou";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Erro Nenhuma impressora Padrão foi detectada");
  }
}

}  // namespace
}  // namespace balvira
