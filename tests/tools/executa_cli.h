#pragma once
// Runs the built balvira-cli as a child process, its standard output and error kept apart,
// every wait bounded.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace balvira::test {

// The program the tests run (a compile definition of the test target).
const std::string& CaminhoDoCli();

struct ResultadoCli {
  int Status = -1;  // the exit status; -1 when it did not end by itself in time (killed)
  std::string Saida;
  std::string Erros;
};

// `ambiente`: "NAME=value" entries that replace or add to the test's own environment. LC_ALL
// is C unless given, so the locale's decimal separator is "." by default.
ResultadoCli ExecutaCli(const std::vector<std::string>& args, const std::vector<std::string>& ambiente = {},
                        int limiteMs = 30000, const std::string& programa = CaminhoDoCli());

// A run the test watches while it goes on.
class CliEmExecucao {
 public:
  explicit CliEmExecucao(const std::vector<std::string>& args, const std::vector<std::string>& ambiente = {},
                         const std::string& programa = CaminhoDoCli());
  ~CliEmExecucao();  // kills a child still running
  CliEmExecucao(const CliEmExecucao&) = delete;
  CliEmExecucao& operator=(const CliEmExecucao&) = delete;

  // Collects output until `condicao` holds on the standard output so far, or the time ran out.
  bool EsperaSaida(const std::function<bool(const std::string&)>& condicao, int limiteMs);
  void Sinal(int sinal);
  // Collects the rest and waits for the end; killed (Status -1) after `limiteMs`.
  ResultadoCli Termina(int limiteMs);

 private:
  bool Coleta(int esperaMs);  // false when both pipes are closed
  pid_t pid_ = -1;
  int saida_ = -1;
  int erros_ = -1;
  ResultadoCli resultado_;
};

// Raw mode on the pty slave, as the program will set it: bytes the simulated scale sends
// before the program opens the port are neither echoed back nor taken as line editing.
void PtyEmModoCru(const std::string& caminho);

}  // namespace balvira::test
