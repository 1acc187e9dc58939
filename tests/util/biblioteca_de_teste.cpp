// A library for the library-loading tests, loaded by them alone: its counter starts again
// only when the library was really unloaded.
extern "C" int balvira_conta_chamadas();

extern "C" int balvira_conta_chamadas() {
  static int chamadas = 0;
  return ++chamadas;
}
