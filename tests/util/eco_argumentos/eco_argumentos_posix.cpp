/*
 * POSIX entry point: passes argv, minus the program name, unchanged.
 */
#include "eco_argumentos.h"

int main(int argc, char** argv) { return balvira::test::EscreveArgumentos({argv + 1, argv + argc}); }
