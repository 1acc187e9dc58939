#pragma once
// What the window's tests share: message boxes that record their texts and answer from a
// script, a private folder for config.ini, and the window built on it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/dialogos.h"
#include "app/telaConfig.h"
#include "support/pasta_temporaria.h"

namespace balvira::teste {

class DialogosGravados final : public IDialogos {
 public:
  void Mensagem(const QString& texto) override { mensagens << texto; }
  bool PerguntaSimNao(const QString& texto) override {
    perguntas << texto;
    if (respostas.empty()) return true;
    const bool sim = respostas.front();
    respostas.pop_front();
    return sim;
  }
  void Erro(const QString& texto) override { erros << texto; }

  QStringList mensagens;
  QStringList perguntas;
  QStringList erros;
  std::deque<bool> respostas;  // Yes when the script runs out
};

// A config.ini that asks nothing on saving (a model is chosen) and sends the reload to `porta`.
inline std::string ConfigSemAvisos(uint16_t porta, const std::string& balancaExtra = "") {
  return "[Service]\r\nPorta=" + std::to_string(porta) + "\r\n[Balanca]\r\nModelo=1\r\n" +
         balancaExtra;
}

class JanelaTeste : public ::testing::Test {
 protected:
  // The window goes before its folder.
  ~JanelaTeste() override { janela.reset(); }

  std::string Caminho() const { return fPasta.Arquivo("config.ini"); }

  void GravaArquivo(const std::string& bytes) const {
    std::ofstream(Caminho(), std::ios::binary) << bytes;
  }
  std::optional<std::string> LeArquivo() const {
    std::ifstream arquivo(Caminho(), std::ios::binary);
    if (!arquivo) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(arquivo), {});
  }

  TfrmTelaConfig& Abre() {
    janela = std::make_unique<TfrmTelaConfig>(Caminho(), &dialogos);
    // A reload that finds nobody is refused at once; these bound anything else.
    janela->DefineLimitesRecarga({2000, 4000});
    return *janela;
  }

  template <class T>
  T* Controle(const char* nome) const {
    T* c = janela->findChild<T*>(QString::fromLatin1(nome));
    if (c == nullptr) throw std::runtime_error(std::string("controle ausente: ") + nome);
    return c;
  }
  QLineEdit* Campo(const char* nome) const { return Controle<QLineEdit>(nome); }
  QComboBox* Lista(const char* nome) const { return Controle<QComboBox>(nome); }
  QCheckBox* Caixa(const char* nome) const { return Controle<QCheckBox>(nome); }
  QString Texto(const char* nome) const { return Campo(nome)->text(); }

  void Salva() const { Controle<QPushButton>("btnSalvarConfig")->click(); }

  DialogosGravados dialogos;
  std::unique_ptr<TfrmTelaConfig> janela;

 private:
  test::PastaTemporaria fPasta{"balvira-app-"};
};

}  // namespace balvira::teste
