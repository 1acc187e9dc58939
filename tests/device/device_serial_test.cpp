// The serial back end through the facade, against a pseudo-terminal whose master side plays
// the scale.
#include "device/DEDeDevice.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "device/DEDeDeviceSerial.h"
#include "io/serial_errors.h"
#include "log_temporario.h"
#include "support/pty_pair.h"
#include "support/wait_until.h"
#include "util/logfile.h"
#include "util/tick.h"

namespace balvira {
namespace {

using enum TDEDeHandShake;
using test::LogTemporario;
using test::PtyPair;

class SerialNoPty : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.SetArqLOG(log.Arquivo());
    // The pty slave's path must deduce as serial, or every test below would use another back end.
    dev.SetPorta(pty.SlavePath());
    ASSERT_EQ(dev.DeviceType(), TDEDeDeviceType::dtSerial);
  }

  void Ativa() {
    dev.Ativar();
    // Clears the log after activation, so the tests see only the lines of their own calls.
    log.Esvazia();
  }

  // Waits, within a generous bound, until the port reports `n` bytes waiting.
  bool EsperaBytes(int32_t n) {
    return test::WaitUntil([&] { return dev.BytesParaLer() == n; });
  }

  // The read must end in the port's time-out error, not before the time-out has passed.
  void EsperaTimeOut(int32_t ms, int32_t NumBytes, const ByteString& Terminador) {
    const uint64_t inicio = MillisecondTick64();
    try {
      dev.LeString(ms, NumBytes, Terminador);
      ADD_FAILURE() << "leitura sem time-out";
    } catch (const ESerialError& e) {
      EXPECT_EQ(e.ErrorCode, ErrTimeout);
      EXPECT_STREQ(e.what(), "Communication error 9997: Timeout during operation");
    }
    const uint64_t passou = MillisecondTick64() - inicio;
    // The upper bound lets a slow machine pass while still catching a read that waits far past its
    // time-out.
    EXPECT_GE(passou + 20, static_cast<uint64_t>(ms));  // the tick has 1 ms steps
    EXPECT_LT(passou, static_cast<uint64_t>(ms) + 3000);
  }

  PtyPair pty;
  LogTemporario log;
  TDEDeDevice dev;
};

// The log is cleared here because SetUp already wrote lines. Connecting logs a Desconectar before
// the port is set up, and the port's deadlock time-out follows the facade default of 3000 ms.
TEST_F(SerialNoPty, AtivarEDesativar) {
  log.Esvazia();
  dev.Ativar();
  EXPECT_TRUE(dev.Ativo());
  EXPECT_TRUE(dev.Serial().InstanceActive());
  EXPECT_EQ(dev.Serial().DeadlockTimeout(), 3000);
  dev.Desativar();
  EXPECT_FALSE(dev.Ativo());
  EXPECT_FALSE(dev.Serial().InstanceActive());
  const std::string p = pty.SlavePath();
  const std::vector<std::string> esperadas = {
      "Ativar - Porta Serial: " + p,
      "   TDEDeDeviceSerial.Conectar(" + p + ", 3000)",
      "   TDEDeDeviceSerial.Desconectar(True)",
      "  ConfigurarSerial",
      "Desativar",
      "   TDEDeDeviceSerial.Desconectar(True)",
  };
  EXPECT_EQ(log.Linhas(), esperadas);
}

// With no count and no terminator a read returns what is waiting; a count reads exactly that many
// and leaves the rest; the terminator is taken from the port but not returned, and bytes after it
// wait for the next read.
TEST_F(SerialNoPty, PacoteContagemETerminador) {
  Ativa();
  ASSERT_TRUE(pty.Write("12.5\r"));
  ASSERT_TRUE(EsperaBytes(5));
  EXPECT_EQ(dev.LeString(2000, 0, ""), "12.5\r");

  ASSERT_TRUE(pty.Write("ABCDEFG"));
  EXPECT_EQ(dev.LeString(2000, 5, ""), "ABCDE");
  EXPECT_EQ(dev.LeString(2000, 2, ""), "FG");

  ASSERT_TRUE(pty.Write("AB\rCDE"));
  EXPECT_EQ(dev.LeString(2000, 5, "\r"), "AB\rCD");  // a count ignores the terminator
  EXPECT_EQ(dev.LeString(2000, 1, ""), "E");

  ASSERT_TRUE(pty.Write("12.3\r45"));
  EXPECT_EQ(dev.LeString(2000, 0, "\r"), "12.3");
  ASSERT_TRUE(pty.Write("\r"));
  EXPECT_EQ(dev.LeString(2000, 0, "\r"), "45");

  ASSERT_TRUE(pty.Write("XY"));
  EXPECT_EQ(dev.LeByte(2000), 'X');
  EXPECT_EQ(dev.LeByte(2000), 'Y');

  const auto linhas = log.Linhas();
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "LeString(2000, 0, [CR])"), linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "  12.5[CR]"), linhas.end());
}

