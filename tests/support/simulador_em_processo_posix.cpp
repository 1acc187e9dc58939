/*
 * Runs the simulator as a ChildProcess whose terminal is the slave of terminal_ and whose output
 * goes to a file in pasta_. Digita types lines on the master. Every query rereads the whole file,
 * so Vezes, Imprimiu and Linha see all output up to that moment, and the waits poll those reads
 * through WaitUntil.
 */
#include "support/simulador_em_processo.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace balvira::test {

SimuladorEmProcesso::SimuladorEmProcesso(const std::string& programa, const std::vector<std::string>& argumentos) {
  std::string porque;
  if (!processo_.Start(programa, argumentos, pasta_.Arquivo("saida"), porque, terminal_.SlavePath()))
    throw std::runtime_error(porque);
}

SimuladorEmProcesso::~SimuladorEmProcesso() { Para(); }

void SimuladorEmProcesso::Digita(const std::string& comando) {
  if (!terminal_.Write(comando + "\n")) throw std::runtime_error("the simulator's terminal took no input");
}

std::string SimuladorEmProcesso::Saida() const {
  std::ifstream in(pasta_.Arquivo("saida"), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t SimuladorEmProcesso::Vezes(const std::string& texto) const {
  if (texto.empty()) return 0;
  const std::string saida = Saida();
  size_t n = 0;
  // Each search starts after the last match, so matches never overlap: "aa" in "aaa" counts 1.
  for (size_t p = saida.find(texto); p != std::string::npos; p = saida.find(texto, p + texto.size())) ++n;
  return n;
}

bool SimuladorEmProcesso::Imprimiu(const std::string& texto, size_t vezes, int limiteMs) const {
  return WaitUntil([&] { return Vezes(texto) >= vezes; }, limiteMs);
}

std::string SimuladorEmProcesso::Linha(const std::string& prefixo, int limiteMs) const {
  // A line counts only once its newline has been printed; m[2] is the text after the prefix.
  const std::regex linha("(^|\n)" + prefixo + "([^\n]*)\n");
  std::string achada;
  WaitUntil(
      [&] {
        const std::string saida = Saida();
        std::smatch m;
        if (!std::regex_search(saida, m, linha)) return false;
        achada = m[2];
        return true;
      },
      limiteMs);
  // Stays empty when no line matched before the limit.
  return achada;
}

std::optional<int> SimuladorEmProcesso::EsperaFim(int limiteMs) {
  WaitUntil([&] { return !processo_.Running(); }, limiteMs);
  return processo_.ExitStatus();
}

void SimuladorEmProcesso::Para() { processo_.Stop(); }

}  // namespace balvira::test
