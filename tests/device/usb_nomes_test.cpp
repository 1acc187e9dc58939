// How USB devices are named from the id table and their friendly names, and how a stored
// name finds its device again.
#include "device/DEDeUSBWinDevice.h"

#include <gtest/gtest.h>

#include "log_temporario.h"
#include "util/errors.h"

namespace balvira {
namespace {

using test::PastaTemporaria;

// A list whose database can only be the built-in table.
class Lista : public ::testing::Test {
 protected:
  // Adds one device to the shared list and sets its friendly name; each call raises
  // `lista.Count()` by one, and the reference points into `lista`.
  TDEDeUSBWinDevice& Novo(const std::string& vid, const std::string& pid, const std::string& amigavel) {
    TDEDeUSBWinDevice& d = lista.New(vid, pid);
    d.SetFrendlyName(amigavel);
    return d;
  }

  PastaTemporaria pasta;
  // Declared after `pasta`, so the folder already exists when the path is built, because members
  // are initialised in declaration order.
  TDEDeUSBWinDeviceList lista{(pasta.Caminho() / "DEDeUSBID.ini").string()};
};

TEST_F(Lista, NomesDosDispositivos) {
  struct Caso {
    const char* vid;
    const char* pid;
    const char* amigavel;
    const char* nomeDEDe;
    const char* nome;
  };
  // The columns are the ids, the friendly name, then the expected `DeviceDEDeName` and
  // `DeviceName`. Rows 2 and 3 differ only in letter case: "EPSON TM-T20 Receipt" gives way to the
  // table's "Epson, TM-T20", while "Epson TM-T20 Receipt" is kept. Ids missing from the table name
  // the device "vid, pid".
  const Caso casos[] = {
      {"04b8", "0e03", "", "Epson, TM-T20", "Epson, TM-T20"},
      {"04b8", "0e03", "EPSON TM-T20 Receipt", "Epson, TM-T20", "Epson, TM-T20"},  // exact case
      {"04b8", "0e03", "Epson TM-T20 Receipt", "Epson, TM-T20", "Epson TM-T20 Receipt"},
      {"0525", "a4a7", "", "Tanca, TS-1000", "Tanca, TS-1000"},  // the model has the vendor
      {"0525", "a4a7", "PLX Tanca", "Tanca, TS-1000", "Tanca, TS-1000"},
      {"04b8", "abcd", "Epson Something", "Epson", "Epson"},  // no comma: kept
      {"abcd", "1234", "Balança Acme (/dev/ttyUSB3)", "abcd, 1234", "Balança Acme (/dev/ttyUSB3)"},
      {"ABCD", "12EF", "", "abcd, 12ef", "abcd, 12ef"},  // ids in lower case
  };
  // Every row adds another device to the same list, so later rows run with earlier devices
  // present.
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.vid) + ":" + c.pid + " " + c.amigavel);
    TDEDeUSBWinDevice& d = Novo(c.vid, c.pid, c.amigavel);
    EXPECT_EQ(d.DeviceDEDeName(), c.nomeDEDe);
    EXPECT_EQ(d.DeviceName(), c.nome);
  }
}

TEST_F(Lista, DescricoesVemDaTabelaUmaVez) {
  TDEDeUSBWinDevice& d = Novo("0a5f", "00d3", "");
  EXPECT_EQ(d.DeviceKind(), TDEDeUSBHardwareType::htLabelPrinter);
  EXPECT_EQ(d.DEDeProtocol(), 0);
  EXPECT_EQ(d.VendorName(), "Zebra");
  // Other ids are another device: the answers follow them.
  d.SetProductID("FFFF");
  EXPECT_EQ(d.ProductID(), "ffff");
  EXPECT_EQ(d.ProductModel(), "");
  EXPECT_EQ(d.DeviceKind(), TDEDeUSBHardwareType::htUnknown);
}