// A link to a terminal outside /dev/ is a port and opens as one; a link to anything else,
// or no file at all, keeps the file rule.
TEST_F(SerialNoPty, LinkParaTerminalEhPortaSerial) {
  // A chain of links to the pty is followed to a terminal, while a link to a plain file, to
  // /dev/null or to nothing keeps the file rule.
  test::PastaTemporaria pasta;
  const auto link = [&](const char* nome, const std::filesystem::path& alvo) {
    const auto caminho = pasta.Caminho() / nome;
    std::filesystem::create_symlink(alvo, caminho);
    return caminho.string();
  };
  std::ofstream(pasta.Caminho() / "arquivo") << "x";
  const std::string paraPty = link("balanca", pty.SlavePath());
  const std::string paraLink = link("balanca2", paraPty);
  struct Caso {
    std::string porta;
    TDEDeDeviceType tipo;
  };
  const Caso casos[] = {
      {paraPty, TDEDeDeviceType::dtSerial},
      {paraLink, TDEDeDeviceType::dtSerial},
      {link("arquivo-link", pasta.Caminho() / "arquivo"), TDEDeDeviceType::dtFile},
      {link("nulo", "/dev/null"), TDEDeDeviceType::dtFile},
      {link("quebrado", pasta.Caminho() / "nada"), TDEDeDeviceType::dtFile},
      {(pasta.Caminho() / "arquivo").string(), TDEDeDeviceType::dtFile},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porta);
    EXPECT_EQ(dev.DeduzirTipoPorta(c.porta), c.tipo);
  }

  dev.SetPorta(paraLink);
  ASSERT_EQ(dev.DeviceType(), TDEDeDeviceType::dtSerial);
  dev.Ativar();
  ASSERT_TRUE(pty.Write("7.25\r"));
  EXPECT_EQ(dev.LeString(2000, 0, "\r"), "7.25");
}

// Each of the three read modes ends in the port's time-out, also when only part of a count
// arrived.
TEST_F(SerialNoPty, CadaModoComSeuTimeOut) {
  Ativa();
  EsperaTimeOut(300, 0, "");
  EsperaTimeOut(300, 4, "");
  EsperaTimeOut(300, 0, "\r");
  ASSERT_TRUE(pty.Write("12"));
  EsperaTimeOut(300, 4, "");  // two of four bytes came
  dev.SetTimeOutMilissegundos(250);
  EsperaTimeOut(0, 0, "");  // 0 means the facade's time-out
  const auto linhas = log.Linhas();
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "LeString(250, 0, )"), linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(),
                      "ESerialError: Communication error 9997: Timeout during operation"),
            linhas.end());
}

// Limpar drops the bytes waiting for input, and later bytes are read normally.
TEST_F(SerialNoPty, LimparEBytesParaLer) {
  Ativa();
  EXPECT_EQ(dev.BytesParaLer(), 0);
  ASSERT_TRUE(pty.Write("antigo!"));
  ASSERT_TRUE(EsperaBytes(7));
  dev.Limpar();
  EXPECT_EQ(dev.BytesParaLer(), 0);
  ASSERT_TRUE(pty.Write("novo"));
  ASSERT_TRUE(EsperaBytes(4));
  EXPECT_EQ(dev.LeString(1000, 0, ""), "novo");
}

