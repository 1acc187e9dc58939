#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

#include "support/pasta_temporaria.h"
#include "util/errors.h"
#include "util/logfile.h"

namespace balvira {
namespace {

using namespace std::chrono;

// Runs the test under a given TZ and puts the previous one back.
class FusoHorario {
 public:
  explicit FusoHorario(const char* tz) {
    if (const char* antes = std::getenv("TZ")) antes_ = antes;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~FusoHorario() {
    if (antes_)
      ::setenv("TZ", antes_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> antes_;
};

TEST(DataHoraLocal, HoraLocalDoFusoComMilissegundos) {
  const auto instante = sys_days{year{2024} / 3 / 5} + hours{1} + minutes{7} + seconds{9} + milliseconds{45};
  {
    FusoHorario utc("UTC0");
    EXPECT_EQ(FormataDataHora("dd/mm/yy hh:nn:ss:zzz", DataHoraLocal(instante)), "05/03/24 01:07:09:045");
    // Before the epoch the milliseconds still count forward within the second.
    EXPECT_EQ(FormataDataHora("dd/mm/yyyy hh:nn:ss:zzz", DataHoraLocal(sys_days{} - milliseconds{1})),
              "31/12/1969 23:59:59:999");
  }
  FusoHorario brasilia("BRT3");
  EXPECT_EQ(FormataDataHora("dd/mm hh:nn:ss:zzz", DataHoraLocal(instante)), "04/03 22:07:09:045");
}

// A log path that is a FIFO (with or without a reader), a device or a directory: refused with
// a message, never blocked on, never written into. Run in a child that an alarm ends, so that
// a write that blocks fails the test instead of hanging it.
TEST(GravaArquivoPosix, SoArquivoComumSemBloquear) {
  test::PastaTemporaria pasta("balvira_log_");
  auto Caminho = [&](const std::string& nome) { return pasta.Arquivo(nome); };
  const std::string fifo = Caminho("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string existente = Caminho("existente.log");
  std::ofstream(existente).flush();
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    ::alarm(20);
    int falhas = 0;
    auto recusa = [&](const std::string& caminho) {
      try {
        GravaArquivo(caminho, "linha", true, true, false);
        ++falhas;
      } catch (const EDEDeException& e) {
        if (std::string(e.what()).find("não é um arquivo comum") == std::string::npos) ++falhas;
      }
      try {
        ConfereArquivoDeLog(caminho);
        ++falhas;
      } catch (const EDEDeException&) {
      }
      AnexaLinhaLog(caminho, "linha", false);
    };
    recusa(fifo);  // no reader
    const int leitor = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    recusa(fifo);  // a reader that never reads
    char c;
    if (::read(leitor, &c, 1) > 0) ++falhas;  // nothing went into it
    recusa("/dev/null");
    recusa(pasta.Caminho().string());
    try {
      ConfereArquivoDeLog(existente);
      ConfereArquivoDeLog(Caminho("ainda-nao-existe.log"));
    } catch (const EDEDeException&) {
      ++falhas;
    }
    ::_exit(falhas);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(WIFEXITED(estado)) << "blocked: ended by signal " << WTERMSIG(estado);
  EXPECT_EQ(WEXITSTATUS(estado), 0);
}

}  // namespace
}  // namespace balvira
