/*
 * Windows error codes: the last error from GetLastError, and the system's English message text
 * with a decimal fallback.
 */
#include <windows.h>


#include "util/oserror.h"
#include "util/wide_win32.h"

namespace balvira {

uint32_t UltimoErroDoSistema() { return ::GetLastError(); }

// The system's text in English (the language of the logs), without the final line break.
std::string DescricaoErroSistema(int codigo) {
  wchar_t* texto = nullptr;
  // ALLOCATE_BUFFER makes the system allocate the text and store its address in texto, which is
  // why the pointer cast and the LocalFree below are needed.
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(codigo), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                   reinterpret_cast<LPWSTR>(&texto), 0, nullptr);
  std::wstring w = n > 0 && texto != nullptr ? std::wstring(texto, n) : std::wstring();
  if (texto != nullptr) ::LocalFree(texto);
  while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ')) w.pop_back();
  // A code the system has no English text for gives "error <code>" in decimal.
  if (w.empty()) return "error " + std::to_string(codigo);
  return Estreito(w);
}

}  // namespace balvira
