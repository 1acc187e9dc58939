// Atomic replace on POSIX: temporary file in the target's directory, fsync, rename, and an
// fsync of the directory so the rename itself survives a power cut.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>

#include "util/atomic_file.h"
#include "util/errors.h"

namespace balvira {
namespace {

constexpr int kMaxLigacoes = 40;  // as the kernel's own limit for nested links
constexpr int kMaxTentativasNome = 100;

std::string Pasta(const std::string& caminho) {
  const size_t barra = caminho.rfind('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? "/" : caminho.substr(0, barra);
}

std::string NomeBase(const std::string& caminho) {
  const size_t barra = caminho.rfind('/');
  return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

// The file a save has to replace: `caminho` itself, or the file its symbolic links lead to
// (which may not exist yet). Nothing when the links loop or cannot be read.
std::optional<std::string> ArquivoAlvo(std::string caminho) {
  for (int i = 0; i < kMaxLigacoes; ++i) {
    struct stat st {};
    if (lstat(caminho.c_str(), &st) != 0) return errno == ENOENT ? std::optional(caminho) : std::nullopt;
    if (!S_ISLNK(st.st_mode)) return caminho;
    std::string alvo(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(caminho.c_str(), alvo.data(), alvo.size());
    if (n <= 0 || static_cast<size_t>(n) >= alvo.size()) return std::nullopt;
    alvo.resize(static_cast<size_t>(n));
    caminho = alvo.front() == '/' ? alvo : Pasta(caminho) + "/" + alvo;
  }
  return std::nullopt;
}

std::string SufixoAleatorio() {
  static std::atomic<unsigned> contador{0};
  thread_local std::mt19937 gerador{std::random_device{}()};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%x%x", static_cast<unsigned>(gerador()), contador.fetch_add(1));
  return buf;
}

std::string PrefixoTemporario(const std::string& alvo) { return "." + NomeBase(alvo) + ".tmp"; }

// The process's umask without changing it: umask() can only be read by setting it, which
// would race with other threads creating files.
mode_t UmaskAtual() {
  std::ifstream status("/proc/self/status");
  std::string linha;
  while (std::getline(status, linha)) {
    if (linha.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(linha.c_str() + 6, nullptr, 8));
  }
  const mode_t atual = umask(077);
  umask(atual);
  return atual;
}

bool EhPastaDeGrupo(const std::string& pasta) {
  struct stat st {};
  return stat(pasta.c_str(), &st) == 0 && (st.st_mode & S_ISGID) != 0;
}

// A new file holds the webhook token: the group keeps access (the service runs under it), the
// world never gets it, whatever the umask allows. In a folder a group shares (set-group-id, as
// the installed configuration folder), the group may also write it whatever the saver's umask:
// otherwise the first member to save would lock the others out, or even the service.
mode_t ModoDeArquivoNovo(const std::string& pasta) {
  mode_t mascara = UmaskAtual();
  if (EhPastaDeGrupo(pasta)) mascara &= ~mode_t{0070};
  return 0660 & ~mascara;
}

// Creates the temporary file with O_EXCL, readable by its owner only until it is complete, and
// locked for as long as this save holds it: a temporary file nobody holds a lock on is the
// remains of a save that was killed.
int CriaTemporario(const std::string& alvo, std::string& nome) {
  for (int i = 0; i < kMaxTentativasNome; ++i) {
    nome = Pasta(alvo) + "/" + PrefixoTemporario(alvo) + SufixoAleatorio();
    const int fd = open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      (void)flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return fd;
  }
  return -1;
}

bool EhSufixoDoTemporario(std::string_view sufixo) {
  return !sufixo.empty() && sufixo.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A temporary file of an earlier save of this target that is no longer held: its owner died
// before the rename (a kill, a power cut) and it may hold the token.
bool EhTemporarioAbandonado(const std::string& caminho) {
  const int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool abandonado = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                          flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return abandonado;
}

void RemoveTemporariosAbandonados(const std::string& alvo) {
  const std::string pasta = Pasta(alvo);
  const std::string prefixo = PrefixoTemporario(alvo);
  DIR* dir = opendir(pasta.c_str());
  if (!dir) return;
  while (const dirent* entrada = readdir(dir)) {
    const std::string_view nome = entrada->d_name;
    if (nome.rfind(prefixo, 0) != 0 || !EhSufixoDoTemporario(nome.substr(prefixo.size()))) continue;
    const std::string caminho = pasta + "/" + std::string(nome);
    if (EhTemporarioAbandonado(caminho)) unlink(caminho.c_str());
  }
  closedir(dir);
}

bool EscreveTudo(int fd, std::string_view conteudo) {
  while (!conteudo.empty()) {
    const ssize_t n = write(fd, conteudo.data(), conteudo.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    conteudo.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Owner first: changing the owner clears set-id bits that the mode then restores.
bool CopiaDonoEPermissoes(int fd, const struct stat& antigo) {
  if (fchown(fd, antigo.st_uid, antigo.st_gid) != 0) {
    // Only a privileged process may give a file away; the new file then stays ours.
  }
  return fchmod(fd, antigo.st_mode & 07777) == 0;
}

// Best effort: the rename is already done, and some file systems refuse to sync directories.
void SincronizaPasta(const std::string& pasta) {
  const int fd = open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

bool DaModoDeArquivoNovo(int fd, const std::string& alvo) { return fchmod(fd, ModoDeArquivoNovo(Pasta(alvo))) == 0; }

bool Substitui(const std::string& alvo, std::string_view conteudo) {
  struct stat antigo {};
  const bool existe = stat(alvo.c_str(), &antigo) == 0;
  if (!existe && errno != ENOENT) return false;
  // A read-only file is a refusal to be written, even where the directory would allow the rename.
  if (existe && (!S_ISREG(antigo.st_mode) || access(alvo.c_str(), W_OK) != 0)) return false;

  RemoveTemporariosAbandonados(alvo);
  std::string temporario;
  const int fd = CriaTemporario(alvo, temporario);
  if (fd < 0) return false;
  bool ok = EscreveTudo(fd, conteudo) && (existe ? CopiaDonoEPermissoes(fd, antigo) : DaModoDeArquivoNovo(fd, alvo)) &&
            fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temporario.c_str(), alvo.c_str()) == 0;
  if (!ok) {
    unlink(temporario.c_str());
    return false;
  }
  SincronizaPasta(Pasta(alvo));
  return true;
}

}  // namespace

void GravaArquivoAtomico(const std::string& caminho, std::string_view conteudo) {
  const auto alvo = ArquivoAlvo(caminho);
  if (!alvo || !Substitui(*alvo, conteudo)) throw EDEDeException("Unable to write to " + caminho);
}

}  // namespace balvira
