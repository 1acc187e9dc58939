#pragma once
// How balvira-cli ends: the exit statuses scripts rely on and the two errors that choose them.

#include <stdexcept>

namespace balvira::cli {

inline constexpr int kSaidaPesoLido = 0;      // a weight above 0 (or the command did its job)
inline constexpr int kSaidaCodigoDeStatus = 1;  // the scale answered with a status code
inline constexpr int kSaidaUso = 2;           // command line, configuration or refused values
inline constexpr int kSaidaDispositivo = 3;   // the device could not be activated or failed

// Every line the program writes to standard error starts with it.
inline constexpr const char* kPrefixoDeErro = "balvira-cli: ";

// A command line or configuration the program cannot act on; the message says what to fix.
class ErroDeUso : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The command line itself is wrong: the message is followed by the hint to the help.
class ErroDeSintaxe : public ErroDeUso {
 public:
  using ErroDeUso::ErroDeUso;
};

// The device failed: the message is the device's own.
class ErroDeDispositivo : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace balvira::cli
