#pragma once
// The busy cursor for as long as the window blocks on a device or the network.

#include <QApplication>
#include <QCursor>

namespace balvira {

class CursorOcupado {
 public:
  CursorOcupado() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~CursorOcupado() { QApplication::restoreOverrideCursor(); }
  CursorOcupado(const CursorOcupado&) = delete;
  CursorOcupado& operator=(const CursorOcupado&) = delete;
};

}  // namespace balvira
