/*
 * Opens an existing file for writing with a handle that lets others only read it, until the
 * destructor closes that handle.
 */
#include <windows.h>

#include <filesystem>

#include "support/outro_gravador.h"

namespace balvira::test {

OutroGravador::OutroGravador(const std::string& arquivo) {
  // The string's bytes are taken as UTF-8 and become the wide path that CreateFileW needs.
  const std::filesystem::path nome(std::u8string(arquivo.begin(), arquivo.end()));
  const HANDLE h = ::CreateFileW(nome.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  segura_ = h != INVALID_HANDLE_VALUE;
  if (segura_) pegador_ = reinterpret_cast<intptr_t>(h);
}

OutroGravador::~OutroGravador() {
  if (segura_) ::CloseHandle(reinterpret_cast<HANDLE>(pegador_));
}

}  // namespace balvira::test
