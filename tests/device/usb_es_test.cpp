// Talking to a USB device through the facade: the fake tree's /dev/usb/lp0 is a link to a
// pseudo-terminal whose master side plays the printer or scale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "device/DEDeDevice.h"
#include "device/DEDeUSBWinDeviceAPI.h"
#include "log_temporario.h"
#include "support/pty_pair.h"
#include "usb_sysfs_falso.h"
#include "util/errors.h"
#include "util/tick.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;
using test::LogTemporario;
using test::PtyPair;
using test::SysfsUSBFalso;

// A printer driver hands bytes over as they are: no echo, no line editing.
void DeixaCru(const std::string& escravo) {
  // The slave is opened here only to change its modes, without becoming the controlling terminal;
  // termios settings belong to the terminal, so they remain after this descriptor closes.
  const int fd = ::open(escravo.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  ::cfmakeraw(&t);
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
  ::close(fd);
}

// True when any log line equals the given line exactly.
bool Contem(const std::vector<std::string>& linhas, const std::string& linha) {
  return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
}

// Fixture: a fake sysfs with two printers, where the TM-T20's lp0 node leads to the pty slave and
// the Bematech has no node.
class USBNoPty : public ::testing::Test {
 protected:
  void SetUp() override {
    // Raw mode is set before the facade ever opens the node, because the byte-exact checks depend
    // on it.
    DeixaCru(pty.SlavePath());
    auto epson = a.Dispositivo("1-1", "04b8", "0e03", "EPSON", "TM-T20");
    a.Impressora(a.Interface(epson, 0, "usblp"), "lp0", pty.SlavePath());
    auto bema = a.Dispositivo("1-2", "0b1b", "0003", "Bematech", "MP-4200 TH");
    a.Impressora(a.Interface(bema, 0, "usblp"), "lp1", "");  // its node is missing
    // This file is never written, so names and kinds come from the built-in id table.
    a.raizes.ArquivoIDs = (a.Pasta() / "DEDeUSBID.ini").string();
    dev.SetArqLOG(log.Arquivo());
    dev.WinUSB().SetRaizes(a.raizes);
    dev.SetPorta("USB:Epson, TM-T20");
    ASSERT_EQ(dev.DeviceType(), TDEDeDeviceType::dtUSB);
  }

  // Activates and then clears the log, so the tests see only the lines written afterwards.
  void Ativa() {
    dev.Ativar();
    log.Esvazia();
  }

  // Waits until the device side has bytes waiting to be read, looking through a second
  // descriptor of the same terminal, so that a read that follows finds them at once.
  bool EsperaDados() {
    // A nonblocking, read-only descriptor: the open cannot hang, and polling it consumes nothing.
    const int fd = ::open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    // Requires POLLIN itself, so a hang-up alone does not count as data; waits at most 5 s.
    const bool pronto = ::poll(&p, 1, 5000) == 1 && (p.revents & POLLIN);
    ::close(fd);
    return pronto;
  }

  // A read that must come back empty only when its time-out has passed.
  void LeNadaNoTempo(int32_t ms, int32_t NumBytes, const ByteString& Terminador) {
    // The read must take at least the time-out, with 20 ms of tolerance, and less than 3 s beyond
    // it.
    const uint64_t inicio = MillisecondTick64();
    EXPECT_EQ(dev.LeString(ms, NumBytes, Terminador), "");
    const uint64_t passou = MillisecondTick64() - inicio;
    EXPECT_GE(passou + 20, static_cast<uint64_t>(ms));
    EXPECT_LT(passou, static_cast<uint64_t>(ms) + 3000);
  }

  PtyPair pty;
  SysfsUSBFalso a;
  LogTemporario log;
  TDEDeDevice dev;
};

TEST_F(USBNoPty, AtivarEnviarEmPedacosEDesativar) {
  log.Esvazia();
  dev.Ativar();
  EXPECT_TRUE(dev.Ativo());
  EXPECT_TRUE(dev.WinUSB().Active());
  EXPECT_EQ(dev.WinUSB().InterfaceName(), "USB:Epson, TM-T20");
  EXPECT_EQ(dev.WinUSB().DeviceIndex(), 0);
  // The time-out is 3000 because Conectar passed on the facade's default.
  EXPECT_EQ(dev.WinUSB().TimeOut(), 3000);  // the facade's, given at Conectar
  const std::vector<std::string> ativacao = {"Ativar - Porta USB: USB:Epson, TM-T20",
                                             "   TDEDeDeviceWinUSB.Conectar(USB:Epson, TM-T20, 3000)"};
  EXPECT_EQ(log.Linhas(), ativacao);

  log.Esvazia();
  // 10 bytes with a chunk size of 4 take three writes, and each is logged with the configured size
  // of 4.
  dev.SetSendBytesCount(4);
  dev.EnviaString("0123456789");
  EXPECT_EQ(pty.Read(10), "0123456789");
  const std::vector<std::string> envio = {"EnviaString(0123456789)", "  TDEDeDeviceWinUSB.EnviaString",
                                          "  BytesToSend:4", "  BytesToSend:4", "  BytesToSend:4"};
  EXPECT_EQ(log.Linhas(), envio);

  // A chunk size of 0 or less sends everything at once.
  dev.SetSendBytesCount(-3);
  // The length is given explicitly because the literal starts with NUL, which would otherwise end
  // the string at once.
  dev.EnviaString(std::string("\x00\xFF\r\n", 4));
  EXPECT_EQ(pty.Read(4), std::string("\x00\xFF\r\n", 4));

  log.Esvazia();
  dev.Desativar();
  EXPECT_FALSE(dev.WinUSB().Active());
  // Disconnecting also clears the interface name.
  EXPECT_EQ(dev.WinUSB().InterfaceName(), "");
  const std::vector<std::string> desativacao = {"Desativar", "   TDEDeDeviceWinUSB.Desconectar(True)"};
  EXPECT_EQ(log.Linhas(), desativacao);
}

TEST_F(USBNoPty, TresModosDeLeitura) {
  Ativa();
  ASSERT_TRUE(pty.Write("12.5\r"));
  // Waiting first lets the packet read get all 5 bytes from a single ReadFile.
  ASSERT_TRUE(EsperaDados());
  EXPECT_EQ(dev.LeString(2000, 0, ""), "12.5\r");
  const std::vector<std::string> pacote = {
      "LeString(2000, 0, )",       "- ReceivePacket: TimeOut: 2000",   "-   ReadFile: Err: 0",
      "-   Err: 0, BytesReaded: 5", "-   Buffer Lido: 12.5[CR]", "  12.5[CR]"};
  EXPECT_EQ(log.Linhas(), pacote);

  // 10 of 14 bytes: the other 4 are kept and served without reading the device again.
  ASSERT_TRUE(pty.Write("ABCDEFGHIJKLMN"));
  ASSERT_TRUE(EsperaDados());
  EXPECT_EQ(dev.LeString(2000, 10, ""), "ABCDEFGHIJ");
  log.Esvazia();
  // The log shows no ReadFile: the 4 bytes left from the 14 come straight from the buffer.
  EXPECT_EQ(dev.LeString(2000, 4, ""), "KLMN");
  const std::vector<std::string> doBuffer = {"LeString(2000, 4, )", "- ReceiveNumBytes: BytesToRead: 4, TimeOut: 2000",
                                             "  KLMN"};
  EXPECT_EQ(log.Linhas(), doBuffer);

  // "45" stays buffered after the CR, and the second read completes only when the next CR arrives.
  ASSERT_TRUE(pty.Write("12.3\r45"));
  EXPECT_EQ(dev.LeString(2000, 0, "\r"), "12.3");
  ASSERT_TRUE(pty.Write("\r"));
  EXPECT_EQ(dev.LeString(2000, 0, "\r"), "45");

  ASSERT_TRUE(pty.Write("AB\rCDE"));
  EXPECT_EQ(dev.LeString(2000, 5, "\r"), "AB\rCD");  // a count ignores the terminator
  // The byte left over from the count read comes from the buffer.
  EXPECT_EQ(dev.LeByte(2000), 'E');
}

TEST_F(USBNoPty, TempoEsgotadoDevolveOQueTem) {
  Ativa();
  // Nothing was written: after 300 ms the log shows the pending error 997 and then TimeOut, and
  // the read returns empty.
  LeNadaNoTempo(300, 0, "");
  const std::vector<std::string> pacote = {"LeString(300, 0, )", "- ReceivePacket: TimeOut: 300",
                                           "-   ReadFile: Err: 997", "-   ReadFile: TimeOut", "  "};
  EXPECT_EQ(log.Linhas(), pacote);

  // A terminator that never comes: nothing, and what came stays for the next read, which
  // hands it out before anything newer.
  ASSERT_TRUE(pty.Write("PESO 1"));
  LeNadaNoTempo(300, 0, "\r");
  ASSERT_TRUE(pty.Write("X"));
  // A packet read hands out the kept bytes alone, and "X" comes only on the next read.
  EXPECT_EQ(dev.LeString(2000, 0, ""), "PESO 1");
  EXPECT_EQ(dev.LeString(2000, 0, ""), "X");

  ASSERT_TRUE(pty.Write("AB"));
  // Only 2 of the 5 bytes came, so the read returns those 2 when the time is up.
  EXPECT_EQ(dev.LeString(300, 5, ""), "AB");  // fewer than asked once the time is up
  // The buffer is now empty, so a count of 2 waits out the time-out and returns empty.
  LeNadaNoTempo(300, 2, "");
}

TEST_F(USBNoPty, LimparDescartaRestosAntigos) {
  Ativa();
  // "REST" stays buffered after the terminated read.
  ASSERT_TRUE(pty.Write("OLD\rREST"));
  EXPECT_EQ(dev.LeString(2000, 0, "\r"), "OLD");
  ASSERT_TRUE(pty.Write("MORE"));
  // "MORE" is already waiting on the terminal, so Limpar has to drop both it and the buffered
  // "REST".
  ASSERT_TRUE(EsperaDados());
  log.Esvazia();
  dev.Limpar();
  const std::vector<std::string> limpeza = {"Limpar", "- Purge", "-   RX", "-   TX"};
  EXPECT_EQ(log.Linhas(), limpeza);
  ASSERT_TRUE(pty.Write("NEW"));
  // Only bytes written after Limpar are read.
  EXPECT_EQ(dev.LeString(2000, 0, ""), "NEW");
}

TEST_F(USBNoPty, EscritaSemLeitorEsgotaOTempo) {
  // Set before Ativa, so Conectar receives 300 ms.
  dev.SetTimeOutMilissegundos(300);
  Ativa();
  // 1 << 20 = 1048576, the count in the expected message.
  const ByteString grande(1 << 20, 'x');  // far beyond what the terminal buffers
  const uint64_t inicio = MillisecondTick64();
  try {
    dev.EnviaString(grande);
    FAIL() << "enviou sem ninguém ler";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Erro TimeOut, ao enviar 1048576 bytes para USB");
  }
  const uint64_t passou = MillisecondTick64() - inicio;
  EXPECT_GE(passou + 20, 300u);
  EXPECT_LT(passou, 5000u);
  EXPECT_TRUE(Contem(log.Linhas(), "EDEDeException: Erro TimeOut, ao enviar 1048576 bytes para USB"));
}

TEST_F(USBNoPty, DispositivoQueSumiu) {
  Ativa();
  // Closing the master hangs up the slave, so the reads below fail at once instead of each waiting
  // 5 s.
  pty.CloseMaster();
  const uint64_t inicio = MillisecondTick64();
  EXPECT_EQ(dev.LeString(5000, 0, ""), "");
  EXPECT_EQ(dev.LeString(5000, 3, ""), "");
  EXPECT_EQ(dev.LeString(5000, 0, "\r"), "");
  // All three reads together take under 2.5 s.
  EXPECT_LT(MillisecondTick64() - inicio, 2500u);  // no waiting for a device that is gone
  EXPECT_TRUE(Contem(log.Linhas(), "-   ReadFile: Err: 6"));
  try {
    dev.EnviaString("ABC");
    FAIL() << "enviou para um dispositivo que sumiu";
  } catch (const EDEDeException& e) {
    // The error code is zero-padded to eight digits.
    EXPECT_STREQ(e.what(), "Erro 00000006, ao enviar 3 bytes para USB");
  }
}

TEST_F(USBNoPty, AberturaPorNome) {
  struct Caso {
    const char* porta;
    const char* erro;  // nullptr: opens the TM-T20
  };
  // "USB:epson" matches the start of a name regardless of letter case, and "USB:" takes the first
  // device. "USB:Zebra" matches nothing, and "USB:Bema" finds the Bematech but fails to open its
  // missing node with error 2.
  const Caso casos[] = {
      {"USB:Epson, TM-T20", nullptr},
      {"USB:epson", nullptr},  // the start of a name, any letter case
      {"USB:", nullptr},       // the first device found
      {"USB:Zebra", "Erro, dispositivo [USB:Zebra] não encontrado"},
      {"USB:Bema", "Erro 00000002 ao abrir o Porta USB USB:Bema"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porta);
    dev.SetPorta(c.porta);
    log.Esvazia();
    if (c.erro == nullptr) {
      dev.Ativar();
      EXPECT_EQ(dev.WinUSB().DeviceIndex(), 0);
      // Each success is closed before the next case, so every Ativar starts closed.
      dev.Desativar();
      continue;
    }
    try {
      dev.Ativar();
      FAIL() << "ativou";
    } catch (const EDEDeException& e) {
      EXPECT_STREQ(e.what(), c.erro);
    }
    // A failed Ativar leaves neither the facade nor the API active.
    EXPECT_FALSE(dev.Ativo());
    EXPECT_FALSE(dev.WinUSB().Active());
    EXPECT_TRUE(Contem(log.Linhas(), std::string("EDEDeException: ") + c.erro));
  }
  // Opening never creates the missing node.
  EXPECT_FALSE(fs::exists(fs::symlink_status(a.Dev() / "usb/lp1")));
}

TEST(USBAbertura, CaminhoInexistenteNaoViraArquivo) {
  const std::string caminho = "/dev/usb/lp99";
  // If this path existed, the test could not tell whether opening had created it.
  ASSERT_FALSE(fs::exists(fs::symlink_status(caminho))) << caminho << " existe nesta máquina";
  SysfsUSBFalso a;
  TDEDeDevice dev;
  dev.WinUSB().SetRaizes(a.raizes);
  dev.SetPorta(caminho);
  ASSERT_EQ(dev.DeviceType(), TDEDeDeviceType::dtUSB);
  try {
    dev.Ativar();
    FAIL() << "ativou";
  } catch (const EDEDeException& e) {
    EXPECT_EQ(e.what(), "Erro 00000002 ao abrir o Porta USB " + caminho);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(caminho)));

  // Any path, not only one under /dev.
  const fs::path outro = a.Pasta() / "saida.prn";
  TDEDeUSBWinDeviceAPI api(a.raizes);
  // A path outside /dev fails the same way and also creates no file.
  EXPECT_THROW(api.Connect(outro.string()), EDEDeException);
  EXPECT_FALSE(fs::exists(fs::symlink_status(outro)));

  // No device at all.
  dev.SetPorta("USB:");
  try {
    dev.Ativar();
    FAIL() << "ativou";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Nenhum dispositivo USB encontrado");
  }
}

