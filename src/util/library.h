#pragma once
// Functions of shared libraries loaded at run time (USB and printer support that may be
// absent on a machine).

#include <string>

namespace balvira {

// Loads `biblioteca` (by file name or path, as the system's loader finds it) and sets
// `entrada` to its function `funcao`. True when found; `entrada` is null otherwise. The
// library stays loaded: every call adds one load, which DescarregaBiblioteca takes back.
bool LocalizaFuncaoBiblioteca(const std::string& biblioteca, const std::string& funcao, void*& entrada);

// Takes back one load of `biblioteca`. True for an empty name or a library that is not
// loaded; otherwise whether the system released it.
bool DescarregaBiblioteca(const std::string& biblioteca);

}  // namespace balvira
