// The Bluetooth back end's data path: connecting, sending with its pause and reconnection,
// and the three reading modes through its buffer. The paired devices come from a mock of
// the system's Bluetooth service on a private bus; in place of RFCOMM the connector hands
// out one end of an AF_UNIX socket pair, whose far end the test plays as the device. The
// back end's own socket code (poll, send, receive, lost-link errors) runs unchanged on it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "device/DEDeDevice.h"
#include "device/DEDeDeviceBlueTooth.h"
#include "log_temporario.h"
#include "support/bluez_mock_posix.h"
#include "util/tick.h"

namespace balvira {
namespace {

using test::BluezMock;
using test::LogTemporario;

enum class Ligacao { Viva, Morta, Recusada };

// Each connection is what the next entry says (Viva once the list runs out): a live link
// whose far end the test keeps, a link whose far end is already closed, or a refusal.
class ConectorDeTeste final : public IBlueToothConector {
 public:
  ~ConectorDeTeste() override {
    for (int fd : pontas_)
      if (fd >= 0) ::close(fd);
  }

  TSocket Conecta(const TBlueToothDispositivo& dispositivo, const std::string& uuid, int32_t timeoutMs,
                  std::string& motivo) override {
    pedidos.push_back(dispositivo.Endereco + " " + uuid + " " + std::to_string(timeoutMs));
    Ligacao ligacao = proximas.empty() ? depois : proximas.front();
    if (!proximas.empty()) proximas.pop_front();
    if (ligacao == Ligacao::Recusada) {
      motivo = "recusado pelo teste";
      return INVALID_SOCKET;
    }
    int par[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0) return INVALID_SOCKET;
    if (ligacao == Ligacao::Morta) {
      ::close(par[1]);
      par[1] = -1;
    }
    pontas_.push_back(par[1]);
    return par[0];
  }

  // The far end of the n-th connection.
  int Ponta(size_t n) const { return pontas_.at(n); }
  void FechaPonta(size_t n) {
    ::close(pontas_.at(n));
    pontas_.at(n) = -1;
  }

  std::deque<Ligacao> proximas;
  Ligacao depois = Ligacao::Viva;
  std::vector<std::string> pedidos;

 private:
  std::vector<int> pontas_;
};

void Escreve(int fd, const ByteString& dados) {
  ASSERT_EQ(::write(fd, dados.data(), dados.size()), static_cast<ssize_t>(dados.size()));
}

// Reads from a far end until `n` bytes came or the link ended, within a generous bound.
ByteString LeDaPonta(int fd, size_t n) {
  ByteString lido;
  const uint64_t limite = MillisecondTick64() + 5000;
  while (lido.size() < n && MillisecondTick64() < limite) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[8192];
    const ssize_t r = ::read(fd, buffer, std::min(sizeof buffer, n - lido.size()));
    if (r <= 0) break;
    lido.append(buffer, static_cast<size_t>(r));
  }
  return lido;
}

bool Contem(const std::vector<std::string>& linhas, const std::string& trecho) {
  return std::any_of(linhas.begin(), linhas.end(), [&](const auto& l) { return l.find(trecho) != std::string::npos; });
}

class BlueToothDados : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!bluez.Start(why)) GTEST_SKIP() << "sem o mock do BlueZ: " << why;
    ASSERT_TRUE(bluez.AddAdapter("hci0", "caixa-01"));
    for (const auto& [endereco, nome] : {std::pair{"00:11:22:33:44:02", "SCALE-B"}, {"00:11:22:33:44:01", "SCALE-A"}}) {
      ASSERT_TRUE(bluez.AddDevice("hci0", endereco, nome));
      ASSERT_TRUE(bluez.PairDevice("hci0", endereco, 0x000500));
    }
    dev.SetArqLOG(log.Arquivo());
  }

  void Conecta() {
    bt.Conectar("BTH:scale", 1000);
    ASSERT_NE(bt.BlueToothSocket(), nullptr);
    log.Esvazia();
  }

  // The error a send must raise.
  void EsperaErroAoEnviar(const ByteString& dados, const std::string& mensagem) {
    try {
      bt.EnviaString(dados);
      FAIL() << "enviou sem link";
    } catch (const EDEDeException& e) {
      EXPECT_EQ(std::string(e.what()), mensagem);
    }
  }

  BluezMock bluez;
  LogTemporario log;
  TDEDeDevice dev;
  ConectorDeTeste* conector = new ConectorDeTeste;
  TDEDeDeviceBlueTooth bt{&dev, std::unique_ptr<IBlueToothConector>(conector)};
};

constexpr const char* kUuidSerial = "{00001101-0000-1000-8000-00805F9B34FB}";

