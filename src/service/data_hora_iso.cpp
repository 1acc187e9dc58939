/*
 * Formats an instant as local date and time with milliseconds, followed by the UTC offset as a
 * sign, hours and minutes.
 */
#include "service/data_hora_iso.h"

#include <cstdlib>

#include "util/logfile.h"
#include "util/text.h"

namespace balvira::service {

std::string DataHoraIso(std::chrono::system_clock::time_point instante) {
  const int minutos = DeslocamentoLocalMinutos(instante);
  // An offset of -180 gives "-03:00" and 330 gives "+05:30". Zero takes the "+" branch.
  const int absoluto = std::abs(minutos);
  return FormataDataHora("yyyy-mm-ddThh:nn:ss.zzz", DataHoraLocal(instante)) + (minutos < 0 ? "-" : "+") +
         CompletaEsquerda(std::to_string(absoluto / 60), 2, '0') + ":" +
         CompletaEsquerda(std::to_string(absoluto % 60), 2, '0');
}

}  // namespace balvira::service
