/*
 * Tests conversions between UTF-8 text and CP-1252 or UTF-16LE bytes: round trips, refusals of
 * characters that do not fit and of malformed UTF-8, and the replacements made when decoding.
 */
#include "util/codepage.h"

#include <gtest/gtest.h>

namespace balvira {
namespace {

// The round trip needs every one of the 256 bytes, undefined ones included, to decode to a
// distinct character.
TEST(Cp1252, TodoByteVaiEVolta) {
  ByteString todos;
  for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
  const std::string texto = Cp1252ParaTexto(todos);
  EXPECT_EQ(TextoParaCp1252(texto), todos);
}

TEST(Cp1252, CaracteresDaFaixa80EOsIndefinidos) {
  EXPECT_EQ(Cp1252ParaTexto("\x80"), "\u20AC");
  // The undefined byte 0x81 is expected to come back as the code point with the same number.
  EXPECT_EQ(Cp1252ParaTexto("\x81"), "\u0081");
  EXPECT_EQ(Cp1252ParaTexto("Balan\xE7" "a"), "Balança");
  EXPECT_EQ(TextoParaCp1252("Tolerâcia €"), ByteString("Toler\xE2" "cia \x80"));
}

TEST(Cp1252, RecusaOQueNaoCabe) {
  EXPECT_EQ(TextoParaCp1252("日本"), std::nullopt);
  EXPECT_EQ(TextoParaCp1252("\u0100"), std::nullopt);
  EXPECT_EQ(TextoParaCp1252("\xC3"), std::nullopt);      // truncated sequence
  EXPECT_EQ(TextoParaCp1252("\xC0\xAF"), std::nullopt);  // overlong
  // The approximate form puts one "?" for each character that does not fit, instead of refusing
  // the whole text.
  EXPECT_EQ(TextoParaCp1252Aproximado("a日b"), "a?b");
}

TEST(Utf16Le, IdaEVoltaComParesSubstitutos) {
  const std::string texto = "Porta=COM1 ç 日 😀";
  auto bytes = TextoParaUtf16Le(texto);
  ASSERT_TRUE(bytes.has_value());
  // Little-endian order: each ASCII character becomes its byte followed by a zero byte.
  EXPECT_EQ(bytes->substr(0, 4), ByteString("P\0o\0", 4));
  EXPECT_EQ(Utf16LeParaTexto(*bytes), texto);
  EXPECT_EQ(Utf16LeParaTexto(ByteString("\x00\xD8" "A\0", 4)), "\uFFFDA");  // lone surrogate
  EXPECT_EQ(Utf16LeParaTexto(ByteString("A\0B", 3)), "A");                 // odd byte ignored
}

}  // namespace
}  // namespace balvira
