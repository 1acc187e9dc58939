// The simulator's console on Windows. A console gives whole lines only to a blocking read,
// so a thread of its own waits on it (with the console's own echo and editing) and hands the
// lines over. Ctrl+C, Ctrl+Break and closing the window ask the loop to end; Windows runs the
// handler on a thread of its own, and the flag is all it touches.
#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "console.h"
#include "util/wide_win32.h"

namespace balvira::sim {
namespace {

std::atomic<bool> gParada{false};
std::mutex gTrava;
std::deque<std::string> gLinhas;
std::once_flag gLeitorIniciado;

HANDLE Entrada() { return ::GetStdHandle(STD_INPUT_HANDLE); }

BOOL WINAPI AoReceberEvento(DWORD evento) {
  switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      gParada = true;
      return TRUE;
    default:
      return FALSE;
  }
}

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

void CapturaSinaisDeParada() { ::SetConsoleCtrlHandler(AoReceberEvento, TRUE); }

bool ParadaPedida() { return gParada; }

}  // namespace balvira::sim
