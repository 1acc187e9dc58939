/*
 * Opens a file read-write and takes a non-blocking exclusive flock on it, held until the
 * descriptor closes in the destructor.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "support/outro_gravador.h"

namespace balvira::test {

OutroGravador::OutroGravador(const std::string& arquivo) : pegador_(::open(arquivo.c_str(), O_RDWR | O_CLOEXEC)) {
  segura_ = pegador_ >= 0 && ::flock(static_cast<int>(pegador_), LOCK_EX | LOCK_NB) == 0;
}

OutroGravador::~OutroGravador() {
  if (pegador_ >= 0) ::close(static_cast<int>(pegador_));
}

}  // namespace balvira::test
