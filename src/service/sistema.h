#pragma once
// What the service needs from the operating system and its supervisor: the signals that stop
// and reload it, and the readiness, reload and watchdog notices (systemd's sd_notify; without
// a supervisor listening they do nothing).

#include <cstdint>
#include <string_view>

namespace balvira::service {

enum class Sinal { Nenhum, Termina, Recarrega };

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and every thread it starts later,
// so that only EsperaSinal takes them.
void BloqueiaSinais();
// Waits up to `ms` for one of them.
Sinal EsperaSinal(int ms);

void NotificaPronto();
void NotificaRecarregando();
void NotificaParando();
void NotificaVivo();
// The watchdog period the supervisor asked for, in microseconds; 0 without one.
uint64_t WatchdogUs();

}  // namespace balvira::service
