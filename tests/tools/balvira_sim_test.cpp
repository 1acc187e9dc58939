// balvira-sim read by the real drivers: every model at a weight and in each state its frame
// can carry, over a pty, its link, TCP and a paced wire; scripts, prices and reconnection.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/DEDeDevice.h"
#include "io/blockserial.h"
#include "executa_cli.h"
#include "roteiro.h"
#include "scale/DEDeBAL.h"
#include "scale/DEDeBALSelfCheckout.h"
#include "scale/quadro_balanca.h"
#include "scale/quadros_simulados.h"
#include "support/child_process_posix.h"
#include "support/pasta_temporaria.h"
#include "support/manual_timer.h"
#include "support/pty_pair.h"
#include "support/simulador_em_processo.h"
#include "util/weight.h"

namespace balvira {
// The model's member name in test names and messages.
void PrintTo(TDEDeBALModelo modelo, std::ostream* os) { *os << InformacaoModelo(modelo).Nome; }
}  // namespace balvira

namespace balvira::test {
namespace {

using enum TDEDeBALModelo;
using enum SituacaoSimulada;
using Relogio = std::chrono::steady_clock;

constexpr double W = 1.234;

// The simulator under test, run as a person runs it at a terminal.
class Simulador : public SimuladorEmProcesso {
 public:
  explicit Simulador(const std::vector<std::string>& args) : SimuladorEmProcesso(BALVIRA_SIM_PATH, args) {}
};

bool Generico(TDEDeBALModelo m) { return m == balNenhum || m == balGenerica || m == balMarte; }

// A scale component on `porta`, as the window and the service use it.
std::unique_ptr<TDEDeBAL> Componente(TDEDeBALModelo modelo, const std::string& porta) {
  auto bal = std::make_unique<TDEDeBAL>(std::make_unique<ManualTimer>());
  bal->SetModelo(modelo);
  bal->SetPorta(porta);
  if (Generico(modelo)) {
    // The generic field of the simulator: seven bytes from the second.
    bal->SetPosIni(2);
    bal->SetPosFim(7);
  }
  return bal;
}

// ---- Round trip --------------------------------------------------------------------------

struct Esperado {
  SituacaoSimulada situacao;
  double peso;  // what the driver returns for W in that state
};

// What every model's driver makes of its simulated frame at W = 1,234 kg, for each state
// the frame carries. Where the value differs from W the frame cannot carry it:
//  - Digitron, Digitron UL and Alfa send hundredths in an integer field: 1,23.
//  - Toledo 9091 sends an integer field the driver takes as kilograms: 1.
//  - Scales without a negative status send the weight with its sign: -W.
//  - Toledo 2180, Ti420 and LucasTec have no motion status: readings that differ are -1.
const std::map<TDEDeBALModelo, std::vector<Esperado>> kIdaEVolta = {
    {balNenhum, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balFilizola, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balToledo, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}, {StatusC, -11}, {StatusE, -12}}},
    {balToledo2090, {{Estavel, W}, {Negativo, -W}, {Sobrecarga, -10}}},
    {balToledo2180, {{Estavel, W}, {Instavel, -1}, {Negativo, -W}}},
    {balUrano, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}}},
    {balLucasTec, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}}},
    {balMagna, {{Estavel, W}, {Negativo, -2}}},
    {balDigitron, {{Estavel, 1.23}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balMagellan, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balUranoPOP, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}}},
    {balLider, {{Estavel, W}, {Instavel, -1}}},
    {balRinnert, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balMuller, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balSaturno, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balAFTS, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balGenerica, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balLibratek, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balMicheletti, {{Estavel, W}, {Negativo, -W}}},
    {balAlfa, {{Estavel, 1.23}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balToledo9091_8530_8540, {{Estavel, 1}}},
    {balWeightechWT1000, {{Estavel, W}, {Instavel, -1}, {Negativo, -W}}},
    {balMarelCG62XL, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balWeightechWT3000_ABS, {{Estavel, W}, {Instavel, -1}, {Negativo, -W}}},
    {balToledo2090N, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balToledoBCS21, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}}},
    {balPrecision, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}}},
    {balDigitron_UL, {{Estavel, 1.23}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balLibratekWT3000IR, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balToledoTi420, {{Estavel, W}, {Instavel, -1}, {Negativo, -W}}},
    {balWeightechWT27R_ETH, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balCapital, {{Estavel, W}, {Negativo, -W}}},
    {balMarte, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
    {balLenkeLK2500, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}}},
    {balWeighTRUTest, {{Estavel, W}, {Instavel, -1}, {Negativo, -W}}},
    {balUranoUDC, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}}},
    {balSiciliano, {{Estavel, W}, {Instavel, -1}, {Negativo, -2}, {Sobrecarga, -10}}},
};

