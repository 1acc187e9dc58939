// The socket error numbers: their texts, the translation of errno and resolver codes, and
// the exception that carries them.
#include "io/socket_errors.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

#include "io/blocksocket.h"
#include "io/socket_posix.h"

namespace balvira {
namespace {

TEST(SocketErrorText, EveryListedNumberHasItsTextAndOthersAreNamedByNumber) {
  const std::pair<int32_t, const char*> listed[] = {
      {10004, "Interrupted system call"}, {10009, "Bad file number"},
      {10013, "Permission denied"}, {10014, "Bad address"},
      {10022, "Invalid argument"}, {10024, "Too many open files"},
      {10035, "Operation would block"}, {10036, "Operation now in progress"},
      {10037, "Operation already in progress"}, {10038, "Socket operation on nonsocket"},
      {10039, "Destination address required"}, {10040, "Message too long"},
      {10041, "Protocol wrong type for Socket"}, {10042, "Protocol not available"},
      {10043, "Protocol not supported"}, {10044, "Socket not supported"},
      {10045, "Operation not supported on Socket"}, {10046, "Protocol family not supported"},
      {10047, "Address family not supported"}, {10048, "Address already in use"},
      {10049, "Can't assign requested address"}, {10050, "Network is down"},
      {10051, "Network is unreachable"}, {10052, "Network dropped connection on reset"},
      {10053, "Software caused connection abort"}, {10054, "Connection reset by peer"},
      {10055, "No Buffer space available"}, {10056, "Socket is already connected"},
      {10057, "Socket is not connected"}, {10058, "Can't send after Socket shutdown"},
      {10059, "Too many references:can't splice"}, {10060, "Connection timed out"},
      {10061, "Connection refused"}, {10062, "Too many levels of symbolic links"},
      {10063, "File name is too long"}, {10064, "Host is down"},
      {10065, "No route to host"}, {10066, "Directory is not empty"},
      {10067, "Too many processes"}, {10068, "Too many users"},
      {10069, "Disk quota exceeded"}, {10070, "Stale NFS file handle"},
      {10071, "Too many levels of remote in path"}, {10091, "Network subsystem is unusable"},
      {10092, "Winsock DLL cannot support this application"}, {10093, "Winsock not initialized"},
      {10101, "Disconnect"}, {11001, "Host not found"},
      {11002, "Non authoritative - host not found"}, {11003, "Non recoverable error"},
      {11004, "Valid name, no data record of requested type"},
  };
  EXPECT_EQ(std::size(listed), 51u);
  for (const auto& [code, text] : listed) {
    SCOPED_TRACE(code);
    EXPECT_EQ(TBlockSocket::GetErrorDesc(code), text);
  }
  EXPECT_EQ(TBlockSocket::GetErrorDesc(0), "");
  for (int32_t unlisted : {12345, 10000, 10072, 10109, -1})
    EXPECT_EQ(TBlockSocket::GetErrorDesc(unlisted), "Other Winsock error (" + std::to_string(unlisted) + ")");
}

TEST(SocketCodeFromErrno, LinuxNumbersBecomeWinsockNumbers) {
  const std::pair<int, int32_t> cases[] = {
      {0, 0},
      {ECONNREFUSED, 10061},
      {ETIMEDOUT, 10060},
      {ECONNRESET, 10054},
      {EPIPE, 10054},  // a send after the peer closed
      {ENETUNREACH, 10051},
      {EHOSTUNREACH, 10065},
      {EAGAIN, 10035},
      {EINPROGRESS, 10036},
      {EADDRINUSE, 10048},
      {ENOTCONN, 10057},
      {ENOTSOCK, 10038},
      {EACCES, 10013},
      {ENOBUFS, 10055},
  };
  for (const auto& [err, code] : cases) {
    SCOPED_TRACE(err);
    EXPECT_EQ(SocketCodeFromErrno(err), code);
  }
  // Never the raw errno (EIO is 5, which callers would read as a serial code).
  EXPECT_EQ(SocketCodeFromErrno(EIO), 0x20000000 | EIO);
}

TEST(SocketCodeFromResolver, ResolverResultsBecomeWinsockNumbers) {
  const std::pair<int, int32_t> cases[] = {
      {0, 0},           {EAI_NONAME, 11001}, {EAI_AGAIN, 11002},   {EAI_FAIL, 11003},
      {EAI_NODATA, 11004}, {EAI_ADDRFAMILY, 11004}, {EAI_FAMILY, 10047}, {EAI_SERVICE, 10109},
      {EAI_MEMORY, 10055},
  };
  for (const auto& [eai, code] : cases) {
    SCOPED_TRACE(eai);
    EXPECT_EQ(SocketCodeFromResolver(eai, 0), code);
  }
  EXPECT_EQ(SocketCodeFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(ESocketError, CarriesCodeAndTextAndNamesItsClass) {
  const ESocketError e(10061, "Connection refused");
  EXPECT_STREQ(e.what(), "TCP/IP Socket error 10061: Connection refused");
  EXPECT_EQ(e.ErrorCode, 10061);
  EXPECT_EQ(e.ErrorMessage, "Connection refused");
  EXPECT_STREQ(e.ClassName(), "ESocketError");
  const EDEDeException& asBase = e;
  EXPECT_STREQ(asBase.ClassName(), "ESocketError");
}

}  // namespace
}  // namespace balvira
