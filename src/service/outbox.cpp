/*
 * Keeps posts in a SQLite table so they outlive the process: Aceita inserts a row inside an
 * immediate transaction, MaisAntigo returns the pending row with the lowest sequence, and Entregue
 * deletes it or Rejeita flags it so it stops counting as pending. The constructor opens the file,
 * switches on WAL with full sync, runs a quick integrity check and creates the table and index
 * before anything else. Aceita, MaisAntigo, Entregue, Rejeita and Situacao each hold trava_ around
 * their statements. Comando wraps one prepared statement and finalises it when it goes out of
 * scope; it and Executa raise EDEDeException on SQLite errors.
 */
#include "service/outbox.h"

#include <sqlite3.h>

#include <chrono>
#include <utility>

#include "service/uuid.h"
#include "util/errors.h"

namespace balvira::service {
namespace {

int64_t AgoraUnixMs() {
  using namespace std::chrono;
  // Wall-clock Unix milliseconds, stored as aceito_ms; StatusJson later subtracts it from
  // system_clock time to get an age, so both sides must use this clock.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A prepared statement that finalises itself.
class Comando {
 public:
  Comando(sqlite3* db, const char* sql) : db_(db) {
    // Length -1 makes SQLite read up to the terminating NUL; only the first statement is prepared,
    // which is why the multi-statement schema goes through Executa instead.
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
      throw EDEDeException(sqlite3_errmsg(db));
  }
  ~Comando() { sqlite3_finalize(st_); }
  // Copies are deleted because two copies would finalise the same statement twice.
  Comando(const Comando&) = delete;
  Comando& operator=(const Comando&) = delete;

  Comando& Texto(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view may die before Passo runs.
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Comando& Inteiro(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  // True while there is a row.
  bool Passo() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any other code, such as SQLITE_BUSY after the busy timeout or a constraint violation, raises
    // with the connection's message.
    throw EDEDeException(sqlite3_errmsg(db_));
  }
  int64_t ColunaInteiro(int i) { return sqlite3_column_int64(st_, i); }
  std::string ColunaTexto(int i) {
    const auto* p = sqlite3_column_text(st_, i);
    // A NULL column gives a null pointer, returned as an empty string.
    return p ? reinterpret_cast<const char*>(p) : "";
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

// AUTOINCREMENT keeps sequence numbers from being handed out again after rows are deleted. The
// index on (rejeitado, sequencia) serves the pending count and the oldest-pending lookup.
constexpr const char* kEsquema =
    "CREATE TABLE IF NOT EXISTS envios("
    " sequencia INTEGER PRIMARY KEY AUTOINCREMENT,"
    " id TEXT NOT NULL UNIQUE,"
    " tipo TEXT NOT NULL,"
    " corpo TEXT NOT NULL,"
    " aceito_ms INTEGER NOT NULL,"
    " rejeitado INTEGER NOT NULL DEFAULT 0,"
    " status_resposta INTEGER,"
    " resposta TEXT);"
    "CREATE INDEX IF NOT EXISTS envios_pendentes ON envios(rejeitado, sequencia);";

}  // namespace

Outbox::Outbox(std::string arquivo, int64_t limite) : arquivo_(std::move(arquivo)), limite_(limite) {
  try {
    // When opening fails SQLite may still return a handle that carries the error text; a null
    // handle means none could be allocated.
    if (sqlite3_open_v2(arquivo_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
      throw EDEDeException(db_ ? sqlite3_errmsg(db_) : "out of memory");
    // Lock conflicts are retried for up to five seconds before a statement fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
    Executa("PRAGMA journal_mode=WAL");
    Executa("PRAGMA synchronous=FULL");
    // quick_check answers a single "ok" row for a sound file; otherwise its first row, which
    // describes a problem, becomes the error message.
    const std::string verificacao = [&] {
      Comando c(db_, "PRAGMA quick_check");
      return c.Passo() ? c.ColunaTexto(0) : std::string("no answer");
    }();
    if (verificacao != "ok") throw EDEDeException(verificacao);
    Executa(kEsquema);
  } catch (const EDEDeException& e) {
    // Closes whatever was opened and adds the file name to the reason.
    sqlite3_close(db_);
    db_ = nullptr;
    throw EDEDeException("Armazenamento de envios ilegível: " + arquivo_ + ": " + e.what());
  }
}

Outbox::~Outbox() { sqlite3_close(db_); }

void Outbox::Executa(const char* sql) {
  char* erro = nullptr;
  // sqlite3_exec runs every statement in sql; the message it allocates is copied and freed before
  // throwing.
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
    const std::string texto = erro ? erro : sqlite3_errmsg(db_);
    sqlite3_free(erro);
    throw EDEDeException(texto);
  }
}

// First column of the first row, or 0 when there is no row. It takes no lock because its callers
// already hold trava_, which is not recursive.
int64_t Outbox::Conta(const char* sql) const {
  Comando c(db_, sql);
  return c.Passo() ? c.ColunaInteiro(0) : 0;
}

Envio Outbox::Aceita(std::string_view tipo, const MontaCorpo& corpo) {
  std::lock_guard lock(trava_);
  // Rejected rows do not count toward the limit. With limite_ 100000 and 100000 pending, the next
  // post is refused and recusados_ grows.
  if (Conta("SELECT count(*) FROM envios WHERE rejeitado = 0") >= limite_) {
    ++recusados_;
    throw EDEDeException("Armazenamento de envios cheio (" + std::to_string(limite_) +
                         " pendentes): envio recusado");
  }
  Envio e;
  e.Id = NovoUuid();
  e.Tipo = std::string(tipo);
  e.AceitoMs = AgoraUnixMs();
  // IMMEDIATE takes the write lock up front, so the insert and the body update commit together or
  // not at all.
  Executa("BEGIN IMMEDIATE");
  try {
    // The row is inserted with an empty body first because the body needs the id and the sequence,
    // and the sequence exists only after the insert.
    Comando(db_, "INSERT INTO envios(id, tipo, corpo, aceito_ms) VALUES(?, ?, '', ?)")
        .Texto(1, e.Id).Texto(2, e.Tipo).Inteiro(3, e.AceitoMs).Passo();
    e.Sequencia = sqlite3_last_insert_rowid(db_);
    e.Corpo = corpo(e.Id, e.Sequencia);
    Comando(db_, "UPDATE envios SET corpo = ? WHERE sequencia = ?")
        .Texto(1, e.Corpo).Inteiro(2, e.Sequencia).Passo();
    Executa("COMMIT");
  } catch (...) {
    // The rollback's own result is ignored so that the original exception is the one that
    // propagates.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return e;
}

std::optional<Envio> Outbox::MaisAntigo() {
  std::lock_guard lock(trava_);
  Comando c(db_,
            "SELECT sequencia, id, tipo, corpo, aceito_ms FROM envios WHERE rejeitado = 0 "
            "ORDER BY sequencia LIMIT 1");
  // The row stays in place; until Entregue or Rejeita is called for it, every call returns the
  // same post.
  if (!c.Passo()) return std::nullopt;
  return Envio{c.ColunaInteiro(0), c.ColunaTexto(1), c.ColunaTexto(2), c.ColunaTexto(3),
               c.ColunaInteiro(4)};
}

void Outbox::Entregue(int64_t sequencia) {
  std::lock_guard lock(trava_);
  // A sequence that matches no row changes nothing.
  Comando(db_, "DELETE FROM envios WHERE sequencia = ?").Inteiro(1, sequencia).Passo();
}

void Outbox::Rejeita(int64_t sequencia, long status, std::string_view resposta) {
  std::lock_guard lock(trava_);
  // The row stays in the table but is no longer pending, so it leaves the limit count and
  // MaisAntigo.
  Comando(db_,
          "UPDATE envios SET rejeitado = 1, status_resposta = ?, resposta = ? WHERE sequencia = ?")
      .Inteiro(1, status).Texto(2, resposta).Inteiro(3, sequencia).Passo();
}

SituacaoOutbox Outbox::Situacao() const {
  std::lock_guard lock(trava_);
  SituacaoOutbox s;
  s.Pendentes = Conta("SELECT count(*) FROM envios WHERE rejeitado = 0");
  s.Rejeitados = Conta("SELECT count(*) FROM envios WHERE rejeitado = 1");
  s.Recusados = recusados_;
  // AceitoMaisAntigoMs stays empty when nothing is pending.
  if (s.Pendentes > 0)
    s.AceitoMaisAntigoMs =
        Conta("SELECT aceito_ms FROM envios WHERE rejeitado = 0 ORDER BY sequencia LIMIT 1");
  return s;
}

}  // namespace balvira::service
