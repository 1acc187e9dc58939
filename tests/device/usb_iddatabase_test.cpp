// The USB id table: the built-in one, a replacement file, and what lookups answer.
#include "device/DEDeUSBIDDataBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "log_temporario.h"
#include "util/errors.h"
#include "util/files.h"

namespace balvira {
namespace {

using enum TDEDeUSBHardwareType;
using test::PastaTemporaria;

// The defaults differ from what a lookup sets (-1 and htFiscal), so a test can tell whether
// FindDeviceByID wrote every output.
struct Resposta {
  bool achou = false;
  std::string fabricante;
  std::string modelo;
  int32_t protocolo = -1;
  TDEDeUSBHardwareType tipo = htFiscal;
};

Resposta Procura(TDEDeUSBIDDataBase& db, const std::string& vid, const std::string& pid) {
  Resposta r;
  r.achou = db.FindDeviceByID(vid, pid, r.fabricante, r.modelo, r.protocolo, r.tipo);
  return r;
}

std::string Grava(const PastaTemporaria& pasta, const std::string& conteudo, const char* nome = "DEDeUSBID.ini") {
  const auto arquivo = pasta.Caminho() / nome;
  // Binary mode writes the BOM and the CR LF pairs byte for byte.
  std::ofstream(arquivo, std::ios::binary) << conteudo;
  return arquivo.string();
}

// A database that can only find the built-in table: its file name points nowhere.
TDEDeUSBIDDataBase Embutida(const PastaTemporaria& pasta) {
  return TDEDeUSBIDDataBase((pasta.Caminho() / "DEDeUSBID.ini").string());
}

TEST(USBIDDataBase, TabelaEmbutida) {
  struct Caso {
    const char* vid;
    const char* pid;
    bool achou;
    const char* fabricante;
    const char* modelo;
    TDEDeUSBHardwareType tipo;
    int32_t protocolo;
  };
  // A known vendor with an unknown product is still found, with an empty model; an unknown vendor
  // or empty ids are not found.
  const Caso casos[] = {
      {"04b8", "0e03", true, "Epson", "TM-T20", htPOSPrinter, 1},
      {"04B8", "0E03", true, "Epson", "TM-T20", htPOSPrinter, 1},  // keys ignore letter case
      {"1753", "0b00", true, "Gertec", "G250", htUnknown, 0},       // model only
      {"067b", "2303", true, "Prolific", "USB-to-Serial Comm Port", htUnknown, 0},
      {"0525", "a4a7", true, "PLX Technology", "Tanca, TS-1000", htFiscal, 2},
      {"0a5f", "00d3", true, "Zebra", "GC420t", htLabelPrinter, 0},
      {"324f", "00d2", true, "Sunmi", "NT312", htPOSPrinter, 12},
      {"0483", "5742", true, "STMicroelectronics", "Tec Toy,Q4", htPOSPrinter, 10},
      {"04b8", "ffff", true, "Epson", "", htUnknown, 0},  // known vendor, unknown product
      {"abcd", "0e03", false, "", "", htUnknown, 0},
      {"", "", false, "", "", htUnknown, 0},
  };
  PastaTemporaria pasta;
  auto db = Embutida(pasta);
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.vid) + ":" + c.pid);
    const Resposta r = Procura(db, c.vid, c.pid);
    EXPECT_EQ(r.achou, c.achou);
    EXPECT_EQ(r.fabricante, c.fabricante);
    EXPECT_EQ(r.modelo, c.modelo);
    EXPECT_EQ(r.tipo, c.tipo);
    EXPECT_EQ(r.protocolo, c.protocolo);
  }
  // Lookups loaded the table without an explicit Load.
  EXPECT_TRUE(db.Loaded());
  EXPECT_EQ(db.ResourceName(), "DEDeUSBID");
}

TEST(USBIDDataBase, IdInvalidoRecusadoComSaidasLimpas) {
  PastaTemporaria pasta;
  auto db = Embutida(pasta);
  // A successful lookup first fills the outputs, so clearing them after the failed lookup is
  // visible.
  Resposta r = Procura(db, "04b8", "0e03");
  ASSERT_TRUE(r.achou);
  try {
    // 'g' is not a hexadecimal digit, so the vendor id is refused with an exception.
    r.achou = db.FindDeviceByID("04g8", "0e03", r.fabricante, r.modelo, r.protocolo, r.tipo);
    FAIL() << "aceitou 04g8";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "VendorID inválido [04g8]");
  }
  // The outputs were cleared before the check, not left with the previous answer.
  EXPECT_EQ(r.fabricante, "");
  EXPECT_EQ(r.modelo, "");
  EXPECT_EQ(r.protocolo, 0);
  EXPECT_EQ(r.tipo, htUnknown);
  try {
    Procura(db, "04b8", "0e 3");
    FAIL() << "aceitou um ProductID com branco";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "ProductID inválido [0e 3]");
  }
}

