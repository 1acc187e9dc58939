// config.ini saves that fail halfway, forced by a file size limit in a child process.
#include <gtest/gtest.h>

#include "config_ini_fixture.h"
#include "support/child_process_posix.h"

namespace balvira {
namespace {

// A file size limit in a child process makes the temporary file's write fail halfway while
// the old config.ini exists (mode bits cannot, as the suite may run as root).
TEST_F(ConfigIni, EscritaInterrompidaNaoTocaOArquivoAntigoNemDeixaTemporario) {
  const ByteString antigo = "[Service]\r\nPorta=1234\r\n; do operador\n";
  EscreveArquivo(caminho_, antigo);
  const int codigo = test::RunWithFileSizeLimit(512, [&] {
    ConfigBalvira v;
    v.Token = std::string(64 * 1024, 't');
    try {
      GravarConfig(caminho_, v);
    } catch (const EDEDeException& e) {
      return std::string(e.what()) == "Unable to write to " + caminho_ ? 0 : 3;
    }
    return 2;
  });
  EXPECT_EQ(codigo, 0) << "2: no error raised; 3: wrong message";
  EXPECT_EQ(LeArquivo(caminho_), antigo);
  EXPECT_EQ(ConteudoDaPasta(), std::set<std::string>{"config.ini"});
}

}  // namespace
}  // namespace balvira
