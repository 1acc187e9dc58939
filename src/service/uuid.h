#pragma once
// Random identifiers for weighings.

#include <string>

namespace balvira::service {

// A version 4 UUID in lower-case canonical form (8-4-4-4-12 hexadecimal digits).
std::string NovoUuid();

}  // namespace balvira::service
