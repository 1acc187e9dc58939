// balvira-cli end to end: the built program against a simulated scale on a pseudo-terminal.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "executa_cli.h"
#include "support/child_process_posix.h"
#include "support/pasta_temporaria.h"
#include "support/pty_scale.h"

namespace balvira::test {
namespace {

// The request byte the simulated scale answers; every `Answer(kENQ, ...)` below makes the scale
// reply to it, and the expected outputs show the CLI sends it for a read.
const std::string kENQ = "\x05";
// The one reply these tests expect to read as 0.125 kg "Leitura OK". It serves both as the answer
// to kENQ and as the frame the monitor tests send unasked.
const std::string kPeso125 = "\x02" "00125\x03";

// Splits on '\n' with getline, so a trailing newline adds no empty last element: "a\nb\n" gives
// two lines and "" gives none. The tests count output lines with size() on this result.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);) linhas.push_back(l);
  return linhas;
}

// Reads the whole file in binary so the "\r\n" endings searched for in driver logs stay intact. A
// file that cannot be opened gives an empty string, and the find checks on it then fail.
std::string LeArquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Takes `a` by value so a temporary list can be extended in one expression. `b` goes after `a` in
// order, which is how "--port" and extra options land at the end of a command line.
std::vector<std::string> Mais(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// No scale is needed: `models` only prints the table. The first line is a header, so a model
// numbered n sits at index n + 1.
TEST(CliSemBalanca, ModelosUmPorLinha) {
  const ResultadoCli r = ExecutaCli({"models"});
  ASSERT_EQ(r.Status, 0) << r.Erros;
  const auto linhas = Linhas(r.Saida);
  // The header plus one line per model numbered 0 to 36 gives 38.
  ASSERT_EQ(linhas.size(), 38u);
  EXPECT_EQ(linhas.front(), "número\tmembro\tmodelo (o nome do driver)");
  EXPECT_EQ(linhas[1], "0\tbalNenhum\tGenerica");
  EXPECT_EQ(linhas[31], "30\tbalWeightechWT27R_ETH\tWeightechWT27R_ETH");
  EXPECT_EQ(linhas.back(), "36\tbalSiciliano\tSiciliano");
}

// Only the last two lines are fixed. Any lines before them depend on the machine, which is why the
// count is a lower bound.
TEST(CliSemBalanca, PortasTerminamComAsDuasFixas) {
  const ResultadoCli r = ExecutaCli({"ports"});
  ASSERT_EQ(r.Status, 0) << r.Erros;
  const auto linhas = Linhas(r.Saida);
  // Both fixed entries must be present before indexing from the end, or `size() - 2` would wrap
  // around.
  ASSERT_GE(linhas.size(), 2u);
  EXPECT_EQ(linhas[linhas.size() - 2], "LPT1");
  EXPECT_EQ(linhas.back(), "TCP:192.168.0.31:9100");
}

// `interpret` decodes a captured answer given as hex without opening any port. Exit 0 means a good
// reading; exit 1 means the driver reported a non-OK state such as unstable or time-out.
TEST(CliSemBalanca, InterpretaRespostaCapturada) {
  struct Caso {
    std::vector<std::string> args;
    std::string linha;
    int status;
  };
  // Each case lists the arguments after "interpret", the single expected output line and the exit
  // status. The model is given by member name or by number, and the last case shows that
  // --decimal-separator changes only how the weight is printed.
  const Caso casos[] = {
      {{"--model", "balFilizola", "--hex", "02303031323503"},
       "Peso: 0.125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3", 0},
      {{"--model", "1", "--hex", "02 49 49 49 49 49 03"},
       "Peso: -1.000 | Peso Instavel ! Tente Nova Leitura | Resposta: #2 I I I I I #3", 1},
      // The generic model reads the field its positions give ("P 00125 kg": 5 from 3) ...
      {{"--model", "balGenerica", "--hex", "50203030313235206B67", "--pos-ini", "3", "--pos-fim", "5"},
       "Peso: 0.125 | Leitura OK ! | Resposta: P   0 0 1 2 5   k g", 0},
      // ... and nothing without them.
      {{"--model", "16", "--hex", "50203030313235206B67"},
       "Peso: 0.000 | TimeOut ! Coloque o produto sobre a Balança! | Resposta: P   0 0 1 2 5   k g", 1},
      {{"--model", "balFilizola", "--hex", "02303031323503", "--decimal-separator", ","},
       "Peso: 0,125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3", 0},
  };
  for (const auto& c : casos) {
    // args[3] is the --hex value in every case, so a failure names the answer it came from. Each
    // case must keep --model and --hex in that order.
    SCOPED_TRACE(c.args[3]);
    const ResultadoCli r = ExecutaCli(Mais({"interpret"}, c.args));
    EXPECT_EQ(r.Status, c.status) << r.Erros;
    // The whole of stdout is compared, so the program must print exactly this line and one
    // newline.
    EXPECT_EQ(r.Saida, c.linha + "\n");
  }
}

// `ordered_json` keeps keys in the order they were parsed, so comparing the key list checks the
// order the program writes them. A plain `json` would sort the keys and hide a change in that
// order.
TEST(CliSemBalanca, JsonDeUmPeso) {
  const ResultadoCli r = ExecutaCli({"interpret", "--json", "--model", "balFilizola", "--hex", "02303031323503"});
  ASSERT_EQ(r.Status, 0) << r.Erros;
  const auto linhas = Linhas(r.Saida);
  ASSERT_EQ(linhas.size(), 1u);
  const auto j = nlohmann::ordered_json::parse(linhas[0]);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"model", "weight", "status", "answer_hex", "answer"}));
  EXPECT_EQ(j["model"], "balFilizola");
  EXPECT_DOUBLE_EQ(j["weight"].get<double>(), 0.125);
  EXPECT_EQ(j["status"], "ok");
  EXPECT_EQ(j["answer_hex"], "02303031323503");
  // In JSON the answer text ends with a space, while the human line ends at "#3".
  EXPECT_EQ(j["answer"], "#2 0 0 1 2 5 #3 ");
}

