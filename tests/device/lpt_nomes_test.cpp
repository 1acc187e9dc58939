// Output names under each system's rule: the rule is portable, so both are checked on every
// platform.
#include <gtest/gtest.h>

#include "device/lpt_output.h"

namespace balvira {
namespace {

struct Caso {
  const char* nome;
  const char* linux;
  const char* windows;
  bool dispositivo;  // under both rules, except where the rule says otherwise (/dev/, \\.\)
};

// For example, "com10:" loses its colon and becomes /dev/ttyS9 under Linux and \\.\COM10 under
// Windows. LPT0, a bare "LPT" and LPTX map to nothing.
const Caso kCasos[] = {
    {"LPT1", "/dev/lp0", "\\\\.\\LPT1", true},
    {"lpt3", "/dev/lp2", "\\\\.\\LPT3", true},
    {"LPT2:", "/dev/lp1", "\\\\.\\LPT2", true},
    {"\\\\.\\LPT4", "/dev/lp3", "\\\\.\\LPT4", true},
    {"LPT0", "", "", true},
    {"LPT", "", "", true},
    {"LPTX", "", "", true},
    {"COM1", "/dev/ttyS0", "\\\\.\\COM1", true},
    {"com10:", "/dev/ttyS9", "\\\\.\\COM10", true},
    {"\\\\.\\COM12", "/dev/ttyS11", "\\\\.\\COM12", true},
    {"COM0", "", "", true},
    {"lpt1.txt", "lpt1.txt", "lpt1.txt", false},
    {"COM1.TXT", "COM1.TXT", "COM1.TXT", false},
    {"LPT1\\saida.prn", "LPT1\\saida.prn", "LPT1\\saida.prn", false},
    {"/tmp/saida.prn", "/tmp/saida.prn", "/tmp/saida.prn", false},
    {"C:\\saida.txt", "C:\\saida.txt", "C:\\saida.txt", false},
};

TEST(DestinoDaSaida, PortasEArquivosEmCadaSistema) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    const TDestinoLPT l = DestinoDaSaida(c.nome, TRegraDeNomes::Linux);
    EXPECT_EQ(l.Caminho, c.linux);
    EXPECT_EQ(l.SoDispositivo, c.dispositivo);
    const TDestinoLPT w = DestinoDaSaida(c.nome, TRegraDeNomes::Windows);
    EXPECT_EQ(w.Caminho, c.windows);
    EXPECT_EQ(w.SoDispositivo, c.dispositivo);
  }
}

// Each system's own device folder: a device there, a file path on the other.
TEST(DestinoDaSaida, PastaDeDispositivosDeCadaSistema) {
  const struct {
    const char* nome;
    TRegraDeNomes regra;
    bool dispositivo;
  } casos[] = {
      {"/dev/parport0", TRegraDeNomes::Linux, true},   {"/dev/usb/lp0", TRegraDeNomes::Linux, true},
      {"/dev/usb/lp0", TRegraDeNomes::Windows, false}, {"\\\\.\\USB001", TRegraDeNomes::Windows, true},
      {"\\\\.\\USB001", TRegraDeNomes::Linux, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const TDestinoLPT d = DestinoDaSaida(c.nome, c.regra);
    EXPECT_EQ(d.Caminho, c.nome);
    EXPECT_EQ(d.SoDispositivo, c.dispositivo);
  }
}

TEST(DestinoDaSaida, DescricaoMostraOQueEAberto) {
  // Descricao appends the path in parentheses only when it differs from the name, and it keeps the
  // name as it was typed, as "lpt1:" shows.
  EXPECT_EQ(DestinoDaSaida("LPT1", TRegraDeNomes::Linux).Descricao(), "LPT1 (/dev/lp0)");
  EXPECT_EQ(DestinoDaSaida("lpt1:", TRegraDeNomes::Windows).Descricao(), "lpt1: (\\\\.\\LPT1)");
  EXPECT_EQ(DestinoDaSaida("\\\\.\\LPT1", TRegraDeNomes::Windows).Descricao(), "\\\\.\\LPT1");
  EXPECT_EQ(DestinoDaSaida("LPTX", TRegraDeNomes::Windows).Descricao(), "LPTX");
  EXPECT_EQ(DestinoDaSaida("/tmp/x", TRegraDeNomes::Linux).Descricao(), "/tmp/x");
}

}  // namespace
}  // namespace balvira
