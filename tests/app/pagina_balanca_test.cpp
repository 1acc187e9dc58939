// The scale test page against a simulated scale on a pseudo-terminal: activation with the
// settings on screen, reads and what they show, prices, monitoring through the window's
// timer, the port search, the hidden self-checkout buttons and closing.

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "device/DEDeDevice.h"
#include "janela_teste.h"
#include "scale/DEDeBAL.h"
#include "scale/DEDeBALModelo.h"
#include "support/pty_scale.h"
#include "util/decimal.h"

namespace balvira::teste {
namespace {

using test::PtyScale;
using enum TDEDeBALModelo;

const std::string kENQ(1, '\x05');
const std::string kSTX(1, '\x02');
const std::string kETX(1, '\x03');

std::string QuadroFilizola(const std::string& campo) { return kSTX + campo + kETX; }

// Restores the process-wide separator however the test ends.
class SeparadorDoProcesso {
 public:
  explicit SeparadorDoProcesso(char separador) : fAnterior(SeparadorDecimal()) {
    DefineSeparadorDecimal(separador);
  }
  ~SeparadorDoProcesso() { DefineSeparadorDecimal(fAnterior); }
  SeparadorDoProcesso(const SeparadorDoProcesso&) = delete;
  SeparadorDoProcesso& operator=(const SeparadorDoProcesso&) = delete;

 private:
  char fAnterior;
};

class PaginaBalanca : public JanelaTeste {
 protected:
  // The window goes before the scale it holds open.
  ~PaginaBalanca() override { janela.reset(); }

  // A fresh window with `modelo` on the simulated scale; reads wait 300 ms.
  TfrmTelaConfig& AbreCom(TDEDeBALModelo modelo) {
    Abre();
    Lista("cmbBalanca")->setCurrentIndex(static_cast<int>(modelo));
    Lista("cmbPortaSerial")->setEditText(QString::fromStdString(escala.Port()));
    Campo("edtTimeOut")->setText(QStringLiteral("300"));
    return *janela;
  }
  void AtivaCom(TDEDeBALModelo modelo) {
    AbreCom(modelo);
    Clica("btnConectar");
    ASSERT_TRUE(dialogos.erros.isEmpty()) << dialogos.erros.join(" | ").toStdString();
    ASSERT_TRUE(Balanca().Ativo());
  }

  void Clica(const char* nome) const { Controle<QAbstractButton>(nome)->click(); }
  TDEDeBAL& Balanca() const { return janela->ComponenteBalanca(); }
  QString Peso() const { return Controle<QLabel>("sttPeso")->text(); }
  QString Resposta() const { return Controle<QLabel>("sttResposta")->text(); }
  QPlainTextEdit* Memo() const { return Controle<QPlainTextEdit>("Memo1"); }
  QString Mensagem() const { return Memo()->toPlainText(); }

  // The page's controls as activation leaves them (or as they start, when not active).
  void EsperaControles(bool ativa) const {
    EXPECT_EQ(Controle<QPushButton>("btnLerPeso")->isEnabled(), ativa);
    EXPECT_EQ(Campo("edPrecoKg")->isEnabled(), ativa);
    EXPECT_EQ(Controle<QPushButton>("btEnviarPrecoKg")->isEnabled(), ativa);
    EXPECT_EQ(Controle<QFrame>("pnConfig")->isEnabled(), !ativa);
    EXPECT_EQ(Controle<QPushButton>("btnConectar")->isEnabled(), !ativa);
    EXPECT_EQ(Controle<QPushButton>("btnConectar")->isHidden(), ativa);
    EXPECT_EQ(Controle<QPushButton>("btnDesconectar")->isEnabled(), ativa);
    EXPECT_EQ(Controle<QPushButton>("btnDesconectar")->isHidden(), !ativa);
  }

