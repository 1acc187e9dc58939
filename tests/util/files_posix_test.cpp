/*
 * POSIX checks for the executable's directory and for ErroEmHexa(0) reading the calling thread's
 * errno.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "util/files.h"
#include "util/oserror.h"

namespace balvira {
namespace {

TEST(PastaDoPrograma, PastaAbsolutaDoExecutavelEmExecucao) {
  const std::string pasta = PastaDoPrograma();
  ASSERT_FALSE(pasta.empty());
  EXPECT_EQ(pasta.front(), '/');
  EXPECT_EQ(pasta.back(), '/');
  // program_invocation_short_name is the GNU name of the running binary, so it must exist inside
  // the returned directory.
  EXPECT_TRUE(std::filesystem::exists(pasta + program_invocation_short_name)) << pasta;
}

TEST(ErroEmHexa, ZeroEOErroDaThread) {
  errno = ENOENT;
  // An argument of 0 means "use errno", and ENOENT is 2 here, so the result is "00000002".
  EXPECT_EQ(ErroEmHexa(0), "00000002");
}

}  // namespace
}  // namespace balvira