TEST(USBAbertura, OperacoesComODispositivoFechado) {
  test::SysfsUSBFalso a;
  TDEDeUSBWinDeviceAPI api(a.raizes);
  EXPECT_FALSE(api.Active());
  // Each of the four I/O calls throws the same message while the device is closed.
  for (const auto& operacao : std::vector<std::function<void()>>{
           [&] { api.SendData("x", 0); }, [&] { api.ReceivePacket(10); }, [&] { api.ReceiveNumBytes(2, 10); },
           [&] { api.ReceiveTerminated("\r", 10); }}) {
    try {
      operacao();
      ADD_FAILURE() << "operou fechado";
    } catch (const EDEDeException& e) {
      EXPECT_STREQ(e.what(), "Dispositivo USB não está aberto");
    }
  }
  // A count of 0 and an empty terminator return empty without throwing, even though the device is
  // closed.
  EXPECT_EQ(api.ReceiveNumBytes(0, 10), "");
  EXPECT_EQ(api.ReceiveTerminated("", 10), "");
  api.Close();  // nothing to close

  auto& lista = api.DeviceList();
  // One record, so index 0 is valid and 1 is not.
  lista.New("04b8", "0e03");
  api.SetDeviceIndex(0);
  EXPECT_EQ(api.DeviceIndex(), 0);
  api.SetDeviceIndex(-7);
  // Any negative index is stored as -1.
  EXPECT_EQ(api.DeviceIndex(), -1);
  try {
    api.SetDeviceIndex(1);
    FAIL() << "aceitou um índice fora da lista";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Dispositivo USB num: 1 não existe");
  }
}

