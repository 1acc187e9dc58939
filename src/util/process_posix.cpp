/*
 * Starts other programs on POSIX systems without a shell. The program is looked up in PATH before
 * any fork, and its arguments become an argv pointing into strings the caller keeps alive. It runs
 * under posix_spawn when the caller waits, or behind a double fork when it does not. Either way
 * the child gets /dev/null as standard input, default signal actions, an empty signal mask and no
 * descriptor above standard error. ExecutaComando splits a parameter string into arguments and
 * either runs the program or hands it to xdg-open.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "util/process.h"
#include "util/text.h"

extern char** environ;

namespace balvira {
namespace {

constexpr int kModoNormal = 5;  // "show normally"; kept for callers that pass it along

bool Branco(char c) { return c == ' ' || c == '\t'; }

// Blanks separate arguments; "..." keeps blanks, "" inside it is one quote.
std::vector<std::string> SeparaArgumentos(std::string_view texto) {
  // Example: a "b c" d""e gives a, b c and de. Outside quotes a quote only switches the mode; a
  // doubled quote counts as one quote only inside them, so "x""y" gives x"y. An unclosed quote
  // runs to the end.
  std::vector<std::string> argumentos;
  size_t i = 0;
  while (i < texto.size()) {
    while (i < texto.size() && Branco(texto[i])) ++i;
    if (i == texto.size()) break;
    std::string arg;
    bool entreAspas = false;
    // A blank ends the argument only outside quotes, so a bare "" still yields one empty argument.
    for (; i < texto.size() && (entreAspas || !Branco(texto[i])); ++i) {
      if (texto[i] != '"') {
        arg += texto[i];
      } else if (entreAspas && i + 1 < texto.size() && texto[i + 1] == '"') {
        arg += '"';
        ++i;
      } else {
        entreAspas = !entreAspas;
      }
    }
    argumentos.push_back(std::move(arg));
  }
  return argumentos;
}

// Only a regular file that this process may execute counts; a directory with its x bit set does
// not.
bool Executavel(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(caminho.c_str(), X_OK) == 0;
}

// The path to execute, resolved before any fork so that the child only calls execve.
std::string LocalizaPrograma(const std::string& programa) {
  if (programa.empty()) return {};
  // A name with a slash is taken as it is, relative to the working directory, and PATH is not
  // searched.
  if (programa.find('/') != std::string::npos) return Executavel(programa) ? programa : std::string();
  const char* path = std::getenv("PATH");
  std::string_view pastas = (path != nullptr && *path != '\0') ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t fim = pastas.find(':');
    std::string pasta(pastas.substr(0, fim));
    // An empty PATH entry (a leading, trailing or doubled colon) stands for the working directory.
    if (pasta.empty()) pasta = ".";
    const std::string candidato = pasta + "/" + programa;
    if (Executavel(candidato)) return candidato;
    if (fim == std::string_view::npos) return {};
    pastas.remove_prefix(fim + 1);
  }
}

// The pointers point into `textos`, which must outlive the spawn or exec; the final null ends argv
// for execve.
std::vector<char*> VetorArgv(std::vector<std::string>& textos) {
  std::vector<char*> argv;
  for (auto& t : textos) argv.push_back(t.data());
  argv.push_back(nullptr);
  return argv;
}

void EsperaTerminar(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The child must not see handlers the caller ignores (SIGPIPE above all) or its blocked
// signals; and it must not read the caller's terminal.
bool IniciaEEspera(const std::string& caminho, std::vector<char*>& argv) {
  posix_spawn_file_actions_t acoes;
  posix_spawnattr_t atributos;
  posix_spawn_file_actions_init(&acoes);
  posix_spawnattr_init(&atributos);
  posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Every descriptor above standard error is closed in the child; the _np call is an extension,
  // not part of POSIX.
  posix_spawn_file_actions_addclosefrom_np(&acoes, STDERR_FILENO + 1);
  sigset_t todos, nenhum;
  sigfillset(&todos);
  sigemptyset(&nenhum);
  posix_spawnattr_setsigdefault(&atributos, &todos);
  posix_spawnattr_setsigmask(&atributos, &nenhum);
  posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int erro = ::posix_spawn(&pid, caminho.c_str(), &acoes, &atributos, argv.data(), environ);
  posix_spawnattr_destroy(&atributos);
  posix_spawn_file_actions_destroy(&acoes);
  // Being started counts as success, whatever the program's exit status.
  if (erro != 0) return false;
  EsperaTerminar(pid);
  return true;
}

// Runs between fork and execve: async-signal-safe calls only.
[[noreturn]] void ExecutaNoNeto(const char* caminho, char* const* argv) {
  ::setsid();
  // setsid has just left the caller's terminal behind; now each signal gets its default action,
  // and sigaction simply fails for those that cannot be changed.
  struct sigaction padrao {};
  padrao.sa_handler = SIG_DFL;
  for (int sinal = 1; sinal < NSIG; ++sinal) ::sigaction(sinal, &padrao, nullptr);
  sigset_t nenhum;
  sigemptyset(&nenhum);
  ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
  // A failed execve ends the grandchild with 127, which init reaps and the caller never sees.
  const int nulo = ::open("/dev/null", O_RDONLY);
  if (nulo >= 0 && nulo != STDIN_FILENO) ::dup2(nulo, STDIN_FILENO);
  ::close_range(STDERR_FILENO + 1, ~0U, 0);
  ::execve(caminho, argv, environ);
  ::_exit(127);
}

// Double fork: the intermediate child ends at once and is reaped here, the program itself
// is adopted by init, so no zombie is left whichever ends first.
bool IniciaSemEsperar(const std::string& caminho, std::vector<char*>& argv) {
  // The intermediate child only forks again and exits: 0 when the grandchild exists, 1 when that
  // fork failed.
  const pid_t filho = ::fork();
  if (filho < 0) return false;
  if (filho == 0) {
    const pid_t neto = ::fork();
    if (neto == 0) ExecutaNoNeto(caminho.c_str(), argv.data());
    ::_exit(neto < 0 ? 1 : 0);
  }
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(filho, &status, 0)) < 0 && errno == EINTR) {
  }
  // True only when that child was reaped with status 0.
  return r == filho && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool IniciaProcesso(const std::string& programa, const std::vector<std::string>& argumentos,
                    bool espera) {
  const std::string caminho = LocalizaPrograma(programa);
  if (caminho.empty()) return false;
  std::vector<std::string> textos{programa};
  textos.insert(textos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv = VetorArgv(textos);
  return espera ? IniciaEEspera(caminho, argv) : IniciaSemEsperar(caminho, argv);
}

void ExecutaComando(std::string_view comando, std::string_view parametros, bool espera,
                    int /*modoExibicao*/) {
  const std::string programa = AparaControles(comando);
  if (programa.empty()) return;
  std::vector<std::string> argumentos = SeparaArgumentos(parametros);
  if (espera) {
    IniciaProcesso(programa, argumentos, true);
  } else {
    // Without waiting the command is opened, not run: it becomes xdg-open's first argument, with
    // the parameters after it.
    argumentos.insert(argumentos.begin(), programa);
    IniciaProcesso("xdg-open", argumentos, false);
  }
}

void AbreComShell(std::string_view alvo) { ExecutaComando(alvo, "", false, kModoNormal); }

}  // namespace balvira
