#pragma once
// What the log-file writer leaves to each system (logfile_posix.cpp, logfile_win32.cpp), and
// the one wording those files share for a file that cannot be opened or written.

#include <ctime>
#include <string>

namespace balvira {

// `instante` broken down in the process's time zone.
std::tm TempoLocal(std::time_t instante);

// Raises EDEDeException with `oQue` "`caminho`": `motivo`.
[[noreturn]] void FalhaDeArquivo(const std::string& oQue, const std::string& caminho, const std::string& motivo);

}  // namespace balvira
