// The Bluetooth port search and device lookup against a mock of the system's Bluetooth
// service on a private bus, and without any bus at all.
#include <gtest/gtest.h>

#include <algorithm>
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
using test::NoSystemBus;

constexpr uint32_t kClasseImpressora = 0x040680;  // imaging, printer
// The test expects the scales' class to fail the printer-only filter.
constexpr uint32_t kClassePeriferico = 0x000500;
constexpr uint32_t kClasseSemCategoria = 0x001F00;

// The list starts with "COM1" to show that the search appends "BTH:" entries after the ports
// already present instead of replacing them.
std::vector<std::string> Busca(TDEDeDevice& dev, bool todas) {
  std::vector<std::string> portas{"COM1"};
  dev.AcharPortasBlueTooth(portas, todas);
  return portas;
}

bool Contem(const std::vector<std::string>& linhas, const std::string& linha) {
  return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
}

// Activating a "BTH:" port must fail with the not-found message.
void EsperaNaoEncontrado(TDEDeDevice& dev, const std::string& porta) {
  dev.SetPorta(porta);
  try {
    dev.Ativar();
    // Reached only if Ativar returned normally; an exception of any other type is left to fail the
    // test.
    FAIL() << "ativou " << porta;
  } catch (const EDEDeException& e) {
    EXPECT_EQ(std::string(e.what()), "Dispositivo [" + porta + "] não encontrado ou não pareado");
  }
  EXPECT_FALSE(dev.Ativo());
}

class BlueToothBusca : public ::testing::Test {
 protected:
  // Skips the test when the mock service cannot start. The device's log goes to a temporary file
  // so that log.Linhas can read it back.
  void SetUp() override {
    std::string why;
    if (!bluez.Start(why)) GTEST_SKIP() << "sem o mock do BlueZ: " << why;
    dev.SetArqLOG(log.Arquivo());
  }

  // hci0 with two scales, a printer and a device found but never paired.
  void Pareia() {
    // Devices are added out of name order, and "Celular" is found but never paired, so the
    // search's sorting and its paired-only rule are both visible.
    ASSERT_TRUE(bluez.AddAdapter("hci0", "caixa-01"));
    const struct {
      const char* endereco;
      const char* nome;
      uint32_t classe;
      bool pareado;
    } dispositivos[] = {
        {"00:11:22:33:44:02", "SCALE-B", kClassePeriferico, true},
        {"00:11:22:33:44:03", "Impressora Zebra", kClasseImpressora, true},
        {"00:11:22:33:44:01", "SCALE-A", kClassePeriferico, true},
        {"00:11:22:33:44:04", "Celular", 0x5A020C, false},
        {"00:11:22:33:44:05", "Leitor", kClasseSemCategoria, true},
    };
    for (const auto& d : dispositivos) {
      ASSERT_TRUE(bluez.AddDevice("hci0", d.endereco, d.nome));
      if (d.pareado) {
        ASSERT_TRUE(bluez.PairDevice("hci0", d.endereco, d.classe));
      }
    }
  }

  BluezMock bluez;
  LogTemporario log;
  TDEDeDevice dev;
};

// With todas, every paired device is listed, sorted by name: Impressora Zebra, Leitor, SCALE-A,
// SCALE-B. The log has exactly two lines.
TEST_F(BlueToothBusca, ListaOsPareadosEmOrdemOuSoAsImpressoras) {
  Pareia();
  log.Esvazia();
  EXPECT_EQ(Busca(dev, true), (std::vector<std::string>{"COM1", "BTH:Impressora Zebra", "BTH:Leitor", "BTH:SCALE-A",
                                                        "BTH:SCALE-B"}));
  EXPECT_EQ(log.Linhas(), (std::vector<std::string>{"AcharPortasBlueTooth", "BlueTooth Conectado!"}));
  // An uncategorised device passes the printer test too: its class has both bits.
  EXPECT_EQ(Busca(dev, false), (std::vector<std::string>{"COM1", "BTH:Impressora Zebra", "BTH:Leitor"}));
}

