#pragma once
// The built balvira-sim as a child process for one test. Its standard input is a terminal (a
// pty the test types on), so its live commands work exactly as for a person at a keyboard;
// what it prints (its pty and link, every request and frame) is kept for the test to wait on.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process_posix.h"
#include "support/pasta_temporaria.h"
#include "support/pty_pair.h"

namespace balvira::test {

class SimuladorEmProcesso {
 public:
  static constexpr int kLimiteMs = 10000;

  // Starts `programa` with `argumentos`; raises std::runtime_error when it cannot. Ready once
  // it printed its pty ("pty ") or its link ("link ").
  SimuladorEmProcesso(const std::string& programa, const std::vector<std::string>& argumentos);
  ~SimuladorEmProcesso();  // Para()
  SimuladorEmProcesso(const SimuladorEmProcesso&) = delete;
  SimuladorEmProcesso& operator=(const SimuladorEmProcesso&) = delete;

  // A line typed on its terminal: "w 1.25", "u", "q".
  void Digita(const std::string& comando);

  std::string Saida() const;
  // How many times `texto` is in the output so far.
  size_t Vezes(const std::string& texto) const;
  // Waits until `texto` is in the output `vezes` times in all.
  bool Imprimiu(const std::string& texto, size_t vezes = 1, int limiteMs = kLimiteMs) const;
  // The rest of the first line that starts with `prefixo` ("pty ", "tcp "); empty when none
  // came in time.
  std::string Linha(const std::string& prefixo, int limiteMs = kLimiteMs) const;

  // Waits for it to end by itself: its exit status, nothing when it still runs.
  std::optional<int> EsperaFim(int limiteMs = kLimiteMs);
  // SIGTERM, as when a person stops it; it removes its link on the way out.
  void Para();

 private:
  PastaTemporaria pasta_{"balvira-sim-"};
  PtyPair terminal_;
  ChildProcess processo_;
};

}  // namespace balvira::test
