/*
 * Table tests for the text helpers: padding or cutting to a width, finding the last match and
 * counting matches with overlaps, ASCII-only digit and hex tests, splitting delimited fields with
 * optional quotes, and bit tests. They also cover COM port names in captions, a clamped substring
 * copy and trimming of control bytes. In each table, SCOPED_TRACE names the input of any failing
 * row.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "util/bytes.h"

namespace balvira {
namespace {

TEST(CompletaEsquerda, PreencheOuCortaNaLargura) {
  struct Caso {
    std::string texto;
    std::ptrdiff_t largura;
    char preenche;
    std::string esperado;
  };
  // When the text is longer than the width, the leftmost characters are kept; when it is shorter,
  // the fill goes on the left. A width of 0 or less gives empty text, so "abc" at -4 gives "".
  const Caso casos[] = {
      {"7", 6, '0', "000007"}, {"abcdefg", 3, ' ', "abc"}, {"", 3, '0', "000"},
      {"abcd", 2, ' ', "ab"},  {"", 1, ' ', " "},         {"xyz", 1, ' ', "x"},
      {"abc", 3, '0', "abc"},  {"abc", 0, '0', ""},       {"abc", -4, '0', ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto + " / " + std::to_string(c.largura));
    EXPECT_EQ(CompletaEsquerda(c.texto, c.largura, c.preenche), c.esperado);
  }
}

TEST(UltimaPosicao, UltimaOcorrenciaContandoSobrepostas) {
  const std::string stxAStxB{STX, 'A', STX, 'B'};
  // Positions are 1-based and 0 means not found. In "aaa", "aa" starts at 1 and at 2, and the
  // later, overlapping match wins, giving 2.
  EXPECT_EQ(UltimaPosicao("aa", "aaa"), 2);
  // STX sits at positions 1 and 3, so the last one is 3.
  EXPECT_EQ(UltimaPosicao(std::string(1, STX), stxAStxB), 3);
  EXPECT_EQ(UltimaPosicao("ab", "abxx"), 1);
  EXPECT_EQ(UltimaPosicao("x", "abc"), 0);
  // A pattern longer than the text and an empty pattern both give 0.
  EXPECT_EQ(UltimaPosicao("abcd", "abc"), 0);
  EXPECT_EQ(UltimaPosicao("", "abc"), 0);
}

TEST(ContaOcorrencias, ContaSobrepostasESubVazioDaZero) {
  // Overlapping matches count: "aa" occurs at offsets 0 and 1 of "aaa", giving 2.
  EXPECT_EQ(ContaOcorrencias("aaa", "aa"), 2);
  EXPECT_EQ(ContaOcorrencias("1.234.567", "."), 2);
  EXPECT_EQ(ContaOcorrencias("abc", "x"), 0);
  EXPECT_EQ(ContaOcorrencias("abc", ""), 0);
  EXPECT_EQ(ContaOcorrencias("", "a"), 0);
}

TEST(Caracteres, DigitosEHexadecimais) {
  for (char c : std::string("0123456789")) EXPECT_TRUE(CaractereDigito(c)) << c;
  // '/' and ':' sit just outside '0'..'9' in ASCII, and bytes above 0x7F are refused as well.
  for (char c : std::string("/:aA \xB2\xB9")) EXPECT_FALSE(CaractereDigito(c)) << c;
  for (char c : std::string("09afAF")) EXPECT_TRUE(CaractereHexa(c)) << c;
  // 'g', 'G', '@' and '`' sit just outside the hex letter ranges.
  for (char c : std::string("gG@`/: \xC1\xE1")) EXPECT_FALSE(CaractereHexa(c)) << c;

  // An empty text counts as all hex.
  EXPECT_TRUE(SoHexadecimal(""));
  EXPECT_TRUE(SoHexadecimal("0123abcDEF"));
  EXPECT_FALSE(SoHexadecimal("12G4"));
  EXPECT_FALSE(SoHexadecimal("12 4"));
  EXPECT_FALSE(SoHexadecimal("04B8\n"));

  // Only the ASCII digits are kept, in order and with leading zeros, so "P: 01,250 kg" gives
  // "01250".
  EXPECT_EQ(ApenasDigitos("P: 01,250 kg\x03"), "01250");
  EXPECT_EQ(ApenasDigitos("\xC2\xB2" "3"), "3");  // a superscript two is not a digit
  EXPECT_EQ(ApenasDigitos("abc"), "");
}

TEST(AdicionaCamposDelimitados, SeparaMantendoCamposVazios) {
  struct Caso {
    std::string texto;
    char aspas;
    std::vector<std::string> campos;
  };
  // With '\0' as the quote there is no quoting, so quotes stay in the fields. With '"', a quoted
  // field may hold the separator and a doubled quote inside it gives one quote. A quote in the
  // middle of a field stays literal, an unclosed quote runs to the end, and text after a closing
  // quote is joined on, so "ab"cd gives abcd. n separators give n+1 fields, so ";" gives two empty
  // ones.
  const Caso casos[] = {
      {"a;b", '\0', {"a", "b"}},
      {";a", '\0', {"", "a"}},
      {"a;;b", '\0', {"a", "", "b"}},
      {"a;", '\0', {"a", ""}},
      {";", '\0', {"", ""}},
      {" a b ;c", '\0', {" a b ", "c"}},
      {"\"a;b\"", '\0', {"\"a", "b\""}},
      {"\"a;b\";c", '"', {"a;b", "c"}},
      {"\"diz \"\"oi\"\"\";x", '"', {"diz \"oi\"", "x"}},
      {"a\"b;c", '"', {"a\"b", "c"}},
      {"\"ab;c", '"', {"ab;c"}},
      {"\"ab\"cd;e", '"', {"abcd", "e"}},
      {"\"\";\"\"", '"', {"", ""}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    std::vector<std::string> lista;
    // The return value is the number of fields appended.
    EXPECT_EQ(AdicionaCamposDelimitados(c.texto, ';', lista, c.aspas),
              static_cast<std::ptrdiff_t>(c.campos.size()));
    EXPECT_EQ(lista, c.campos);
  }
}

TEST(AdicionaCamposDelimitados, AnexaALista_EDevolveSoOsNovos) {
  std::vector<std::string> lista{"antigo"};
  // New fields go after the existing entries, and only the new fields are counted.
  EXPECT_EQ(AdicionaCamposDelimitados("x;y", ';', lista, '\0'), 2);
  EXPECT_EQ(lista, (std::vector<std::string>{"antigo", "x", "y"}));
  // An empty text appends no field, unlike ";", which appends two.
  EXPECT_EQ(AdicionaCamposDelimitados("", ';', lista, '\0'), 0);
  EXPECT_EQ(lista.size(), 3u);
}

TEST(BitLigado, UsaSoOsCincoBitsBaixosDoIndice) {
  EXPECT_TRUE(BitLigado(1, 0));
  EXPECT_FALSE(BitLigado(1, 1));
  EXPECT_TRUE(BitLigado(0x80000000u, 31));
  EXPECT_FALSE(BitLigado(0xFFFFFFFEu, 0));
  EXPECT_TRUE(BitLigado(2, 33));   // 33 & 31 == 1
  EXPECT_TRUE(BitLigado(1, -32));  // -32 & 31 == 0
}

TEST(TextoVazio, SoOTextoSemCaracteres) {
  EXPECT_TRUE(TextoVazio(""));
  // Only the length matters, so a single blank is not empty.
  EXPECT_FALSE(TextoVazio(" "));
  EXPECT_FALSE(TextoPreenchido(""));
  EXPECT_TRUE(TextoPreenchido(" "));
}

TEST(NomeCOM, ExtraiEMascara) {
  // The name is taken from the "(COMn)" inside parentheses.
  EXPECT_EQ(ExtraiNomeCOM("USB Serial Port (COM7)"), "COM7");
  EXPECT_EQ(MascaraNomeCOM("USB Serial Port (COM7)"), "USB Serial Port (VCOM)");
  // Every occurrence of the extracted name is masked, including one outside parentheses.
  EXPECT_EQ(MascaraNomeCOM("COM7 adapter (COM7)"), "VCOM adapter (VCOM)");
  EXPECT_EQ(ExtraiNomeCOM("(COM3) e (COM4)"), "COM3");
  // Only the first name found is masked; COM4 stays.
  EXPECT_EQ(MascaraNomeCOM("(COM3) e (COM4)"), "(VCOM) e (COM4)");
  // No name is found without the closing or the opening parenthesis, in lowercase, or in empty
  // text, and masking then returns the text unchanged.
  for (const char* semNome : {"Porta (COM12", "Porta COM1)", "Porta (com1)", ""}) {
    SCOPED_TRACE(semNome);
    EXPECT_EQ(ExtraiNomeCOM(semNome), "");
    EXPECT_EQ(MascaraNomeCOM(semNome), semNome);
  }
}

TEST(Copia, RegraUnicaDePosicaoEQuantidade) {
  constexpr auto kMax = std::numeric_limits<std::ptrdiff_t>::max();
  constexpr auto kMin = std::numeric_limits<std::ptrdiff_t>::min();
  struct Caso {
    std::ptrdiff_t posicao, quantidade;
    std::string esperado;
  };
  // Positions are 1-based. A position below 1 starts at the first character without reducing the
  // count (-5, 2 gives ab), and a count past the end stops there (6, 10 gives f). A position past
  // the end, or a count of 0 or less, gives empty text. The extreme ptrdiff_t values must still
  // give these results.
  const Caso casos[] = {
      {2, 3, "bcd"}, {1, 6, "abcdef"}, {0, 2, "ab"},  {-5, 2, "ab"},   {kMin, 1, "a"},
      {6, 10, "f"},  {7, 1, ""},       {kMax, 1, ""}, {2, kMax, "bcdef"}, {1, 0, ""},
      {1, -1, ""},   {3, kMin, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.posicao) + "," + std::to_string(c.quantidade));
    EXPECT_EQ(Copia("abcdef", c.posicao, c.quantidade), c.esperado);
  }
  EXPECT_EQ(Copia("", 1, 1), "");
  // Embedded NUL bytes are copied like any other byte.
  EXPECT_EQ(Copia(std::string("a\0b", 3), 2, 2), std::string("\0b", 2));
}

TEST(AparaControles, TiraBytesAte0x20DasPontas) {
  EXPECT_EQ(AparaControles("\x02 12,5 \x03\r\n"), "12,5");
  // NULs at the ends are trimmed, while the inner blank stays.
  EXPECT_EQ(AparaControles(std::string("\0a b\0", 5)), "a b");
  EXPECT_EQ(AparaControles("\x01\x1F \r\n"), "");
  EXPECT_EQ(AparaControles(""), "");
  // Bytes above 0x7F are characters, not controls.
  EXPECT_EQ(AparaControles("\xB0x\xFF"), "\xB0x\xFF");
  // 0x7F is above 0x20, so it is kept.
  EXPECT_EQ(AparaControles("\x7F"), "\x7F");
}

TEST(TextoNativo, DevolveOMesmoTexto) {
  EXPECT_EQ(TextoNativo("Porta não definida"), "Porta não definida");
}

}  // namespace
}  // namespace balvira
