/*
 * Portable checks for ComBarraFinal and the OS error text helpers.
 */
#include "util/files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "util/oserror.h"

namespace balvira {
namespace {

TEST(ComBarraFinal, AparaEAcrescentaABarra) {
  // Blank input, even spaces only, stays empty rather than becoming "/".
  EXPECT_EQ(ComBarraFinal(""), "");
  EXPECT_EQ(ComBarraFinal("   "), "");
  // Surrounding spaces are trimmed first, and a slash is added only when the path does not already
  // end with one.
  EXPECT_EQ(ComBarraFinal(" /opt/balvira "), "/opt/balvira/");
  EXPECT_EQ(ComBarraFinal("/opt/balvira/"), "/opt/balvira/");
  EXPECT_EQ(ComBarraFinal("/"), "/");
  EXPECT_EQ(ComBarraFinal("relativa"), "relativa/");
}

// The OS error helpers sit with the file helpers whose failures they describe.
TEST(ErroEmHexa, OitoDigitosMaiusculos) {
  EXPECT_EQ(ErroEmHexa(5), "00000005");
  // Always eight uppercase hex digits, zero-padded, across the full unsigned 32-bit range.
  EXPECT_EQ(ErroEmHexa(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(ErroEmHexa(0xFFFFFFFF), "FFFFFFFF");
}

TEST(DescricaoErroSistema, TextoDoSistemaOuONumero) {
  EXPECT_FALSE(DescricaoErroSistema(ENOENT).empty());
  // Different codes must give different non-empty texts.
  EXPECT_NE(DescricaoErroSistema(ENOENT), DescricaoErroSistema(EACCES));
}

}  // namespace
}  // namespace balvira