TEST_F(BlueToothBusca, EscolheOPrimeiroCujoNomeComecaComOProcurado) {
  Pareia();
  TDEDeDeviceBlueTooth bt(&dev);
  struct Caso {
    const char* nome;
    const char* achado;
  };
  // "scale" matches case-insensitively and picks SCALE-A, the first by name, though it was added
  // after SCALE-B. An empty name matches the first device overall. The unpaired Celular, and
  // "SCALE-A2" (longer than any name), find nothing.
  const Caso casos[] = {
      {"scale", "SCALE-A"}, {"SCALE-B", "SCALE-B"}, {"impressora z", "Impressora Zebra"},
      {"", "Impressora Zebra"}, {"Celular", nullptr}, {"SCALE-A2", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto achado = bt.GetBluetoothDevice(c.nome);
    if (c.achado == nullptr) {
      EXPECT_FALSE(achado);
    } else {
      ASSERT_TRUE(achado);
      EXPECT_EQ(achado->DeviceName, c.achado);
    }
  }
  EXPECT_TRUE(TDEDeDeviceBlueTooth::IsPrinterDevice(*bt.GetBluetoothDevice("Impressora")));
  EXPECT_FALSE(TDEDeDeviceBlueTooth::IsPrinterDevice(*bt.GetBluetoothDevice("SCALE-A")));
  EXPECT_EQ(bt.GetBluetoothDevice("SCALE-A")->Endereco, "00:11:22:33:44:01");
}

// The adapter is switched off first; the search must power it back on and log that step before
// connecting.
TEST_F(BlueToothBusca, AdaptadorDesligadoEhLigadoAntesDaBusca) {
  Pareia();
  ASSERT_TRUE(bluez.SetPowered("hci0", false));
  ASSERT_FALSE(bluez.Powered("hci0"));
  log.Esvazia();
  EXPECT_EQ(Busca(dev, false), (std::vector<std::string>{"COM1", "BTH:Impressora Zebra", "BTH:Leitor"}));
  EXPECT_TRUE(bluez.Powered("hci0"));
  EXPECT_EQ(log.Linhas(), (std::vector<std::string>{"AcharPortasBlueTooth", "  Ligando o adaptador BlueTooth",
                                                    "BlueTooth Conectado!"}));
}

// With no adapter, only the existing port stays, the log states the reason, and activating a
// "BTH:" port fails.
TEST_F(BlueToothBusca, SemAdaptadorNadaListaEDizPorque) {
  log.Esvazia();
  EXPECT_EQ(Busca(dev, true), std::vector<std::string>{"COM1"});
  EXPECT_EQ(log.Linhas(),
            (std::vector<std::string>{"AcharPortasBlueTooth",
                                      "  BlueTooth indisponível: nenhum adaptador Bluetooth encontrado",
                                      "BlueTooth Desconetado!"}));
  EsperaNaoEncontrado(dev, "BTH:SCALE");
}

// Removing the adapter while running makes a later search drop all five devices it listed before.
TEST_F(BlueToothBusca, AdaptadorRemovidoSomeDaBusca) {
  Pareia();
  EXPECT_EQ(Busca(dev, true).size(), 5u);
  ASSERT_TRUE(bluez.RemoveAdapter("hci0"));
  EXPECT_EQ(Busca(dev, true), std::vector<std::string>{"COM1"});
  EsperaNaoEncontrado(dev, "BTH:SCALE-A");
}

// With no system bus the search, the activation and the permission request must all finish within
// five seconds. The permission request still reports true and leaves its line in the log.
TEST(BlueToothSemBarramento, NadaListaNemConectaENaoDemora) {
  NoSystemBus semBarramento;
  LogTemporario log;
  TDEDeDevice dev;
  dev.SetArqLOG(log.Arquivo());
  const uint64_t inicio = MillisecondTick64();
  EXPECT_EQ(Busca(dev, true), std::vector<std::string>{"COM1"});
  const auto linhas = log.Linhas();
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[0], "AcharPortasBlueTooth");
  EXPECT_TRUE(linhas[1].starts_with("  BlueTooth indisponível: barramento do sistema indisponível")) << linhas[1];
  EXPECT_EQ(linhas[2], "BlueTooth Desconetado!");
  EsperaNaoEncontrado(dev, "BTH:SCALE");
  EXPECT_TRUE(dev.PedirPermissoesBlueTooth());
  EXPECT_TRUE(Contem(log.Linhas(), "PedirPermissoesBlueTooth"));
  EXPECT_LT(MillisecondTick64() - inicio, 5000u);
}

}  // namespace
}  // namespace balvira
