// The user's decimal separator, from the regional settings of the user's locale.
#include <windows.h>

#include "util/decimal.h"

namespace balvira {

char SeparadorDoAmbiente() {
  wchar_t sep[4] = {};
  const int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, sep, 4);
  // A separator that is not one ASCII character cannot be used by the decimal reader.
  if (n != 2 || sep[0] == L'\0' || sep[0] > 0x7E) return '.';
  return static_cast<char>(sep[0]);
}

}  // namespace balvira
