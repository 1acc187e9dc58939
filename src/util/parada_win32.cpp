// Ctrl+C, Ctrl+Break and the console being closed ask the loop to end. Windows runs the
// handler on a thread of its own; the flag is all it touches.
#include <windows.h>

#include <atomic>

#include "util/parada.h"

namespace balvira {
namespace {

std::atomic<bool> gParada{false};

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

}  // namespace

void InstalaParadaPorSinal() { ::SetConsoleCtrlHandler(AoReceberEvento, TRUE); }

bool ParadaPedida() { return gParada; }

}  // namespace balvira
