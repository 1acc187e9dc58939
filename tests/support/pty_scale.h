#pragma once
// A simulated scale on the master side of a pseudo-terminal. A thread of its own answers
// requests with scripted bytes, can send frames by itself at a fixed rate, and records every
// byte it received. The code under test opens Port() as its serial port; the port must be
// opened (and so switched to raw mode) before the scale sends anything.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/pty_pair.h"

namespace balvira::test {

class PtyScale {
 public:
  using Clock = std::chrono::steady_clock;

  PtyScale();
  ~PtyScale();
  PtyScale(const PtyScale&) = delete;
  PtyScale& operator=(const PtyScale&) = delete;

  const std::string& Port() const { return pty_.SlavePath(); }

  // Whenever the bytes received end with `request`, the scale answers `answer` after
  // `delayMs` (an empty answer: it stays silent). A rule for the same request replaces the
  // earlier one. Several answers are sent one per request, the last one repeating.
  void Answer(std::string request, std::string answer, int delayMs = 0);
  void AnswerInTurn(std::string request, std::vector<std::string> answers, int delayMs = 0);

  // From now on every byte goes out alone, paced as a line at `baud` (ten bits a byte) would
  // carry it, with `gapMs` more after each byte; 0 baud: all bytes at once again.
  void PaceBytes(int baud, int gapMs = 0);

  // Unsolicited bytes, at once.
  void Send(std::string_view bytes);
  // `frame` every `intervalMs`, the first one at once, until StopSending.
  void SendEvery(std::string frame, int intervalMs);
  void StopSending();
  size_t FramesSent() const;

  std::string Received() const;
  // Waits until `count` bytes have been received; false when the time ran out first.
  bool WaitReceived(size_t count, int timeoutMs) const;

 private:
  struct Rule {
    std::string request;
    std::vector<std::string> answers;
    int delayMs = 0;
    size_t used = 0;
  };
  struct Pending {
    Clock::time_point when;
    std::string bytes;
  };

  void Run();
  void Take(const std::string& bytes, Clock::time_point now);
  void Schedule(Pending p);  // in time order
  void SendDue(Clock::time_point now);
  int WaitMs(Clock::time_point now) const;
  void Write(std::string_view bytes);

  PtyPair pty_;
  mutable std::mutex mutex_;
  mutable std::condition_variable received_cv_;
  std::mutex write_mutex_;
  std::vector<Rule> rules_;
  std::deque<Pending> pending_;
  std::string received_;
  std::string unmatched_;
  std::string periodic_frame_;
  int periodic_ms_ = 0;
  Clock::time_point next_periodic_;
  size_t frames_sent_ = 0;
  std::chrono::microseconds byte_time_{0};
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace balvira::test
