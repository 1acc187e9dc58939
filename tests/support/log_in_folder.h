#pragma once
// Log files in a test's own directory (PastaTemporaria): a file read back whole, and a log's
// lines with their time stamps checked for their shape and cut off.

#include <filesystem>
#include <string>
#include <vector>

#include "support/pasta_temporaria.h"

namespace balvira::test {

// The file's bytes; empty when it cannot be read.
std::string LeArquivo(const std::string& arquivo);

// The lines of a log whose every line begins "-- dd/mm hh:nn:ss:zzz " and ends with CR LF,
// without that stamp and the line end; a line of another shape, or a last line without its
// CR LF, fails the test.
std::vector<std::string> LinhasSemCarimbo(const std::string& arquivo);

}  // namespace balvira::test
