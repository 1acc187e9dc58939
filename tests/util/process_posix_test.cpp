/*
 * Exercises the process launcher on Linux: runs with and without waiting, parameters split without
 * a shell, lookup through PATH, descriptors kept out of children, and desktop opening. A fixture
 * gives each test a temporary folder. When a fake opener is installed, the fixture puts that
 * folder first in PATH and restores the old PATH on teardown. Detached runs are checked by waiting
 * for the file they leave and by confirming that the test process has no child left to reap.
 */
#include "util/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/pasta_temporaria.h"
#include "support/wait_until.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;

class ProcessoNoLinux : public ::testing::Test {
 protected:
  // PATH is restored only when InstalaAbridorFalso saved it, so tests that never changed it leave
  // it untouched.
  void TearDown() override {
    if (pathAntes_) ::setenv("PATH", pathAntes_->c_str(), 1);
  }

  std::string Caminho(const std::string& nome) const { return pasta_.Arquivo(nome); }

  // Waits (at most 20 s) for a detached program to leave its result.
  static bool EsperaArquivo(const std::string& arquivo) {
    return test::WaitUntil([&] { return fs::exists(arquivo); }, 20000);
  }

  static std::string Conteudo(const std::string& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static bool SemFilhosPendentes() {
    int status = 0;
    // With WNOHANG, waitpid fails with ECHILD only when the process has no children at all. A live
    // or unreaped child would make it return 0 or a pid instead.
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
  }

  // A stand-in desktop opener first in PATH that writes its arguments, one a line, to
  // "argumentos" beside itself (through a rename, so the file appears whole).
  void InstalaAbridorFalso() {
    // Named xdg-open so that lookup through PATH finds it before any system opener.
    const std::string script = Caminho("xdg-open");
    std::ofstream(script) << "#!/bin/sh\n"
                             "d=$(dirname \"$0\")\n"
                             "printf '%s\\n' \"$@\" > \"$d/argumentos.tmp\"\n"
                             "mv \"$d/argumentos.tmp\" \"$d/argumentos\"\n";
    // owner_all makes the script executable; without the execute bit it could not be run through
    // PATH.
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    pathAntes_ = path ? path : "";
    ::setenv("PATH", (pasta_.Caminho().string() + ":" + *pathAntes_).c_str(), 1);
  }

  test::PastaTemporaria pasta_{"balvira_proc_"};
  std::optional<std::string> pathAntes_;
};

// On Linux the parameters are split as the Windows runtime would split a command line,
// "" inside quotes standing for one quote; no shell expands anything.
TEST_F(ProcessoNoLinux, EsperaEPassaArgumentosLiteralmenteSemShell) {
  // Runs of blanks separate parameters, as with the double blank before the unquoted path. Inside
  // quotes, a doubled quote becomes one quote, so the last file is named diz "oi".
  const std::string parametros = "\"" + Caminho("a b;c") + "\" \"" + Caminho("$(x) `y` |z") + "\"  " +
                                 Caminho("simples") + " \"" + Caminho("diz \"\"oi\"\"") + "\"";
  // The blanks around the program name are dropped before it is run.
  ExecutaComando("  /usr/bin/touch  ", parametros, true, 0);
  EXPECT_TRUE(fs::exists(Caminho("a b;c")));
  EXPECT_TRUE(fs::exists(Caminho("$(x) `y` |z")));
  EXPECT_TRUE(fs::exists(Caminho("simples")));
  EXPECT_TRUE(fs::exists(Caminho("diz \"oi\"")));
  // Exactly four entries: no name was split, expanded or turned into extra files.
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta_.Caminho()), fs::directory_iterator()), 4);
  EXPECT_TRUE(SemFilhosPendentes());
}

TEST_F(ProcessoNoLinux, ProcuraNoPath) {
  ExecutaComando("touch", Caminho("pelo_path"), true, 0);
  EXPECT_TRUE(fs::exists(Caminho("pelo_path")));
}

TEST_F(ProcessoNoLinux, FilhoNaoHerdaDescritores) {
  std::ofstream(Caminho("original")) << "segredo";
  const int fd = ::open(Caminho("original").c_str(), O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(fd, 0);
  // In the child, /proc/self/fd/N refers to the child's own descriptor table, so this copy can
  // only succeed if descriptor N crossed into the child.
  ExecutaComando("cp", "/proc/self/fd/" + std::to_string(fd) + " " + Caminho("pelo_descritor"), true, 0);
  ExecutaComando("cp", Caminho("original") + " " + Caminho("pelo_nome"), true, 0);
  ::close(fd);
  EXPECT_EQ(Conteudo(Caminho("pelo_nome")), "segredo");  // cp itself ran
  EXPECT_FALSE(fs::exists(Caminho("pelo_descritor")));
}

TEST_F(ProcessoNoLinux, SemEsperarNaoDeixaFilhoParaTras) {
  // Right after a run without waiting, no child of the test process may be left to reap, yet the
  // program still runs and leaves its file.
  ASSERT_TRUE(IniciaProcesso("touch", {Caminho("desacoplado")}, false));
  EXPECT_TRUE(SemFilhosPendentes());
  EXPECT_TRUE(EsperaArquivo(Caminho("desacoplado")));
}

TEST_F(ProcessoNoLinux, AbreComShellUsaOAbridorDaAreaDeTrabalho) {
  InstalaAbridorFalso();
  // The blanks at the ends are trimmed, while the inner blanks and the semicolon reach the opener
  // inside one argument, as the single written line shows.
  AbreComShell("  /tmp/relatório com branco;rm -rf x  ");
  EXPECT_TRUE(SemFilhosPendentes());
  ASSERT_TRUE(EsperaArquivo(Caminho("argumentos")));
  EXPECT_EQ(Conteudo(Caminho("argumentos")), "/tmp/relatório com branco;rm -rf x\n");
}

TEST_F(ProcessoNoLinux, SemEsperarPassaOsParametrosAoAbridor) {
  InstalaAbridorFalso();
  // Without waiting, the opener receives the program as its first argument and then the
  // parameters, split as a command line would be, so "p 2" stays one argument.
  ExecutaComando("alvo", "p1 \"p 2\"", false, 5);
  ASSERT_TRUE(EsperaArquivo(Caminho("argumentos")));
  EXPECT_EQ(Conteudo(Caminho("argumentos")), "alvo\np1\np 2\n");
}

}  // namespace
}  // namespace balvira