// The drivers that wait for a stable weight wait the whole time-out for one that never comes.
constexpr int kTempoLeituraMs = 1500;

class IdaEVolta : public ::testing::TestWithParam<TDEDeBALModelo> {};

TEST_P(IdaEVolta, OPesoEOsEstadosVoltamPeloDriver) {
  const TDEDeBALModelo modelo = GetParam();
  const std::string nome(InformacaoModelo(modelo).Nome);
  const auto& casos = kIdaEVolta.at(modelo);
  // The table and the frames agree on which states each model's frame carries.
  for (int s = 0; s <= static_cast<int>(StatusE); ++s) {
    const auto situacao = static_cast<SituacaoSimulada>(s);
    const bool naTabela =
        std::any_of(casos.begin(), casos.end(), [&](const Esperado& e) { return e.situacao == situacao; });
    EXPECT_EQ(naTabela, CarregaSituacao(modelo, situacao)) << NomeSituacao(situacao);
  }
  std::vector<Esperado> comZero = casos;
  comZero.push_back({Estavel, 0});
  for (const auto& caso : comZero) {
    const std::string peso = caso.peso == 0 && caso.situacao == Estavel ? "0" : "1.234";
    SCOPED_TRACE(nome + " " + std::string(NomeSituacao(caso.situacao)) + " " + peso);
    Simulador sim({"--model", nome, "--pty", "--weight", peso, "--state", std::string(NomeSituacao(caso.situacao)),
                   "--quiet"});
    const std::string porta = sim.Linha("pty ");
    ASSERT_FALSE(porta.empty());
    auto bal = Componente(modelo, porta);
    EXPECT_NEAR(bal->LePeso(kTempoLeituraMs), caso.peso, 1e-9) << "resposta: " << bal->UltimaResposta();
  }
}

INSTANTIATE_TEST_SUITE_P(TodosOsModelos, IdaEVolta, ::testing::ValuesIn([] {
                           std::vector<TDEDeBALModelo> todos;
                           for (const auto& m : Modelos()) todos.push_back(m.Modelo);
                           return todos;
                         }()),
                         [](const auto& info) { return std::string(InformacaoModelo(info.param).Nome); });

// Each frame is exactly one whole answer as the model's driver cuts them: nothing before its
// start, nothing after its end.
TEST(QuadrosSimulados, CadaQuadroEhUmaRespostaInteiraParaODriver) {
  for (const auto& info : Modelos()) {
    TDEDeBAL bal(std::make_unique<ManualTimer>());
    bal.SetModelo(info.Modelo);
    const QuadroBalanca& forma = bal.BAL().Perfil().Quadro;
    if (!forma.TemFim()) continue;
    for (int s = 0; s <= static_cast<int>(StatusE); ++s) {
      const auto situacao = static_cast<SituacaoSimulada>(s);
      if (!CarregaSituacao(info.Modelo, situacao)) continue;
      const ByteString quadro = QuadroSimulado(info.Modelo, {.Peso = W, .Situacao = situacao});
      SCOPED_TRACE(std::string(info.Nome) + " " + std::string(NomeSituacao(situacao)));
      const Recorte r = CortaQuadros(forma, quadro);
      EXPECT_EQ(r.Quadro, std::optional<ByteString>(quadro));
      EXPECT_EQ(r.Resto, "");
    }
  }
}

// ---- The link, balvira-cli and the transports ----------------------------------------------

TEST(BalviraSim, LinkFixoLidoPeloCli) {
  PastaTemporaria pasta("balvira-sim");
  const std::string link = pasta.Arquivo("balanca");
  Simulador sim({"--model", "balToledo", "--pty", link, "--weight", "1.234"});
  {
    ASSERT_EQ(sim.Linha("link "), link);
    const ResultadoCli r =
        ExecutaCli({"read", "--model", "balToledo", "--port", link, "--timeout", "2000", "--decimal-separator", ","});
    EXPECT_EQ(r.Status, 0) << r.Erros;
    EXPECT_EQ(r.Saida.rfind("Peso: 1,234 |", 0), 0u) << r.Saida;
    // Every request and frame is printed with its time.
    EXPECT_TRUE(sim.Imprimiu("RX <- [ENQ]"));
    EXPECT_TRUE(sim.Imprimiu("TX -> [STX]01234[ETX]"));
  }
  sim.Para();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link))) << "the link outlived the simulator";
}