  PtyScale escala;
};

// The window blocks while the scale answers: the busy cursor shows for that time only, also
// when the read fails.
TEST_F(PaginaBalanca, CursorOcupadoSoDuranteALeitura) {
  AtivaCom(balFilizola);
  std::vector<bool> ocupadoNoEvento;
  const auto doJanela = Balanca().OnLePeso();
  Balanca().SetOnLePeso([&](double peso, const ByteString& resposta) {
    const QCursor* cursor = QApplication::overrideCursor();
    ocupadoNoEvento.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
    doJanela(peso, resposta);
  });
  escala.Answer(kENQ, QuadroFilizola("00125"));
  Clica("btnLerPeso");
  escala.Answer(kENQ, "");
  Clica("btnLerPeso");
  EXPECT_EQ(ocupadoNoEvento, (std::vector<bool>{true, true}));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The list opens wide enough for its longest entry, and the search leaves no busy cursor.
TEST_F(PaginaBalanca, ListaDePortasLargaComoAMaiorEntrada) {
  AbreCom(balFilizola);
  Clica("btSearchPorts");
  QComboBox* portas = Lista("cmbPortaSerial");
  ASSERT_GE(portas->count(), 2);
  const QFontMetrics medidas(portas->view()->font());
  int maior = 0;
  for (int i = 0; i < portas->count(); ++i) maior = std::max(maior, medidas.horizontalAdvance(portas->itemText(i)));
  EXPECT_GT(portas->view()->minimumWidth(), maior);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PaginaBalanca, LeituraFilizolaMostraPesoRespostaEMensagem) {
  escala.Answer(kENQ, QuadroFilizola("00125"));
  AtivaCom(balFilizola);

  Clica("btnLerPeso");
  EXPECT_EQ(Peso(), "0,125");
  EXPECT_EQ(Resposta(), "#2 0 0 1 2 5 #3 ");
  EXPECT_EQ(Mensagem(), "Leitura OK !");
  EXPECT_EQ(escala.Received(), kENQ);
  EXPECT_TRUE(Balanca().Ativo());  // the read leaves an active page active
  EXPECT_TRUE(dialogos.erros.isEmpty());

  // The weight on screen follows the process-wide separator, not the regional one.
  const SeparadorDoProcesso ponto('.');
  Clica("btnLerPeso");
  EXPECT_EQ(Peso(), "0.125");
}

TEST_F(PaginaBalanca, CodigosDaLeituraEscolhemAMensagem) {
  struct Caso {
    std::string resposta;  // empty: the scale stays silent
    const char* peso;
    const char* mensagem;
  };
  const Caso casos[] = {
      {QuadroFilizola("IIIII"), "-1,000", "Peso Instavel ! \nTente Nova Leitura"},
      {QuadroFilizola("SSSSS"), "-10,000", "Sobrepeso !"},
      {QuadroFilizola("NNNNN"), "-2,000", "Peso Negativo !"},
      {QuadroFilizola("XXXXX"), "0,000", "TimeOut !\nColoque o produto sobre a Balança!"},
      // A negative weight that is no status code: by its truncation.
      {QuadroFilizola("-00500"), "-0,500", "TimeOut !\nColoque o produto sobre a Balança!"},
      {QuadroFilizola("-01500"), "-1,500", "Peso Instavel ! \nTente Nova Leitura"},
      // No answer: the read error says why, and an earlier text must not stay.
      {"", "-9,000", "Erro de leitura: nenhuma resposta dentro do tempo de espera"},
  };
  AtivaCom(balFilizola);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.peso);
    escala.Answer(kENQ, c.resposta);
    Memo()->setPlainText(QStringLiteral("Leitura OK !"));
    Clica("btnLerPeso");
    EXPECT_EQ(Peso(), c.peso);
    EXPECT_EQ(Mensagem(), QString::fromUtf8(c.mensagem));
  }
  EXPECT_TRUE(dialogos.erros.isEmpty());
}

TEST_F(PaginaBalanca, PrecoToledoComACKeNAKERecusado) {
  const std::string quadro = kSTX + "001234" + kETX;
  AtivaCom(balToledo);
  Campo("edPrecoKg")->setText(QStringLiteral("12,34"));

  escala.Answer(quadro, "\x06");
  Clica("btEnviarPrecoKg");
  escala.Answer(quadro, "\x15");
  Clica("btEnviarPrecoKg");
  EXPECT_EQ(Mensagem(), "Preço/Kg enviado com sucesso\nErro ao enviar Preço/Kg");
  EXPECT_EQ(escala.Received(), quadro + quadro);

  // An explicit 0 is a price.
  escala.Answer(kSTX + "000000" + kETX, "\x06");
  Campo("edPrecoKg")->setText(QStringLiteral("0"));
  Clica("btEnviarPrecoKg");
  EXPECT_EQ(escala.Received(), quadro + quadro + kSTX + "000000" + kETX);
  ASSERT_TRUE(dialogos.erros.isEmpty()) << dialogos.erros.join(" | ").toStdString();

  // Six digits of hundredths cannot hold it, and an empty or non-numeric field is no price:
  // refused before anything goes out.
  const QString antes = Mensagem();
  const size_t recebidos = escala.Received().size();
  for (const QString& texto : {QStringLiteral("12.345,67"), QString(), QStringLiteral("abc")}) {
    dialogos.erros.clear();
    Campo("edPrecoKg")->setText(texto);
    Clica("btEnviarPrecoKg");
    EXPECT_EQ(dialogos.erros, QStringList{"Preço/Kg inválido: " + texto + ". Informe um valor entre 0 e 9999,99."});
    EXPECT_EQ(Mensagem(), antes);
  }
  EXPECT_FALSE(escala.WaitReceived(recebidos + 1, 300));
  EXPECT_TRUE(Balanca().Ativo());
}

TEST_F(PaginaBalanca, PrecoEmModeloSemAFuncaoMostraOErroEFicaAtiva) {
  AtivaCom(balFilizola);
  Memo()->setPlainText(QStringLiteral("antes"));
  Clica("btEnviarPrecoKg");
  EXPECT_EQ(dialogos.erros, QStringList{"Modelo Filizola não possui essa funcionalidade"});
  EXPECT_EQ(Mensagem(), "antes");
  EXPECT_TRUE(Balanca().Ativo());
  EsperaControles(true);
}

TEST_F(PaginaBalanca, CarregarEClicarPassamMonitorarAoComponente) {
  for (const char* valor : {"S", "N"}) {
    SCOPED_TRACE(valor);
    GravaArquivo(ConfigSemAvisos(50994, std::string("MonitorarBalanca=") + valor + "\r\n"));
    Abre();
    EXPECT_EQ(Balanca().MonitorarBalanca(), std::string(valor) == "S");
  }
  // Either box sets it to the state of "Monitorar a Balança"; the other box's state is unused.
  Caixa("chbMonitorar")->setChecked(true);
  EXPECT_TRUE(Balanca().MonitorarBalanca());
  Balanca().SetMonitorarBalanca(false);
  Caixa("cbMonBalManuServ")->click();
  EXPECT_TRUE(Balanca().MonitorarBalanca());
  Caixa("chbMonitorar")->click();
  EXPECT_FALSE(Balanca().MonitorarBalanca());
}

TEST_F(PaginaBalanca, MonitoramentoAtualizaPelasBatidasDoTimer) {
  GravaArquivo(ConfigSemAvisos(50994, "MonitorarBalanca=S\r\n"));
  AtivaCom(balFilizola);
  ASSERT_TRUE(Balanca().Timer().Enabled());

  escala.SendEvery(QuadroFilizola("00250"), 100);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Peso() == "0,250"; }, 10000)) << Peso().toStdString();
  EXPECT_EQ(Mensagem(), "Leitura OK !");
  EXPECT_EQ(Resposta().left(16), "#2 0 0 2 5 0 #3 ");
  escala.StopSending();

  // Later ticks keep reading.
  escala.SendEvery(QuadroFilizola("00375"), 100);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Peso() == "0,375"; }, 10000)) << Peso().toStdString();
  escala.StopSending();
  EXPECT_EQ(escala.Received(), "");  // monitoring never asks
  EXPECT_TRUE(dialogos.erros.isEmpty());

  // The box sits on the disabled settings panel now; a change of its state still reaches the
  // running timer. "Desativar" stops it for good.
  Caixa("chbMonitorar")->setChecked(false);
  EXPECT_FALSE(Balanca().Timer().Enabled());
  Caixa("chbMonitorar")->setChecked(true);
  EXPECT_TRUE(Balanca().Timer().Enabled());
  Clica("btnDesconectar");
  EXPECT_FALSE(Balanca().Timer().Enabled());
}

