#pragma once
// SIGINT and SIGTERM ask a running loop to end, so the scale is deactivated before exiting.

namespace balvira::cli {

// From now on the two signals only set the request (reads that they interrupt go on).
void InstalaParadaPorSinal();
bool ParadaPedida();

}  // namespace balvira::cli
