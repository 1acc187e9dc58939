// The notices a systemd supervisor gets: ready once the port listens, reloading then ready
// around a reload, stopping, and the watchdog fed while the loops go round.

#include <gtest/gtest.h>

#include <signal.h>

#include "servico_em_processo.h"
#include "support/child_process_posix.h"

namespace balvira::test {
namespace {

class Supervisor : public ServicoEmProcesso {};

TEST_F(Supervisor, ProntoRecarregandoVigiaEParando) {
  SocketNotificacao notificacoes((pasta.Caminho() / "notify").string());
  ScopedEnv socket("NOTIFY_SOCKET", notificacoes.Caminho());
  ScopedEnv vigia("WATCHDOG_USEC", std::string("3000000"));
  ScopedEnv dono("WATCHDOG_PID", std::nullopt);
  EscreveConfig({{"Service/MonitorarBalancaManual", "N"}});
  Inicia();
  // Everything the service says until `texto` arrives.
  const auto esperaPor = [&](const std::string& texto) {
    std::string visto;
    for (auto m = notificacoes.Recebe(10000); m; m = notificacoes.Recebe(10000)) {
      visto += *m + "|";
      if (m->find(texto) != std::string::npos) return visto;
    }
    ADD_FAILURE() << "never got " << texto << " after: " << visto;
    return visto;
  };
  EXPECT_EQ(esperaPor("READY=1"), "READY=1|");
  EXPECT_EQ(PedeAoServico(portaServico, "/status").Status, 200) << "ready means listening";
  esperaPor("WATCHDOG=1");
  esperaPor("WATCHDOG=1");

  ::kill(servico->Pid(), SIGHUP);
  const std::string recarga = esperaPor("RELOADING=1");
  EXPECT_NE(recarga.find("MONOTONIC_USEC="), std::string::npos) << recarga;
  esperaPor("READY=1");

  ::kill(servico->Pid(), SIGTERM);
  esperaPor("STOPPING=1");
  EXPECT_TRUE(WaitUntil([&] { return !servico->Running(); }, 10000));
}

}  // namespace
}  // namespace balvira::test
