// The USB search over a sysfs tree made by the test: what is listed, in which order, which
// devices are left out, and the port names the facade shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "device/DEDeDevice.h"
#include "device/DEDeUSBWinDeviceAPI.h"
#include "log_temporario.h"
#include "usb_sysfs_falso.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;
using enum TDEDeUSBHardwareType;
using test::LogTemporario;
using test::SysfsUSBFalso;

// Printers on usblp (one without its node, one with broken ids, lp10 after lp2), a USB
// serial adapter and a CDC modem, devices only the whole-bus search sees (a known one, a
// second one with the same driver, an unknown one), and ttys that are not USB.
class Maquina {
 public:
  Maquina() {
    auto epson = a.Dispositivo("1-1", "04b8", "0e03", "EPSON", "TM-T20");
    a.Impressora(a.Interface(epson, 0, "usblp"), "lp0", "/dev/null");
    auto bema = a.Dispositivo("1-2", "0b1b", "0003", "Bematech", "MP-4200 TH");
    a.Impressora(a.Interface(bema, 0, "usblp"), "lp1", "");
    auto quebrada = a.Dispositivo("3-1", "04g8", "0e03", "Falsa", "Impressora");
    a.Impressora(a.Interface(quebrada, 0, "usblp"), "lp2", "/dev/null");
    auto t20x = a.Dispositivo("1-5", "04b8", "0e27", "EPSON", "TM-T20X");
    a.Impressora(a.Interface(t20x, 0, "usblp"), "lp10", "/dev/null");
    auto prolific = a.Dispositivo("1-3", "067b", "2303", "Prolific Technology Inc.", "USB-Serial Controller");
    a.Tty(a.Interface(prolific, 0, "pl2303"), "ttyUSB0");
    auto tanca = a.Dispositivo("1-4", "0525", "a4a7", "Tanca", "TS-1000");
    a.Interface(tanca, 0, "cdc_acm");
    a.Tty(a.Interface(tanca, 1, "cdc_acm"), "ttyACM0");
    a.Interface(a.Dispositivo("2-1", "0a5f", "00d3", "Zebra Technologies", "ZTC GC420t"), 0, "usbfs");
    a.Interface(a.Dispositivo("2-2", "1234", "5678", "Acme", "Balança"), 0, "usbhid");
    a.Interface(a.Dispositivo("2-3", "1753", "0b00", "Gertec", "G250"), 0, "usbfs");
    a.TtysQueNaoSaoUSB();
    a.raizes.ArquivoIDs = (a.Pasta() / "DEDeUSBID.ini").string();  // none: the built-in table
  }

  std::string Dev(const std::string& nome) const { return (a.Dev() / nome).string(); }

  SysfsUSBFalso a;
};

std::vector<std::string> Nomes(TDEDeUSBWinDeviceList& lista) {
  std::vector<std::string> nomes;
  for (int32_t i = 0; i < lista.Count(); ++i) nomes.push_back(lista[i].DeviceName());
  return nomes;
}

