/*
 * Exercises LerConfig and GravarConfig against real files. Saving writes the keys in the order of
 * the ChavesConfig table, keeps unknown lines byte for byte, and writes out-of-range values
 * unchanged. Reading tolerates case, quotes, hex, garbage and a directory, and falls back to
 * per-key defaults. Refusals of text with line breaks, NUL or characters outside the code page
 * leave the file as it was. A UTF-16 LE file stays UTF-16 LE. The last group tests the window's
 * field conversions (InteiroOuPadrao, RealOuPadrao, LerBoolConfig).
 */
#include "util/config_ini.h"

#include <gtest/gtest.h>

#include <random>

#include "config_ini_fixture.h"
#include "util/codepage.h"

namespace balvira {
namespace {

using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// Saving

TEST_F(ConfigIni, ArquivoNovoRecebeAs32ChavesNaOrdemDaTabela) {
  // A missing file reads as the defaults. Saving the defaults into that new file must then give
  // exactly kArquivoPadrao, CRLF endings included.
  EsperaIguais(LerConfig(caminho_), ConfigBalvira{});
  GravarConfig(caminho_, ConfigBalvira{});
  EXPECT_EQ(LeArquivo(caminho_), kArquivoPadrao);

  // The table of captions lists the keys in the same order, section by section.
  std::string daTabela, doArquivo;
  // An empty section name never matches a table entry, so the first key always opens a header
  // line.
  std::string_view secao;
  for (const ChaveConfig& chave : ChavesConfig()) {
    // A header line is added only when the section changes, which mirrors a file where each
    // section appears once.
    if (chave.Secao != secao) daTabela += "[" + std::string(chave.Secao) + "]\n";
    secao = chave.Secao;
    daTabela += std::string(chave.Nome) + "\n";
  }
  // Splits kArquivoPadrao at each CRLF. For example, the first pass finds fim at 9 and takes
  // "[Service]", then resumes at 11. kArquivoPadrao ends with CRLF, so every line is found and the
  // loop stops when no CRLF remains.
  for (size_t i = 0, fim; (fim = kArquivoPadrao.find("\r\n", i)) != std::string::npos; i = fim + 2) {
    const std::string linha = kArquivoPadrao.substr(i, fim - i);
    // Headers are kept whole and key lines are cut at the first '='. For example, "BaudRate=9600"
    // becomes "BaudRate".
    doArquivo += (linha[0] == '[' ? linha : linha.substr(0, linha.find('='))) + "\n";
  }
  // Both lists must match in count and order, so adding a key to the table without updating the
  // expected file fails here.
  EXPECT_EQ(ChavesConfig().size(), 32u);
  EXPECT_EQ(daTabela, doArquivo);
}

// Runs the round trip once per decimal separator. The fixture destructor puts ',' back afterwards.
class ConfigIniSeparador : public ConfigIni, public ::testing::WithParamInterface<char> {};

TEST_P(ConfigIniSeparador, GravaTodasAsChavesELeDeVoltaIguais) {
  const char separador = GetParam();
  DefineSeparadores(separador);
  ConfigBalvira v;
  // Every field gets a value different from its default, and some are negative. A key that is
  // dropped, misnamed or written into the wrong section then shows up as a mismatch.
  v.PortaServico = -7;
  v.AtivarLog = false;
  v.MonitorarBalancaManual = true;
  v.IntervaloLeituraPesoMonitoraManual = 301;
  v.IntervaloPosEnvioPesoAPI = 1501;
  v.IntervaloVerificaBalanca = 5001;
  v.PeriodoArmazenamentoLog = 16;
  v.IntervaloZeraPesoAnterior = 7;
  v.Modelo = 40;
  v.Porta = "/dev/ttyUSB0";
  v.BaudRate = 115200;
  v.DataBits = 7;
  v.Parity = 2;
  v.StopBits = 3;
  v.HandShake = 1;
  v.AtivarLogTxt = true;
  v.MonitorarBalanca = true;
  // ';' and '=' inside the value show that writing and reading do not cut values at a comment or
  // equals sign. The non-ASCII characters must be stored in the file's 8-bit code page.
  v.IdBalanca = "Balança 1 ; = €";
  v.IntervaloMonitorarMs = 250;
  v.QtdTentativasLeituraErro = 5;
  v.IntervaloTentativasLeitura = 1200;
  v.MargemToleranciaPesoKG = 1234.56789;
  v.PesoMinimoEnvioKG = 0.00295;
  v.CompararPesoAnterior = true;
  v.TimeOutLePeso = 4000;
  v.QtdConsistirPesoZeroMonitor = 4;
  v.CaracterTerminator = "#13";
  v.IdIntegracao = "abc-123";
  v.URL = "http://127.0.0.1:8080/api?x=1&y=2";
  // A 5000-character value ending in "=;" checks that long values and trailing separators come
  // back whole.
  v.Token = std::string(5000, 't') + "=;";
  v.EndpointEnvioPeso = "/peso";
  v.EndpointEnvioStatus = "/status";

  GravarConfig(caminho_, v);
  EsperaIguais(LerConfig(caminho_), v);
  const ByteString arquivo = LeArquivo(caminho_);
  // The real is written with the separator in force and with all of its digits. With ',' this
  // gives "MargemToleranciaPesoKG=1234,56789".
  EXPECT_NE(arquivo.find("\r\nMargemToleranciaPesoKG=1234"s + separador + "56789\r\n"), std::string::npos);
  // Each non-ASCII character takes a single byte in the saved file, not a UTF-8 sequence.
  EXPECT_NE(arquivo.find("\r\nIdBalanca=Balan\347a 1 ; = \x80\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Separadores, ConfigIniSeparador, ::testing::Values(',', '.'));

TEST_F(ConfigIni, LinhasDesconhecidasSobrevivemByteAByteESalvarDuasVezesDaOMesmo) {
  ByteString original = kArquivoPadrao;
  // Inserts `extra` right after the first occurrence of `linha`. `linha` is expected to be in the
  // text, because a failed find would wrap the insert position.
  auto acrescentaApos = [&](std::string_view linha, std::string_view extra) {
    original.insert(original.find(linha) + linha.size(), extra);
  };
  // A section named [Outra] before the real ones holds keys named like real keys. It checks that
  // those keys are neither read nor rewritten. The same prefix also adds non-ASCII bytes, a lone
  // CR and LF-only endings.
  original.insert(0, "; instalador: n\xE3o editar\n[Outra]\r\nPorta=1\r\nAtivarLog=talvez\r\r\n");
  acrescentaApos("AtivarLog=S\r\n", "Desconhecida = fica\n; coment\xE1rio\r\t\r\n");
  // The std::string literal keeps the embedded NUL. A plain character pointer would stop at it.
  acrescentaApos("Parity=0\r\n", "SemIgual\rBin=\0\x01\xFF\n"s);
  // Leaves the last line without an ending, which a save must not add when it has nothing to
  // insert there.
  original += "[Fim]\r\nchave=sem fim de linha";
  EscreveArquivo(caminho_, original);

  // Saving what was just read changes no value, so the bytes must match. The second save shows
  // that repeated saves do not drift.
  GravarConfig(caminho_, LerConfig(caminho_));
  EXPECT_EQ(LeArquivo(caminho_), original);
  GravarConfig(caminho_, LerConfig(caminho_));
  EXPECT_EQ(LeArquivo(caminho_), original);
}

// Out-of-range values are written exactly as given. Only reading maps them back: TimeOutLePeso 0
// reads as 3000, IntervaloZeraPesoAnterior -5 as 0, PesoMinimoEnvioKG -1 as 0.005, and an empty
// terminator as "#3".
TEST_F(ConfigIni, GravarNuncaNormaliza) {
  ConfigBalvira v;
  v.TimeOutLePeso = 0;
  v.IntervaloZeraPesoAnterior = -5;
  v.PesoMinimoEnvioKG = -1;
  v.CaracterTerminator = "";
  GravarConfig(caminho_, v);
  const ByteString arquivo = LeArquivo(caminho_);
  for (const char* linha : {"\r\nTimeOutLePeso=0\r\n", "\r\nIntervaloZeraPesoAnterior=-5\r\n",
                            "\r\nPesoMinimoEnvioKG=-1\r\n", "\r\nCaracterTerminator=\r\n"})
    EXPECT_NE(arquivo.find(linha), std::string::npos) << linha;
  const ConfigBalvira lido = LerConfig(caminho_);
  EXPECT_EQ(lido.TimeOutLePeso, 3000);
  EXPECT_EQ(lido.IntervaloZeraPesoAnterior, 0);
  EXPECT_EQ(lido.PesoMinimoEnvioKG, 0.005);
  EXPECT_EQ(lido.CaracterTerminator, "#3");
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(ConfigIni, InteirosPadraoNormalizacaoEHexadecimal) {
  // A pointer to the int32_t member lets one loop check different keys. The cases show hex with
  // "0x", "0X" or "$". They show that IntervaloMonitorarMs maps zero or negative values to 200
  // while Porta accepts them. Anything outside int32_t, a value with trailing junk, or an empty
  // value falls back to the key's default.
  const struct {
    const char* secao;
    const char* chave;
    const char* guardado;
    int32_t ConfigBalvira::*campo;
    int32_t esperado;
  } casos[] = {
      {"Balanca", "IntervaloMonitorarMs", "0", &ConfigBalvira::IntervaloMonitorarMs, 200},
      {"Balanca", "IntervaloMonitorarMs", "-5", &ConfigBalvira::IntervaloMonitorarMs, 200},
      {"Balanca", "IntervaloMonitorarMs", "0x10", &ConfigBalvira::IntervaloMonitorarMs, 16},
      {"Balanca", "IntervaloMonitorarMs", "$1F", &ConfigBalvira::IntervaloMonitorarMs, 31},
      {"Balanca", "IntervaloMonitorarMs", "-0x10", &ConfigBalvira::IntervaloMonitorarMs, 200},
      {"Balanca", "TimeOutLePeso", "0", &ConfigBalvira::TimeOutLePeso, 3000},
      {"Balanca", "QtdConsistirPesoZeroMonitor", "9", &ConfigBalvira::QtdConsistirPesoZeroMonitor, 9},
      {"Service", "IntervaloZeraPesoAnterior", "-5", &ConfigBalvira::IntervaloZeraPesoAnterior, 0},
      {"Service", "IntervaloZeraPesoAnterior", "7", &ConfigBalvira::IntervaloZeraPesoAnterior, 7},
      {"Service", "PeriodoArmazenamentoLog", "-1", &ConfigBalvira::PeriodoArmazenamentoLog, 15},
      {"Service", "Porta", "0", &ConfigBalvira::PortaServico, 0},
      {"Service", "Porta", "-7", &ConfigBalvira::PortaServico, -7},
      {"Service", "Porta", "+8080", &ConfigBalvira::PortaServico, 8080},
      {"Service", "Porta", " \"42\" ", &ConfigBalvira::PortaServico, 42},
      {"Service", "Porta", "0XfF", &ConfigBalvira::PortaServico, 255},
      {"Service", "Porta", "-$10", &ConfigBalvira::PortaServico, -16},
      {"Service", "Porta", "-2147483648", &ConfigBalvira::PortaServico, INT32_MIN},
      {"Service", "Porta", "2147483647", &ConfigBalvira::PortaServico, INT32_MAX},
      {"Service", "Porta", "2147483648", &ConfigBalvira::PortaServico, 50994},
      {"Service", "Porta", "0x80000000", &ConfigBalvira::PortaServico, 50994},
      {"Service", "Porta", "99999999999999999999", &ConfigBalvira::PortaServico, 50994},
      {"Service", "Porta", "12abc", &ConfigBalvira::PortaServico, 50994},
      {"Service", "Porta", "1.5", &ConfigBalvira::PortaServico, 50994},
      {"Service", "Porta", "0x", &ConfigBalvira::PortaServico, 50994},
      {"Service", "Porta", "$", &ConfigBalvira::PortaServico, 50994},
      {"Service", "Porta", "--1", &ConfigBalvira::PortaServico, 50994},
      {"Service", "Porta", "0x-5", &ConfigBalvira::PortaServico, 50994},
      {"Service", "Porta", "", &ConfigBalvira::PortaServico, 50994},
      {"Balanca", "Modelo", "40", &ConfigBalvira::Modelo, 40},
      {"Balanca", "Parity", "-1", &ConfigBalvira::Parity, -1},
      {"Balanca", "StopBits", "3", &ConfigBalvira::StopBits, 3},
      {"Balanca", "BaudRate", "115200", &ConfigBalvira::BaudRate, 115200},
      {"Balanca", "DataBits", "0", &ConfigBalvira::DataBits, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.secao) + "/" + c.chave + "=" + c.guardado);
    // Builds a one-key file such as "[Service]\r\nPorta=0x80000000\r\n". That value is 2147483648,
    // one past INT32_MAX, so the read gives the default 50994.
    EXPECT_EQ(LerDe("["s + c.secao + "]\r\n" + c.chave + "=" + c.guardado + "\r\n").*c.campo, c.esperado);
  }
}

// Most flags read "S" or "true" in any case as true. AtivarLogTxt is true only for an uppercase
// "S". A present but empty value is false, while an absent key keeps the default (true for
// AtivarLog). Surrounding quotes are removed first, so "'s'" counts as "s".
TEST_F(ConfigIni, BooleanosEAExcecaoDeAtivarLogTxt) {
  const struct {
    const char* chave;
    const char* guardado;  // nullptr: key absent
    bool ConfigBalvira::*campo;
    bool esperado;
  } casos[] = {
      {"AtivarLog", "s", &ConfigBalvira::AtivarLog, true},
      {"AtivarLog", "true", &ConfigBalvira::AtivarLog, true},
      {"AtivarLog", "S", &ConfigBalvira::AtivarLog, true},
      {"AtivarLog", "N", &ConfigBalvira::AtivarLog, false},
      {"AtivarLog", "", &ConfigBalvira::AtivarLog, false},
      {"AtivarLog", nullptr, &ConfigBalvira::AtivarLog, true},
      {"MonitorarBalancaManual", "TrUe", &ConfigBalvira::MonitorarBalancaManual, true},
      {"MonitorarBalancaManual", "Sim", &ConfigBalvira::MonitorarBalancaManual, false},
      {"AtivarLogTxt", "S", &ConfigBalvira::AtivarLogTxt, true},
      {"AtivarLogTxt", "s", &ConfigBalvira::AtivarLogTxt, false},
      {"AtivarLogTxt", "TRUE", &ConfigBalvira::AtivarLogTxt, false},
      {"MonitorarBalanca", "1", &ConfigBalvira::MonitorarBalanca, false},
      {"MonitorarBalanca", "yes", &ConfigBalvira::MonitorarBalanca, false},
      {"MonitorarBalanca", "'s'", &ConfigBalvira::MonitorarBalanca, true},
      {"CompararPesoAnterior", "true", &ConfigBalvira::CompararPesoAnterior, true},
  };
  for (const auto& c : casos) {
    // nullptr leaves only the section header, so the key's default applies.
    const std::string linha = c.guardado ? std::string(c.chave) + "=" + c.guardado + "\r\n" : "";
    SCOPED_TRACE(c.chave + "="s + (c.guardado ? c.guardado : "(ausente)"));
    // These two keys belong to [Service]. Every other key in the table is under [Balanca].
    const bool doServico =
        std::string_view(c.chave) == "AtivarLog" || std::string_view(c.chave) == "MonitorarBalancaManual";
    EXPECT_EQ(LerDe((doServico ? "[Service]\r\n" : "[Balanca]\r\n") + linha).*c.campo, c.esperado);
  }
}

// The file accepts only the separator in force, so "0.5" under ',' falls back to 0.0029. Zero,
// negatives, nan, inf, overflow (1e400), grouping and empty values also fall back. An exponent and
// surrounding quotes are accepted, so "1,5e-3" reads 0.0015.
TEST_F(ConfigIni, ReaisComOSeparadorRegional) {
  const struct {
    char separador;
    const char* guardado;
    double esperado;
  } casos[] = {
      {',', "0,5", 0.5},      {',', "0.5", 0.0029},    {'.', "0.5", 0.5},       {'.', "0,5", 0.0029},
      {',', "0", 0.0029},     {',', "-1", 0.0029},     {',', "abc", 0.0029},    {',', "nan", 0.0029},
      {',', "inf", 0.0029},   {',', "1,5e-3", 0.0015}, {',', "\"0,25\"", 0.25}, {',', "1.000,5", 0.0029},
      {',', "1e400", 0.0029}, {',', "", 0.0029},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.separador + " "s + c.guardado);
    // The separator is changed per case without restoring it, because the fixture destructor
    // resets it to ','.
    DefineSeparadores(c.separador);
    EXPECT_EQ(LerDe("[Balanca]\r\nMargemToleranciaPesoKG="s + c.guardado + "\r\n").MargemToleranciaPesoKG,
              c.esperado);
  }
}

// The terminator falls back to "#3" when absent, empty, or only whitespace once quotes are
// removed. Quoted spaces around real content are kept (" #13 "), while unquoted ones are trimmed.
TEST_F(ConfigIni, TextosETerminador) {
  const struct {
    const char* guardado;  // nullptr: key absent
    const char* esperado;
  } terminadores[] = {
      {nullptr, "#3"},        {"", "#3"},         {"\"   \"", "#3"}, {"'\t'", "#3"}, {"#13", "#13"},
      {"\" #13 \"", " #13 "}, {"  #10  ", "#10"},
  };
  for (const auto& c : terminadores) {
    SCOPED_TRACE(c.guardado ? c.guardado : "(ausente)");
    const std::string linha = c.guardado ? "CaracterTerminator="s + c.guardado + "\r\n" : "";
    EXPECT_EQ(LerDe("[Balanca]\r\n" + linha).CaracterTerminator, c.esperado);
  }
  // A ';' inside the URL stays part of the value, and spaces and tabs around the Token are
  // trimmed. The single code-page byte in IdBalanca reads back as UTF-8 text. [Balanca] Porta is a
  // field apart from [Service] Porta.
  const ConfigBalvira lido = LerDe(
      "[Webhook]\r\nURL=http://h/x?a=1;b=2\r\nToken=  t0k3n\t\r\n"
      "[Balanca]\r\nPorta=COM3\r\nIdBalanca=Balan\347a\r\n");
  EXPECT_EQ(lido.URL, "http://h/x?a=1;b=2");
  EXPECT_EQ(lido.Token, "t0k3n");
  EXPECT_EQ(lido.Porta, "COM3");
  EXPECT_EQ(lido.IdBalanca, "Balança");
}

// With [Balanca] missing, every Balanca field keeps its default.
TEST_F(ConfigIni, SemSecaoBalancaNomesSemCaixaEPrimeiraOcorrencia) {
  const ConfigBalvira semBalanca = LerDe("[Service]\r\nPorta=8080\r\nAtivarLog=N\r\n");
  ConfigBalvira esperado;
  esperado.PortaServico = 8080;
  esperado.AtivarLog = false;
  EsperaIguais(semBalanca, esperado);

  // Section and key names match in any case, and the first of two equal keys wins (PORTA=1). The
  // second [Service] header is ignored, so its AtivarLog and IntervaloVerificaBalanca keep their
  // defaults.
  const ConfigBalvira repetido = LerDe(
      "[service]\r\nPORTA=1\r\nPorta=2\r\n"
      "[Service]\r\nAtivarLog=N\r\nIntervaloVerificaBalanca=77\r\n"
      "[BALANCA]\r\nporta=COM5\r\n");
  EXPECT_EQ(repetido.PortaServico, 1);
  EXPECT_TRUE(repetido.AtivarLog);
  EXPECT_EQ(repetido.IntervaloVerificaBalanca, 5000);
  EXPECT_EQ(repetido.Porta, "COM5");
}

TEST_F(ConfigIni, ArquivoRuimOuIlegivelDaOsPadroes) {
  // The fixed seed makes the 200000 random bytes the same on every run.
  std::mt19937 gerador(7);
  ByteString lixo(200000, '\0');
  for (char& b : lixo) b = static_cast<char>(gerador());
  EsperaIguais(LerDe(lixo), ConfigBalvira{});
  // A UTF-16 LE byte-order mark followed by a single odd byte. The std::string literal keeps the
  // NUL.
  EsperaIguais(LerDe("\xFF\xFE\x00"s), ConfigBalvira{});
  fs::remove(caminho_);
  // A directory in place of the file must also read as the defaults, not throw.
  fs::create_directory(caminho_);
  EsperaIguais(LerConfig(caminho_), ConfigBalvira{});
}

// ---------------------------------------------------------------------------------------------
// Refusals

TEST_F(ConfigIni, TextoComQuebraDeLinhaOuNulNaoGravaNada) {
  // Each text field is paired with the caption that must appear in its refusal message.
  const struct {
    std::string ConfigBalvira::*campo;
    const char* legenda;
  } textos[] = {
      {&ConfigBalvira::Porta, "Porta Serial"},
      {&ConfigBalvira::IdBalanca, "ID Balança"},
      {&ConfigBalvira::CaracterTerminator, "Caracter Terminator"},
      {&ConfigBalvira::IdIntegracao, "ID Integração"},
      {&ConfigBalvira::URL, "URL Base"},
      {&ConfigBalvira::Token, "Token Autenticação"},
      {&ConfigBalvira::EndpointEnvioPeso, "Endpoint para Envio do Peso"},
      {&ConfigBalvira::EndpointEnvioStatus, "Endpoint para Envio do Status"},
  };
  // The first value tries to slip a second key line into the file. The others are a lone LF, a
  // lone CR and an embedded NUL, which the std::string literal keeps.
  const std::string invalidos[] = {"http://x\r\nToken=injetado", "a\nb", "a\rb", "a\0b"s};
  // Checks both cases: an existing file must keep its bytes, and a missing one must not be created
  // by a refused save.
  for (const bool existe : {true, false}) {
    if (existe)
      EscreveArquivo(caminho_, "[Webhook]\nURL=antiga\n");
    else
      fs::remove(caminho_);
    for (const auto& t : textos) {
      for (const auto& invalido : invalidos) {
        SCOPED_TRACE(t.legenda);
        ConfigBalvira v;
        v.*t.campo = invalido;
        EsperaRecusa(v, "O campo \""s + t.legenda + "\" contém quebra de linha ou caractere inválido.");
      }
    }
  }
}

// Characters the 8-bit file cannot hold are refused with their own message, and so is text that is
// not even valid UTF-8. The existing file must keep its old IdBalanca line.
TEST_F(ConfigIni, TextoForaDoCodigoDePaginaNaoGravaNada) {
  EscreveArquivo(caminho_, "[Balanca]\r\nIdBalanca=antiga\r\n");
  const struct {
    std::string ConfigBalvira::*campo;
    const char* valor;
    const char* legenda;
  } casos[] = {
      {&ConfigBalvira::IdBalanca, "Wrocław", "ID Balança"},
      {&ConfigBalvira::Token, "😀", "Token Autenticação"},
      {&ConfigBalvira::URL, "http://\xFF", "URL Base"},  // not even UTF-8
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.legenda);
    ConfigBalvira v;
    v.*c.campo = c.valor;
    EsperaRecusa(
        v, "O campo \""s + c.legenda + "\" contém caracteres que não podem ser gravados no config.ini.");
  }
}

TEST_F(ConfigIni, ArquivoUtf16LeGuardaQualquerCaractereEContinuaUtf16) {
  const ByteString original =
      "\xFF\xFE"s + TextoParaUtf16Le("; mantido ł\r\n[Balanca]\r\nIdBalanca=Łódź\r\n").value();
  EscreveArquivo(caminho_, original);
  ConfigBalvira v = LerConfig(caminho_);
  EXPECT_EQ(v.IdBalanca, "Łódź");
  // UTF-16 can hold any character, so this emoji is accepted here while an 8-bit file refuses it.
  v.Token = "😀 token";
  GravarConfig(caminho_, v);

  const ByteString gravado = LeArquivo(caminho_);
  ASSERT_TRUE(gravado.starts_with("\xFF\xFE"));
  // An even size means the whole file is UTF-16 code units, with no stray byte.
  EXPECT_EQ(gravado.size() % 2, 0u);
  const std::string texto = Utf16LeParaTexto(gravado.substr(2));
  EXPECT_TRUE(texto.starts_with("; mantido ł\r\n[Balanca]\r\n")) << texto;
  EXPECT_NE(texto.find("\r\nToken=😀 token\r\n"), std::string::npos);
  EsperaIguais(LerConfig(caminho_), v);

  v.URL = "a\nb";
  // The newline refusal still applies to UTF-16 files.
  EsperaRecusa(v, "O campo \"URL Base\" contém quebra de linha ou caractere inválido.");
}

// ---------------------------------------------------------------------------------------------
// Replacing the file

TEST_F(ConfigIni, FalhaAoSubstituirDeixaOArquivoAntigo) {
  // The directory chain does not exist, so the save must throw "Unable to write to" with this
  // exact path.
  const std::string semPasta = (pasta_ / "nao" / "existe" / "config.ini").string();
  try {
    GravarConfig(semPasta, ConfigBalvira{});
    ADD_FAILURE() << "saved into a missing directory";
  } catch (const EDEDeException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + semPasta);
  }

  // A directory at the target path must make the save fail and survive it.
  fs::create_directory(caminho_);
  EsperaRecusa(ConfigBalvira{}, "Unable to write to " + caminho_);
  EXPECT_TRUE(fs::is_directory(caminho_));
}

// ---------------------------------------------------------------------------------------------
// The window's field conversions

TEST(ConversoesDosCampos, InteiroSoDecimal) {
  const struct {
    const char* texto;
    int32_t esperado;
  } casos[] = {
      {"123", 123},       {"-5", -5},  {"+7", 7},   {"0", 0},    {"-2147483648", INT32_MIN},
      {"2147483648", 99}, {"", 99},    {"abc", 99}, {"1,5", 99}, {"0x10", 99},
      {"$10", 99},        {"12 ", 99},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(InteiroOuPadrao(c.texto, 99), c.esperado);
  }
}

// Unlike the file, the window accepts grouping by the other character in groups of three. So
// "12.345.678,5" reads 12345678.5 under ',', while "10.00" is refused because its group is not
// three digits.
TEST(ConversoesDosCampos, RealComSeparadorRegionalEAgrupamentoDaTela) {
  const struct {
    char separador;
    const char* texto;
    double esperado;
  } casos[] = {
      {',', "1.000,0000", 1000.0}, {',', "0,0029", 0.0029}, {',', "12.345.678,5", 12345678.5},
      {',', "10.00", -1},          {',', "0.5", -1},        {',', "", -1},
      {',', "1,2,3", -1},          {',', "nan", -1},        {'.', "1,000.5", 1000.5},
      {'.', "0.5", 0.5},           {'.', "0,5", -1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.separador + " "s + c.texto);
    DefineSeparadores(c.separador);
    EXPECT_EQ(RealOuPadrao(c.texto, -1), c.esperado);
  }
  // A plain TEST has no fixture destructor, so the separator is put back here.
  DefineSeparadores(',');
}

// LerBoolConfig accepts "S" or "s" and "true" in any case, with no padding. BoolParaSN writes only
// an uppercase S or N.
TEST(ConversoesDosCampos, Booleanos) {
  for (const char* verdadeiro : {"S", "s", "TRUE", "true", "TrUe"})
    EXPECT_TRUE(LerBoolConfig(verdadeiro)) << verdadeiro;
  for (const char* falso : {"N", "", "1", "yes", "Sim", " S", "TRUE "})
    EXPECT_FALSE(LerBoolConfig(falso)) << falso;
  EXPECT_EQ(BoolParaSN(true), "S");
  EXPECT_EQ(BoolParaSN(false), "N");
}

}  // namespace
}  // namespace balvira
