// Loading config.ini into the window: defaults, read normalisation, names without regard to
// letter case, quotes, keys the window does not know.

#include <QTabWidget>

#include "janela_teste.h"

namespace balvira::teste {
namespace {

using JanelaCarga = JanelaTeste;

// With no config.ini the window opens on the service tab and every control shows its default;
// ArqConfigINI still names the fixture's path.
TEST_F(JanelaCarga, SemArquivoMostraOsPadroesENaoCriaOArquivo) {
  Abre();
  EXPECT_EQ(Controle<QTabWidget>("pgConfig")->currentWidget()->objectName(), "tsService");
  EXPECT_EQ(janela->PortaServRun(), 50994);
  EXPECT_EQ(janela->ArqConfigINI(), Caminho());

  // Decimals show ',' because the test main sets that separator, and the terminator's default text
  // is #3.
  const std::pair<const char*, const char*> campos[] = {
      {"edPortaServ", "50994"},         {"edIntervaloMonitorPesoManual", "300"},
      {"edIntervaloPosEnvPesoApi", "1500"}, {"edIntervaloVerificaBal", "5000"},
      {"edPerArmzLog", "15"},           {"edZerarPesoLido", "0"},
      {"edIdBalanca", ""},              {"edtTimeOut", "3000"},
      {"edIntervaloMonit", "200"},      {"edQtdTentaLerPeso", "3"},
      {"edIntervaloTentativas", "1000"}, {"edMargemTolerancia", "0,0029"},
      {"edPesoMinimoApi", "0,005"},     {"edConsistirZeroMon", "2"},
      {"edCaracterTerminator", "#3"},   {"edIdIntegracao", ""},
      {"edUrlWebHook", ""},             {"edTokenWebHook", ""},
      {"edEndpointPeso", ""},           {"edEndpointStatus", ""}};
  for (const auto& [nome, texto] : campos) EXPECT_EQ(Texto(nome), texto) << nome;

  const std::pair<const char*, bool> caixas[] = {
      {"cbAtivarLogServ", true}, {"cbMonBalManuServ", false}, {"ckbAtivarLog", false},
      {"chbMonitorar", false},   {"cbCompararPesoAnt", false}};
  for (const auto& [nome, marcada] : caixas) EXPECT_EQ(Caixa(nome)->isChecked(), marcada) << nome;

  const std::pair<const char*, const char*> listas[] = {
      {"cmbBalanca", "balNenhum"}, {"cmbPortaSerial", ""},   {"cmbBaudRate", "9600"},
      {"cmbDataBits", "8"},        {"cmbParity", "none"},    {"cmbStopBits", "s1"},
      {"cmbHandShaking", "Nenhum"}};
  for (const auto& [nome, texto] : listas) EXPECT_EQ(Lista(nome)->currentText(), texto) << nome;

  // Opening only reads: no file exists afterwards.
  EXPECT_FALSE(LeArquivo().has_value());
}

// Unreadable or out-of-range numbers fall back to their defaults; the others are kept or
// reformatted.
TEST_F(JanelaCarga, NormalizaOsNumerosLidos) {
  GravaArquivo(
      "[Service]\r\nPorta=0\r\nIntervaloLeituraPesoMonitoraManual=-1\r\n"
      "IntervaloPosEnvioPesoAPI=0x10\r\nIntervaloVerificaBalanca=abc\r\n"
      "PeriodoArmazenamentoLog=$1F\r\nIntervaloZeraPesoAnterior=-5\r\n"
      "[Balanca]\r\nIntervaloMonitorarMs=0\r\nQtdTentativasLeituraErro=-5\r\n"
      "IntervaloTentativasLeitura=1,5\r\nMargemToleranciaPesoKG=1000\r\n"
      "PesoMinimoEnvioKG=0,0004\r\nTimeOutLePeso=0\r\nQtdConsistirPesoZeroMonitor=7\r\n");
  Abre();
  // The service port is kept as read, zero included, and so is the port of the running service.
  EXPECT_EQ(Texto("edPortaServ"), "0");
  EXPECT_EQ(janela->PortaServRun(), 0);
  // Expected: 0x10 is read as 16 and $1F as 31, while -1, abc, 0, -5 and 1,5 leave the defaults of
  // the first test. Decimals come back with ',' and '.' grouping: 1000 as 1.000,0000 and 0,0004 as
  // 0,000.
  const std::pair<const char*, const char*> esperados[] = {
      {"edIntervaloMonitorPesoManual", "300"}, {"edIntervaloPosEnvPesoApi", "16"},
      {"edIntervaloVerificaBal", "5000"},      {"edPerArmzLog", "31"},
      {"edZerarPesoLido", "0"},                {"edIntervaloMonit", "200"},
      {"edQtdTentaLerPeso", "3"},              {"edIntervaloTentativas", "1000"},
      {"edMargemTolerancia", "1.000,0000"},    {"edPesoMinimoApi", "0,000"},
      {"edtTimeOut", "3000"},                  {"edConsistirZeroMon", "7"}};
  for (const auto& [nome, texto] : esperados) EXPECT_EQ(Texto(nome), texto) << nome;
}

// Section and key names match in any letter case. AtivarLog and MonitorarBalancaManual accept true
// and s, CompararPesoAnterior accepts TRUE, and yes does not switch MonitorarBalanca on.
TEST_F(JanelaCarga, BooleanosSecoesEChavesSemCaixa) {
  GravaArquivo(
      "[SERVICE]\r\nativarlog=true\r\nMonitorarBalancaManual=s\r\n"
      "[balanca]\r\nATIVARLOGTXT=s\r\nMonitorarBalanca=yes\r\nCompararPesoAnterior=TRUE\r\n");
  Abre();
  EXPECT_TRUE(Caixa("cbAtivarLogServ")->isChecked());
  EXPECT_TRUE(Caixa("cbMonBalManuServ")->isChecked());
  EXPECT_FALSE(Caixa("ckbAtivarLog")->isChecked()) << "only a capital S switches the scale log on";
  EXPECT_FALSE(Caixa("chbMonitorar")->isChecked());
  EXPECT_TRUE(Caixa("cbCompararPesoAnt")->isChecked());

  // Each Abre reads the file again: N switches the service log off and a capital S switches the
  // scale log on.
  GravaArquivo("[Service]\r\nAtivarLog=N\r\n[Balanca]\r\nAtivarLogTxt=S\r\n");
  Abre();
  EXPECT_FALSE(Caixa("cbAtivarLogServ")->isChecked());
  EXPECT_TRUE(Caixa("ckbAtivarLog")->isChecked());
}

// The test expects an unknown model or parity to select nothing, an unknown baud rate to be added
// as an entry, 9 data bits and a port name to be shown as text, and stop bits 3 to select an empty
// entry at index 3.
TEST_F(JanelaCarga, ListasComValoresForaDasEntradas) {
  GravaArquivo(
      "[Balanca]\r\nModelo=40\r\nBaudRate=115200\r\nDataBits=9\r\nParity=7\r\nStopBits=3\r\n"
      "HandShake=2\r\nPorta=/dev/ttyUSB0\r\n");
  Abre();
  EXPECT_EQ(Lista("cmbBalanca")->currentIndex(), -1);
  EXPECT_EQ(Lista("cmbBaudRate")->currentText(), "115200");
  EXPECT_EQ(Lista("cmbBaudRate")->count(), 13);
  EXPECT_EQ(Lista("cmbDataBits")->currentText(), "9");
  EXPECT_EQ(Lista("cmbParity")->currentIndex(), -1);
  EXPECT_EQ(Lista("cmbStopBits")->currentIndex(), 3);
  EXPECT_EQ(Lista("cmbStopBits")->currentText(), "");
  EXPECT_EQ(Lista("cmbHandShaking")->currentText(), "RTS/CTS");
  EXPECT_EQ(Lista("cmbPortaSerial")->currentText(), "/dev/ttyUSB0");

  // After reopening, 12 entries show that the rate added by the previous file does not stay in the
  // list; model 36 selects balSiciliano.
  GravaArquivo("[Balanca]\r\nModelo=36\r\nBaudRate=57600\r\n");
  Abre();
  EXPECT_EQ(Lista("cmbBalanca")->currentText(), "balSiciliano");
  EXPECT_EQ(Lista("cmbBaudRate")->count(), 12) << "a listed rate adds no entry";
}

// Comment lines and unknown keys are skipped. Double or single quotes are taken off and the blanks
// inside them kept, blanks around key and value are dropped, and the value is split from its key
// at the first '=' only. An unclosed quote stays as text, and IdIntegracao under [Outra] is not
// taken.
TEST_F(JanelaCarga, TextosAspasBrancosEChavesDesconhecidas) {
  GravaArquivo(
      "; comentário\r\n[Balanca]\r\nDesconhecida=1\r\nIdBalanca=\"  abc  \"\r\n"
      "CaracterTerminator=\"   \"\r\n[Webhook]\r\nURL='http://x/a;b'\r\n"
      "Token = tok=en \r\nEndpointEnvioPeso=\"sem fecho\r\n"
      "EndpointEnvioStatus=Balan\xE7" "a\r\n[Outra]\r\nIdIntegracao=nao-e-daqui\r\n");
  Abre();
  EXPECT_EQ(Texto("edIdBalanca"), "  abc  ");
  EXPECT_EQ(Texto("edCaracterTerminator"), "#3") << "blanks only count as empty";
  EXPECT_EQ(Texto("edUrlWebHook"), "http://x/a;b");
  EXPECT_EQ(Texto("edTokenWebHook"), "tok=en");
  EXPECT_EQ(Texto("edEndpointPeso"), "\"sem fecho");
  EXPECT_EQ(Texto("edEndpointStatus"), "Balança") << "the file is Windows-1252";
  EXPECT_EQ(Texto("edIdIntegracao"), "");

  // A quoted value with more than blanks keeps its blanks, unlike the blank-only one above.
  GravaArquivo("[Balanca]\r\nCaracterTerminator=\" #13 \"\r\n");
  Abre();
  EXPECT_EQ(Texto("edCaracterTerminator"), " #13 ");
}

// A 70000-byte token must arrive in the field with no byte lost.
TEST_F(JanelaCarga, ValorLongoChegaInteiroAoCampo) {
  const std::string token(70000, 'k');
  GravaArquivo("[Webhook]\r\nToken=" + token + "\r\n");
  Abre();
  EXPECT_EQ(Texto("edTokenWebHook").size(), token.size());
}

}  // namespace
}  // namespace balvira::teste
