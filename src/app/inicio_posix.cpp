/*
 * Ignores SIGPIPE, and is false only when the handler cannot be installed.
 */
#include <csignal>

#include "app/inicio.h"

namespace balvira {

bool PreparaInterfaceSocket() { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }

}  // namespace balvira
