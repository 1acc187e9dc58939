#include <dlfcn.h>

#include "util/library.h"

namespace balvira {
namespace {

// The handle of a library already loaded, without loading it; it counts as one more load.
void* JaCarregada(const std::string& biblioteca) {
  return ::dlopen(biblioteca.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace

bool LocalizaFuncaoBiblioteca(const std::string& biblioteca, const std::string& funcao, void*& entrada) {
  entrada = nullptr;
  if (::dlopen(biblioteca.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) return false;
  void* modulo = JaCarregada(biblioteca);
  if (modulo == nullptr) return false;
  entrada = ::dlsym(modulo, funcao.c_str());
  ::dlclose(modulo);  // the look-up's own load; the one above stays
  return entrada != nullptr;
}

bool DescarregaBiblioteca(const std::string& biblioteca) {
  if (biblioteca.empty()) return true;
  void* modulo = JaCarregada(biblioteca);
  if (modulo == nullptr) return true;
  ::dlclose(modulo);
  return ::dlclose(modulo) == 0;
}

}  // namespace balvira
