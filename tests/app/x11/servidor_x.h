#pragma once
// A private X display for the window's tests: Xvfb on a display number it picks itself
// (-displayfd), openbox managing its windows, both stopped with the object.

#include <memory>
#include <string>

#include "support/child_process_posix.h"
#include "support/pasta_temporaria.h"

namespace balvira::teste {

class ServidorX {
 public:
  // Starts both and waits until the window manager runs; false with `why` otherwise.
  bool Start(std::string& why);
  // ":N" once started.
  const std::string& Display() const { return display_; }

 private:
  test::PastaTemporaria dir_{"balvira-x11-"};
  test::ChildProcess xvfb_;
  test::ChildProcess openbox_;
  std::string display_;
};

}  // namespace balvira::teste