TEST(BuscaUSB, ImpressorasPortasEConhecidos) {
  Maquina m;
  LogTemporario log;
  TDEDeUSBWinDeviceAPI api(m.a.raizes);
  api.SetLogFile(log.Arquivo());
  EXPECT_EQ(api.FindUSBPrinters(), 6);
  const std::vector<std::string> esperados = {
      "Epson, TM-T20",
      "Bematech MP-4200 TH",
      "Epson, TM-T20X",
      "Tanca TS-1000 (" + m.Dev("ttyACM0") + ")",
      "Prolific Technology Inc. USB-Serial Controller (" + m.Dev("ttyUSB0") + ")",
      "Zebra Technologies ZTC GC420t",
  };
  auto& lista = api.DeviceList();
  EXPECT_EQ(Nomes(lista), esperados);

  // What each record carries.
  EXPECT_EQ(lista[0].DeviceInterface(), m.Dev("usb/lp0"));
  EXPECT_EQ(lista[0].ClassGUID(), "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
  EXPECT_EQ(lista[0].GUID(), "usblp");
  EXPECT_EQ(lista[0].USBPort(), "1-1");
  EXPECT_EQ(lista[0].HardwareID(), "usb:v1-1:1.0");
  EXPECT_EQ(lista[0].FrendlyName(), "EPSON TM-T20");
  EXPECT_EQ(lista[0].DeviceKind(), htPOSPrinter);
  EXPECT_EQ(lista[1].DeviceInterface(), m.Dev("usb/lp1"));  // listed, though its node is missing
  EXPECT_EQ(lista[3].ClassGUID(), "{4d36e978-e325-11ce-bfc1-08002be10318}");
  EXPECT_EQ(lista[3].DeviceInterface(), m.Dev("ttyACM0"));
  EXPECT_EQ(lista[3].GUID(), "cdc_acm");
  EXPECT_EQ(lista[3].DeviceKind(), htFiscal);
  EXPECT_EQ(lista[3].DEDeProtocol(), 2);
  EXPECT_EQ(lista[5].ClassGUID(), "{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  EXPECT_EQ(lista[5].DeviceInterface(), "");  // no node: opening it fails
  EXPECT_EQ(lista[5].DeviceKind(), htLabelPrinter);

  // The device with broken ids is skipped by each search that meets it, and said so.
  const std::string ignorado = "- Dispositivo USB ignorado (3-1): VendorID inválido [04g8]";
  EXPECT_EQ(log.Linhas(), std::vector<std::string>(3, ignorado));  // printer, printer class, bus

  // A new search starts from an empty list.
  EXPECT_EQ(api.FindUSBPrinters(), 6);
  EXPECT_EQ(lista.Count(), 6);
}

TEST(BuscaUSB, ConhecidosUmPorDriverEDoTipoPedido) {
  Maquina m;
  TDEDeUSBWinDeviceAPI api(m.a.raizes);
  struct Caso {
    TDEDeUSBHardwareType tipo;
    std::vector<std::string> nomes;
  };
  const Caso casos[] = {
      // Bematech and the TM-T20X share usblp with the TM-T20, the Gertec usbfs with the
      // Zebra; the unknown vendor never counts.
      {htUnknown, {"Epson, TM-T20", "Prolific Technology Inc. USB-Serial Controller (" + m.Dev("ttyUSB0") + ")",
                   "Tanca TS-1000 (" + m.Dev("ttyACM0") + ")", "Zebra Technologies ZTC GC420t"}},
      {htLabelPrinter, {"Zebra Technologies ZTC GC420t"}},
      {htPOSPrinter, {"Epson, TM-T20"}},
      {htFiscal, {"Tanca TS-1000 (" + m.Dev("ttyACM0") + ")"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(NomeMembro(c.tipo));
    api.SetHardwareType(c.tipo);
    TDEDeUSBWinDeviceList lista((m.a.Pasta() / "DEDeUSBID.ini").string());
    EXPECT_EQ(api.FindUSBKnownDevices(&lista), static_cast<int32_t>(c.nomes.size()));
    EXPECT_EQ(Nomes(lista), c.nomes);
  }
  EXPECT_EQ(api.DeviceList().Count(), 0);  // a list given is the one filled
}

TEST(BuscaUSB, ClassesSemEquivalenteEArvoreIlegivel) {
  Maquina m;
  TDEDeUSBWinDeviceAPI api(m.a.raizes);
  EXPECT_EQ(api.FindUSBDevicesByGUID(kGUIDImpressoraTM, nullptr, "\\TM"), 0);
  EXPECT_EQ(api.FindUSBDevicesByGUID("{00000000-0000-0000-0000-000000000000}", nullptr, ""), 0);
  // The printer class names the same nodes as the printer interface: nothing twice.
  EXPECT_EQ(api.FindUSBDevicesByGUID(kGUIDImpressoraUSB, nullptr, ""), 3);
  EXPECT_EQ(api.FindUSBDevicesByGUID(kGUIDClasseImpressoras, nullptr, ""), 0);
  EXPECT_TRUE(api.Loaded());

  TRaizesUSB nenhuma = m.a.raizes;
  nenhuma.Sys = (m.a.Pasta() / "nao-existe").string();
  api.SetRaizes(nenhuma);
  EXPECT_EQ(api.FindUSBPrinters(), 0);
}

TEST(BuscaUSB, PortasDaFachada) {
  Maquina m;
  LogTemporario log;
  TDEDeDevice dev;
  dev.SetArqLOG(log.Arquivo());
  dev.WinUSB().SetRaizes(m.a.raizes);
  EXPECT_EQ(dev.WinUSB().LogFile(), log.Arquivo());  // follows the facade's log
  log.Esvazia();
  std::vector<std::string> portas = {"LPT1"};
  dev.AcharPortasUSB(portas);
  const std::vector<std::string> esperadas = {
      "LPT1",
      "USB:Epson, TM-T20",
      "USB:Bematech MP-4200 TH",
      "USB:Epson, TM-T20X",
      "USB:Tanca TS-1000 (" + m.Dev("ttyACM0") + ")",
      "USB:Prolific Technology Inc. USB-Serial Controller (" + m.Dev("ttyUSB0") + ")",
      "USB:Zebra Technologies ZTC GC420t",
  };
  EXPECT_EQ(portas, esperadas);
  const auto linhas = log.Linhas();
  ASSERT_FALSE(linhas.empty());
  EXPECT_EQ(linhas[0], "AcharPortasUSB");

  // The general search lists the USB ports first.
  std::vector<std::string> todas;
  dev.AcharPortas(todas);
  ASSERT_GE(todas.size(), 6u);
  EXPECT_TRUE(std::equal(esperadas.begin() + 1, esperadas.end(), todas.begin()));

  dev.SetArqLOG("");
  EXPECT_EQ(dev.WinUSB().LogFile(), "");
}

struct Deteccao {
  TDEDeUSBHardwareType tipo = htUnknown;
  int32_t protocolo = -1;
};

TEST(BuscaUSB, DetectarTipoEProtocolo) {
  Maquina m;
  fs::create_directories(m.a.Dev() / "serial/by-id");
  fs::create_symlink("../../ttyACM0", m.a.Dev() / "serial/by-id/usb-Tanca_TS-1000-if01");
  TDEDeDevice dev;
  dev.WinUSB().SetRaizes(m.a.raizes);
  const auto detecta = [&](const std::string& porta, TDEDeDeviceType tipo) {
    dev.SetPorta(porta);
    dev.SetDeviceType(tipo);
    Deteccao d;
    d.tipo = htLabelPrinter;  // untouched when nothing matches
    dev.DetectarTipoEProtocoloDispositivoUSB(d.tipo, d.protocolo);
    return d;
  };

  Deteccao d = detecta("USB:Epson, TM-T20", TDEDeDeviceType::dtUSB);
  EXPECT_EQ(d.tipo, htPOSPrinter);
  EXPECT_EQ(d.protocolo, 1);
  EXPECT_EQ(dev.Porta(), "USB:Epson, TM-T20");

  // A serial port path, directly or through a link, finds its adapter.
  d = detecta(m.Dev("serial/by-id/usb-Tanca_TS-1000-if01"), TDEDeDeviceType::dtSerial);
  EXPECT_EQ(d.tipo, htFiscal);
  EXPECT_EQ(d.protocolo, 2);

  d = detecta("COM3", TDEDeDeviceType::dtSerial);
  EXPECT_EQ(d.tipo, htLabelPrinter);
  EXPECT_EQ(d.protocolo, 0);

  d = detecta("USB:Nada disso", TDEDeDeviceType::dtUSB);
  EXPECT_EQ(d.tipo, htLabelPrinter);
  EXPECT_EQ(d.protocolo, 0);

  // Only serial and USB ports are looked up.
  d = detecta("TCP:127.0.0.1", TDEDeDeviceType::dtTCP);
  EXPECT_EQ(d.tipo, htLabelPrinter);

  // A USB name that is a serial adapter (renumbered since: the port does not count) turns
  // the facade into that serial port.
  d = detecta("USB:Tanca TS-1000 (" + m.Dev("ttyACM7") + ")", TDEDeDeviceType::dtUSB);
  EXPECT_EQ(d.tipo, htFiscal);
  EXPECT_EQ(dev.Porta(), m.Dev("ttyACM0"));
}

}  // namespace
}  // namespace balvira