// Every usage or value error exits with 2, writes nothing to stdout and prefixes stderr with the
// program name. The message is matched with find, so extra text such as the help hint may follow
// it.
TEST(CliSemBalanca, ErrosDeUso) {
  struct Caso {
    std::vector<std::string> args;
    std::string mensagem;
  };
  const Caso casos[] = {
      {{}, "falta o comando"},
      {{"weigh"}, "comando desconhecido: weigh"},
      {{"read", "--bogus"}, "opção desconhecida: --bogus"},
      {{"read", "--port"}, "a opção --port precisa de um valor"},
      {{"read", "--count", "3"}, "--count só vale com --monitor"},
      {{"read", "--monitor", "--count", "0", "--port", "/dev/null"}, "valor inválido para --count: 0"},
      {{"read", "--hex", "00"}, "a opção --hex não vale para o comando read"},
      {{"read", "--pos-ini", "x"}, "valor inválido para --pos-ini: x"},
      {{"price", "--price", "1", "--pos-fim", "5"}, "a opção --pos-fim não vale para o comando price"},
      {{"models", "--json"}, "a opção --json não vale para o comando models"},
      {{"price"}, "o comando price precisa de --price"},
      {{"interpret", "--hex", "00"}, "o comando interpret precisa de --model"},
      {{"interpret", "--model", "1", "--hex", "0"}, "número ímpar de dígitos"},
      {{"interpret", "--model", "1", "--hex", "zz"}, "valor inválido para --hex: zz"},
      {{"interpret", "--model", "37", "--hex", "00"}, "modelo desconhecido: 37"},
      {{"read", "--model", "Filizola 2"}, "modelo desconhecido: Filizola 2"},
      {{"read", "--model", "urano"}, "o nome de modelo urano é de mais de um membro: balUrano, balUranoPOP"},
      {{"read", "--port", "bare"}, "porta desconhecida: bare (use COMn, /dev/..., TCP:host:porta"},
      {{"read", "--log", "/dev/null"}, "\"/dev/null\": não é um arquivo comum"},
      {{"price", "--price", "1", "--device-log", "/tmp"}, "\"/tmp\": não é um arquivo comum"},
      {{"--version", "read"}, "a opção --version não vale para o comando read"},
      {{"read", "--", "--port"}, "argumento inesperado: --port"},
      {{"read", "--baud", "fast"}, "valor inválido para --baud: fast"},
      {{"read", "--parity", "odd-ish"}, "valor inválido para --parity: odd-ish"},
      {{"read", "--stop", "3"}, "valor inválido para --stop: 3"},
      {{"read", "--handshake", "yes"}, "valor inválido para --handshake: yes"},
      {{"read", "--decimal-separator", ";"}, "valor inválido para --decimal-separator: ;"},
      {{"read", "--config", "/nao/existe/config.ini"}, "arquivo de configuração não encontrado: /nao/existe/config.ini"},
      {{"command"}, "o comando command precisa de ativar-tara"},
      {{"command", "tarar"}, "comando de self-checkout desconhecido: tarar"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    const ResultadoCli r = ExecutaCli(c.args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Saida, "");
    // rfind from position 0 can only match at the start, so this is a starts-with check on stderr.
    EXPECT_EQ(r.Erros.rfind("balvira-cli: ", 0), 0u) << r.Erros;
    EXPECT_NE(r.Erros.find(c.mensagem), std::string::npos) << r.Erros;
  }
}

// Only a wrong command line points to the help; a value the program cannot use says so alone.
TEST(CliSemBalanca, DicaDaAjudaSoParaErroDeSintaxe) {
  // The hint is expected for an unknown option only. An unknown model, a port without a recognised
  // prefix and a model number out of range exit 2 without it.
  const std::string dica = "Use \"balvira-cli --help\"";
  EXPECT_NE(ExecutaCli({"read", "--bogus"}).Erros.find(dica), std::string::npos);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"read", "--model", "nenhum-modelo"}, {"read", "--port", "bare"},
        {"interpret", "--model", "99", "--hex", "00"}}) {
    const ResultadoCli r = ExecutaCli(args);
    // args[2] is the rejected model, port or hex value in each case, so a failure shows which one.
    EXPECT_EQ(r.Status, 2) << args[2];
    EXPECT_EQ(r.Erros.find(dica), std::string::npos) << r.Erros;
  }
}

