#pragma once
// The durable outbox: every weighing and status post is written here before its first attempt
// and removed only once the API took it. SQLite in WAL mode with synchronous=FULL: an accepted
// post survives kill -9 and power loss. Safe to use from several threads.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace balvira::service {

struct Envio {
  int64_t Sequencia = 0;  // grows across restarts, never reused
  std::string Id;         // UUID v4, the Idempotency-Key
  std::string Tipo;       // "peso" or "status"
  std::string Corpo;      // the JSON body, exactly as posted
  int64_t AceitoMs = 0;   // Unix milliseconds of acceptance
};

struct SituacaoOutbox {
  int64_t Pendentes = 0;
  int64_t Rejeitados = 0;
  int64_t Recusados = 0;  // refused because the store was full, since start
  std::optional<int64_t> AceitoMaisAntigoMs;
};

class Outbox {
 public:
  static constexpr int64_t kLimitePadrao = 100000;

  // Opens or creates `arquivo`. A file that is not a sound store raises EDEDeException naming
  // it; the file is left as it is.
  explicit Outbox(std::string arquivo, int64_t limite = kLimitePadrao);
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  const std::string& Arquivo() const { return arquivo_; }

  // Stores a new post: gives it an id and the next sequence number, then asks `corpo` for its
  // body. Nothing is stored (and EDEDeException says why) when the store is full.
  using MontaCorpo = std::function<std::string(const std::string& id, int64_t sequencia)>;
  Envio Aceita(std::string_view tipo, const MontaCorpo& corpo);

  // The oldest pending post.
  std::optional<Envio> MaisAntigo();
  void Entregue(int64_t sequencia);
  // Kept in the store, marked, with the API's status and the start of its answer.
  void Rejeita(int64_t sequencia, long status, std::string_view resposta);

  SituacaoOutbox Situacao() const;

 private:
  void Executa(const char* sql);
  int64_t Conta(const char* sql) const;

  std::string arquivo_;
  int64_t limite_;
  int64_t recusados_ = 0;
  mutable std::mutex trava_;
  sqlite3* db_ = nullptr;
};

}  // namespace balvira::service
