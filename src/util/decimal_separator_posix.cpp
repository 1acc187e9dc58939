// The user's decimal separator, read from the locale the environment names without touching
// the process's own C locale (newlocale instead of setlocale).
#include <langinfo.h>
#include <locale.h>

#include "util/decimal.h"

namespace balvira {

char SeparadorDoAmbiente() {
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  const char separador = (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
  freelocale(loc);
  return separador;
}

}  // namespace balvira
