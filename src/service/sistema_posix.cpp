/*
 * Turns the stop and reload signals into a synchronous wait and reports the service's state
 * through sd_notify. BloqueiaSinais must run before other threads start, so that the signals stay
 * pending for EsperaSinal.
 */
#include <signal.h>
#include <systemd/sd-daemon.h>
#include <time.h>

#include <string>

#include "service/sistema.h"

namespace balvira::service {
namespace {

sigset_t Conjunto() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGHUP);
  return s;
}

}  // namespace

void BloqueiaSinais() {
  const sigset_t s = Conjunto();
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

Sinal EsperaSinal(int ms) {
  const sigset_t s = Conjunto();
  // Milliseconds are split into seconds and nanoseconds: 1500 gives {1, 500000000}.
  const timespec espera{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // A timeout or an interruption returns -1, which maps to Nenhum.
  const int sinal = sigtimedwait(&s, nullptr, &espera);
  if (sinal == SIGHUP) return Sinal::Recarrega;
  if (sinal == SIGTERM || sinal == SIGINT) return Sinal::Termina;
  return Sinal::Nenhum;
}

void NotificaPronto() { sd_notify(0, "READY=1"); }

void NotificaRecarregando() {
  timespec agora{};
  clock_gettime(CLOCK_MONOTONIC, &agora);
  // MONOTONIC_USEC has to carry the CLOCK_MONOTONIC time in microseconds.
  const uint64_t us = static_cast<uint64_t>(agora.tv_sec) * 1000000u + static_cast<uint64_t>(agora.tv_nsec) / 1000u;
  sd_notify(0, ("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(us)).c_str());
}

void NotificaParando() { sd_notify(0, "STOPPING=1"); }
void NotificaVivo() { sd_notify(0, "WATCHDOG=1"); }

uint64_t WatchdogUs() {
  uint64_t us = 0;
  return sd_watchdog_enabled(0, &us) > 0 ? us : 0;
}

}  // namespace balvira::service