// A request, a clear, a second request (as a scale that wants ENQ before its command):
// clearing throws away what came in, never what was already written.
TEST_F(SerialNoPty, LimparNaoDescartaOQueJaFoiEnviado) {
  Ativa();
  dev.EnviaString("\x05");
  dev.Limpar();
  dev.EnviaString("D05");
  EXPECT_EQ(pty.Read(4, 3000), "\x05" "D05");
  dev.EnviaString("!");
  dev.Desativar();
  EXPECT_EQ(pty.Read(1, 3000), "!");
}

// 100 bytes in chunks of 30 make four writes, each logged with the chunk setting and followed by
// the 20 ms pause, the last one too.
TEST_F(SerialNoPty, EnvioEmPedacosComIntervalo) {
  Ativa();
  ByteString dados;
  for (int i = 0; i < 100; ++i) dados += static_cast<char>(i * 7 + 1);
  dev.SetSendBytesCount(30);
  dev.SetSendBytesInterval(20);
  dev.EnviaString(dados);
  EXPECT_EQ(pty.Read(100), dados);
  std::vector<std::string> esperadas = {"EnviaString(" + TraduzNaoImprimiveis(dados) + ")",
                                        "  TDEDeDeviceSerial.EnviaString"};
  for (int i = 0; i < 4; ++i) {
    esperadas.push_back("  BytesToSend:30");
    esperadas.push_back("  Sleep(20)");
  }
  EXPECT_EQ(log.Linhas(), esperadas);

  // 0 or less: the whole string in one write.
  for (int32_t pedaco : {0, -5}) {
    SCOPED_TRACE(pedaco);
    log.Esvazia();
    dev.SetSendBytesCount(pedaco);
    dev.SetSendBytesInterval(0);
    dev.EnviaString(dados);
    EXPECT_EQ(pty.Read(100), dados);
    const std::vector<std::string> umaVez = {"EnviaString(" + TraduzNaoImprimiveis(dados) + ")",
                                             "  TDEDeDeviceSerial.EnviaString", "  BytesToSend:100"};
    EXPECT_EQ(log.Linhas(), umaVez);
  }
  // An empty string sends nothing: the next read gets only the byte sent after it.
  dev.EnviaString("");
  dev.EnviaByte(0x41);
  EXPECT_EQ(pty.Read(1), "A");
}

// A missing port becomes the facade's own error, worded with the port's name and logged as the
// last line; the port stays closed, and the same object then connects to a good port.
TEST_F(SerialNoPty, PortaInexistenteFicaFechadaEDepoisConecta) {
  for (const char* porta : {"/dev/balvira-porta-que-nao-existe", "COM200"}) {
    SCOPED_TRACE(porta);
    log.Esvazia();
    dev.SetPorta(porta);
    const std::string mensagem = std::string("Porta ") + porta + " não encontrada";
    try {
      dev.Ativar();
      FAIL() << "ativou";
    } catch (const ESerialError&) {
      FAIL() << "o erro da porta deveria virar a mensagem da porta";
    } catch (const EDEDeException& e) {
      EXPECT_EQ(e.what(), mensagem);
    }
    EXPECT_FALSE(dev.Ativo());
    EXPECT_FALSE(dev.Serial().InstanceActive());
    const auto linhas = log.Linhas();
    ASSERT_FALSE(linhas.empty());
    EXPECT_EQ(linhas.back(), "EDEDeException: " + mensagem);
  }
  dev.SetPorta(pty.SlavePath());
  dev.Ativar();
  EXPECT_TRUE(dev.Serial().InstanceActive());
  ASSERT_TRUE(pty.Write("ok"));
  EXPECT_EQ(dev.LeString(2000, 2, ""), "ok");
}

// Closing the master makes the read fail with an error other than time-out, long before the 8000
// ms, and later reads fail at once instead of waiting again.
TEST_F(SerialNoPty, DispositivoQueSomeEErroENaoEspera) {
  Ativa();
  std::thread some([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty.CloseMaster();
  });
  const uint64_t inicio = MillisecondTick64();
  try {
    dev.LeString(8000, 0, "");
    ADD_FAILURE() << "leu de um dispositivo que sumiu";
  } catch (const ESerialError& e) {
    EXPECT_NE(e.ErrorCode, ErrTimeout);
  }
  some.join();
  EXPECT_LT(MillisecondTick64() - inicio, 5000u);
  // The next reads fail at once as well.
  EXPECT_THROW(dev.LeString(8000, 0, ""), ESerialError);
  EXPECT_LT(MillisecondTick64() - inicio, 5000u);
}

