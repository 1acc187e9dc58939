// The serial port search, on a sysfs and /dev tree made by the test and on this machine's.
#include "device/serial_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "device/DEDeDevice.h"
#include "device/DEDeDeviceSerial.h"
#include "log_temporario.h"
#include "support/pty_pair.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;
using test::LogTemporario;
using test::PastaTemporaria;

void Escreve(const fs::path& arquivo, const std::string& conteudo) {
  fs::create_directories(arquivo.parent_path());
  std::ofstream(arquivo) << conteudo;
}

// A machine with: ttyS0 the console, ttyS1 a UART, ttyS2 a phantom (type 0), ttyS3 a UART
// without a node, ttyS4 a UART beyond the search's limit; USB adapters 0, 1 (with a by-id
// link) and 10; an ACM port another program holds; a virtual console.
class ArvoreFalsa {
 public:
  ArvoreFalsa() {
    raizes.Sys = (pasta.Caminho() / "sys").string();
    raizes.Dev = (pasta.Caminho() / "dev").string();
    raizes.Travas = (pasta.Caminho() / "locks").string();
    const fs::path classe = fs::path(raizes.Sys) / "class" / "tty";
    const std::pair<const char*, const char*> uarts[] = {
        {"ttyS0", "4"}, {"ttyS1", "4\n"}, {"ttyS2", "0\n"}, {"ttyS3", "4"}, {"ttyS4", "4"}};
    for (const auto& [nome, tipo] : uarts) Escreve(classe / nome / "type", tipo);
    for (const char* nome : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyACM0", "tty1", "ttyprintk"})
      fs::create_directories(classe / nome);
    Escreve(classe / "console" / "active", "tty0 ttyS0\n");
    for (const char* nome : {"ttyS0", "ttyS1", "ttyS2", "ttyS4", "ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyACM0", "tty1"})
      Escreve(fs::path(raizes.Dev) / nome, "");
    fs::create_directories(fs::path(raizes.Dev) / "serial" / "by-id");
    fs::create_symlink("../../ttyUSB1", fs::path(raizes.Dev) / "serial" / "by-id" / "usb-FTDI_FT232R_A1B2-if00-port0");
    // ttyACM0 held by a program; someone waiting for ttyUSB0 does not hold it.
    Escreve(raizes.Travas, "1: FLOCK  ADVISORY  WRITE 4242 " + Id("ttyACM0") + " 0 EOF\n" +
                               "1: -> FLOCK  ADVISORY  WRITE 4343 " + Id("ttyUSB0") + " 0 EOF\n");
  }

  std::string Dev(const std::string& nome) const { return (fs::path(raizes.Dev) / nome).string(); }

  // The device and inode of a node as /proc/locks writes them.
  std::string Id(const std::string& nome) const {
    struct stat st{};
    EXPECT_EQ(::stat(Dev(nome).c_str(), &st), 0);
    char texto[64];
    std::snprintf(texto, sizeof texto, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return texto;
  }

  PastaTemporaria pasta;
  TRaizesPortasSeriais raizes;
};

TEST(PortasSeriais, ArvoreFalsa) {
  ArvoreFalsa arvore;
  const std::vector<std::string> esperadas = {
      "COM2", arvore.Dev("ttyUSB0"), arvore.Dev("serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"),
      arvore.Dev("ttyUSB10")};
  EXPECT_EQ(PortasSeriaisPresentes(4, arvore.raizes), esperadas);
  const std::vector<std::string> semCom(esperadas.begin() + 1, esperadas.end());
  EXPECT_EQ(PortasSeriaisPresentes(0, arvore.raizes), semCom);
  EXPECT_EQ(PortasSeriaisPresentes(-3, arvore.raizes), semCom);
  std::vector<std::string> comCom5 = esperadas;
  comCom5.insert(comCom5.begin() + 1, "COM5");
  EXPECT_EQ(PortasSeriaisPresentes(64, arvore.raizes), comCom5);
}

TEST(PortasSeriais, DoisLinksParaOMesmoNoUsamONomeDoKernel) {
  ArvoreFalsa arvore;
  fs::create_symlink("../../ttyUSB1", fs::path(arvore.raizes.Dev) / "serial" / "by-id" / "usb-outro-if00-port0");
  const auto portas = PortasSeriaisPresentes(1, arvore.raizes);
  EXPECT_NE(std::find(portas.begin(), portas.end(), arvore.Dev("ttyUSB1")), portas.end());
}

TEST(PortasSeriais, PortaAbertaPorOutroDispositivoNaoEListada) {
  // COM2's node leads to a pseudo-terminal, held open (and locked) by a facade.
  ArvoreFalsa arvore;
  test::PtyPair pty;
  fs::remove(arvore.Dev("ttyS1"));
  fs::create_symlink(pty.SlavePath(), arvore.Dev("ttyS1"));
  arvore.raizes.Travas = "/proc/locks";
  const auto temCom2 = [&] {
    const auto portas = PortasSeriaisPresentes(4, arvore.raizes);
    return std::find(portas.begin(), portas.end(), "COM2") != portas.end();
  };
  EXPECT_TRUE(temCom2());
  TDEDeDevice dev;
  dev.SetPorta(pty.SlavePath());
  dev.Ativar();
  EXPECT_FALSE(temCom2());
  dev.Desativar();
  EXPECT_TRUE(temCom2());
}

TEST(PortasSeriais, PelaFachadaAcrescentaELoga) {
  ArvoreFalsa arvore;
  LogTemporario log;
  TDEDeDevice dev;
  dev.SetArqLOG(log.Arquivo());
  dev.DeviceSerial().SetRaizesBusca(arvore.raizes);
  std::vector<std::string> lista = {"LPT1"};
  dev.AcharPortasSeriais(lista, 2);
  ASSERT_EQ(lista.size(), 5u);
  EXPECT_EQ(lista[0], "LPT1");
  EXPECT_EQ(lista[1], "COM2");
  lista.clear();
  dev.AcharPortas(lista);
  EXPECT_EQ(lista.size(), 5u);  // USB, RAW and Bluetooth find nothing in this build
  const std::vector<std::string> esperadas = {"AcharPortasSeriais(2)", "AcharPortasUSB", "AcharPortasSeriais(64)",
                                              "AcharPortasBlueTooth"};
  // The searches in order; the lines each back end adds about what it found are its own.
  std::vector<std::string> buscas;
  for (const auto& linha : log.Linhas())
    if (linha.starts_with("AcharPortas")) buscas.push_back(linha);
  EXPECT_EQ(buscas, esperadas);
}

TEST(PortasSeriais, EstaMaquina) {
  std::ifstream consoleArq("/sys/class/tty/console/active");
  std::vector<std::string> console;
  for (std::string nome; consoleArq >> nome;) console.push_back(nome);
  const auto portas = PortasSeriaisPresentes(64, TRaizesPortasSeriais{});
  for (const auto& nome : console) {
    if (nome.rfind("ttyS", 0) != 0) continue;
    const std::string com = "COM" + std::to_string(std::stoi(nome.substr(4)) + 1);
    EXPECT_EQ(std::count(portas.begin(), portas.end(), com), 0) << "o console " << nome << " foi listado";
  }
  for (const auto& porta : portas) {
    SCOPED_TRACE(porta);
    std::string no = porta;
    if (porta.rfind("COM", 0) == 0) no = "/dev/ttyS" + std::to_string(std::stoi(porta.substr(3)) - 1);
    ASSERT_TRUE(fs::exists(no));
    const std::string nome = fs::canonical(no).filename().string();
    EXPECT_EQ(std::count(console.begin(), console.end(), nome), 0) << "o console foi listado";
  }
}

}  // namespace
}  // namespace balvira