TEST_F(PaginaBalanca, ControlesAoAtivarEDesativar) {
  AbreCom(balFilizola);
  EsperaControles(false);
  Clica("btnConectar");
  EsperaControles(true);
  EXPECT_TRUE(Balanca().Device().Ativo());
  EXPECT_TRUE(Controle<QPushButton>("btnSalvarConfig")->isEnabled());
  Clica("btnDesconectar");
  EsperaControles(false);
  EXPECT_FALSE(Balanca().Ativo());
  EXPECT_FALSE(Balanca().Device().Ativo());
  EXPECT_TRUE(dialogos.erros.isEmpty());
}

TEST_F(PaginaBalanca, AtivacaoComErroDeixaAPaginaInativa) {
  struct Caso {
    const char* lista;
    std::function<void(QComboBox*)> prepara;
    const char* erro;           // nullptr: any message
    bool recusadaAntesDeMudar;  // the component's model is untouched
  };
  const Caso casos[] = {
      {"cmbPortaSerial", [](QComboBox* l) { l->setEditText(""); }, "Porta não definida", true},
      {"cmbPortaSerial", [](QComboBox* l) { l->setEditText("   "); }, "Porta não definida", true},
      {"cmbPortaSerial", [](QComboBox* l) { l->setEditText("/dev/balvira-sem-porta"); }, nullptr,
       false},
      {"cmbStopBits", [](QComboBox* l) { l->setCurrentIndex(3); },
       "Selecione um valor válido em \"Stop Bits\".", true},
      {"cmbParity", [](QComboBox* l) { l->setCurrentIndex(-1); },
       "Selecione um valor válido em \"Parity\".", true},
      {"cmbHandShaking", [](QComboBox* l) { l->setCurrentIndex(-1); },
       "Selecione um valor válido em \"Handshaking\".", true},
      {"cmbDataBits", [](QComboBox* l) { l->setCurrentIndex(-1); },
       "'' is not a valid integer value", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.lista << " " << (c.erro ? c.erro : "porta inexistente"));
    dialogos.erros.clear();
    AbreCom(balFilizola);
    c.prepara(Lista(c.lista));
    Clica("btnConectar");
    ASSERT_EQ(dialogos.erros.size(), 1);
    if (c.erro != nullptr) {
      EXPECT_EQ(dialogos.erros.front(), QString::fromUtf8(c.erro));
    }
    EXPECT_FALSE(dialogos.erros.front().isEmpty());
    EXPECT_FALSE(Balanca().Ativo());
    EXPECT_FALSE(Balanca().Device().Ativo());
    if (c.recusadaAntesDeMudar) {
      EXPECT_EQ(Balanca().Modelo(), balNenhum);
    }
    EsperaControles(false);
  }
}

