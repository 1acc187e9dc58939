// Programs started with CreateProcessW and a command line quoted as the C runtime splits it
// again, so each argument arrives as it was given; never through cmd.exe.
#include <windows.h>
#include <shellapi.h>

#include "util/process.h"
#include "util/text.h"
#include "util/wide_win32.h"

namespace balvira {
namespace {

// One argument as CommandLineToArgvW and the C runtime read it back: quotes around it when
// it has blanks, quotes or nothing; backslashes doubled only before a quote.
std::wstring Cita(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring r = L"\"";
  size_t barras = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++barras;
      continue;
    }
    r.append(c == L'"' ? barras * 2 + 1 : barras, L'\\');
    barras = 0;
    r += c;
  }
  r.append(barras * 2, L'\\');
  return r + L"\"";
}

bool Inicia(const std::wstring& programa, std::wstring linha, bool espera) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const DWORD flags = espera ? 0 : (CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS);
  if (!::CreateProcessW(programa.find_first_of(L"\\/") == std::wstring::npos ? nullptr : programa.c_str(),
                        linha.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi))
    return false;
  if (espera) ::WaitForSingleObject(pi.hProcess, INFINITE);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return true;
}

}  // namespace

bool IniciaProcesso(const std::string& programa, const std::vector<std::string>& argumentos,
                    bool espera) {
  if (programa.empty()) return false;
  const std::wstring nome = Largo(programa);
  std::wstring linha = Cita(nome);
  for (const auto& a : argumentos) linha += L" " + Cita(Largo(a));
  return Inicia(nome, linha, espera);
}

// The parameters are already a command line, in the form Windows programs split it.
void ExecutaComando(std::string_view comando, std::string_view parametros, bool espera,
                    int modoExibicao) {
  const std::string programa = AparaControles(comando);
  if (programa.empty()) return;
  const std::wstring nome = Largo(programa);
  if (espera) {
    std::wstring linha = Cita(nome);
    if (!parametros.empty()) linha += L" " + Largo(parametros);
    Inicia(nome, linha, true);
  } else {
    ::ShellExecuteW(nullptr, L"open", nome.c_str(), parametros.empty() ? nullptr : Largo(parametros).c_str(),
                    nullptr, modoExibicao);
  }
}

void AbreComShell(std::string_view alvo) { ExecutaComando(alvo, "", false, SW_SHOWNORMAL); }

}  // namespace balvira