// A link that loops is a configuration the program cannot read, not a device failure.
TEST(CliSemBalanca, ConfigEmLacoEhErroDeConfiguracao) {
  // A link pointing to itself makes every open fail, and the program must report it as
  // "inacessível". That is distinct from the "não encontrado" error for a missing file. --port is
  // given so the failure can only come from the config.
  const PastaTemporaria pasta("balvira-cli-laco-");
  const std::string laco = pasta.Arquivo("config.ini");
  // The link is created without a target file; symlink does not require the target to exist.
  ASSERT_EQ(symlink(laco.c_str(), laco.c_str()), 0);
  const ResultadoCli r = ExecutaCli({"read", "--config", laco, "--port", "/dev/null"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Erros.rfind("balvira-cli: arquivo de configuração inacessível: " + laco, 0), 0u) << r.Erros;
}

// Both spellings must print the general usage. Each command must appear at the start of an
// indented line followed by a space, so a command name inside another word does not count.
TEST(CliSemBalanca, AjudaDoProgramaEDeCadaComandoEVersao) {
  for (const char* ajuda : {"--help", "-h"}) {
    const ResultadoCli r = ExecutaCli({ajuda});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Saida.rfind("Uso: balvira-cli <comando> [opções]", 0), 0u) << r.Saida;
    for (const char* comando : {"models", "ports", "read", "price", "command", "interpret"})
      EXPECT_NE(r.Saida.find(std::string("\n  ") + comando + " "), std::string::npos) << comando;
  }
  // A command's help lists the options it takes and none it refuses.
  const ResultadoCli ler = ExecutaCli({"read", "-h"});
  EXPECT_EQ(ler.Status, 0);
  // A command's own help starts with its own usage line rather than the general one.
  EXPECT_EQ(ler.Saida.rfind("Uso: balvira-cli read ", 0), 0u) << ler.Saida;
  for (const char* opcao : {"--monitor", "--count", "--port", "--timeout", "--config", "--json"})
    EXPECT_NE(ler.Saida.find(opcao), std::string::npos) << opcao;
  for (const char* opcao : {"--hex", "--price", "--version"}) EXPECT_EQ(ler.Saida.find(opcao), std::string::npos) << opcao;
  EXPECT_NE(ExecutaCli({"price", "--help"}).Saida.find("--price TEXTO"), std::string::npos);

  // Only the prefix and at least one digit are checked, so the test does not tie itself to a
  // particular version.
  const ResultadoCli versao = ExecutaCli({"--version"});
  EXPECT_EQ(versao.Status, 0);
  EXPECT_EQ(versao.Saida.rfind("balvira-cli ", 0), 0u);
  EXPECT_NE(versao.Saida.find_first_of("0123456789"), std::string::npos) << versao.Saida;
}