TEST(USBLog, GanchoPodeFicarComALinha) {
  LogTemporario log;
  test::SysfsUSBFalso a;
  TDEDeUSBWinDeviceAPI api(a.raizes);
  api.SetLogFile(log.Arquivo());
  std::vector<std::string> vistas;
  // The hook sees every line and sets tratado to keep that line out of the file.
  api.SetOnLog([&](const std::string& linha, bool& tratado) {
    vistas.push_back(linha);
    tratado = linha == "Purge";
  });
  api.Purge();
  // Control bytes are logged in bracketed form: "\x02" becomes [STX].
  api.DoLog("A\x02", true);
  // The last argument false writes the line without the timestamp prefix.
  api.DoLog("sem carimbo", false, false);
  const std::vector<std::string> esperadas = {"Purge", "A[STX]", "sem carimbo"};
  EXPECT_EQ(vistas, esperadas);
  // 13 bytes are "sem carimbo" (11) plus CR LF (2).
  EXPECT_EQ(log.Bytes().substr(log.Bytes().size() - 13), "sem carimbo\r\n");
  const std::string tudo = log.Bytes();
  EXPECT_EQ(tudo.find("Purge"), std::string::npos);
  // Stamped lines have " - " between the stamp and the text.
  EXPECT_NE(tudo.find(" - A[STX]\r\n"), std::string::npos);
}

}  // namespace
}  // namespace balvira
