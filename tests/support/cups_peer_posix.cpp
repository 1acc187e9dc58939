/*
 * Runs cupsd in the foreground from configuration generated into its temporary directory and
 * drives it with the spooler's commands through RunProgram, with environment variables set first
 * so those commands reach this spooler. RawSink is the printer side: a loopback TCP listener on a
 * kernel-chosen port, whose thread accepts one connection at a time, reads it until the peer
 * closes, then stores the bytes under a mutex and notifies waiters. A pipe written by the
 * destructor wakes that thread out of any poll so it can be joined.
 */
#include "support/cups_peer_posix.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace balvira::test {
namespace {

constexpr int kReadyMs = 20000;

// cupsd listens only on the given Unix socket; allowing all on / and /admin lets lpadmin change
// queues without authentication.
std::string Config(const std::string& dir, const std::string& socket) {
  return "Listen " + socket +
         "\n"
         "LogLevel warn\n"
         "ErrorLog " + dir + "/log/error_log\n"
         "Browsing Off\n"
         "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
         "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n";
}

// Every writable directory lies inside `dir`, while back ends and data come from the system
// install under /usr/lib/cups and /usr/share/cups.
std::string FilesConfig(const std::string& dir) {
  return "User lp\nGroup lp\nSystemGroup root\n"
         "ServerRoot " + dir + "\nRequestRoot " + dir + "/spool\nCacheDir " + dir + "/cache\nStateDir " + dir +
         "/state\nTempDir " + dir + "/spool\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nErrorLog " + dir +
         "/log/error_log\n";
}

}  // namespace

// The path must fit a Unix socket address; otherwise UnixSocketAccepts is always false and Start
// only times out.
CupsPeer::CupsPeer() : socket_(dir_.Arquivo("run/cups.sock")) {}

CupsPeer::~CupsPeer() { Stop(); }

bool CupsPeer::Start(std::string& why) {
  const std::string d = dir_.Caminho().string();
  if (!FindProgram("cupsd") || !FindProgram("lpadmin")) {
    why = "cupsd or lpadmin is not installed (packages cups, cups-client)";
    return false;
  }
  // World-writable so the lp user named in cups-files.conf can write in directories the test user
  // owns; the top directory gets 0755 so it can be traversed.
  for (const char* sub : {"spool", "cache", "log", "run", "state", "home"}) {
    std::filesystem::create_directories(d + "/" + sub);
    ::chmod((d + "/" + sub).c_str(), 0777);
  }
  ::chmod(d.c_str(), 0755);
  const std::string conf = dir_.Grava("cupsd.conf", Config(d, socket_));
  const std::string files = dir_.Grava("cups-files.conf", FilesConfig(d));

  // Set before cupsd and lpadmin start, since spawned programs inherit the environment.
  env_.push_back(std::make_unique<ScopedEnv>("CUPS_SERVER", socket_));
  env_.push_back(std::make_unique<ScopedEnv>("CUPS_SERVERROOT", d));
  env_.push_back(std::make_unique<ScopedEnv>("HOME", d + "/home"));
  env_.push_back(std::make_unique<ScopedEnv>("PRINTER", std::nullopt));
  env_.push_back(std::make_unique<ScopedEnv>("LPDEST", std::nullopt));

  // -f keeps cupsd in the foreground so the tracked pid is cupsd itself.
  if (!cupsd_.Start("cupsd", {"-f", "-c", conf, "-s", files}, d + "/log/output", why)) return false;
  // The wait also ends when cupsd exits, and the Running() check tells that from readiness; cupsd
  // is stopped here before returning false.
  if (!WaitUntil([&] { return !cupsd_.Running() || UnixSocketAccepts(socket_); }, kReadyMs) ||
      !cupsd_.Running()) {
    why = "cupsd did not get ready: " + ErrorLog();
    cupsd_.Stop();
    return false;
  }
  return true;
}

void CupsPeer::Stop() { cupsd_.Stop(); }

bool CupsPeer::AddRawQueue(const std::string& name, uint16_t port, std::string& why) {
  return Run("lpadmin", {"-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(port), "-m", "raw"}, why);
}

bool CupsPeer::Run(const std::string& program, const std::vector<std::string>& args, std::string& why) {
  std::string output;
  // Any non-zero status, including -1 for not started or timed out, counts as failure.
  if (RunProgram(program, args, output) == 0) return true;
  why = program + " failed: " + output;
  return false;
}

std::vector<std::string> CupsPeer::QueuedJobs(const std::string& name) {
  std::string output;
  // The exit status is ignored; an empty output simply yields no jobs.
  RunProgram("lpstat", {"-o", name}, output);
  std::vector<std::string> jobs;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(name + "-", 0) == 0) jobs.push_back(line);
  return jobs;
}

std::string CupsPeer::ErrorLog() const {
  std::string all;
  // A missing file adds nothing.
  for (const char* f : {"log/error_log", "log/output"}) {
    std::ifstream in(dir_.Arquivo(f), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    all += s.str();
  }
  return all;
}

RawSink::RawSink() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  // Port 0 in `a` lets the kernel choose; getsockname reads the choice back. On any failure no
  // thread starts and Port() stays 0.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0 ||
      ::pipe(wake_) != 0)
    return;
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Run(); });
}

RawSink::~RawSink() {
  if (thread_.joinable()) {
    // Only a started thread is woken and joined; the byte stays unread, so every later poll sees
    // it.
    [[maybe_unused]] const ssize_t w = ::write(wake_[1], "x", 1);
    thread_.join();
  }
  // Descriptors still at -1 were never opened and are skipped.
  for (int fd : {listener_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

void RawSink::Run() {
  for (;;) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, is retried.
    if (::poll(p, 2, -1) < 0) continue;
    // Checked before accepting, so shutdown wins over a waiting connection.
    if (p[1].revents != 0) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string job;
    for (;;) {
      pollfd c[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(c, 2, -1) < 0) continue;
      // Shutdown during a job drops its partial bytes.
      if (c[1].revents != 0) {
        ::close(client);
        return;
      }
      char buffer[4096];
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      // End of file or a read error ends the job; a connection that sent nothing still yields an
      // empty job.
      if (n <= 0) break;
      job.append(buffer, static_cast<size_t>(n));
    }
    ::close(client);
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    changed_.notify_all();
  }
}

bool RawSink::WaitJobs(size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  // The predicate covers jobs that arrived before the wait and spurious wakeups: with one job
  // held, count 2 waits for the next notify.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return jobs_.size() >= count; });
}

std::vector<std::string> RawSink::Jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}

}  // namespace balvira::test
