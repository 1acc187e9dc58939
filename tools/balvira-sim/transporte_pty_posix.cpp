// The pty transport: the master side is the scale's end of the cable.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "transporte.h"

namespace balvira::sim {
namespace {

std::runtime_error ErroDoSistema(const std::string& oQue) {
  return std::runtime_error(oQue + ": " + std::strerror(errno));
}

class TransportePty : public Transporte {
 public:
  TransportePty(std::string link, Anuncio anuncio) : link_(std::move(link)), anuncio_(std::move(anuncio)) { Abre(); }
  ~TransportePty() override {
    FechaDescritores();
    if (!link_.empty()) ::unlink(link_.c_str());
  }

  ByteString Recebe(int32_t ms) override {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0 || (p.revents & POLLIN) == 0) return {};
    char buffer[512];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    return n > 0 ? ByteString(buffer, static_cast<size_t>(n)) : ByteString();
  }

  void Envia(const ByteString& bytes) override {
    size_t feito = 0;
    bool descartou = false;
    while (feito < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + feito, bytes.size() - feito);
      if (n > 0) {
        feito += static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN && !descartou) {
        // The reader's queue is full: nobody reads. What waits there is lost, as on a cable.
        ::tcflush(slave_, TCIFLUSH);
        descartou = true;
      } else {
        return;
      }
    }
  }

  void Fecha() override {
    FechaDescritores();
    Abre();
  }

 private:
  void Abre() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throw ErroDoSistema("posix_openpt");
    char nome[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, nome, sizeof nome) != 0)
      throw ErroDoSistema("pty");
    // Held open so that the pty outlives every reader that closes it, and raw at once: the
    // line discipline must not echo frames back before a reader sets the port up.
    slave_ = ::open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw ErroDoSistema(nome);
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    anuncio_(std::string("pty ") + nome);
    if (!link_.empty()) Liga(nome);
  }

  // Replaces an earlier link of the same name, never a file.
  void Liga(const char* alvo) {
    struct stat st {};
    if (::lstat(link_.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) throw std::runtime_error(link_ + " existe e não é um link");
      ::unlink(link_.c_str());
    }
    if (::symlink(alvo, link_.c_str()) != 0) throw ErroDoSistema(link_);
    anuncio_("link " + link_);
  }

  void FechaDescritores() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
  }

  std::string link_;
  Anuncio anuncio_;
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace

std::unique_ptr<Transporte> NovoPty(const std::string& link, Anuncio anuncio) {
  return std::make_unique<TransportePty>(link, std::move(anuncio));
}

}  // namespace balvira::sim