// While one device holds the port, a second open fails with code 5 wrapped in the facade's error;
// once the first device deactivates, the second opens.
TEST_F(SerialNoPty, UmaPortaSoServeUmDispositivo) {
  dev.Ativar();
  TDEDeDevice outro;
  outro.SetPorta(pty.SlavePath());
  try {
    outro.Ativar();
    FAIL() << "duas aberturas da mesma porta";
  } catch (const EDEDeException& e) {
    EXPECT_NE(std::string(e.what()).find("Communication error 5:"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(outro.Ativo());
  dev.Desativar();
  outro.Ativar();
  EXPECT_TRUE(outro.Ativo());
}

TEST_F(SerialNoPty, AtivacaoRecusadaPelaPortaDeixaAPortaFechada) {
  // The port's refusal with code 87 arrives as the facade's error, and the port must be closed so
  // that another device can open it.
  dev.SetStop(TDEDeSerialStop::s1eMeio);  // with 8 data bits the line refuses it
  try {
    dev.Ativar();
    FAIL() << "ativou";
  } catch (const ESerialError&) {
    FAIL() << "o erro da porta deveria subir como erro do dispositivo";
  } catch (const EDEDeException& e) {
    EXPECT_NE(std::string(e.what()).find("Communication error 87:"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(dev.Ativo());
  EXPECT_FALSE(dev.Serial().InstanceActive());
  TDEDeDevice outro;
  outro.SetPorta(pty.SlavePath());
  outro.Ativar();  // nothing holds the port any more
  EXPECT_TRUE(outro.Ativo());
}

// Settings reach the open port; the parameter string replaces the handshake, so CRTSCTS is cleared
// when it is not named.
TEST_F(SerialNoPty, ParametrosValemNaPortaAberta) {
  Ativa();
  dev.SetBaud(4800);
  EXPECT_EQ(pty.SlaveSettings().ospeed, 4800u);
  dev.SetHandShake(hsRTS_CTS);
  EXPECT_NE(pty.SlaveSettings().cflag & CRTSCTS, 0u);
  dev.SetParamsString("BAUD=19200 STOP=2");
  auto ajuste = pty.SlaveSettings();
  EXPECT_EQ(ajuste.ospeed, 19200u);
  EXPECT_NE(ajuste.cflag & CSTOPB, 0u);
  EXPECT_EQ(ajuste.cflag & CRTSCTS, 0u);
  // One and a half stop bits exist only with 5-bit characters: the port refuses them, and the
  // parameters keep what the port runs with.
  EXPECT_THROW(dev.SetStop(TDEDeSerialStop::s1eMeio), ESerialError);
  EXPECT_EQ(dev.Stop(), TDEDeSerialStop::s2);
  EXPECT_EQ(dev.ParamsString(), "BAUD=19200 STOP=2");
  const auto linhas = log.Linhas();
  // The port is set up again on each of the four changes, the refused one included, while RTS is
  // set only for the handshake change.
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "  ConfigurarSerial"), 4);
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "  Serial.RTS"), 1);
}

TEST_F(SerialNoPty, TimeOutBandaEEmLinhaChegamAPorta) {
  // A closed port answers false at once without waiting the five seconds.
  EXPECT_FALSE(dev.EmLinha(5));  // closed: false at once
  Ativa();
  EXPECT_TRUE(dev.EmLinha(1));
  dev.SetHandShake(hsRTS_CTS);
  EXPECT_TRUE(dev.EmLinha(1));  // a pty reports CTS on
  // The facade time-out and the bandwidth are passed on to the open port, and the description
  // lists the handshake and the bandwidth just set.
  dev.SetTimeOutMilissegundos(1234);
  EXPECT_EQ(dev.Serial().DeadlockTimeout(), 1234);
  dev.SetMaxBandwidth(960);
  EXPECT_EQ(dev.Serial().MaxSendBandwidth(), 960);
  EXPECT_EQ(dev.MaxBandwidth(), 960);
  EXPECT_EQ(dev.DeviceToString(true), "HANDSHAKE=RTS/CTS HARDFLOW MAXBANDWIDTH=960");
}

}  // namespace
}  // namespace balvira
