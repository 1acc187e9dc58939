/*
 * Tests the log helpers: showing control and high bytes as bracketed names or decimal codes,
 * filling date-time patterns, and writing or appending lines to files. The file tests share a
 * fixture that gives each test its own temporary folder and handles files as exact bytes, so CR LF
 * endings compare literally. As the cases show, GravaArquivo's flags are append, add a line break
 * and create folders, in that order, and it raises EDEDeException on failure. AnexaLinhaLog's flag
 * chooses translation, and where writing fails here it neither writes nor raises.
 */
#include "util/logfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/log_in_folder.h"
#include "support/outro_gravador.h"
#include "support/pasta_temporaria.h"
#include "util/errors.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;

// Named control bytes print as [NAME]; unnamed ones, DEL and high bytes such as 128 and 255 print
// as their decimal value; printable ASCII, brackets included, passes through.
TEST(TraduzNaoImprimiveis, NomesNumerosEImprimiveis) {
  struct Caso {
    std::string bytes;
    const char* texto;
  };
  const Caso casos[] = {
      {{STX, '1', '2', ETX, CR, LF}, "[STX]12[ETX][CR][LF]"},
      {"\x80", "[128]"},
      {"\x04", "[4]"},
      {"\xFF", "[255]"},
      {"\x7F", "[127]"},
      {"\x11", "[WAK]"},
      {std::string(1, '\0'), "[NUL]"},
      {"\x01\x05\x06\x08\x09\x0C\x15\x1B\x1C\x1D", "[SOH][ENQ][ACK][BS][TAB][FF][NAK][ESC][FS][GS]"},
      {"\x07\x0B\x0E\x10\x12\x1A\x1F", "[7][11][14][16][18][26][31]"},
      {" ~[a]", " ~[a]"},
      {"", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(TraduzNaoImprimiveis(c.bytes), c.texto);
  }
}

// Over all 256 byte values the output is printable ASCII only, so a second pass finds nothing to
// change; '[' is never escaped.
TEST(TraduzNaoImprimiveis, TraduzirDeNovoNaoMudaNada) {
  ByteString todos;
  for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
  const std::string uma = TraduzNaoImprimiveis(todos);
  for (char c : uma) ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << static_cast<int>(c);
  EXPECT_EQ(TraduzNaoImprimiveis(uma), uma);
}

// Only bytes below 0x20 change; DEL and bytes from 0x80 stay raw, so an embedded CR LF shows as
// [CR][LF] instead of starting what looks like a new line.
TEST(TraduzControles, SoOsBytesAbaixoDeEspaco) {
  const struct {
    std::string bytes;
    const char* texto;
  } casos[] = {
      {"\x02" "1\r\n-- falsa", "[STX]1[CR][LF]-- falsa"},
      {"\xE7\x7F\x80 ok", "\xE7\x7F\x80 ok"},
      {"\x1F\x20", "[31] "},
      {std::string(1, '\0'), "[NUL]"},
  };
  for (const auto& c : casos) EXPECT_EQ(TraduzControles(c.bytes), c.texto) << c.texto;
}

// dd day, mm month, yy or yyyy year, hh hour, nn minute, ss second, zzz milliseconds padded to
// three; other characters are copied.
TEST(FormataDataHora, PadroesDosLogs) {
  // Fields run year, month, day, hour, minute, second, millisecond.
  const DataHora quando{2024, 3, 5, 14, 7, 9, 45};
  EXPECT_EQ(FormataDataHora("dd/mm hh:nn:ss:zzz", quando), "05/03 14:07:09:045");
  EXPECT_EQ(FormataDataHora("dd/mm/yy hh:nn:ss:zzz", quando), "05/03/24 14:07:09:045");
  EXPECT_EQ(FormataDataHora("hh:nn:ss:zzz", quando), "14:07:09:045");
  EXPECT_EQ(FormataDataHora("-- yyyy-mm-dd - ", quando), "-- 2024-03-05 - ");
  EXPECT_EQ(FormataDataHora("hh:nn:ss:zzz", DataHora{2000, 1, 1, 0, 0, 0, 0}), "00:00:00:000");
  EXPECT_EQ(FormataDataHora("dd/mm/yy hh:zzz", DataHora{2009, 12, 31, 23, 59, 59, 999}),
            "31/12/09 23:999");
}

TEST(CarimboDeTempo, SegueOPadrao) {
  // Only the shape can be checked, since the stamp reads the current clock.
  EXPECT_TRUE(std::regex_match(CarimboDeTempo("dd/mm hh:nn:ss:zzz"),
                               std::regex(R"(\d\d/\d\d [0-2]\d:[0-5]\d:[0-6]\d:\d\d\d)")));
}

// Fixture with a fresh temporary folder per test, plus helpers to build paths in it, read a file
// back and create one with exact bytes.
class PastaDeArquivos : public ::testing::Test {
 protected:
  std::string Caminho(const std::string& nome) const { return pasta_.Arquivo(nome); }
  static std::string Conteudo(const std::string& arquivo) { return test::LeArquivo(arquivo); }
  static void Cria(const std::string& arquivo, const std::string& conteudo) {
    std::ofstream(arquivo, std::ios::binary) << conteudo;
  }

  test::PastaTemporaria pasta_{"balvira_log_"};
};

using GravacaoDeArquivo = PastaDeArquivos;

TEST_F(GravacaoDeArquivo, DadosVaziosCriamArquivoNovoMasNaoTocamUmExistente) {
  GravaArquivo(Caminho("com_quebra"), "", true, true, false);
  GravaArquivo(Caminho("sem_quebra"), "", false, false, false);
  EXPECT_EQ(Conteudo(Caminho("com_quebra")), "\r\n");
  ASSERT_TRUE(fs::exists(Caminho("sem_quebra")));
  EXPECT_EQ(Conteudo(Caminho("sem_quebra")), "");

  Cria(Caminho("existe"), "antigo");
  GravaArquivo(Caminho("existe"), "", false, true, false);  // neither truncated nor a line break
  EXPECT_EQ(Conteudo(Caminho("existe")), "antigo");
}

TEST_F(GravacaoDeArquivo, AnexaOuSubstitui) {
  Cria(Caminho("a"), "um\r\n");
  GravaArquivo(Caminho("a"), "dois", true, true, false);
  EXPECT_EQ(Conteudo(Caminho("a")), "um\r\ndois\r\n");

  GravaArquivo(Caminho("a"), "novo", false, false, false);
  EXPECT_EQ(Conteudo(Caminho("a")), "novo");

  GravaArquivo(Caminho("b"), "primeiro", true, false, false);  // append to a missing file
  EXPECT_EQ(Conteudo(Caminho("b")), "primeiro");

  // Data is written as given: no translation, and a lone CR is not turned into a line end.
  const ByteString binario("\0\xFF\r\x11", 4);
  GravaArquivo(Caminho("c"), binario, true, false, false);
  EXPECT_EQ(Conteudo(Caminho("c")), binario);
}

TEST_F(GravacaoDeArquivo, CriaPastasSoQuandoPedido) {
  const std::string fundo = Caminho("x/y/z/log.txt");
  try {
    GravaArquivo(fundo, "linha", true, true, false);
    FAIL() << "no error for a missing directory";
  } catch (const EDEDeException& e) {
    const std::string msg = e.what();
    // The file's name, then the system's reason.
    const size_t nome = msg.find(fundo + "\": ");
    ASSERT_NE(nome, std::string::npos) << msg;
    // Beyond the name, the quote, colon and space (3 characters), some reason text must follow.
    EXPECT_GT(msg.size(), nome + fundo.size() + 3) << msg;
  }
  // The failed write leaves no partly created folder chain behind.
  EXPECT_FALSE(fs::exists(Caminho("x")));

  GravaArquivo(fundo, "linha", true, true, true);
  EXPECT_EQ(Conteudo(fundo), "linha\r\n");
}

TEST_F(GravacaoDeArquivo, NomeVazioNadaFazEPastaComoArquivoLevanta) {
  EXPECT_NO_THROW(GravaArquivo("", "x", true, true, true));
  EXPECT_THROW(GravaArquivo(pasta_.Caminho().string(), "x", true, true, false), EDEDeException);
}

// While another writer holds the file, GravaArquivo raises and AnexaLinhaLog drops the line; once
// released, appends work again.
TEST_F(GravacaoDeArquivo, ArquivoEmUsoPorOutroGravadorFicaIntacto) {
  Cria(Caminho("uso"), "do outro\r\n");
  {
    test::OutroGravador outro(Caminho("uso"));
    ASSERT_TRUE(outro.Segura());
    EXPECT_THROW(GravaArquivo(Caminho("uso"), "meu", false, true, false), EDEDeException);
    // Lost, not queued: it never appears after the release.
    AnexaLinhaLog(Caminho("uso"), "perdida", false);
    EXPECT_EQ(Conteudo(Caminho("uso")), "do outro\r\n");
  }
  AnexaLinhaLog(Caminho("uso"), "depois", false);
  EXPECT_EQ(Conteudo(Caminho("uso")), "do outro\r\ndepois\r\n");
}

using AnexoDeLinhaDeLog = PastaDeArquivos;

TEST_F(AnexoDeLinhaDeLog, AnexaLinhasTraduzidasOuComoSao) {
  const std::string log = Caminho("balanca.log");
  AnexaLinhaLog(log, ByteString{STX, 'A', CR}, true);
  AnexaLinhaLog(log, ByteString("\x02\xE7", 2), false);
  EXPECT_EQ(Conteudo(log), "[STX]A[CR]\r\n\x02\xE7\r\n");
}

// A missing folder is neither created nor reported, and an empty path is likewise ignored.
TEST_F(AnexoDeLinhaDeLog, PastaInexistenteNaoGravaNemLevantaNemCriaAPasta) {
  const std::string log = Caminho("nao_existe/balanca.log");
  EXPECT_NO_THROW(AnexaLinhaLog(log, "linha", true));
  EXPECT_FALSE(fs::exists(Caminho("nao_existe")));
  EXPECT_NO_THROW(AnexaLinhaLog("", "linha", false));
}

}  // namespace
}  // namespace balvira