TEST(CliSemBalanca, ModeloPorMembroEmQualquerCaixaPorNomeOuNumero) {
  // Model lookup ignores case and accepts the member name, the name without "bal" or the number.
  // Each form here must decode the same answer to the same line.
  for (const std::string modelo : {"balfilizola", "BALFILIZOLA", "Filizola", "filizola", "1"}) {
    const ResultadoCli r = ExecutaCli({"interpret", "--model", modelo, "--hex", "02303031323503"});
    EXPECT_EQ(r.Status, 0) << modelo << r.Erros;
    EXPECT_EQ(r.Saida, "Peso: 0.125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3\n") << modelo;
  }
  // A driver name with a space resolves to its member, and JSON always reports the member name.
  // The answer "00" only needs to be decodable; the status is not checked.
  const ResultadoCli toledo = ExecutaCli({"interpret", "--json", "--model", "toledo 2090", "--hex", "00"});
  EXPECT_EQ(nlohmann::json::parse(toledo.Saida)["model"], "balToledo2090") << toledo.Erros;
}

// A port that cannot be opened exits 3, distinct from the 2 of usage errors, and prints the
// device's own message after the prefix. An empty port gives its own message.
TEST(CliSemBalanca, PortaQueNaoAbreEOErroDoDispositivo) {
  const ResultadoCli semArquivo = ExecutaCli({"read", "--model", "1", "--port", "/dev/balvira-sem-porta"});
  EXPECT_EQ(semArquivo.Status, 3);
  EXPECT_EQ(semArquivo.Erros, "balvira-cli: Porta /dev/balvira-sem-porta não encontrada\n");
  EXPECT_EQ(semArquivo.Saida, "");
  const ResultadoCli semPorta = ExecutaCli({"read", "--model", "1", "--port", ""});
  EXPECT_EQ(semPorta.Status, 3);
  EXPECT_EQ(semPorta.Erros, "balvira-cli: Porta não definida\n");
}

// Each test gets a fresh simulated scale on a pseudo-terminal and a fresh temporary folder.
class CliComBalanca : public ::testing::Test {
 protected:
  // The pty is put in raw mode before any run, so bytes such as '\r' pass through unaltered in
  // both directions.
  void SetUp() override { PtyEmModoCru(escala.Port()); }
  // The port goes last, after any option the test adds, so each call of `Com` adds it once.
  std::vector<std::string> Com(std::vector<std::string> args) { return Mais(std::move(args), {"--port", escala.Port()}); }

