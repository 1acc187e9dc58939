#pragma once
// Another program writing a file, as the log tests need it: the file held the way this
// platform's log writer holds it while it writes (an exclusive lock on Linux, an open handle
// that shares only reading on Windows), until the object goes.
#include <cstdint>
#include <string>

namespace balvira::test {

class OutroGravador {
 public:
  explicit OutroGravador(const std::string& arquivo);
  ~OutroGravador();
  OutroGravador(const OutroGravador&) = delete;
  OutroGravador& operator=(const OutroGravador&) = delete;

  // Whether the file could be opened and is held.
  bool Segura() const { return segura_; }

 private:
  intptr_t pegador_ = -1;  // the descriptor, or the HANDLE
  bool segura_ = false;
};

}  // namespace balvira::test
