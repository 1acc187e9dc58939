// The supervisor's watchdog: WATCHDOG=1 comes regularly while both loops go round, and stops
// while one is held in a read or a post. Every such call is bounded (a post by libcurl's 15 s,
// a read by TimeOutLePeso), so the notices come back once it ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "servico_em_processo.h"
#include "support/child_process_posix.h"

namespace balvira::test {
namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kPeriodo = seconds(3);

class Vigia : public ServicoEmProcesso {
 protected:
  // The arrival time of each WATCHDOG=1 until `fim`, or until `basta` holds after one.
  std::vector<Relogio::time_point> Avisos(Relogio::time_point fim, const std::function<bool()>& basta = [] { return false; }) {
    std::vector<Relogio::time_point> avisos;
    while (Relogio::now() < fim) {
      const auto resta = std::chrono::duration_cast<milliseconds>(fim - Relogio::now()).count();
      const auto mensagem = notificacoes.Recebe(static_cast<int>(std::max<int64_t>(resta, 1)));
      if (mensagem && mensagem->find("WATCHDOG=1") != std::string::npos) {
        avisos.push_back(Relogio::now());
        if (basta()) break;
      }
    }
    return avisos;
  }

  static milliseconds MaiorSilencio(const std::vector<Relogio::time_point>& avisos) {
    milliseconds maior{0};
    for (size_t i = 1; i < avisos.size(); ++i)
      maior = std::max(maior, std::chrono::duration_cast<milliseconds>(avisos[i] - avisos[i - 1]));
    return maior;
  }

  // Healthy: several notices in a few seconds, never a period apart.
  void AvisosRegulares() {
    const auto avisos = Avisos(Relogio::now() + seconds(6));
    EXPECT_GE(avisos.size(), 3u);
    EXPECT_LT(MaiorSilencio(avisos), kPeriodo);
  }

  SocketNotificacao notificacoes{(pasta.Caminho() / "notify").string()};
  ScopedEnv socket{"NOTIFY_SOCKET", notificacoes.Caminho()};
  ScopedEnv vigia{"WATCHDOG_USEC", std::to_string(std::chrono::microseconds(kPeriodo).count())};
  ScopedEnv dono{"WATCHDOG_PID", std::nullopt};
};

TEST_F(Vigia, PostSemRespostaCalaOVigiaAteOLimiteDoPost) {
  EscreveConfig();
  Inicia();
  ASSERT_TRUE(EsperaCorpos("/api/status", 1, 15000));
  AvisosRegulares();

  // The API takes the weighing and never answers; it answers the next attempt.
  api.Responde([n = 0](const PedidoRecebido&) mutable {
    return RespostaReceptor{200, {}, {}, ++n == 1};
  });
  escala->Answer(kENQ, QuadroFilizola(1.25));
  const auto avisos = Avisos(Relogio::now() + seconds(40), [&] { return Corpos("/api/pesos").size() >= 2; });
  ASSERT_EQ(Corpos("/api/pesos").size(), 2u) << TodosOsLogs();
  EXPECT_NE(TodosOsLogs().find("timed out after 15"), std::string::npos) << TodosOsLogs();
  // Nothing while the post hung but the notice its last sign of life before it allowed.
  EXPECT_GE(MaiorSilencio(avisos), seconds(15) - kPeriodo / 2 - milliseconds(500));
  EXPECT_LT(MaiorSilencio(avisos), seconds(15) + kPeriodo);
}

TEST_F(Vigia, LeituraLongaCalaOVigiaAteOFimDaLeitura) {
  EscreveConfig({{"Balanca/TimeOutLePeso", "8000"}, {"Service/IntervaloVerificaBalanca", "60000"}});
  Inicia();
  AvisosRegulares();

  // Silent: each read (the first and its one retry) takes all of TimeOutLePeso, then the
  // loop waits a minute before trying the scale again.
  escala->Answer(kENQ, "");
  const auto avisos = Avisos(Relogio::now() + seconds(18));
  EXPECT_GE(MaiorSilencio(avisos), seconds(8) - kPeriodo / 2 - milliseconds(500));
  EXPECT_LT(MaiorSilencio(avisos), seconds(8) + kPeriodo);
  ASSERT_TRUE(EsperaStatus([](const auto& s) { return s["balanca"]["estado"] == "sem_resposta"; }, 10000));
  AvisosRegulares();
}

}  // namespace
}  // namespace balvira::test
