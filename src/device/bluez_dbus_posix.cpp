// BlueZ through sd-bus. sd_bus_call would wait for the bus's authentication without a limit
// of ours, so every call is sent asynchronously and the connection is driven by hand until
// the answer comes or the time-out passes.
#include "device/bluez_dbus.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "util/oserror.h"
#include "util/tick.h"

namespace balvira {
namespace {

// The well-known name whose objects are asked for, and the only two interfaces kept from the
// answer.
constexpr const char* kServico = "org.bluez";
constexpr const char* kAdaptador = "org.bluez.Adapter1";
constexpr const char* kDispositivo = "org.bluez.Device1";

// A reply that does not have the shape BlueZ documents.
class RespostaInesperada : public std::runtime_error {
 public:
  RespostaInesperada() : std::runtime_error("resposta inesperada de org.bluez") {}
};

// Turns a negative sd-bus result into RespostaInesperada; only LeObjetosBlueZ catches it, so the
// parsing helpers below run only under its try.
void Exige(int r) {
  if (r < 0) throw RespostaInesperada();
}

struct Barramento {
  sd_bus* bus = nullptr;
  // Flushing before closing sends any message still queued on the connection.
  ~Barramento() {
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
  }
};

struct Mensagem {
  sd_bus_message* m = nullptr;
  ~Mensagem() {
    if (m != nullptr) sd_bus_message_unref(m);
  }
};

struct Chamada {
  bool respondida = false;
  sd_bus_message* resposta = nullptr;
};

int AoResponder(sd_bus_message* m, void* dados, sd_bus_error*) {
  auto* chamada = static_cast<Chamada*>(dados);
  // The reference taken here lets the reply outlive the callback; ChamaComPrazo hands it to a
  // Mensagem, which releases it. A time-out that sd-bus detects arrives here too, as an error
  // reply.
  chamada->resposta = sd_bus_message_ref(m);
  chamada->respondida = true;
  return 0;
}

// Microseconds left, as sd-bus counts time: 40 ms left gives 40000.
uint64_t RestanteUs(uint64_t limite) {
  const uint64_t agora = MillisecondTick64();
  return agora >= limite ? 0 : (limite - agora) * 1000;
}

bool AbreBarramento(Barramento& b, std::string& motivo) {
  const int r = sd_bus_open_system(&b.bus);
  if (r < 0) {
    b.bus = nullptr;
    motivo = "barramento do sistema indisponível: " + DescricaoErroSistema(-r);
    return false;
  }
  return true;
}

// Sends `pedido` and drives the connection until its answer, or until `limite`. The answer
// when it came and is not an error; otherwise `motivo` says what happened.
bool ChamaComPrazo(sd_bus* bus, sd_bus_message* pedido, uint64_t limite, Mensagem& resposta, std::string& motivo) {
  Chamada chamada;
  sd_bus_slot* slot = nullptr;
  // At least 1 µs, since a time-out of 0 would make sd-bus use its own default instead of what
  // remains of ours.
  int r = sd_bus_call_async(bus, &slot, pedido, AoResponder, &chamada, std::max<uint64_t>(RestanteUs(limite), 1));
  while (r >= 0 && !chamada.respondida) {
    r = sd_bus_process(bus, nullptr);
    // A positive result means processing did work and may have more, so it runs again at once;
    // only when it had nothing to do does the loop wait, for at most what remains. A negative one
    // ends the loop through its condition.
    if (r < 0 || r > 0) continue;
    const uint64_t restante = RestanteUs(limite);
    if (restante == 0) break;
    r = sd_bus_wait(bus, restante);
  }
  // Releasing the slot drops a call still pending, so AoResponder can no longer write to the local
  // Chamada after return.
  sd_bus_slot_unref(slot);
  // Any reply passes to `resposta` whatever the outcome, so it is freed on every path.
  resposta.m = chamada.resposta;
  if (r < 0) {
    motivo = "barramento do sistema indisponível: " + DescricaoErroSistema(-r);
    return false;
  }
  if (!chamada.respondida) {
    motivo = "org.bluez não respondeu a tempo";
    return false;
  }
  if (sd_bus_message_is_method_error(resposta.m, nullptr) > 0) {
    // The motivo reads "<error name>: <message>", with "erro" when no name came.
    const sd_bus_error* erro = sd_bus_message_get_error(resposta.m);
    motivo = std::string(erro != nullptr && erro->name != nullptr ? erro->name : "erro") + ": " +
             (erro != nullptr && erro->message != nullptr ? erro->message : "");
    return false;
  }
  return true;
}

// Reads the a{sv} of one interface, handing each property's name and signature to `le`,
// which reads the variant or answers false to have it skipped.
void LePropriedades(sd_bus_message* m, const std::function<bool(const std::string&, const std::string&)>& le) {
  // Rule for `le`: answering true means it read the whole variant, leaving the cursor at the
  // entry's end for the exit below.
  Exige(sd_bus_message_enter_container(m, 'a', "{sv}"));
  int r;
  // Entering answers 0 at the end of the array and a negative number on a malformed one, checked
  // after the loop.
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* nome = nullptr;
    Exige(sd_bus_message_read(m, "s", &nome));
    char tipo = 0;
    const char* conteudo = nullptr;
    // Peeking gives the variant's contents signature without consuming it, so the callback can
    // match the type before reading.
    Exige(sd_bus_message_peek_type(m, &tipo, &conteudo));
    if (tipo != 'v' || conteudo == nullptr || !le(nome, conteudo)) Exige(sd_bus_message_skip(m, "v"));
    Exige(sd_bus_message_exit_container(m));
  }
  Exige(r);
  Exige(sd_bus_message_exit_container(m));
}

std::string LeTexto(sd_bus_message* m, const char* tipo) {
  const char* valor = nullptr;
  // The text points into the message; it is copied into the result before the message is released.
  Exige(sd_bus_message_read(m, "v", tipo, &valor));
  return valor != nullptr ? valor : "";
}

bool LeLogico(sd_bus_message* m) {
  int valor = 0;
  // sd-bus reads a D-Bus boolean into an int.
  Exige(sd_bus_message_read(m, "v", "b", &valor));
  return valor != 0;
}

TBlueZAdaptador LeAdaptador(sd_bus_message* m, const std::string& caminho) {
  TBlueZAdaptador a;
  a.Caminho = caminho;
  LePropriedades(m, [&](const std::string& nome, const std::string& sig) {
    if (nome == "Powered" && sig == "b") a.Powered = LeLogico(m);
    else return false;
    return true;
  });
  return a;
}

TBlueZDispositivo LeDispositivo(sd_bus_message* m, const std::string& caminho) {
  TBlueZDispositivo d;
  d.Caminho = caminho;
  std::string nome;
  LePropriedades(m, [&](const std::string& propriedade, const std::string& sig) {
    if (propriedade == "Alias" && sig == "s") d.Nome = LeTexto(m, "s");
    else if (propriedade == "Name" && sig == "s") nome = LeTexto(m, "s");
    else if (propriedade == "Address" && sig == "s") d.Endereco = LeTexto(m, "s");
    else if (propriedade == "Adapter" && sig == "o") d.Adaptador = LeTexto(m, "o");
    else if (propriedade == "Paired" && sig == "b") d.Pareado = LeLogico(m);
    else if (propriedade == "Class" && sig == "u") Exige(sd_bus_message_read(m, "v", "u", &d.Classe));
    else return false;
    return true;
  });
  // Alias first, then Name, then the address: with Alias empty and Name "P58" the name is "P58";
  // with both empty it is the address.
  if (d.Nome.empty()) d.Nome = !nome.empty() ? nome : d.Endereco;
  return d;
}

// a{oa{sa{sv}}}: each object path with its interfaces and their properties.
void LeObjetos(sd_bus_message* m, TBlueZObjetos& objetos) {
  Exige(sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}"));
  int r;
  while ((r = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
    const char* caminho = nullptr;
    Exige(sd_bus_message_read(m, "o", &caminho));
    Exige(sd_bus_message_enter_container(m, 'a', "{sa{sv}}"));
    int s;
    while ((s = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
      const char* interface = nullptr;
      Exige(sd_bus_message_read(m, "s", &interface));
      // Only Adapter1 and Device1 are read; any other interface of the object is skipped whole, so
      // an object with neither adds nothing.
      if (std::strcmp(interface, kAdaptador) == 0)
        objetos.Adaptadores.push_back(LeAdaptador(m, caminho));
      else if (std::strcmp(interface, kDispositivo) == 0)
        objetos.Dispositivos.push_back(LeDispositivo(m, caminho));
      else
        Exige(sd_bus_message_skip(m, "a{sv}"));
      Exige(sd_bus_message_exit_container(m));
    }
    Exige(s);
    // The first exit leaves the object's interface array, the second its dictionary entry.
    Exige(sd_bus_message_exit_container(m));
    Exige(sd_bus_message_exit_container(m));
  }
  Exige(r);
  Exige(sd_bus_message_exit_container(m));
}

uint64_t Limite(int32_t prazoMs) { return MillisecondTick64() + static_cast<uint64_t>(std::max<int32_t>(prazoMs, 0)); }

}  // namespace

bool LeObjetosBlueZ(TBlueZObjetos& objetos, std::string& motivo, int32_t prazoMs) {
  // Emptied first, so a failure never leaves a partial list behind.
  objetos = {};
  // Taken before opening, so the time spent opening counts against the same prazoMs.
  const uint64_t limite = Limite(prazoMs);
  Barramento b;
  if (!AbreBarramento(b, motivo)) return false;
  Mensagem pedido;
  Mensagem resposta;
  if (sd_bus_message_new_method_call(b.bus, &pedido.m, kServico, "/", "org.freedesktop.DBus.ObjectManager",
                                     "GetManagedObjects") < 0) {
    motivo = "barramento do sistema indisponível";
    return false;
  }
  if (!ChamaComPrazo(b.bus, pedido.m, limite, resposta, motivo)) return false;
  try {
    LeObjetos(resposta.m, objetos);
  } catch (const RespostaInesperada& e) {
    objetos = {};
    motivo = e.what();
    return false;
  }
  return true;
}

bool LigaAdaptadorBlueZ(const std::string& caminho, std::string& motivo, int32_t prazoMs) {
  const uint64_t limite = Limite(prazoMs);
  Barramento b;
  if (!AbreBarramento(b, motivo)) return false;
  Mensagem pedido;
  Mensagem resposta;
  // The value sent is always true, and the reply carries nothing to read, so success is just a
  // reply that is not an error.
  if (sd_bus_message_new_method_call(b.bus, &pedido.m, kServico, caminho.c_str(), "org.freedesktop.DBus.Properties",
                                     "Set") < 0 ||
      sd_bus_message_append(pedido.m, "ssv", kAdaptador, "Powered", "b", 1) < 0) {
    motivo = "barramento do sistema indisponível";
    return false;
  }
  return ChamaComPrazo(b.bus, pedido.m, limite, resposta, motivo);
}

}  // namespace balvira
