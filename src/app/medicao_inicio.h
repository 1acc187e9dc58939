#pragma once
// Start-up measurement for tools/measure-startup. When BALVIRA_MEDIR_INICIO holds the wall-clock
// time, in nanoseconds since the epoch, at which the caller started the program, the program
// prints "janela exibida em <ms> ms" once its window has been painted for the first time, and
// quits. Without the variable nothing changes.

class QWidget;

namespace balvira {

void MedeInicioSePedido(QWidget& janela);

}  // namespace balvira