TEST(USBIDDataBase, ArquivoSubstituiATabelaInteira) {
  PastaTemporaria pasta;
  // The file has a BOM, CR LF, blanks around keys and values, a duplicate vendor key, fields that
  // are not numbers, and a line without '='.
  const std::string arquivo = Grava(pasta,
                                    "\xEF\xBB\xBF; Windows-edited: BOM and CR LF\r\n"
                                    "[vendors]\r\n"
                                    "  1234 =  Balan\xC3\xA7" "as Acme  \r\n"
                                    "1234=Duplicada\r\n"
                                    "\r\n"
                                    "[1234]\r\n"
                                    "0001=Prix 3;3;7\r\n"
                                    "0002=Modelo;x;y\r\n"
                                    "0003=Modelo;9;5\r\n"
                                    "linha sem igual\r\n"
                                    "0004= Só modelo ;; \r\n");
  TDEDeUSBIDDataBase db(arquivo);
  struct Caso {
    const char* pid;
    const char* modelo;
    TDEDeUSBHardwareType tipo;
    int32_t protocolo;
  };
  // Each value is model;kind;protocol: "Prix 3;3;7" gives htFiscal and 7, a kind with no member
  // falls back to htUnknown while keeping the protocol, and empty fields give htUnknown and 0.
  const Caso casos[] = {
      {"0001", "Prix 3", htFiscal, 7},
      {"0002", "Modelo", htUnknown, 0},  // fields that are not numbers
      {"0003", "Modelo", htUnknown, 5},  // a kind without a member
      {"0004", "Só modelo ", htUnknown, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pid);
    const Resposta r = Procura(db, "1234", c.pid);
    EXPECT_TRUE(r.achou);
    EXPECT_EQ(r.fabricante, "Balanças Acme");  // trimmed; UTF-8 read as such; first key wins
    EXPECT_EQ(r.modelo, c.modelo);
    EXPECT_EQ(r.tipo, c.tipo);
    EXPECT_EQ(r.protocolo, c.protocolo);
  }
  // Not merged with the built-in table.
  EXPECT_FALSE(Procura(db, "04b8", "0e03").achou);
}

TEST(USBIDDataBase, NomeDoArquivo) {
  PastaTemporaria pasta;
  auto db = Embutida(pasta);
  EXPECT_TRUE(Procura(db, "04b8", "0e03").achou);

  const std::string faltando = (pasta.Caminho() / "outro.ini").string();
  try {
    db.SetFileName(faltando);
    FAIL() << "aceitou um arquivo que não existe";
  } catch (const EDEDeException& e) {
    EXPECT_EQ(e.what(), "Arquivo: " + faltando + " não encontrado");
  }
  // A rejected name leaves the previous file name in place.
  EXPECT_EQ(db.FileName(), (pasta.Caminho() / "DEDeUSBID.ini").string());

  // Setting an existing file loads it at once, and the built-in names are gone.
  const std::string arquivo = Grava(pasta, "[Vendors]\nbeef=Vaca\n", "ids.ini");
  db.SetFileName(arquivo);
  EXPECT_TRUE(db.Loaded());
  // The section name [Vendors] differs in case from [vendors], the vendor is looked up as "BEEF",
  // and an empty product still returns the vendor name.
  EXPECT_EQ(Procura(db, "BEEF", "").fabricante, "Vaca");
  EXPECT_FALSE(Procura(db, "04b8", "0e03").achou);

  // The file going away is noticed at the next load: the built-in table is back.
  std::filesystem::remove(arquivo);
  // Load falls back to the built-in table and reports success.
  EXPECT_TRUE(db.Load());
  EXPECT_TRUE(Procura(db, "04b8", "0e03").achou);

  db.Clear();
  EXPECT_FALSE(db.Loaded());
  // Clear unloads the table, and the next lookup loads it again.
  EXPECT_TRUE(Procura(db, "04b8", "0e03").achou);  // loaded again on use
}

TEST(USBIDDataBase, RecursoDesconhecidoNaoCarregaNada) {
  PastaTemporaria pasta;
  // With an unknown resource name and no file, nothing can load, so lookups find nothing.
  TDEDeUSBIDDataBase db((pasta.Caminho() / "DEDeUSBID.ini").string(), "OutroRecurso");
  EXPECT_FALSE(db.Load());
  EXPECT_FALSE(Procura(db, "04b8", "0e03").achou);
}

TEST(USBIDDataBase, ArquivoPadraoFicaAoLadoDoPrograma) {
  const std::string pasta = PastaDoPrograma();
  ASSERT_FALSE(pasta.empty());
  // The folder is joined directly to the name, so PastaDoPrograma must end with a separator.
  EXPECT_EQ(TDEDeUSBIDDataBase::NomeArquivoPadrao(), pasta + "DEDeUSBID.ini");
  EXPECT_EQ(TDEDeUSBIDDataBase().FileName(), pasta + "DEDeUSBID.ini");
}

}  // namespace
}  // namespace balvira