TEST(BalviraSim, TcpAtendeUmaConexaoPorVezEAceitaAProxima) {
  Simulador sim({"--model", "balFilizola", "--tcp", "127.0.0.1:0", "--weight", "2.5"});
  const std::string endereco = sim.Linha("tcp ");
  ASSERT_TRUE(endereco.starts_with("127.0.0.1:")) << endereco;
  for (int conexao = 1; conexao <= 2; ++conexao) {
    SCOPED_TRACE(conexao);
    auto bal = Componente(balFilizola, "TCP:" + endereco);
    EXPECT_DOUBLE_EQ(bal->LePeso(2000), 2.5);
    // The client goes away; the simulator sees it and takes the next one.
    bal.reset();
    EXPECT_TRUE(sim.Imprimiu("\nconectado 127.0.0.1:", conexao));
    EXPECT_TRUE(sim.Imprimiu("\ndesconectado\n", conexao));
  }
}

// --serial through the project's serial class; a pty's slave stands for the port and its
// master for the reader at the other end of the cable.
TEST(BalviraSim, PortaSerialComOsParametrosDoCli) {
  PtyPair cabo;
  Simulador sim({"--model", "balFilizola", "--serial", cabo.SlavePath(), "--baud", "4800", "--parity", "even",
                 "--data", "7", "--stop", "2", "--weight", "1.5", "--quiet"});
  ASSERT_EQ(sim.Linha("serial "), cabo.SlavePath());
  // A pty keeps 8 bits without parity whatever it is told; speed and stop bits it keeps.
  const PtySettings ajuste = cabo.SlaveSettings();
  EXPECT_EQ(ajuste.ospeed, 4800u);
  EXPECT_NE(ajuste.cflag & CSTOPB, 0u);
  ASSERT_TRUE(cabo.Write(ByteString(1, ENQ)));
  EXPECT_EQ(cabo.Read(7), QuadroSimulado(balFilizola, {.Peso = 1.5}));
}

TEST(BalviraSim, FioNoRitmoDoBaud) {
  // Marel's frame is 24 bytes: at 1200 baud, 10 bits a byte, they take 200 ms to arrive.
  const ByteString quadro = QuadroSimulado(balMarelCG62XL, {.Peso = W});
  ASSERT_EQ(quadro.size(), 24u);
  Simulador sim({"--model", "balMarelCG62XL", "--pty", "--weight", "1.234", "--wire", "--baud", "1200", "--quiet"});
  const std::string porta = sim.Linha("pty ");
  ASSERT_FALSE(porta.empty());
  TDEDeDevice dev;
  dev.SetPorta(porta);
  dev.Ativar();
  const auto inicio = Relogio::now();
  dev.EnviaString(ByteString(1, ENQ));
  EXPECT_EQ(dev.LeString(5000, static_cast<int32_t>(quadro.size()), ""), quadro);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - inicio).count();
  EXPECT_GE(ms, 23 * 1000 * 10 / 1200) << "the bytes came faster than the wire carries them";
}

TEST(BalviraSim, RoteiroComLixoESilencioEDepoisRecupera) {
  PastaTemporaria pasta("balvira-sim");
  const std::string roteiro = pasta.Grava("roteiro", "garbage 20\n5s 1.5\n3s silent\n60s 2.5\n");
  // Digitron UL's answer has no end byte: the driver takes the garbage as it comes.
  Simulador sim({"--model", "balDigitron_UL", "--pty", "--script", roteiro, "--quiet"});
  const std::string porta = sim.Linha("pty ");
  ASSERT_FALSE(porta.empty());
  auto bal = Componente(balDigitron_UL, porta);
  // The garbage instead of the first frame is a read error; the next frame reads again.
  EXPECT_EQ(bal->LePeso(1000), kPesoErroLeitura);
  EXPECT_EQ(bal->UltimaResposta(), "#%&*?!$@~^#%&*?!$@~^");
  EXPECT_DOUBLE_EQ(bal->LePeso(1000), 1.5);
  // Silence: a time-out, nothing answered.
  EXPECT_TRUE(WaitUntil([&] { return bal->LePeso(300) == kPesoErroLeitura && bal->UltimaResposta().empty(); }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return bal->LePeso(300) == 2.5; }, 10000));
}

