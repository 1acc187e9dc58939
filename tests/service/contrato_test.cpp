// The contract texts: post bodies, time stamps and the Host rule.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "service/corpos.h"
#include "service/data_hora_iso.h"
#include "service/interface_http.h"
#include "service/registro.h"

namespace balvira::service {
namespace {

// Always '.' and three decimals: 0.0005 rounds up to 0.001 while 0.0004 goes down to 0.000.
TEST(Contrato, PesoComTresDecimaisSemDependerDaLocalidade) {
  const std::pair<double, const char*> casos[] = {
      {1.25, "1.250"}, {0.0005, "0.001"}, {0.0004, "0.000"}, {12345.6789, "12345.679"}, {2, "2.000"}};
  for (const auto& [kg, texto] : casos) EXPECT_EQ(PesoComTresDecimais(kg), texto) << kg;
}

TEST(Contrato, CorposNaOrdemDoContratoComTextoEscapado) {
  const Origem o{"loja \"1\"", "b\\2"};
  // Fields come in contract order, and quotes and backslashes in the origin texts are escaped.
  EXPECT_EQ(CorpoPeso(o, "id-1", 7, {1.5, "balFilizola", "2026-01-02T03:04:05.006-03:00"}),
            R"({"idIntegracao":"loja \"1\"","idBalanca":"b\\2","id":"id-1","sequencia":7,"peso":1.500,)"
            R"("unidade":"kg","modelo":"balFilizola","dataHora":"2026-01-02T03:04:05.006-03:00"})");
  // A newline in the message becomes \n, and the invalid byte 0xFF becomes U+FFFD, EF BF BD in
  // UTF-8.
  EXPECT_EQ(CorpoStatus(o, "id-2", 8, {"sem_resposta", "linha\n\xff", "2026-01-02T03:04:05.006+00:00"}),
            R"({"idIntegracao":"loja \"1\"","idBalanca":"b\\2","id":"id-2","sequencia":8,"status":"sem_resposta",)"
            R"("mensagem":"linha\n)" "\xEF\xBF\xBD" R"(","dataHora":"2026-01-02T03:04:05.006+00:00"})");
}

TEST(Contrato, DataHoraComDeslocamentoLocal) {
  // TZ is saved so the process zone is put back after the loop.
  const char* antes = std::getenv("TZ");
  const std::string guardado = antes ? antes : "";
  const auto instante = std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours{17} +
                        std::chrono::minutes{7} + std::chrono::seconds{9} + std::chrono::milliseconds{45};
  // POSIX TZ strings count offsets westward, so "<-03>3" gives -03:00 and "<+0530>-5:30" gives
  // +05:30.
  const std::pair<const char*, const char*> zonas[] = {{"UTC0", "2026-03-05T17:07:09.045+00:00"},
                                                       {"<-03>3", "2026-03-05T14:07:09.045-03:00"},
                                                       {"<+0530>-5:30", "2026-03-05T22:37:09.045+05:30"}};
  for (const auto& [zona, esperado] : zonas) {
    ::setenv("TZ", zona, 1);
    ::tzset();
    // Each zone runs after setenv and tzset, because the local-time conversion only sees the new
    // TZ once tzset has run.
    EXPECT_EQ(DataHoraIso(instante), esperado) << zona;
  }
  // An unset TZ is unset again rather than set to an empty string.
  if (antes)
    ::setenv("TZ", guardado.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(Contrato, HostsLocais) {
  for (const char* h : {"localhost", "LocalHost:50994", "127.0.0.1", "127.0.0.1:1", "[::1]", "[::1]:65535"})
    EXPECT_TRUE(HostPermitido(h)) << h;
  // Rejected: empty, other names, an empty or non-numeric port, a port over 65535, unbracketed
  // ::1, other loopback addresses and user-info tricks.
  for (const char* h : {"", "evil.example", "localhost.evil", "127.0.0.1:", "127.0.0.1:80x", "[::1]:123456",
                        "::1", "127.0.0.2", "localhost:80@evil"})
    EXPECT_FALSE(HostPermitido(h)) << h;
}

TEST(Contrato, TokenMascarado) {
  // Every occurrence of the token becomes ***.
  EXPECT_EQ(MascaraToken("Bearer abc e abc", "abc"), "Bearer *** e ***");
  // An empty token leaves the text unchanged.
  EXPECT_EQ(MascaraToken("nada", ""), "nada");
  // "aaaa" holds two non-overlapping "aa", each becoming three stars.
  EXPECT_EQ(MascaraToken("aaaa", "aa"), "******");
}

}  // namespace
}  // namespace balvira::service
