// The parallel port and file back end through the facade, on real files, pipes and device
// nodes of a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "device/DEDeDevice.h"
#include "device/lpt_output.h"
#include "log_temporario.h"
#include "util/errors.h"
#include "util/tick.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;
using test::LogTemporario;
using test::PastaTemporaria;

// Drive the facade's file and parallel-port back end on a temporary folder. "FILE:" ports and
// names that look like files must resolve to files; activation empties the file, and each send
// appends raw bytes, optionally in chunks with pauses. Open and write failures come back as
// EDEDeException with a class name and a system message, and each is logged once. Device nodes and
// links to them must never be deleted. The Fifo fixture covers a reader that is present, absent,
// stalled or leaves mid-write, and LPT names with no device node must fail without creating files.
std::string Conteudo(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The ofstream is a temporary, so it closes, and the file is complete, at the end of this
// statement.
void Escreve(const fs::path& arquivo, const std::string& conteudo) {
  std::ofstream(arquivo, std::ios::binary) << conteudo;
}

bool Contem(const std::vector<std::string>& linhas, const std::string& linha) {
  return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
}

// The message of the activation error.
std::string ErroAoAtivar(TDEDeDevice& dev) {
  try {
    dev.Ativar();
  } catch (const EDEDeException& e) {
    // Activation errors are rethrown as plain EDEDeException, and the original class name opens
    // the message, as in "EInOutError: ...".
    EXPECT_STREQ(e.ClassName(), "EDEDeException");
    return e.what();
  }
  ADD_FAILURE() << "ativou";
  return {};
}

// Each test gets its own folder, log and device. The device is declared last, so it is destroyed
// first.
class Arquivos : public ::testing::Test {
 protected:
  void SetUp() override { dev.SetArqLOG(log.Arquivo()); }

  std::string Caminho(const std::string& nome) const { return (pasta.Caminho() / nome).string(); }

  PastaTemporaria pasta;
  LogTemporario log;
  TDEDeDevice dev;
};

TEST_F(Arquivos, AtivacaoComecaArquivoNovoEOsEnviosSeAcumulam) {
  const std::string arquivo = Caminho("saida.prn");
  // The old content lets the test show that activation starts the file over.
  Escreve(arquivo, "conteúdo velho");
  dev.SetPorta("FILE:" + arquivo);
  ASSERT_EQ(dev.DeviceType(), TDEDeDeviceType::dtFile);
  log.Esvazia();
  dev.Ativar();
  EXPECT_TRUE(fs::exists(arquivo));
  EXPECT_EQ(Conteudo(arquivo), "");
  const std::vector<std::string> ativacao = {
      "Ativar - Porta File: FILE:" + arquivo, "   TDEDeDeviceLPT.Conectar(FILE:" + arquivo + ", 3000)",
      "  NomeArq: " + arquivo, "  DeleteFile(" + arquivo + ")"};
  EXPECT_EQ(log.Linhas(), ativacao);

  log.Esvazia();
  dev.EnviaString("ABC");
  // The length of 7 keeps the NUL and the 0xFF byte, and the next line shows no translation of the
  // line ending.
  dev.EnviaString(std::string("DEF\r\n\x00\xFF", 7));
  EXPECT_EQ(Conteudo(arquivo), std::string("ABCDEF\r\n\x00\xFF", 10));  // bytes as they are
  const std::vector<std::string> envio = {"EnviaString(ABC)", "  TDEDeDeviceLPT.EnviaString ", "  BytesToSend:3"};
  const auto linhas = log.Linhas();
  ASSERT_GE(linhas.size(), 3u);
  // Only the first three lines belong to the first send; the second send's lines follow them.
  EXPECT_EQ(std::vector<std::string>(linhas.begin(), linhas.begin() + 3), envio);

  // Nothing to read from a printer or a file.
  EXPECT_EQ(dev.LeString(100, 0, ""), "");
  // A file has nothing to read, whatever byte count is asked for.
  EXPECT_EQ(dev.LeString(100, 3, ""), "");
  EXPECT_EQ(dev.BytesParaLer(), 0);

  log.Esvazia();
  dev.Desativar();
  const std::vector<std::string> desativacao = {"Desativar", "   TDEDeDeviceLPT.Desconectar(True)"};
  EXPECT_EQ(log.Linhas(), desativacao);
  // Reactivating empties the file again.
  dev.Ativar();  // a new activation starts over
  EXPECT_EQ(Conteudo(arquivo), "");
}

TEST_F(Arquivos, NomesQueViramArquivo) {
  struct Caso {
    std::string porta;
    std::string arquivo;
  };
  // The cases are a .txt suffix, a lowercase prefix, a plain path, and "FILE:" forcing a name that
  // begins like an LPT port. Both sends of a case fall within one activation, so the file must
  // hold "xy".
  const Caso casos[] = {
      {Caminho("cupom.txt"), Caminho("cupom.txt")},          // ends in .txt
      {"file:" + Caminho("minusc.prn"), Caminho("minusc.prn")},  // prefix in any case
      {Caminho("etiqueta.prn"), Caminho("etiqueta.prn")},    // a path
      {"FILE:" + Caminho("lpt1.txt"), Caminho("lpt1.txt")},  // an LPT-like file name
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porta);
    dev.SetPorta(c.porta);
    ASSERT_EQ(dev.DeviceType(), TDEDeDeviceType::dtFile);
    dev.Ativar();
    dev.EnviaString("x");
    dev.EnviaString("y");
    dev.Desativar();
    EXPECT_EQ(Conteudo(c.arquivo), "xy");
  }
}