TEST_F(BlueToothDados, ConectaAoPrimeiroPareadoCujoNomeComeca) {
  log.Esvazia();
  bt.Conectar("bth: scale ", 1500);
  ASSERT_TRUE(bt.BlueToothDevice());
  EXPECT_EQ(bt.BlueToothDevice()->DeviceName, "SCALE-A");
  EXPECT_EQ(conector->pedidos, std::vector<std::string>{std::string("00:11:22:33:44:01 ") + kUuidSerial + " 1500"});
  EXPECT_EQ(bt.GetTimeOutMilissegundos(), 1500);
  EXPECT_EQ(log.Linhas(), std::vector<std::string>{"   TDEDeDeviceBlueTooth.Conectar(bth: scale , 1500)"});

  bt.Desconectar(false);  // closes the link and writes nothing
  EXPECT_EQ(bt.BlueToothSocket(), nullptr);
  EXPECT_EQ(LeDaPonta(conector->Ponta(0), 1), "");
  EXPECT_EQ(log.Linhas().size(), 1u);
}

TEST_F(BlueToothDados, FalhasAoConectar) {
  try {
    bt.Conectar("BTH:balanca", 1000);
    FAIL() << "conectou";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Dispositivo [BTH:balanca] não encontrado ou não pareado");
  }
  EXPECT_TRUE(conector->pedidos.empty());

  conector->proximas = {Ligacao::Recusada};
  log.Esvazia();
  try {
    bt.Conectar("BTH:SCALE-B", 1000);
    FAIL() << "conectou";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Erro ao conectar com Dispositivo [SCALE-B]");
  }
  EXPECT_EQ(bt.BlueToothSocket(), nullptr);
  const auto linhas = log.Linhas();
  EXPECT_TRUE(Contem(linhas, "  recusado pelo teste"));
  EXPECT_EQ(linhas.back(), "EDEDeException: Erro ao conectar com Dispositivo [SCALE-B]");
  bt.EnviaString("x");  // nothing open, never connected: nothing to do
}

TEST_F(BlueToothDados, EnvioAntesDeConectarNaoFazNada) {
  log.Esvazia();
  bt.EnviaString("abc");
  EXPECT_TRUE(conector->pedidos.empty());
  EXPECT_EQ(log.Linhas(), std::vector<std::string>{"  TDEDeDeviceBlueTooth.EnviaString"});
}

TEST_F(BlueToothDados, EnviaOsBytesIntactosEPausaOTempoDe9600BytesPorSegundo) {
  Conecta();
  struct Caso {
    size_t tamanho;
    uint64_t pausa;
  };
  for (const Caso c : {Caso{3, 100}, Caso{960, 100}, Caso{4800, 500}}) {
    SCOPED_TRACE(c.tamanho);
    ByteString dados;
    for (size_t i = 0; i < c.tamanho; ++i) dados += static_cast<char>(i % 256);
    const uint64_t inicio = MillisecondTick64();
    bt.EnviaString(dados);
    EXPECT_GE(MillisecondTick64() - inicio, c.pausa);
    EXPECT_EQ(LeDaPonta(conector->Ponta(0), dados.size()), dados);
  }
  EXPECT_EQ(conector->pedidos.size(), 1u);
}

TEST_F(BlueToothDados, LinkPerdidoReconectaEEnvia) {
  Conecta();
  conector->FechaPonta(0);
  bt.EnviaString("P0123");
  EXPECT_EQ(conector->pedidos.size(), 2u);
  EXPECT_EQ(LeDaPonta(conector->Ponta(1), 5), "P0123");
  EXPECT_TRUE(Contem(log.Linhas(), "reconectando"));
}

TEST_F(BlueToothDados, SextaFalhaSeguidaChegaAoChamador) {
  Conecta();
  conector->depois = Ligacao::Morta;
  conector->FechaPonta(0);
  try {
    bt.EnviaString("abc");
    FAIL() << "enviou";
  } catch (const EBlueToothError& e) {
    EXPECT_TRUE(e.LinkPerdido());
    EXPECT_EQ(std::string(e.what()).rfind("Bluetooth socket error ", 0), 0u) << e.what();
  }
  EXPECT_EQ(conector->pedidos.size(), 6u);  // the first link and five reconnections
  const auto linhas = log.Linhas();
  ASSERT_FALSE(linhas.empty());
  EXPECT_TRUE(linhas.back().starts_with("EBlueToothError: Bluetooth socket error ")) << linhas.back();
}

