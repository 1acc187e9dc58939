/*
 * Runs a scripted scale on the master of a PtyPair from one thread started in the constructor.
 * Each turn of Run takes the wait from WaitMs under mutex_ and reads whatever arrived. Take then
 * records the bytes and matches rules, queuing answers in pending_. SendDue writes the answers and
 * periodic frames that are due. Test-thread calls change the rules, the periodic frame and the
 * pacing: mutex_ guards the script and the records, and write_mutex_ keeps each Write whole so
 * bytes from Send and SendDue never interleave. The destructor sets stop_ and joins.
 */
#include "support/pty_scale.h"

#include <algorithm>

namespace balvira::test {
namespace {

// The longest the scale's thread sleeps, so that it notices StopSending and destruction.
constexpr int kLongestWaitMs = 20;

bool EndsWith(std::string_view text, std::string_view tail) {
  // An empty tail never matches, so a rule with an empty request never fires.
  return !tail.empty() && text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// thread_ is the last member declared, so every other member is constructed before Run touches it.
PtyScale::PtyScale() : thread_([this] { Run(); }) {}

PtyScale::~PtyScale() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Run checks stop_ each turn, and a turn waits at most about kLongestWaitMs + 1 ms.
  thread_.join();
}

void PtyScale::Answer(std::string request, std::string answer, int delayMs) {
  AnswerInTurn(std::move(request), {std::move(answer)}, delayMs);
}

void PtyScale::AnswerInTurn(std::string request, std::vector<std::string> answers, int delayMs) {
  std::lock_guard lock(mutex_);
  // At most one rule per request; the replacement starts again at its first answer.
  std::erase_if(rules_, [&](const Rule& r) { return r.request == request; });
  rules_.push_back({std::move(request), std::move(answers), delayMs, 0});
}

void PtyScale::Send(std::string_view bytes) { Write(bytes); }

void PtyScale::SendEvery(std::string frame, int intervalMs) {
  std::lock_guard lock(mutex_);
  periodic_frame_ = std::move(frame);
  // At least 1 ms: 0 means stopped, and a negative step would never carry next_periodic_ past now
  // in SendDue.
  periodic_ms_ = std::max(intervalMs, 1);
  next_periodic_ = Clock::now();
}

void PtyScale::StopSending() {
  std::lock_guard lock(mutex_);
  periodic_ms_ = 0;
}

size_t PtyScale::FramesSent() const {
  std::lock_guard lock(mutex_);
  return frames_sent_;
}

std::string PtyScale::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool PtyScale::WaitReceived(size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return received_cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return received_.size() >= count; });
}

void PtyScale::PaceBytes(int baud, int gapMs) {
  std::lock_guard lock(write_mutex_);
  // Ten bits per byte. At 9600 baud, 10'000'000 / 9600 gives 1041 µs per byte, plus gapMs.
  byte_time_ = baud > 0 ? std::chrono::microseconds(10'000'000 / baud) + std::chrono::milliseconds(gapMs)
                        : std::chrono::microseconds(0);
}

void PtyScale::Write(std::string_view bytes) {
  std::lock_guard lock(write_mutex_);
  if (byte_time_.count() == 0) {
    pty_.Write(bytes, 2000);
    return;
  }
  // The line's own pace: each byte leaves when the one before it has been carried.
  auto next = Clock::now();
  for (char c : bytes) {
    // Sleeps until an accumulated schedule rather than for byte_time_ each time, so time spent
    // writing does not add up. The first byte leaves at once.
    std::this_thread::sleep_until(next);
    pty_.Write(std::string_view(&c, 1), 2000);
    next += byte_time_;
  }
}

// Called with mutex_ held. With a frame due in 3.2 ms: ceil gives 4, so 5 is returned. With
// nothing due: 21.
int PtyScale::WaitMs(Clock::time_point now) const {
  auto until = now + std::chrono::milliseconds(kLongestWaitMs);
  if (periodic_ms_ > 0) until = std::min(until, next_periodic_);
  for (const auto& p : pending_) until = std::min(until, p.when);
  // Rounded up, and one more: PtyPair cuts the wait down to whole milliseconds again, and a
  // wait cut to 0 ms would spin through the last millisecond before a send.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  // Anything already due gives 0, so ReadAvailable only polls.
  return ms > 0 ? static_cast<int>(ms) + 1 : 0;
}

void PtyScale::Take(const std::string& bytes, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  received_ += bytes;
  for (char c : bytes) {
    unmatched_ += c;
    for (auto& rule : rules_) {
      // Matching runs per byte, so a request split across reads still matches. The first rule in
      // insertion order wins.
      if (!EndsWith(unmatched_, rule.request)) continue;
      // `used` counts matches, and the index stops at the last answer. With answers {A, B}, the
      // third match sends B again.
      const std::string& answer = rule.answers[std::min(rule.used++, rule.answers.size() - 1)];
      if (!answer.empty()) Schedule({now + std::chrono::milliseconds(rule.delayMs), answer});
      // Clearing lets the same bytes match only once.
      unmatched_.clear();
      break;
    }
  }
  received_cv_.notify_all();
}

void PtyScale::Schedule(Pending p) {
  // upper_bound puts p after entries with an equal time, so answers due together leave in match
  // order. Called with mutex_ held.
  const auto at = std::upper_bound(pending_.begin(), pending_.end(), p.when,
                                   [](Clock::time_point t, const Pending& q) { return t < q.when; });
  pending_.insert(at, std::move(p));
}

void PtyScale::SendDue(Clock::time_point now) {
  std::vector<std::string> due;
  {
    std::lock_guard lock(mutex_);
    while (!pending_.empty() && pending_.front().when <= now) {
      due.push_back(std::move(pending_.front().bytes));
      pending_.pop_front();
    }
    // Catches up one frame per missed interval. With a 10 ms interval and 35 ms late, 4 frames go
    // out and frames_sent_ counts all 4.
    while (periodic_ms_ > 0 && next_periodic_ <= now) {
      due.push_back(periodic_frame_);
      ++frames_sent_;
      next_periodic_ += std::chrono::milliseconds(periodic_ms_);
    }
  }
  for (const auto& bytes : due) Write(bytes);
}

void PtyScale::Run() {
  for (;;) {
    int waitMs = 0;
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      waitMs = WaitMs(Clock::now());
    }
    // Reads without mutex_, so test-thread calls proceed during the wait.
    const std::string bytes = pty_.ReadAvailable(waitMs);
    const auto now = Clock::now();
    if (!bytes.empty()) Take(bytes, now);
    SendDue(now);
  }
}

}  // namespace balvira::test