TEST_F(Arquivos, PedacosComPausa) {
  const std::string arquivo = Caminho("pedacos.prn");
  dev.SetPorta("FILE:" + arquivo);
  dev.Ativar();
  // With 10 bytes, chunks of 4 and a 1 ms interval, the log shows three chunks (4, 4, 2), each
  // followed by a pause, and the file still gets every byte.
  dev.SetSendBytesCount(4);
  dev.SetSendBytesInterval(1);
  log.Esvazia();
  dev.EnviaString("0123456789");
  EXPECT_EQ(Conteudo(arquivo), "0123456789");
  const std::vector<std::string> esperadas = {
      "EnviaString(0123456789)", "  TDEDeDeviceLPT.EnviaString ", "  BytesToSend:4", "  Sleep(1)",
      "  BytesToSend:4",         "  Sleep(1)",                   "  BytesToSend:4", "  Sleep(1)"};
  EXPECT_EQ(log.Linhas(), esperadas);

  // The log then shows a single chunk of all 10 bytes.
  dev.SetSendBytesCount(-1);  // 0 or less: everything at once
  dev.SetSendBytesInterval(0);
  log.Esvazia();
  dev.EnviaString("ABCDEFGHIJ");
  EXPECT_EQ(Conteudo(arquivo), "0123456789ABCDEFGHIJ");
  EXPECT_TRUE(Contem(log.Linhas(), "  BytesToSend:10"));
}

TEST_F(Arquivos, PastaInexistenteFalhaNaAtivacao) {
  const std::string arquivo = Caminho("nao/existe/saida.prn");
  dev.SetPorta("FILE:" + arquivo);
  log.Esvazia();
  // The message carries the original class name and the system's error text.
  const std::string mensagem = "EInOutError: Erro de E/S ao abrir " + arquivo + ": No such file or directory";
  EXPECT_EQ(ErroAoAtivar(dev), mensagem);
  EXPECT_FALSE(dev.Ativo());
  const auto linhas = log.Linhas();
  EXPECT_TRUE(Contem(linhas, "EDEDeException: " + mensagem));
  // The error passes through the back end and the facade, but it must be logged only once.
  EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(),
                          [](const std::string& l) { return l.find("Erro de E/S") != std::string::npos; }),
            1);  // written once
}

