/*
 * The outbox keeps messages in an SQLite file, and each test gives it one in a fresh temporary
 * folder. Accepting a message assigns an id and a sequence number and builds the body through a
 * callback; delivery drops it, rejection sets it aside, and a full outbox refuses new ones.
 * Reopening the same file shows that pending entries and the sequence counter persist, and a
 * corrupt file is refused and left unchanged.
 */
#include "service/outbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "support/pasta_temporaria.h"
#include "util/errors.h"

namespace balvira::service {
namespace {

std::string Arquivo(const test::PastaTemporaria& pasta) {
  return (pasta.Caminho() / "outbox.sqlite").string();
}

// The callback receives the assigned id and sequence so the body can embed them, and Envio::Corpo
// holds the returned text.
Envio AceitaPeso(Outbox& o, const std::string& peso) {
  return o.Aceita("peso", [&](const std::string& id, int64_t seq) {
    return "{\"id\":\"" + id + "\",\"sequencia\":" + std::to_string(seq) + ",\"peso\":" + peso + "}";
  });
}

TEST(Outbox, OrdemIdsESequenciaQueCresceEntreAberturas) {
  test::PastaTemporaria pasta;
  std::string primeiroId;
  {
    Outbox o(Arquivo(pasta));
    const Envio a = AceitaPeso(o, "1.250");
    const Envio b = AceitaPeso(o, "2.000");
    // The id is a version-4 UUID in lowercase hex.
    EXPECT_TRUE(std::regex_match(a.Id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_NE(a.Id, b.Id);
    EXPECT_EQ(b.Sequencia, a.Sequencia + 1);
    EXPECT_EQ(a.Corpo, "{\"id\":\"" + a.Id + "\",\"sequencia\":" + std::to_string(a.Sequencia) + ",\"peso\":1.250}");
    primeiroId = a.Id;
    o.Entregue(b.Sequencia);  // the last number is delivered, yet never reused
  }
  // After reopening, only a is pending, because b was delivered.
  Outbox o(Arquivo(pasta));
  const auto antigo = o.MaisAntigo();
  ASSERT_TRUE(antigo);
  EXPECT_EQ(antigo->Id, primeiroId);
  EXPECT_EQ(antigo->Tipo, "peso");
  const Envio c = AceitaPeso(o, "3.000");
  // c's number is a's + 2: b's number is skipped even though b was delivered before the reopen.
  EXPECT_EQ(c.Sequencia, antigo->Sequencia + 2);
  o.Entregue(antigo->Sequencia);
  EXPECT_EQ(o.MaisAntigo()->Sequencia, c.Sequencia);
}

TEST(Outbox, RejeitadoFicaGuardadoEAFilaSegue) {
  test::PastaTemporaria pasta;
  Outbox o(Arquivo(pasta));
  const Envio a = AceitaPeso(o, "1");
  const Envio b = AceitaPeso(o, "2");
  // A rejected entry leaves the queue, so the oldest pending one is now b.
  o.Rejeita(a.Sequencia, 400, "campo invalido");
  EXPECT_EQ(o.MaisAntigo()->Sequencia, b.Sequencia);
  const SituacaoOutbox s = o.Situacao();
  EXPECT_EQ(s.Pendentes, 1);
  EXPECT_EQ(s.Rejeitados, 1);
  // The oldest acceptance time counts only pending entries, not rejected ones.
  EXPECT_EQ(s.AceitoMaisAntigoMs, b.AceitoMs);
  o.Entregue(b.Sequencia);
  EXPECT_FALSE(o.MaisAntigo());
  // With nothing pending, the oldest acceptance time is empty.
  EXPECT_FALSE(o.Situacao().AceitoMaisAntigoMs);
}

TEST(Outbox, CheioRecusaONovoSemPerderOsAntigos) {
  test::PastaTemporaria pasta;
  // The second argument caps pending entries at 2.
  Outbox o(Arquivo(pasta), 2);
  const Envio a = AceitaPeso(o, "1");
  AceitaPeso(o, "2");
  // The third is refused with an exception and counted as Recusados, and both earlier entries
  // stay.
  EXPECT_THROW(AceitaPeso(o, "3"), EDEDeException);
  const SituacaoOutbox s = o.Situacao();
  EXPECT_EQ(s.Pendentes, 2);
  EXPECT_EQ(s.Recusados, 1);
  EXPECT_EQ(o.MaisAntigo()->Id, a.Id);
  o.Entregue(a.Sequencia);
  // One delivery frees a place, so the same message is now accepted.
  EXPECT_NO_THROW(AceitaPeso(o, "3"));
}

TEST(Outbox, ArquivoCorrompidoRecusadoComONomeEIntacto) {
  test::PastaTemporaria pasta;
  const std::string arquivo = Arquivo(pasta);
  const std::string lixo(8192, 'x');
  std::ofstream(arquivo, std::ios::binary) << lixo;
  try {
    Outbox o(arquivo);
    FAIL() << "a corrupt store was opened";
  } catch (const EDEDeException& e) {
    // The error names the file path.
    EXPECT_NE(std::string(e.what()).find(arquivo), std::string::npos) << e.what();
  }
  std::ifstream in(arquivo, std::ios::binary);
  std::stringstream conteudo;
  conteudo << in.rdbuf();
  // The failed open left every byte of the file as it was.
  EXPECT_EQ(conteudo.str(), lixo);
}

}  // namespace
}  // namespace balvira::service
