/*
 * Reads the port number out of a COM name, matching the prefix without regard to letter case.
 */
#include "io/serial_os.h"
#include "util/decimal.h"
#include "util/text.h"

namespace balvira {

std::optional<int32_t> ComPortNumber(std::string_view name) {
  const std::string upper = Maiusculas(name);
  std::string_view rest;
  if (upper.starts_with("COM"))
    rest = name.substr(3);
  else if (upper.starts_with("\\\\.\\COM"))
    rest = name.substr(7);
  else
    return std::nullopt;
  const auto n = LeInteiro(rest);
  // An unparsable, zero or negative number gives nothing, so "COM0" is no port.
  if (!n || *n < 1) return std::nullopt;
  return n;
}

}  // namespace balvira