// The send opens the file again, as the "ao abrir" message shows. Removing the folder after
// activation therefore makes the send fail. Unlike an activation error, the exception keeps the
// class name EInOutError.
TEST_F(Arquivos, ErroNumEnvioPosteriorChegaComoEstava) {
  const fs::path sub = pasta.Caminho() / "sub";
  fs::create_directories(sub);
  const std::string arquivo = (sub / "saida.prn").string();
  dev.SetPorta("FILE:" + arquivo);
  dev.Ativar();
  fs::remove_all(sub);
  log.Esvazia();
  try {
    dev.EnviaString("perdido");
    FAIL() << "enviou para uma pasta que não existe";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.ClassName(), "EInOutError");
    EXPECT_EQ(e.what(), "Erro de E/S ao abrir " + arquivo + ": No such file or directory");
  }
  EXPECT_TRUE(Contem(log.Linhas(), "EInOutError: Erro de E/S ao abrir " + arquivo + ": No such file or directory"));
  // The failed send must not recreate the folder.
  EXPECT_FALSE(fs::exists(sub));
}

// Both a device node and a link to one must go through activation and a send with no DeleteFile.
// Afterwards /dev/null must still be a character device, and the link must still point to it.
TEST_F(Arquivos, DispositivosELigacoesNuncaSaoApagados) {
  // "FILE:" in front of a device node, and a link to one, as an administrator might type.
  const fs::path ligacao = pasta.Caminho() / "impressora";
  fs::create_symlink("/dev/null", ligacao);
  for (const std::string& alvo : {std::string("/dev/null"), ligacao.string()}) {
    SCOPED_TRACE(alvo);
    dev.SetPorta("FILE:" + alvo);
    log.Esvazia();
    dev.Ativar();
    dev.EnviaString("ABC");
    dev.Desativar();
    for (const auto& linha : log.Linhas()) EXPECT_EQ(linha.find("DeleteFile"), std::string::npos) << linha;
  }
  struct stat st{};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_TRUE(fs::is_symlink(ligacao));
  EXPECT_EQ(fs::read_symlink(ligacao), "/dev/null");
}

// Replaces the port with a named pipe in the test folder.
class Fifo : public Arquivos {
 protected:
  // A fatal failure in mkfifo stops the fixture before the port is set.
  void SetUp() override {
    Arquivos::SetUp();
    fifo = Caminho("fila");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    dev.SetPorta("FILE:" + fifo);
  }
  void TearDown() override {
    // The reader thread of the last test closes the descriptor itself and sets it to -1, which
    // prevents a double close.
    if (leitor >= 0) ::close(leitor);
  }
  void AbreLeitor() {
    // O_NONBLOCK lets this open return at once, without waiting for a writer.
    leitor = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(leitor, 0);
  }
  bool AindaEhFifo() const {
    struct stat st{};
    // lstat does not follow links, so a pipe replaced by a file or a link fails this check.
    return ::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  }

  std::string fifo;
  int leitor = -1;
};

