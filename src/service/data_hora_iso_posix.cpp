/*
 * Reads the local UTC offset from tm_gmtoff, which localtime_r gives in seconds east, and converts
 * it to minutes.
 */
#include <time.h>

#include "service/data_hora_iso.h"

namespace balvira::service {

int DeslocamentoLocalMinutos(std::chrono::system_clock::time_point instante) {
  const std::time_t t = std::chrono::system_clock::to_time_t(instante);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return static_cast<int>(tm.tm_gmtoff / 60);
}

}  // namespace balvira::service
