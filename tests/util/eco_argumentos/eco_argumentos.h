#pragma once
// A child for the process tests: writes the arguments after the first to the file the first
// one names, each ended by a NUL byte, so that the test sees exactly what the child received.
#include <string>
#include <vector>

namespace balvira::test {

// `argumentos` in UTF-8, without the program's name. The file appears whole (written beside
// it, then renamed), for callers that do not wait for the child. The exit status: 0 when
// written.
int EscreveArgumentos(const std::vector<std::string>& argumentos);

}  // namespace balvira::test