TEST_F(Fifo, ComLeitorRecebeOsBytesSemSerApagada) {
  AbreLeitor();
  dev.Ativar();
  dev.EnviaString("PESO");
  char buf[16] = {};
  EXPECT_EQ(::read(leitor, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "PESO");
  EXPECT_TRUE(AindaEhFifo());
}

// With no reader, opening a FIFO for writing fails at once with the system's "No such device or
// address". Activation must report this within 2.5 s and leave the pipe in place.
TEST_F(Fifo, SemLeitorFalhaNaHora) {
  const uint64_t inicio = MillisecondTick64();
  EXPECT_EQ(ErroAoAtivar(dev), "EInOutError: Erro de E/S ao abrir " + fifo + ": No such device or address");
  EXPECT_LT(MillisecondTick64() - inicio, 2500u);
  EXPECT_TRUE(AindaEhFifo());
}

TEST_F(Fifo, LeitorParadoEsgotaOTempo) {
  AbreLeitor();
  dev.SetTimeOutMilissegundos(300);
  dev.Ativar();
  const uint64_t inicio = MillisecondTick64();
  try {
    // 256 KiB exceeds what an unread pipe buffers, so the write stalls. It must fail once no byte
    // has been accepted within the 300 ms timeout.
    dev.EnviaString(ByteString(256 * 1024, 'x'));  // more than the pipe holds
    FAIL() << "enviou sem ninguém ler";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.ClassName(), "EInOutError");
    EXPECT_EQ(e.what(), "Erro de E/S ao gravar em " + fifo + ": nenhum byte aceito em 300 ms");
  }
  const uint64_t passou = MillisecondTick64() - inicio;
  // The 20 ms margin allows for the granularity of the tick.
  EXPECT_GE(passou + 20, 300u);
  EXPECT_LT(passou, 5000u);
}

TEST_F(Fifo, LeitorQueFechaNoMeioNaoDerrubaOPrograma) {
  AbreLeitor();
  dev.Ativar();
  // The reader takes one byte and goes away while the writer waits for room.
  // Until the writer opens, the pipe reports a hang-up rather than data: wait for data.
  std::thread leitorQueSai([&] {
    const uint64_t limite = MillisecondTick64() + 5000;
    while (MillisecondTick64() < limite) {
      pollfd p{leitor, POLLIN, 0};
      // Before the writer opens, poll reports a hang-up, so the thread waits for POLLIN, not just
      // any event.
      if (::poll(&p, 1, 100) == 1 && (p.revents & POLLIN)) {
        char c;
        (void)!::read(leitor, &c, 1);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(leitor);
    // Setting -1 stops TearDown from closing the descriptor again. join below orders this write
    // before TearDown.
    leitor = -1;
  });
  try {
    dev.EnviaString(ByteString(1024 * 1024, 'x'));
    ADD_FAILURE() << "enviou sem leitor";
  } catch (const EDEDeException& e) {
    // The write must fail with EPIPE's message, "Broken pipe", reported as an error instead of
    // ending the process.
    EXPECT_EQ(e.what(), "Erro de E/S ao gravar em " + fifo + ": Broken pipe");
  }
  leitorQueSai.join();
}

// The expected messages hold only where /dev/lp0 and /dev/lp1 are absent, so the test refuses to
// run otherwise.
TEST(PortaParalela, LPTSemPortaNaoViraArquivo) {
  for (const char* no : {"/dev/lp0", "/dev/lp1"})
    ASSERT_FALSE(fs::exists(fs::symlink_status(no))) << no << " existe nesta máquina";
  struct Caso {
    const char* porta;
    const char* mensagem;
  };
  // LPTn maps to /dev/lp(n-1), and the name is upper-cased in the message. "FILE:" does not turn
  // LPT1 into a file. LPTX has no mapping and fails under its own name.
  const Caso casos[] = {
      {"LPT1", "EInOutError: Erro de E/S ao abrir LPT1 (/dev/lp0): No such file or directory"},
      {"lpt2", "EInOutError: Erro de E/S ao abrir LPT2 (/dev/lp1): No such file or directory"},
      {"FILE:LPT1", "EInOutError: Erro de E/S ao abrir LPT1 (/dev/lp0): No such file or directory"},
      {"LPTX", "EInOutError: Erro de E/S ao abrir LPTX: No such file or directory"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porta);
    TDEDeDevice dev;
    dev.SetPorta(c.porta);
    EXPECT_EQ(ErroAoAtivar(dev), c.mensagem);
    EXPECT_FALSE(dev.Ativo());
  }
  // No file may be created under any of these names, neither at the device path nor in the working
  // folder.
  for (const char* nome : {"/dev/lp0", "/dev/lp1", "LPT1", "LPT2", "LPTX"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(nome))) << nome;
}

}  // namespace
}  // namespace balvira
