// Saving: the exact file, repeated saves, lines the window does not own, values the screen
// cannot show, and the saves that must write nothing.

#include <filesystem>

#include "janela_teste.h"
#include "support/http_server.h"

namespace balvira::teste {
namespace {

// Exact bytes of config.ini after a first save with no file present. Lines end in CRLF, flags are
// S/N and decimals use a comma. Parity, StopBits and HandShake are stored as list indices, while
// BaudRate and DataBits are stored as the values shown.
const char kPrimeiroArquivo[] =
    "[Service]\r\nPorta=50994\r\nAtivarLog=S\r\nMonitorarBalancaManual=N\r\n"
    "IntervaloLeituraPesoMonitoraManual=300\r\nIntervaloPosEnvioPesoAPI=1500\r\n"
    "IntervaloVerificaBalanca=5000\r\nPeriodoArmazenamentoLog=15\r\n"
    "IntervaloZeraPesoAnterior=0\r\n"
    "[Balanca]\r\nModelo=0\r\nPorta=\r\nBaudRate=9600\r\nDataBits=8\r\nParity=0\r\n"
    "StopBits=0\r\nHandShake=0\r\nAtivarLogTxt=N\r\nMonitorarBalanca=N\r\nIdBalanca=\r\n"
    "IntervaloMonitorarMs=200\r\nQtdTentativasLeituraErro=3\r\n"
    "IntervaloTentativasLeitura=1000\r\nMargemToleranciaPesoKG=0,0029\r\n"
    "PesoMinimoEnvioKG=0,005\r\nCompararPesoAnterior=N\r\nTimeOutLePeso=3000\r\n"
    "QtdConsistirPesoZeroMonitor=2\r\nCaracterTerminator=#3\r\n"
    "[Webhook]\r\nIdIntegracao=\r\nURL=\r\nToken=\r\nEndpointEnvioPeso=\r\n"
    "EndpointEnvioStatus=\r\n";

// The value of `chave` in the saved text, from its first "chave=" line.
std::string Valor(const std::string& arquivo, const std::string& chave) {
  // The leading CRLF anchors the key at a line start, so "Porta" matches neither a key ending in
  // Porta nor a value. Its first match is the [Service] port.
  const std::string inicio = "\r\n" + chave + "=";
  const size_t pos = arquivo.find(inicio);
  // A key that is never found yields a marker that no expected value equals.
  if (pos == std::string::npos) return "<ausente>";
  const size_t valor = pos + inicio.size();
  // If the value sits on the last line without a CRLF, find returns npos, so substr takes the rest
  // of the text.
  return arquivo.substr(valor, arquivo.find("\r\n", valor) - valor);
}

using JanelaGravacao = JanelaTeste;

TEST_F(JanelaGravacao, PrimeiraGravacaoCriaOArquivoExatoESegundaNaoMudaNada) {
  Abre();
  Salva();
  EXPECT_EQ(LeArquivo(), kPrimeiroArquivo);
  // Saving with no model chosen asks exactly one question before writing.
  ASSERT_EQ(dialogos.perguntas.size(), 1) << "no model chosen";
  EXPECT_TRUE(dialogos.erros.isEmpty());

  // A second save with nothing changed must produce identical bytes.
  Salva();
  EXPECT_EQ(LeArquivo(), kPrimeiroArquivo);
}

TEST_F(JanelaGravacao, LinhasQueAJanelaNaoConheceFicam) {
  const uint16_t porta = ServidorHttpTeste::PortaLivre();
  // The file mixes LF and CRLF endings and holds a comment, a key with spaces, a line without '='
  // and an unknown section with its own Token key. All of them must survive, while only
  // [Webhook]'s Token takes the new value.
  const std::string original = "; cabeçalho\n[Service]\nPorta=" + std::to_string(porta) +
                               "\nExtra = 1 \n\n[Balanca]\r\nModelo=1\r\nLixo sem igual\r\n"
                               "[Outra]\r\nChave=valor\r\nToken=de-outra-secao";
  GravaArquivo(original);
  Abre();
  Campo("edTokenWebHook")->setText("tok");
  Salva();
  const std::string salvo = *LeArquivo();
  for (const char* linha : {"; cabeçalho\n", "Extra = 1 \n", "\nLixo sem igual\r\n",
                            "[Outra]\r\nChave=valor\r\nToken=de-outra-secao"})
    EXPECT_NE(salvo.find(linha), std::string::npos) << linha;
  EXPECT_EQ(LerConfig(Caminho()).Token, "tok");
}

TEST_F(JanelaGravacao, ConversoesDosCamposAoGravar) {
  const uint16_t porta = ServidorHttpTeste::PortaLivre();
  GravaArquivo(ConfigSemAvisos(porta));
  Abre();
  Campo("edPortaServ")->clear();
  Campo("edtTimeOut")->setText("0");
  Campo("edIntervaloMonit")->setText("-5");
  Campo("edQtdTentaLerPeso")->setText("1,5");
  Campo("edZerarPesoLido")->setText("abc");
  Campo("edPesoMinimoApi")->setText("1.234,5");
  Campo("edMargemTolerancia")->setText("1,2,3");
  Lista("cmbPortaSerial")->setEditText("COM7");
  Lista("cmbParity")->setCurrentIndex(2);
  Caixa("ckbAtivarLog")->setChecked(true);
  Campo("edCaracterTerminator")->setText(" #13 ");
  Salva();
  const std::string salvo = *LeArquivo();
  // Traced through the fields: "1,5" is no integer, so the attempt count falls back to 3, and
  // "abc" falls back to 0. "1.234,5" becomes "1234,5", and "1,2,3" leaves the margin at its 0,0029
  // default. The terminator keeps its spaces.
  const std::pair<const char*, const char*> esperados[] = {
      {"Porta", "50994"},            // an empty service port: its save default
      {"TimeOutLePeso", "0"},        // written as typed, normalised only when read
      {"IntervaloMonitorarMs", "-5"},
      {"QtdTentativasLeituraErro", "3"},
      {"IntervaloZeraPesoAnterior", "0"},
      {"PesoMinimoEnvioKG", "1234,5"},
      {"MargemToleranciaPesoKG", "0,0029"},
      {"Parity", "2"},
      {"AtivarLogTxt", "S"},
      {"CaracterTerminator", " #13 "}};
  for (const auto& [chave, valor] : esperados) EXPECT_EQ(Valor(salvo, chave), valor) << chave;
  // Checks that the Balança port is written from the list's edit text "COM7", and not from a list
  // entry.
  EXPECT_NE(salvo.find("[Balanca]\r\nModelo=1\r\nPorta=COM7\r\n"), std::string::npos);
}

// What the screen cannot show exactly is written back as it was read.
TEST_F(JanelaGravacao, ValoresQueATelaNaoMostraVoltamComoForamLidos) {
  const uint16_t porta = ServidorHttpTeste::PortaLivre();
  // These values lie outside the lists or beyond what the fields display. With no edits they must
  // be written back byte for byte.
  GravaArquivo(ConfigSemAvisos(porta,
                               "BaudRate=115200\r\nDataBits=9\r\nParity=7\r\nStopBits=-1\r\n"
                               "HandShake=3\r\nMargemToleranciaPesoKG=1000\r\n"
                               "PesoMinimoEnvioKG=0,0004\r\n"));
  Abre();
  Salva();
  std::string salvo = *LeArquivo();
  const std::pair<const char*, const char*> esperados[] = {
      {"BaudRate", "115200"}, {"DataBits", "9"},  {"Parity", "7"}, {"StopBits", "-1"},
      {"HandShake", "3"},     {"MargemToleranciaPesoKG", "1000"},
      {"PesoMinimoEnvioKG", "0,0004"}};
  for (const auto& [chave, valor] : esperados) EXPECT_EQ(Valor(salvo, chave), valor) << chave;

  // Once the operator picks or edits, the screen's value goes.
  Lista("cmbParity")->setCurrentIndex(1);
  Lista("cmbBaudRate")->setCurrentText("4800");
  Campo("edMargemTolerancia")->setText("2.000,5000");
  Campo("edPesoMinimoApi")->setText("0,0000");
  Salva();
  salvo = *LeArquivo();
  EXPECT_EQ(Valor(salvo, "Parity"), "1");
  EXPECT_EQ(Valor(salvo, "BaudRate"), "4800");
  EXPECT_EQ(Valor(salvo, "MargemToleranciaPesoKG"), "2000,5");
  EXPECT_EQ(Valor(salvo, "PesoMinimoEnvioKG"), "0");
}

TEST_F(JanelaGravacao, ArquivoQueNaoPodeSerEscritoNaoGravaNemRecarrega) {
  // A directory at the config path makes the write fail. The error quotes the path, no success
  // message appears and the directory is left untouched.
  std::filesystem::create_directory(Caminho());
  Abre();
  Lista("cmbBalanca")->setCurrentIndex(1);
  Salva();
  EXPECT_EQ(dialogos.erros, QStringList{QString::fromStdString("Unable to write to " + Caminho())});
  EXPECT_TRUE(dialogos.mensagens.isEmpty());
  EXPECT_TRUE(std::filesystem::is_directory(Caminho()));
}

struct CasoRecusa {
  const char* nome;
  const char* campo;
  QString texto;
  QString mensagem;
};

void PrintTo(const CasoRecusa& caso, std::ostream* saida) { *saida << caso.nome; }

class JanelaRecusa : public JanelaTeste, public ::testing::WithParamInterface<CasoRecusa> {};

// edIdIntegracao is changed so that there is something to save. The refused save must leave the
// file's bytes as they were and make no connection to the server.
TEST_P(JanelaRecusa, TextoQueNaoCabeNoArquivoNaoGravaNadaNemRecarrega) {
  ServidorHttpTeste servidor({RespostaFechando("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
  GravaArquivo(ConfigSemAvisos(servidor.Porta()));
  const std::string antes = *LeArquivo();
  Abre();
  Campo("edIdIntegracao")->setText("mudou");
  Campo(GetParam().campo)->setText(GetParam().texto);
  Salva();
  EXPECT_EQ(dialogos.erros, QStringList{GetParam().mensagem});
  EXPECT_TRUE(dialogos.mensagens.isEmpty());
  EXPECT_EQ(LeArquivo(), antes);
  EXPECT_EQ(servidor.Conexoes(), 0u);
}

// Line breaks, a lone LF and NUL get one message. Characters with no code in cp1252, such as Ω and
// the emoji, get the other. Every message names the field by its caption.
INSTANTIATE_TEST_SUITE_P(
    Casos, JanelaRecusa,
    ::testing::Values(
        CasoRecusa{"QuebraDeLinha", "edTokenWebHook", QStringLiteral("abc\r\n[Service]\r\nPorta=1"),
                   QStringLiteral("O campo \"Token Autenticação\" contém quebra de linha ou "
                                  "caractere inválido.")},
        CasoRecusa{"SoLF", "edUrlWebHook", QStringLiteral("http://x\ny"),
                   QStringLiteral("O campo \"URL Base\" contém quebra de linha ou caractere "
                                  "inválido.")},
        CasoRecusa{"Nulo", "edIdBalanca", QString("a") + QChar(u'\0') + "b",
                   QStringLiteral("O campo \"ID Balança\" contém quebra de linha ou caractere "
                                  "inválido.")},
        CasoRecusa{"ForaDoCp1252", "edEndpointPeso", QStringLiteral("/peso/Ω"),
                   QStringLiteral("O campo \"Endpoint para Envio do Peso\" contém caracteres que "
                                  "não podem ser gravados no config.ini.")},
        CasoRecusa{"Emoji", "edCaracterTerminator", QStringLiteral("#3 😀"),
                   QStringLiteral("O campo \"Caracter Terminator\" contém caracteres que não "
                                  "podem ser gravados no config.ini.")}),
    [](const ::testing::TestParamInfo<CasoRecusa>& info) { return info.param.nome; });

}  // namespace
}  // namespace balvira::teste
