/*
 * Polls a condition every 2 ms against a steady-clock deadline.
 */
#include "support/wait_until.h"

#include <chrono>
#include <thread>

namespace balvira::test {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Tested before the deadline, so even with timeoutMs 0 it runs once.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace balvira::test
