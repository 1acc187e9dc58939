#pragma once
// The one bounded wait of the tests: a condition polled until it holds, never a bare sleep.
#include <functional>

namespace balvira::test {

// Polls `condition` every few milliseconds until it holds (true) or `timeoutMs` passed (false).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace balvira::test
