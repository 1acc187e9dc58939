// config.ini saves that fail halfway, forced by a file size limit in a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config_ini_teste.h"

namespace balvira {
namespace {

// A file size limit in a child process makes the temporary file's write fail halfway while
// the old config.ini exists (mode bits cannot, as the suite may run as root).
TEST_F(ConfigIni, EscritaInterrompidaNaoTocaOArquivoAntigoNemDeixaTemporario) {
  const ByteString antigo = "[Service]\r\nPorta=1234\r\n; do operador\n";
  EscreveArquivo(caminho_, antigo);
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{512, 512};
    setrlimit(RLIMIT_FSIZE, &limite);
    ConfigBalvira v;
    v.Token = std::string(64 * 1024, 't');
    int codigo = 2;
    try {
      GravarConfig(caminho_, v);
    } catch (const EDEDeException& e) {
      codigo = std::string(e.what()) == "Unable to write to " + caminho_ ? 0 : 3;
    }
    _exit(codigo);
  }
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0) << "2: no error raised; 3: wrong message";
  EXPECT_EQ(LeArquivo(caminho_), antigo);
  EXPECT_EQ(ConteudoDaPasta(), std::set<std::string>{"config.ini"});
}

}  // namespace
}  // namespace balvira
