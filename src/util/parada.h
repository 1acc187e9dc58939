#pragma once
// A request to end a running loop from outside (Ctrl+C, a service manager's stop), so that a
// program releases what it holds (a scale deactivated, a link removed) before it exits.

namespace balvira {

// From now on SIGINT and SIGTERM (on Windows Ctrl+C, Ctrl+Break and closing the console) only
// set the request: reads that they interrupt go on.
void InstalaParadaPorSinal();
bool ParadaPedida();

}  // namespace balvira