TEST_F(PaginaBalanca, BuscaDePortasTerminaComAsFixasEMantemOTexto) {
  Abre();
  QComboBox* portas = Lista("cmbPortaSerial");
  portas->setEditText(QStringLiteral("/dev/minha-porta"));
  Controle<QToolButton>("btSearchPorts")->click();
  ASSERT_GE(portas->count(), 2);
  EXPECT_EQ(portas->itemText(portas->count() - 2), "LPT1");
  EXPECT_EQ(portas->itemText(portas->count() - 1), "TCP:192.168.0.31:9100");
  EXPECT_EQ(portas->findText(QStringLiteral("TCP:192.168.0.10:9600")), -1);  // the list was replaced
  EXPECT_EQ(portas->currentText(), "/dev/minha-porta");
  EXPECT_LE(dialogos.erros.size(), 1);  // at most the first failing search
}

TEST_F(PaginaBalanca, BotoesDeAutoatendimentoSoNoToledo) {
  AtivaCom(balToledo);
  for (const char* botao : {"btAtivarTara", "btDesativarTara", "btZerarDispositivo",
                            "btLigarDisplay", "btDesligarDisplay"})
    Clica(botao);
  EXPECT_TRUE(escala.WaitReceived(5, 5000));
  EXPECT_EQ(escala.Received(), "TTZLL");
  EXPECT_TRUE(dialogos.erros.isEmpty());

  Clica("btnDesconectar");
  Lista("cmbBalanca")->setCurrentIndex(static_cast<int>(balFilizola));
  Clica("btnConectar");
  Clica("btZerarDispositivo");
  EXPECT_FALSE(escala.WaitReceived(6, 300));
  EXPECT_TRUE(dialogos.erros.isEmpty());
}

TEST_F(PaginaBalanca, FecharAJanelaFechaAPorta) {
  AtivaCom(balFilizola);
  TDEDeDevice outro;
  outro.SetPorta(escala.Port());
  EXPECT_ANY_THROW(outro.Ativar());  // the page holds the port

  janela->show();
  EXPECT_TRUE(janela->close());
  EXPECT_FALSE(Balanca().Ativo());
  EXPECT_NO_THROW(outro.Ativar());
  EXPECT_TRUE(outro.Ativo());
}

}  // namespace
}  // namespace balvira::teste
