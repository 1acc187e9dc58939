#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it
// when the test ends.

#include <atomic>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace balvira::test {

class PastaTemporaria {
 public:
  PastaTemporaria() {
    static std::atomic<int> contador{0};
    caminho_ = std::filesystem::temp_directory_path() /
               ("balvira-test-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
    std::filesystem::remove_all(caminho_);
    std::filesystem::create_directories(caminho_);
  }
  ~PastaTemporaria() {
    std::error_code ec;
    std::filesystem::remove_all(caminho_, ec);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const std::filesystem::path& Caminho() const { return caminho_; }
  std::string Arquivo(const std::string& nome) const { return (caminho_ / nome).string(); }

 private:
  std::filesystem::path caminho_;
};

}  // namespace balvira::test