// "close" drops the TCP connection (the next one is served) and hangs a pty up: a new one
// takes its place and the link follows it.
TEST(BalviraSim, RoteiroFechaAConexao) {
  PastaTemporaria pasta("balvira-sim");
  const std::string roteiro = pasta.Grava("roteiro", "3s 2.5\nclose\n60s 2.5\n");
  {
    Simulador sim({"--model", "balFilizola", "--tcp", "127.0.0.1:0", "--script", roteiro, "--quiet"});
    const std::string endereco = sim.Linha("tcp ");
    ASSERT_FALSE(endereco.empty());
    auto bal = Componente(balFilizola, "TCP:" + endereco);
    bal->Ativar();
    EXPECT_DOUBLE_EQ(bal->LePeso(2000), 2.5);
    ASSERT_TRUE(sim.Imprimiu("\ndesconectado\n"));
    EXPECT_EQ(bal->LePeso(500), kPesoErroLeitura);
    bal->Desativar();
    EXPECT_DOUBLE_EQ(bal->LePeso(2000), 2.5);
  }
  const std::string link = pasta.Arquivo("balanca");
  Simulador sim({"--model", "balFilizola", "--pty", link, "--script", roteiro, "--quiet"});
  ASSERT_TRUE(sim.Imprimiu("\nlink " + link + "\n"));
  auto antes = Componente(balFilizola, link);
  antes->Ativar();
  EXPECT_DOUBLE_EQ(antes->LePeso(2000), 2.5);
  ASSERT_TRUE(sim.Imprimiu("\nlink " + link + "\n", 2));
  // The port is gone under the reader: its request fails as on a cable pulled out.
  EXPECT_THROW(antes->LePeso(500), ESerialError);
  EXPECT_DOUBLE_EQ(Componente(balFilizola, link)->LePeso(2000), 2.5);
}

TEST(BalviraSim, PrecoComAckOuNakEComandosImpressos) {
  for (const bool recusa : {false, true}) {
    SCOPED_TRACE(recusa ? "--nak" : "ack");
    std::vector<std::string> args = {"--model", "balToledo", "--pty", "--weight", "1"};
    if (recusa) args.push_back("--nak");
    Simulador sim(args);
    const std::string porta = sim.Linha("pty ");
    ASSERT_FALSE(porta.empty());
    auto bal = Componente(balToledo, porta);
    EXPECT_EQ(bal->EnviarPrecoKg(123400, 2000), !recusa);  // 12,34
    EXPECT_TRUE(sim.Imprimiu(recusa ? "PRECO 12,34 recusado" : "PRECO 12,34 aceito"));
    bal->Ativar();
    dynamic_cast<TDEDeBALSelfCheckout&>(bal->BAL()).ZerarDispositivo();
    EXPECT_TRUE(sim.Imprimiu("COMANDO zerar"));
  }
}

// ---- Live commands typed on its terminal ------------------------------------------------

// Each line typed changes what the next reads give. The simulator takes typed lines between
// two requests, so the reader reads until the change shows.
TEST(BalviraSimNoTerminal, ComandosMudamALeituraErrosExplicadosEQSaiRemovendoOLink) {
  PastaTemporaria pasta("balvira-sim");
  const std::string link = pasta.Arquivo("balanca");
  Simulador sim({"--model", "balToledo", "--pty", link, "--weight", "1", "--quiet"});
  ASSERT_EQ(sim.Linha("link "), link);
  auto bal = Componente(balToledo, link);
  struct Passo {
    const char* comando;
    double leitura;
  };
  const auto digita = [&](const Passo& p) {
    SCOPED_TRACE(p.comando);
    sim.Digita(p.comando);
    EXPECT_TRUE(WaitUntil([&] { return bal->LePeso(300) == p.leitura; }, 10000))
        << "last answer: " << bal->UltimaResposta();
  };
  for (const Passo& p : {Passo{"w 2.5", 2.5}, {"u", -1}, {"w 1,25", 1.25}, {"n", -2}, {"o", -10}, {"z", 0},
                         {"w 0.75", 0.75}, {"s", kPesoErroLeitura}, {"s", 0.75}, {"s", kPesoErroLeitura}})
    digita(p);

  struct Recusa {
    const char* linha;
    const char* mensagem;
  };
  for (const Recusa& r : {Recusa{"x", "comando desconhecido: x (comandos: w KG, u, n, o, z, s, q)"},
                          {"w abc", "peso inválido: abc"}, {"w -1", "peso inválido: -1"}, {"w", "falta o peso: w KG"}}) {
    SCOPED_TRACE(r.linha);
    sim.Digita(r.linha);
    EXPECT_TRUE(sim.Imprimiu(std::string("\n") + r.mensagem + "\n")) << sim.Saida();
  }
  // Refused lines change nothing: the scale stays silent, and it goes on taking commands. A
  // new state or weight ends a silence.
  EXPECT_EQ(bal->LePeso(300), kPesoErroLeitura) << bal->UltimaResposta();
  for (const Passo& p : {Passo{"u", -1}, {"s", kPesoErroLeitura}, {"w 3", 3}}) digita(p);

  sim.Digita("q");
  EXPECT_EQ(sim.EsperaFim(), std::optional<int>(0));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link))) << "the link outlived the simulator";
}