TEST_F(BlueToothDados, LinkPerdidoSemVoltaNaoFingeQueEnviou) {
  Conecta();
  conector->proximas = {Ligacao::Recusada};
  conector->FechaPonta(0);
  EsperaErroAoEnviar("abc", "Erro ao conectar com Dispositivo [SCALE-A]");
  // Without a link every later send is refused too, rather than dropped in silence.
  EsperaErroAoEnviar("def", "Erro ao conectar com Dispositivo [SCALE-A]");
  EXPECT_EQ(conector->pedidos.size(), 2u);
  // A new connection clears it.
  bt.Desconectar(true);
  bt.Conectar("BTH:SCALE-A", 1000);
  bt.EnviaString("ghi");
  EXPECT_EQ(LeDaPonta(conector->Ponta(1), 3), "ghi");
}

TEST_F(BlueToothDados, LeituraPorQuantidadeTerminadorEPacote) {
  Conecta();
  const int ponta = conector->Ponta(0);
  Escreve(ponta, "123456");
  EXPECT_EQ(bt.LeString(2000, 5, "\r"), "12345");  // a count ignores the terminator
  EXPECT_EQ(bt.LeString(2000, 0, ""), "6");         // what the count left comes first
  Escreve(ponta, "P1\rP2\r");
  EXPECT_EQ(bt.LeString(2000, 0, "\r"), "P1");
  EXPECT_EQ(bt.LeString(2000, 0, "\r"), "P2");  // from the buffer
  Escreve(ponta, "ST,GS,");
  Escreve(ponta, "+001.250kg\r\n");
  EXPECT_EQ(bt.LeString(2000, 0, "\r\n"), "ST,GS,+001.250kg");
  Escreve(ponta, "xyz");
  EXPECT_EQ(bt.LeString(2000, 0, ""), "xyz");
}

TEST_F(BlueToothDados, LimparDescartaORestoDeUmaRespostaAntiga) {
  Conecta();
  const int ponta = conector->Ponta(0);
  Escreve(ponta, "antiga\rresto");
  EXPECT_EQ(bt.LeString(2000, 0, "\r"), "antiga");
  bt.Limpar();
  Escreve(ponta, "nova\r");
  EXPECT_EQ(bt.LeString(2000, 0, "\r"), "nova");
}

TEST_F(BlueToothDados, TimeOutDevolveOQueTemSemErro) {
  Conecta();
  const int ponta = conector->Ponta(0);
  uint64_t inicio = MillisecondTick64();
  EXPECT_EQ(bt.LeString(300, 5, ""), "");
  EXPECT_GE(MillisecondTick64() - inicio, 300u);
  Escreve(ponta, "ab");
  EXPECT_EQ(bt.LeString(300, 5, ""), "ab");
  Escreve(ponta, "sem fim");
  EXPECT_EQ(bt.LeString(300, 0, "\r"), "");  // the bytes stay for a later read
  EXPECT_EQ(bt.LeString(300, 0, ""), "sem fim");
  // A device that went away ends the read at once instead of at the time-out.
  Escreve(ponta, "fim");
  conector->FechaPonta(0);
  inicio = MillisecondTick64();
  EXPECT_EQ(bt.LeString(10000, 10, ""), "fim");
  EXPECT_LT(MillisecondTick64() - inicio, 5000u);
}

TEST(BlueToothRfcomm, SemBlueToothNoSistemaFalhaLogoENaoTrava) {
  BluezMock bluez;
  std::string why;
  if (!bluez.Start(why)) GTEST_SKIP() << "sem o mock do BlueZ: " << why;
  ASSERT_TRUE(bluez.AddAdapter("hci0", "caixa-01"));
  ASSERT_TRUE(bluez.AddDevice("hci0", "00:11:22:33:44:01", "SCALE-A"));
  ASSERT_TRUE(bluez.PairDevice("hci0", "00:11:22:33:44:01", 0x000500));
  LogTemporario log;
  TDEDeDevice dev;
  dev.SetArqLOG(log.Arquivo());
  dev.SetPorta("BTH:SCALE");
  dev.SetTimeOutMilissegundos(2000);
  log.Esvazia();
  const uint64_t inicio = MillisecondTick64();
  try {
    dev.Ativar();
    FAIL() << "conectou a um dispositivo que não existe";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Erro ao conectar com Dispositivo [SCALE-A]");
  }
  EXPECT_LT(MillisecondTick64() - inicio, 2000u + 3000u);
  const auto linhas = log.Linhas();
  ASSERT_GE(linhas.size(), 3u);
  EXPECT_EQ(linhas[1], "   TDEDeDeviceBlueTooth.Conectar(BTH:SCALE, 2000)");
  EXPECT_FALSE(linhas[linhas.size() - 2].empty());  // why the link did not come up
  EXPECT_EQ(linhas.back(), "EDEDeException: Erro ao conectar com Dispositivo [SCALE-A]");
}

}  // namespace
}  // namespace balvira
