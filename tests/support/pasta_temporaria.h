#pragma once
// A fresh directory under the system's temporary folder, on every platform (mkdtemp is
// POSIX only).
#include <filesystem>
#include <string_view>

namespace balvira::test {

// Creates `<temp>/<prefixo><random suffix>`, a name no one had; raises std::runtime_error
// when no such directory can be made.
std::filesystem::path CriaPastaTemporaria(std::string_view prefixo);

}  // namespace balvira::test