TEST(BalviraSim, UsoErradoExplicaEMostraAAjuda) {
  const ResultadoCli ajuda = ExecutaCli({"--help"}, {}, 10000, BALVIRA_SIM_PATH);
  EXPECT_EQ(ajuda.Status, 0);
  EXPECT_NE(ajuda.Saida.find("--pty [LINK]"), std::string::npos);
  const ResultadoCli versao = ExecutaCli({"--version"}, {}, 10000, BALVIRA_SIM_PATH);
  EXPECT_EQ(versao.Status, 0);
  EXPECT_EQ(versao.Saida.rfind("balvira-sim ", 0), 0u) << versao.Saida;
  struct Caso {
    std::vector<std::string> args;
    const char* mensagem;
  };
  const Caso casos[] = {
      {{"--model", "balNada"}, "modelo desconhecido: balNada"},
      {{"--model", "37"}, "modelo desconhecido: 37"},
      {{"--tcp", "127.0.0.1:99999"}, "porta TCP inválida"},
      {{"--parity", "xis"}, "valor inválido para --parity: xis"},
      {{"--stop", "3"}, "valor inválido para --stop: 3"},
      {{"--weight", "-1"}, "peso inválido: -1"},
      {{"--state", "torto"}, "estado desconhecido: torto"},
      {{"--frobnicate"}, "opção desconhecida: --frobnicate"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    const ResultadoCli r = ExecutaCli(c.args, {}, 10000, BALVIRA_SIM_PATH);
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Erros.find(c.mensagem), std::string::npos) << r.Erros;
  }
}

TEST(Roteiro, PassosEErros) {
  const auto passos = sim::LeRoteiro("# a scale\n1.5s 1,250\n300ms unstable\n\n1s 0\n3s silent\ngarbage 20\nclose\n");
  ASSERT_EQ(passos.size(), 6u);
  EXPECT_EQ(passos[0].DuracaoMs, 1500);
  EXPECT_DOUBLE_EQ(passos[0].Peso, 1.25);
  EXPECT_EQ(passos[1].Acao, sim::Passo::Tipo::Situacao);
  EXPECT_EQ(passos[1].Situacao, Instavel);
  EXPECT_EQ(passos[1].DuracaoMs, 300);
  EXPECT_EQ(passos[2].Acao, sim::Passo::Tipo::Peso);
  EXPECT_DOUBLE_EQ(passos[2].Peso, 0);
  EXPECT_EQ(passos[3].Acao, sim::Passo::Tipo::Silencio);
  EXPECT_EQ(passos[4].Acao, sim::Passo::Tipo::Lixo);
  EXPECT_EQ(passos[4].Bytes, 20);
  EXPECT_EQ(passos[5].Acao, sim::Passo::Tipo::Fecha);

  for (const char* errado : {"1.5 1.250", "2s", "2s wobbly", "garbage", "garbage -3", "1s -2", "close now", "xs 1"}) {
    SCOPED_TRACE(errado);
    EXPECT_THROW(sim::LeRoteiro(std::string("1s 1\n") + errado), std::invalid_argument);
    try {
      sim::LeRoteiro(std::string("1s 1\n") + errado);
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("linha 2"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace balvira::test