  PtyScale escala;
  PastaTemporaria pasta{"balvira-cli-test"};
};

// One model of every driver family, read the way "Ler Peso" reads it.
TEST_F(CliComBalanca, UmaLeituraPorFamiliaDeDriver) {
  // Each case names one model, the bytes the scale replies with and the weight printed with a
  // comma separator. The Digitron frame carries hundredths in an integer field, so "012345" prints
  // 123,450.
  const std::string STX = "\x02", ETX = "\x03";
  struct Caso {
    const char* modelo;
    std::string resposta;
    const char* peso;
  };
  const Caso casos[] = {
      {"balToledoBCS21", STX + "S+0001.234\r", "1,234"},                        // Toledo family
      {"balDigitron", STX + "012345" + ETX, "123,450"},                           // framed
      {"balUranoPOP", "PESO L: 1,250kg ", "1,250"},                                // text line
      {"balLibratekWT3000IR", "ST,GS,+0001.234kg\r\n", "1,234"},                 // status word
      {"balSiciliano", STX + "abc 01.250xyz" + ETX, "1,250"},                      // own cycle
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    // The reply is set before each run, because the same simulated scale serves every case in
    // turn.
    escala.Answer(kENQ, c.resposta);
    const ResultadoCli r =
        ExecutaCli(Com({"read", "--model", c.modelo, "--timeout", "2000", "--decimal-separator", ","}));
    EXPECT_EQ(r.Status, 0) << r.Erros;
    // Only the start of the line is compared, since the echoed answer differs for each frame.
    EXPECT_EQ(r.Saida.rfind(std::string("Peso: ") + c.peso + " | Leitura OK !", 0), 0u) << r.Saida;
  }
}

// The weight field's positions reach the driver of a read as they reach `interpret`: the
// generic model reads "P 00125 kg" from 3, 5 bytes, and nothing without them.
TEST_F(CliComBalanca, LeituraComPosicoesDoCampo) {
  escala.Answer(kENQ, "P 00125 kg");
  // The same arguments are used with and without positions, so only the positions differ between
  // the two runs.
  const auto args = Com({"read", "--model", "balGenerica", "--timeout", "1000", "--decimal-separator", ","});
  const ResultadoCli comPosicoes = ExecutaCli(Mais(args, {"--pos-ini", "3", "--pos-fim", "5"}));
  EXPECT_EQ(comPosicoes.Status, 0) << comPosicoes.Erros;
  EXPECT_EQ(comPosicoes.Saida.rfind("Peso: 0,125 | Leitura OK !", 0), 0u) << comPosicoes.Saida;
  const ResultadoCli semPosicoes = ExecutaCli(args);
  // Without positions the generic model returns 0,000 with exit 1, the same time-out result
  // `interpret` gives for this answer.
  EXPECT_EQ(semPosicoes.Status, 1) << semPosicoes.Erros;
  EXPECT_EQ(semPosicoes.Saida.rfind("Peso: 0,000", 0), 0u) << semPosicoes.Saida;
}

