/*
 * Windows side of the run-time library look-up: each successful LoadLibraryW adds one load, which
 * DescarregaBiblioteca takes back with FreeLibrary.
 */
#include <windows.h>

#include "util/library.h"
#include "util/wide_win32.h"

namespace balvira {

bool LocalizaFuncaoBiblioteca(const std::string& biblioteca, const std::string& funcao, void*& entrada) {
  entrada = nullptr;
  HMODULE modulo = ::LoadLibraryW(Largo(biblioteca).c_str());
  if (modulo == nullptr) return false;
  entrada = reinterpret_cast<void*>(::GetProcAddress(modulo, funcao.c_str()));
  return entrada != nullptr;
}

bool DescarregaBiblioteca(const std::string& biblioteca) {
  if (biblioteca.empty()) return true;
  // GetModuleHandleW adds no load of its own, so the single FreeLibrary releases exactly one.
  HMODULE modulo = ::GetModuleHandleW(Largo(biblioteca).c_str());
  if (modulo == nullptr) return true;
  return ::FreeLibrary(modulo) != 0;
}

}  // namespace balvira
