/*
 * Eight-digit upper-case hex text of an OS error code, with 0 meaning the last error.
 */
#include "util/oserror.h"

#include <cstdio>

namespace balvira {

std::string ErroEmHexa(uint32_t codigo) {
  if (codigo == 0) codigo = UltimoErroDoSistema();
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(codigo));
  return buf;
}

}  // namespace balvira