TEST_F(CliComBalanca, LeituraComoLerPeso) {
  struct Caso {
    std::string resposta;  // empty: the scale stays silent
    std::string linha;
    std::string status;
    double peso;
    int saida;
  };
  // Each state maps to its weight code: unstable -1, overload -10, and no answer -9 with status
  // "read_error". Every non-OK state exits 1.
  const Caso casos[] = {
      {kPeso125, "Peso: 0,125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3", "ok", 0.125, 0},
      {"\x02IIIII\x03", "Peso: -1,000 | Peso Instavel ! Tente Nova Leitura | Resposta: #2 I I I I I #3", "unstable",
       -1, 1},
      {"\x02SSSSS\x03", "Peso: -10,000 | Sobrepeso ! | Resposta: #2 S S S S S #3", "overload", -10, 1},
      {"", "Peso: -9,000 | Erro de leitura: nenhuma resposta dentro do tempo de espera", "read_error", -9, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    escala.Answer(kENQ, c.resposta);
    // A 300 ms time-out keeps the silent case short. The same arguments are run once for the human
    // line and once with --json, and both must agree on the exit status.
    const auto args = Com({"read", "--model", "balFilizola", "--timeout", "300", "--decimal-separator", ","});
    const ResultadoCli humano = ExecutaCli(args);
    EXPECT_EQ(humano.Status, c.saida) << humano.Erros;
    EXPECT_EQ(humano.Saida, c.linha + "\n");

    const ResultadoCli json = ExecutaCli(Mais(args, {"--json"}));
    EXPECT_EQ(json.Status, c.saida) << json.Erros;
    const auto j = nlohmann::json::parse(json.Saida);
    EXPECT_EQ(j["model"], "balFilizola");
    EXPECT_DOUBLE_EQ(j["weight"].get<double>(), c.peso);
    EXPECT_EQ(j["status"], c.status);
    // answer_hex has two hex digits per byte received, so the silent case expects an empty string.
    EXPECT_EQ(j["answer_hex"].get<std::string>().size(), c.resposta.size() * 2);
  }
}

// The CLI must turn "12,34" into this exact frame. The scale answers ACK or NAK, and the result
// decides between exit 0 and exit 1.
TEST_F(CliComBalanca, PrecoAceitoOuRecusadoPelaBalanca) {
  const std::string quadro = "\x02" "001234\x03";  // 12,34 in hundredths
  struct Caso {
    std::string resposta;
    int saida;
    std::string linha;
  };
  const Caso casos[] = {{"\x06", 0, "Preço/Kg enviado com sucesso"}, {"\x15", 1, "Erro ao enviar Preço/Kg"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linha);
    escala.Answer(quadro, c.resposta);
    const ResultadoCli r = ExecutaCli(Com({"price", "--model", "balToledo", "--price", "12,34", "--timeout", "2000"}));
    EXPECT_EQ(r.Status, c.saida) << r.Erros;
    EXPECT_EQ(r.Saida, c.linha + "\n");
  }
  // Two runs send one frame each and nothing else, so the price command sends no weight request.
  EXPECT_EQ(escala.Received(), quadro + quadro);
}

TEST_F(CliComBalanca, PrecoRecusadoOuModeloSemPrecoSaemComDois) {
  // Each value is refused before any I/O with the same range message. "10000" is above 9999,99;
  // "nan", "1e309", empty and blank cannot be used as a price.
  for (const std::string preco : {"10000", "abc", "", " ", "nan", "1e309"}) {
    const ResultadoCli recusado = ExecutaCli(Com({"price", "--model", "balToledo", "--price", preco}));
    EXPECT_EQ(recusado.Status, 2) << preco;
    EXPECT_NE(recusado.Erros.find("Preço/Kg inválido: " + preco + ". Informe um valor entre 0 e 9999,99."),
              std::string::npos)
        << recusado.Erros;
  }

  // A model whose driver has no price function exits 2 with the driver's message and no stdout.
  const ResultadoCli semPreco = ExecutaCli(Com({"price", "--model", "balFilizola", "--price", "9,99"}));
  EXPECT_EQ(semPreco.Status, 2);
  EXPECT_EQ(semPreco.Erros, "balvira-cli: Modelo Filizola não possui essa funcionalidade\n");
  EXPECT_EQ(semPreco.Saida, "");

  // A self-checkout command on a model without that function is refused the same way.
  const ResultadoCli semComando = ExecutaCli(Com({"command", "zerar", "--model", "balFilizola"}));
  EXPECT_EQ(semComando.Status, 2);
  EXPECT_NE(semComando.Erros.find("Modelo Filizola não possui essa funcionalidade"), std::string::npos)
      << semComando.Erros;

  // The refusals above must all happen before any byte reaches the port.
  EXPECT_EQ(escala.Received(), "") << "nothing may reach the scale";
}

TEST_F(CliComBalanca, ComandoDeSelfCheckout) {
  // The port is closed (and purged) right after the byte goes out, so whether the simulated
  // scale got to read it is a race; the logs tell which method ran and what went out.
  struct Caso {
    // Tare on and off share one byte, as do display on and off, so only the driver log tells which
    // method ran.
    std::string comando, byte, textoDoDriver;
  };
  const Caso casos[] = {{"ativar-tara", "T", " Ativar Tara"},
                        {"desativar-tara", "T", " Desativar Tara"},
                        {"zerar", "Z", " Zerar Dispositivo"},
                        {"ligar-display", "L", " LigarDisplay"},
                        {"desligar-display", "L", " DesligarDisplay"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.comando);
    // One log pair per command, so one case's lines cannot satisfy another case's search.
    const std::string logDriver = pasta.Arquivo(c.comando + ".log");
    const std::string logDevice = pasta.Arquivo(c.comando + "-device.log");
    const ResultadoCli r = ExecutaCli(
        Com({"command", c.comando, "--model", "balToledo", "--log", logDriver, "--device-log", logDevice}));
    EXPECT_EQ(r.Status, 0) << r.Erros;
    EXPECT_EQ(r.Saida, "Comando " + c.comando + " enviado\n");
    EXPECT_NE(LeArquivo(logDriver).find(c.textoDoDriver + "\r\n"), std::string::npos) << LeArquivo(logDriver);
    EXPECT_NE(LeArquivo(logDevice).find("EnviaString(" + c.byte + ")"), std::string::npos) << LeArquivo(logDevice);
  }
}

TEST_F(CliComBalanca, MonitoraPesosQueABalancaEnvia) {
  // The scale sends the frame every 50 ms without being asked, which is what --monitor reads.
  escala.SendEvery(kPeso125, 50);
  const ResultadoCli r =
      ExecutaCli(Com({"read", "--monitor", "--count", "3", "--json", "--model", "balFilizola"}), {}, 30000);
  ASSERT_EQ(r.Status, 0) << r.Erros;
  const auto linhas = Linhas(r.Saida);
  // --count 3 must stop the monitor after exactly three JSON lines, one per frame.
  ASSERT_EQ(linhas.size(), 3u) << r.Saida;
  for (const auto& l : linhas) {
    const auto j = nlohmann::json::parse(l);
    EXPECT_DOUBLE_EQ(j["weight"].get<double>(), 0.125);
    EXPECT_EQ(j["status"], "ok");
  }
  // Monitoring only listens, so nothing may have been written to the scale.
  EXPECT_EQ(escala.Received(), "") << "monitoring sends no requests";
}

TEST_F(CliComBalanca, MonitorTerminaLimpoComSinal) {
  escala.SendEvery(kPeso125, 50);
  const std::string log = pasta.Arquivo("device.log");
  // Runs without --count, so only a signal ends the process.
  CliEmExecucao cli(Com({"read", "--monitor", "--model", "balFilizola", "--device-log", log}));
  // Waits for the first complete output line before signalling, so there is at least one reading
  // to check.
  ASSERT_TRUE(cli.EsperaSaida([](const std::string& s) { return s.find('\n') != std::string::npos; }, 20000));
  cli.Sinal(SIGINT);
  // SIGINT must end the monitor with exit 0, not with a signal status.
  const ResultadoCli r = cli.Termina(20000);
  EXPECT_EQ(r.Status, 0) << r.Erros;
  // A tick reads every frame that arrived since the last one; the first frame gives the weight.
  EXPECT_EQ(Linhas(r.Saida).front().rfind("Peso: 0.125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3", 0), 0u) << r.Saida;
  const std::string texto = LeArquivo(log);
  // "Desativar" in the device log shows the port was closed before exit.
  EXPECT_NE(texto.find("Desativar\r\n"), std::string::npos) << "the port must be closed on the way out:\n" << texto;
}

TEST_F(CliComBalanca, AjustesDoConfigESobreposicoes) {
  escala.Answer(kENQ, kPeso125);
  // An INI file with CRLF endings gives model, port, baud, parity and read time-out. The device
  // log shows how these reach the port: Parity=2 must be applied as pEven.
  const std::string config = pasta.Grava("config.ini",
                                         "[Balanca]\r\nModelo=1\r\nPorta=" + escala.Port() +
                                             "\r\nBaudRate=4800\r\nParity=2\r\nTimeOutLePeso=500\r\n");
  const std::string logConfig = pasta.Arquivo("config.log");
  const ResultadoCli doConfig = ExecutaCli({"read", "--config", config, "--device-log", logConfig});
  EXPECT_EQ(doConfig.Status, 0) << doConfig.Erros;
  EXPECT_EQ(doConfig.Saida, "Peso: 0.125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3\n");
  const std::string textoConfig = LeArquivo(logConfig);
  EXPECT_NE(textoConfig.find("SetBaud(4800)"), std::string::npos) << textoConfig;
  EXPECT_NE(textoConfig.find("SetParity(pEven)"), std::string::npos) << textoConfig;

  // The command line wins over each value it gives; the rest still comes from the file.
  const std::string outro = pasta.Grava("outro.ini", "[Balanca]\r\nModelo=2\r\nPorta=/dev/balvira-sem-porta\r\n"
                                                     "BaudRate=4800\r\nParity=2\r\n");
  const std::string logLinha = pasta.Arquivo("linha.log");
  const ResultadoCli sobreposto = ExecutaCli(
      Com({"read", "--config", outro, "--model", "balFilizola", "--parity", "odd", "--device-log", logLinha}));
  EXPECT_EQ(sobreposto.Status, 0) << sobreposto.Erros;
  EXPECT_EQ(sobreposto.Saida, "Peso: 0.125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3\n");
  const std::string textoLinha = LeArquivo(logLinha);
  EXPECT_NE(textoLinha.find("SetParity(pOdd)"), std::string::npos) << textoLinha;
  // The command line parity must be the only one set, never the file's value first.
  EXPECT_EQ(textoLinha.find("SetParity(pEven)"), std::string::npos) << textoLinha;
  EXPECT_NE(textoLinha.find("SetBaud(4800)"), std::string::npos) << textoLinha;

  // A value the file gives out of range is refused with exit 2 and a message naming the field.
  const std::string invalido = pasta.Grava("invalido.ini", "[Balanca]\r\nModelo=1\r\nStopBits=3\r\n");
  const ResultadoCli recusado = ExecutaCli(Com({"read", "--config", invalido}));
  EXPECT_EQ(recusado.Status, 2);
  EXPECT_NE(recusado.Erros.find("Selecione um valor válido em \"Stop Bits\"."), std::string::npos) << recusado.Erros;
}

TEST_F(CliComBalanca, ConfigAoLadoDoPrograma) {
  escala.Answer(kENQ, kPeso125);
  // The program is copied into the temporary folder next to its own config.ini and run with no
  // --config or --port. It must find that file beside itself, which Modelo=1 resolving to
  // balFilizola confirms.
  const std::string programa = pasta.Arquivo("balvira-cli");
  std::filesystem::copy_file(CaminhoDoCli(), programa);
  pasta.Grava("config.ini", "[Balanca]\r\nModelo=1\r\nPorta=" + escala.Port() + "\r\n");
  const ResultadoCli r = ExecutaCli({"read", "--json"}, {}, 30000, programa);
  EXPECT_EQ(r.Status, 0) << r.Erros;
  EXPECT_EQ(nlohmann::json::parse(r.Saida)["model"], "balFilizola");
}

}  // namespace
}  // namespace balvira::test
