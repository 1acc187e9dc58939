// The atomic save on Linux: modes under the umask, temporary files of killed saves, symbolic
// links, a write cut by a file size limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/child_process_posix.h"
#include "support/log_in_folder.h"
#include "atomic_file_fixture.h"
#include "util/bytes.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;

using test::LeArquivo;

void EscreveArquivo(const std::string& caminho, std::string_view bytes) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using test::GravacaoAtomica;

TEST_F(GravacaoAtomica, NovoArquivoSegueUmaskESubstitutoGuardaPermissoes) {
  const std::string caminho = pasta.Arquivo("config.ini");
  const mode_t antiga = umask(027);
  GravaArquivoAtomico(caminho, "um");
  umask(antiga);
  struct stat st {};
  ASSERT_EQ(stat(caminho.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(LeArquivo(caminho), "um");

  ASSERT_EQ(chmod(caminho.c_str(), 0604), 0);
  const ino_t inodeAntigo = st.st_ino;
  GravaArquivoAtomico(caminho, "dois");
  ASSERT_EQ(stat(caminho.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_NE(st.st_ino, inodeAntigo) << "replaced by rename, not rewritten in place";
  EXPECT_EQ(LeArquivo(caminho), "dois");
  EXPECT_EQ(NaPasta(), std::set<std::string>{"config.ini"});
}

// In a folder a group shares (set-group-id), the group keeps reading and writing whatever the
// umask of whoever saved first: the next member, and the service, still get the file.
TEST_F(GravacaoAtomica, NovoArquivoNuncaDaAcessoAoMundo) {
  const std::string grupo = pasta.Arquivo("grupo");
  ASSERT_EQ(mkdir(grupo.c_str(), 0775), 0);
  ASSERT_EQ(chmod(grupo.c_str(), 02775), 0);
  const struct {
    mode_t umask;
    mode_t modo;
    mode_t modoEmPastaDeGrupo;
  } casos[] = {{0, 0660, 0660}, {022, 0640, 0660}, {027, 0640, 0660}, {077, 0600, 0660}, {0277, 0400, 0460}};
  for (const auto& caso : casos) {
    const std::string nome = "novo" + std::to_string(caso.umask) + ".ini";
    const mode_t antiga = umask(caso.umask);
    GravaArquivoAtomico(pasta.Arquivo(nome), "token=segredo");
    GravaArquivoAtomico(pasta.Arquivo("grupo/" + nome), "token=segredo");
    umask(antiga);
    struct stat st {};
    ASSERT_EQ(stat(pasta.Arquivo(nome).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, caso.modo) << "umask " << std::oct << caso.umask;
    ASSERT_EQ(stat(pasta.Arquivo("grupo/" + nome).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, caso.modoEmPastaDeGrupo) << "set-group-id folder, umask " << std::oct << caso.umask;
  }
}

// Temporary files are named after their target; only those of this target that no save holds
// any more are removals, never a neighbour's or one a running save is writing.
TEST_F(GravacaoAtomica, RemoveSoTemporariosAbandonadosDoMesmoAlvo) {
  const std::string caminho = pasta.Arquivo("config.ini");
  EscreveArquivo(pasta.Arquivo(".config.ini.tmp1a2b3c"), "token=antigo");
  EscreveArquivo(pasta.Arquivo(".config.ini.tmpcafe"), "em uso");
  EscreveArquivo(pasta.Arquivo(".config.ini.tmpnotas"), "outro nome");
  EscreveArquivo(pasta.Arquivo(".outro.ini.tmp12"), "outro alvo");
  const int emUso = open(pasta.Arquivo(".config.ini.tmpcafe").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(emUso, 0);
  ASSERT_EQ(flock(emUso, LOCK_EX), 0);

  GravaArquivoAtomico(caminho, "token=novo");
  close(emUso);
  EXPECT_EQ(NaPasta(), (std::set<std::string>{"config.ini", ".config.ini.tmpcafe", ".config.ini.tmpnotas",
                                                     ".outro.ini.tmp12"}));
  EXPECT_EQ(LeArquivo(caminho), "token=novo");
}

// A save killed at any moment: the temporary file another user could see never grants world
// access, and the next save clears what the killed one left.
TEST_F(GravacaoAtomica, SalvamentoMortoNaoExpoeNemDeixaTemporario) {
  const std::string caminho = pasta.Arquivo("config.ini");
  const mode_t antiga = umask(0);
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    const std::string conteudo(256 * 1024, 't');
    for (;;) GravaArquivoAtomico(caminho, conteudo);
  }
  umask(antiga);
  std::set<mode_t> modosVistos;
  int temporariosVistos = 0;
  const bool viuBastante = test::WaitUntil(
      [&] {
        for (const auto& e : fs::directory_iterator(pasta.Caminho())) {
          struct stat st {};
          const std::string nome = e.path().filename().string();
          if (nome.rfind(".config.ini.tmp", 0) != 0 || lstat(e.path().c_str(), &st) != 0) continue;
          modosVistos.insert(st.st_mode & 07777);
          ++temporariosVistos;
        }
        return temporariosVistos >= 20;
      },
      60000);
  kill(filho, SIGKILL);
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(viuBastante) << "the saving child never showed its temporary file";
  // Owner only while written, then the final mode (0660 under this umask) just before the rename.
  for (const mode_t modo : modosVistos) EXPECT_TRUE(modo == 0600 || modo == 0660) << std::oct << modo;

  GravaArquivoAtomico(caminho, "token=final");
  EXPECT_EQ(NaPasta(), std::set<std::string>{"config.ini"});
}

TEST_F(GravacaoAtomica, LigacaoSimbolicaContinuaLigacaoEOAlvoEhSubstituido) {
  fs::create_directory(pasta.Arquivo("real"));
  EscreveArquivo(pasta.Arquivo("real/alvo.ini"), "antigo");
  const std::string ligacao = pasta.Arquivo("config.ini");
  fs::create_symlink("real/alvo.ini", ligacao);
  GravaArquivoAtomico(ligacao, "novo");
  EXPECT_TRUE(fs::is_symlink(ligacao));
  EXPECT_EQ(LeArquivo(pasta.Arquivo("real/alvo.ini")), "novo");
  EXPECT_EQ(NaPasta(), (std::set<std::string>{"config.ini", "real"}));

  const std::string pendente = pasta.Arquivo("pendente.ini");
  fs::create_symlink("criado.ini", pendente);
  GravaArquivoAtomico(pendente, "criado");
  EXPECT_TRUE(fs::is_symlink(pendente));
  EXPECT_EQ(LeArquivo(pasta.Arquivo("criado.ini")), "criado");
}

TEST_F(GravacaoAtomica, LacoDeLigacoesFalhaSemTemporario) {
  const std::string laco = pasta.Arquivo("laco.ini");
  fs::create_symlink("laco.ini", laco);
  EsperaFalha(laco, "x");
  EXPECT_EQ(NaPasta(), std::set<std::string>{"laco.ini"});
}

// The only write failure a root-run test can force on a file that exists: a file size limit,
// in a child so the limit does not leak into the rest of the suite.
TEST_F(GravacaoAtomica, LimiteDeTamanhoNoMeioDaEscrita) {
  const std::string caminho = pasta.Arquivo("config.ini");
  const ByteString antigo = "[Service]\r\nPorta=50994\r\n";
  EscreveArquivo(caminho, antigo);

  const int codigo = test::RunWithFileSizeLimit(1024, [&] {
    try {
      GravaArquivoAtomico(caminho, std::string(64 * 1024, 'n'));
    } catch (const EDEDeException& e) {
      return std::string(e.what()) == "Unable to write to " + caminho ? 0 : 3;
    }
    return 2;
  });
  EXPECT_EQ(codigo, 0) << "2: no error raised; 3: wrong message";
  EXPECT_EQ(LeArquivo(caminho), antigo);
  EXPECT_EQ(NaPasta(), std::set<std::string>{"config.ini"});
}

}  // namespace
}  // namespace balvira
