/*
 * Builds the JSON bodies posted for a weighing and for a scale state change by joining strings, so
 * the fields always come out in the same order. Inicio writes the shared opening fields and leaves
 * the object open; CorpoPeso and CorpoStatus add their own fields and close it.
 */
#include "service/corpos.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace balvira::service {
namespace {

// Device messages may hold bytes that are not UTF-8: replaced, never a failed post.
std::string Texto(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Inicio(const Origem& o, const std::string& id, int64_t sequencia) {
  return "{\"idIntegracao\":" + Texto(o.IdIntegracao) + ",\"idBalanca\":" + Texto(o.IdBalanca) +
         ",\"id\":" + Texto(id) + ",\"sequencia\":" + std::to_string(sequencia);
}

}  // namespace

std::string PesoComTresDecimais(double kg) {
  char buffer[64];
  // The value is rounded first and then printed fixed with three digits: 12.3456 becomes 12346 /
  // 1000 and prints "12.346", and 2.5 prints "2.500". to_chars does not look at the locale.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::round(kg * 1000) / 1000,
                               std::chars_format::fixed, 3);
  return std::string(buffer, r.ptr);
}

std::string CorpoPeso(const Origem& o, const std::string& id, int64_t sequencia, const Pesagem& p) {
  return Inicio(o, id, sequencia) + ",\"peso\":" + PesoComTresDecimais(p.PesoKg) +
         ",\"unidade\":\"kg\",\"modelo\":" + Texto(p.Modelo) + ",\"dataHora\":" + Texto(p.DataHora) + "}";
}

std::string CorpoStatus(const Origem& o, const std::string& id, int64_t sequencia, const MudancaEstado& m) {
  return Inicio(o, id, sequencia) + ",\"status\":" + Texto(m.Status) + ",\"mensagem\":" + Texto(m.Mensagem) +
         ",\"dataHora\":" + Texto(m.DataHora) + "}";
}

}  // namespace balvira::service
