#pragma once
// The JSON bodies the service posts: a weighing and a change of the scale's state. Field order
// and number forms are part of the contract with the API.

#include <cstdint>
#include <string>

namespace balvira::service {

struct Origem {
  std::string IdIntegracao;
  std::string IdBalanca;
};

struct Pesagem {
  double PesoKg = 0;
  std::string Modelo;    // the model's member name
  std::string DataHora;  // ISO 8601 of the reading
};

struct MudancaEstado {
  std::string Status;  // online, sem_resposta, porta_indisponivel, desativada
  std::string Mensagem;
  std::string DataHora;
};

// The weight with exactly three decimals, "." as separator, whatever the locale.
std::string PesoComTresDecimais(double kg);

std::string CorpoPeso(const Origem& o, const std::string& id, int64_t sequencia, const Pesagem& p);
std::string CorpoStatus(const Origem& o, const std::string& id, int64_t sequencia, const MudancaEstado& m);

}  // namespace balvira::service
