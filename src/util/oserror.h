#pragma once
// The operating system's error codes as the logs and messages show them.

#include <cstdint>
#include <string>

namespace balvira {

// `codigo` as exactly 8 upper-case hexadecimal digits ("00000005"); 0 stands for the calling
// thread's last OS error (errno), read before anything else can change it.
std::string ErroEmHexa(uint32_t codigo);

// The calling thread's last OS error: errno, or GetLastError() on Windows.
uint32_t UltimoErroDoSistema();

// The system's own text for an OS error code (errno value).
std::string DescricaoErroSistema(int codigo);

}  // namespace balvira
