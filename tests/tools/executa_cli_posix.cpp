/*
 * Starts the CLI with fork and execve, with standard output and error on two separate pipes and
 * standard input on /dev/null, then reads both pipes with poll in slices of at most 50 ms until a
 * condition holds, a deadline passes or both pipes close. CliEmExecucao owns the child's pid and
 * the two read ends. Termina reaps the child, or kills it at the deadline, and fills in Status.
 * The destructor kills and reaps any child that Termina did not. ExecutaCli is construction
 * followed at once by Termina.
 */
#include "executa_cli.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

// Declared by hand so that Ambiente can copy the test's own environment.
extern char** environ;

namespace balvira::test {
namespace {

using Relogio = std::chrono::steady_clock;

// Entries in `extra` come first and win. LC_ALL=C is added unless given, then each inherited entry
// whose name is not yet present. For example, extra {"LC_ALL=pt_BR"} with an inherited LC_ALL=C
// and HOME=x gives {"LC_ALL=pt_BR", "HOME=x"}.
std::vector<std::string> Ambiente(const std::vector<std::string>& extra) {
  std::vector<std::string> r = extra;
  // Scans `r` as it grows, so a name repeated in environ is kept only once, first copy first.
  auto tem = [&r](const std::string& nome) {
    for (const auto& e : r)
      if (e.rfind(nome + "=", 0) == 0) return true;
    return false;
  };
  if (!tem("LC_ALL")) r.push_back("LC_ALL=C");
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entrada = *e;
    // An entry with no '=' has npos as the position, so the whole entry becomes the name.
    const std::string nome = entrada.substr(0, entrada.find('='));
    if (!tem(nome)) r.push_back(entrada);
  }
  return r;
}

// The pointers point into `textos`, which must outlive them and stay unchanged. The trailing null
// is the terminator that execve needs.
std::vector<char*> Ponteiros(std::vector<std::string>& textos) {
  std::vector<char*> r;
  for (auto& t : textos) r.push_back(t.data());
  r.push_back(nullptr);
  return r;
}

int MsRestantes(Relogio::time_point fim) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now()).count();
  // Clamped at 0 because a negative poll timeout would wait without limit.
  return ms < 0 ? 0 : static_cast<int>(ms);
}

}  // namespace

const std::string& CaminhoDoCli() {
  static const std::string caminho = BALVIRA_CLI_PATH;
  return caminho;
}

namespace {

struct Inicio {
  pid_t pid;
  int saida;
  int erros;
};

// Every vector and pointer array is built before fork, so the child only calls dup2, open, execve
// and _exit.
Inicio Inicia(const std::string& programa, const std::vector<std::string>& args,
                     const std::vector<std::string>& ambiente) {
  std::vector<std::string> argv{programa};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = Ambiente(ambiente);
  std::vector<char*> pArgv = Ponteiros(argv);
  std::vector<char*> pEnvp = Ponteiros(envp);
  int out[2], err[2];
  // O_CLOEXEC closes the child's copies of the original pipe ends at exec. The dup2 copies on 1
  // and 2 do not carry the flag and survive.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec: the test has threads of its own.
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // If /dev/null cannot be opened, the child keeps the test's own standard input.
    const int nulo = ::open("/dev/null", O_RDONLY);
    if (nulo >= 0) ::dup2(nulo, 0);
    ::execve(programa.c_str(), pArgv.data(), pEnvp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its write ends, so a read returns 0 once the child's copies are closed.
  return {pid, out[0], err[0]};
}

}  // namespace

CliEmExecucao::CliEmExecucao(const std::vector<std::string>& args, const std::vector<std::string>& ambiente,
                             const std::string& programa) {
  // If Inicia throws, pid_ and both descriptors stay -1 and the destructor does nothing.
  const Inicio i = Inicia(programa, args, ambiente);
  pid_ = i.pid;
  saida_ = i.saida;
  erros_ = i.erros;
}

CliEmExecucao::~CliEmExecucao() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (saida_ >= 0) ::close(saida_);
  if (erros_ >= 0) ::close(erros_);
}

// Each ready stream gets one read of up to 4096 bytes per call. End of file, or an error other
// than EINTR, closes that stream and marks it -1, which poll then ignores. Returns false only when
// both were already closed on entry.
bool CliEmExecucao::Coleta(int esperaMs) {
  pollfd fds[2] = {{saida_, POLLIN, 0}, {erros_, POLLIN, 0}};
  int abertos = 0;
  for (auto& f : fds) abertos += f.fd >= 0 ? 1 : 0;
  if (abertos == 0) return false;
  const int n = ::poll(fds, 2, esperaMs);
  // A timeout, or a poll error such as EINTR, counts as "still open" with nothing read.
  if (n <= 0) return true;
  std::string* destinos[2] = {&resultado_.Saida, &resultado_.Erros};
  int* descritores[2] = {&saida_, &erros_};
  for (int k = 0; k < 2; ++k) {
    // A closed pipe can report POLLHUP alone; the read then returns 0 and closes it.
    if (fds[k].fd < 0 || fds[k].revents == 0) continue;
    char buf[4096];
    const ssize_t lidos = ::read(fds[k].fd, buf, sizeof buf);
    if (lidos > 0) {
      destinos[k]->append(buf, static_cast<size_t>(lidos));
    } else if (lidos == 0 || errno != EINTR) {
      ::close(*descritores[k]);
      *descritores[k] = -1;
    }
  }
  return true;
}

bool CliEmExecucao::EsperaSaida(const std::function<bool(const std::string&)>& condicao, int limiteMs) {
  const auto fim = Relogio::now() + std::chrono::milliseconds(limiteMs);
  // The condition is checked before any wait, so output already collected is enough.
  while (!condicao(resultado_.Saida)) {
    if (Relogio::now() >= fim) return false;
    // Once both pipes are closed no more output can come, so the last check decides.
    if (!Coleta(std::min(MsRestantes(fim), 50))) return condicao(resultado_.Saida);
  }
  return true;
}

void CliEmExecucao::Sinal(int sinal) {
  if (pid_ > 0) ::kill(pid_, sinal);
}

ResultadoCli CliEmExecucao::Termina(int limiteMs) {
  const auto fim = Relogio::now() + std::chrono::milliseconds(limiteMs);
  // Drains until both pipes close or the deadline passes, then polls waitpid every 5 ms.
  while (Relogio::now() < fim && Coleta(std::min(MsRestantes(fim), 50))) {
  }
  int status = 0;
  pid_t r = 0;
  while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0 && Relogio::now() < fim)
    ::usleep(5000);
  if (r == pid_) {
    // A child ended by SIGTERM (15) gives 128 + 15 = 143.
    resultado_.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    resultado_.Status = -1;
  }
  // Cleared so that the destructor does not signal a pid that is already reaped.
  pid_ = -1;
  return resultado_;
}

ResultadoCli ExecutaCli(const std::vector<std::string>& args, const std::vector<std::string>& ambiente,
                        int limiteMs, const std::string& programa) {
  CliEmExecucao execucao(args, ambiente, programa);
  return execucao.Termina(limiteMs);
}

void PtyEmModoCru(const std::string& caminho) {
  // O_NOCTTY keeps the pty slave from becoming the test's controlling terminal.
  const int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("open " + caminho + ": " + std::strerror(errno));
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  ::close(fd);
}

}  // namespace balvira::test