// One valid device goes in first, so the count of 1 at the end shows that neither rejected `New`
// call added an entry.
TEST_F(Lista, IdInvalidoNaoAcrescentaNada) {
  Novo("04b8", "0e03", "");
  try {
    lista.New("04g8", "0e03");
    FAIL() << "aceitou 04g8";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "VendorID inválido [04g8]");
  }
  EXPECT_THROW(lista.New("04b8", "0e0x"), EDEDeException);
  EXPECT_EQ(lista.Count(), 1);
}

// GUIDs are stored in lower case and compared without regard to case. Index 0 and index 2 both
// hold "usblp", so the search returns the first one. After `Delete(0)` the later entries shift
// down, and the third device is found at 1.
TEST_F(Lista, ProcuraPorGUID) {
  EXPECT_EQ(lista.FindDeviceByGUID("usblp"), -1);  // empty list
  Novo("04b8", "0e03", "").SetGUID("UsbLp");
  Novo("067b", "2303", "").SetGUID("pl2303");
  Novo("0a5f", "00d3", "").SetGUID("usblp");
  EXPECT_EQ(lista[0].GUID(), "usblp");
  EXPECT_EQ(lista.FindDeviceByGUID("USBLP"), 0);
  EXPECT_EQ(lista.FindDeviceByGUID("pl2303"), 1);
  EXPECT_EQ(lista.FindDeviceByGUID("ftdi_sio"), -1);
  EXPECT_EQ(lista.FindDeviceByGUID("  "), -1);
  lista.Delete(0);
  EXPECT_EQ(lista.FindDeviceByGUID("usblp"), 1);
}

TEST_F(Lista, ProcuraPorDescricao) {
  EXPECT_EQ(lista.FindDeviceByDescription("Epson"), -1);  // empty list
  Novo("04b8", "0e03", "");                                 // Epson, TM-T20
  Novo("abcd", "0001", "Adaptador Serial (COM7)");
  Novo("abcd", "0002", "Balança (/dev/ttyUSB0)");
  struct Caso {
    const char* nome;
    int32_t indice;
  };
  // Each name is matched as a prefix of a device name, ignoring ASCII letter case, so "" matches
  // the first device. A trailing port in parentheses is left out of the comparison, which is why
  // COM9 still finds the COM7 adapter.
  const Caso casos[] = {
      {"", 0},
      {"Epson, TM-T20", 0},
      {"epson, tm", 0},  // the start of the name, any letter case
      {"Epson, TM-T20X", -1},
      {"Adaptador Serial (COM7)", 1},
      {"Adaptador Serial (COM9)", 1},  // renumbered: the port does not count
      {"Balança (/dev/ttyUSB0)", 2},
      {"BALANÇA (/dev/ttyUSB4)", -1},  // only ASCII letters change case
      {"Balança (/dev/ttyUSB4)", 2},
      {"Zebra", -1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(lista.FindDeviceByDescription(c.nome), c.indice);
  }
}

TEST(PortaNaDescricao, ExtraiEMascara) {
  struct Caso {
    const char* descricao;
    const char* porta;
    const char* mascarada;
  };
  // The port is the text inside the final parentheses and the mask replaces it with "VCOM". An
  // unclosed parenthesis yields no port and an unchanged description.
  const Caso casos[] = {
      {"USB-SERIAL CH340 (COM7)", "COM7", "USB-SERIAL CH340 (VCOM)"},
      {"Prolific (/dev/ttyUSB0)", "/dev/ttyUSB0", "Prolific (VCOM)"},
      {"X (/DEV/TTYACM1)", "/DEV/TTYACM1", "X (VCOM)"},
      {"Sem porta", "", "Sem porta"},
      {"Aberto (/dev/tty", "", "Aberto (/dev/tty"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    EXPECT_EQ(NomePortaNaDescricao(c.descricao), c.porta);
    EXPECT_EQ(MascaraPortaNaDescricao(c.descricao), c.mascarada);
  }
}

}  // namespace
}  // namespace balvira
