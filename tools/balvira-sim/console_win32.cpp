// The simulator's console on Windows. A console gives whole lines only to a blocking read,
// so a thread of its own waits on it (with the console's own echo and editing) and hands the
// lines over.
#include <windows.h>

#include <deque>
#include <mutex>
#include <thread>

#include "console.h"
#include "util/parada.h"
#include "util/wide_win32.h"

namespace balvira::sim {
namespace {

std::mutex gTrava;
std::deque<std::string> gLinhas;
std::once_flag gLeitorIniciado;

HANDLE Entrada() { return ::GetStdHandle(STD_INPUT_HANDLE); }

// Until the console closes (or a Ctrl+C cuts the read): the typed lines, without their end.
void LeLinhasDoConsole() {
  std::wstring pendente;
  wchar_t bloco[256];
  DWORD lidos = 0;
  while (::ReadConsoleW(Entrada(), bloco, static_cast<DWORD>(std::size(bloco)), &lidos, nullptr) && lidos > 0) {
    pendente.append(bloco, lidos);
    for (size_t fim; (fim = pendente.find(L'\n')) != std::wstring::npos; pendente.erase(0, fim + 1)) {
      std::string linha = Estreito(std::wstring_view(pendente).substr(0, fim));
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      const std::lock_guard trava(gTrava);
      gLinhas.push_back(std::move(linha));
    }
  }
}

}  // namespace

bool EntradaEhTerminal() {
  DWORD modo = 0;
  return ::GetConsoleMode(Entrada(), &modo) != 0;
}

std::optional<std::string> LinhaDigitada() {
  // The process ends with the reader still waiting on the console: nothing to join.
  std::call_once(gLeitorIniciado, [] { std::thread(LeLinhasDoConsole).detach(); });
  const std::lock_guard trava(gTrava);
  if (gLinhas.empty()) return std::nullopt;
  std::string linha = std::move(gLinhas.front());
  gLinhas.pop_front();
  return linha;
}

// Windows has no broken-pipe signal to ignore.
void CapturaSinaisDeParada() { InstalaParadaPorSinal(); }

}  // namespace balvira::sim
