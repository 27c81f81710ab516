/*
 * Opens a TCP socket on the loopback address and polls it for connections without accepting them.
 * The constructor sets socket_ and port_ only after every step has worked, so a failure leaves
 * them at -1 and 0, and ConnectionArrived then answers false.
 */
#include "support/loopback_listener.h"

#if defined(_WIN32)
#  include <winsock2.h>
#  include <ws2tcpip.h>
typedef int socklen_t;
#else
#  include <arpa/inet.h>
#  include <netinet/in.h>
#  include <sys/select.h>
#  include <sys/socket.h>
#  include <unistd.h>
#endif

#include <string.h>

namespace {

void CloseSocket(intptr_t socket) {
#if defined(_WIN32)
  closesocket(static_cast<SOCKET>(socket));
#else
  close(static_cast<int>(socket));
#endif
}

}  // namespace

LoopbackListener::LoopbackListener() {
#if defined(_WIN32)
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
#endif
  intptr_t listener = static_cast<intptr_t>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (listener < 0) return;
  sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname then reads back into address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    CloseSocket(listener);
    return;
  }
  socket_ = listener;
  port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (socket_ >= 0) CloseSocket(socket_);
#if defined(_WIN32)
  WSACleanup();
#endif
}

bool LoopbackListener::ConnectionArrived() {
  if (socket_ < 0) return false;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket_, &readable);
  timeval none = {0, 0};
  // The zero timeout makes select return at once. The connection is not accepted here, so one that
  // still waits is seen again by later calls.
  return select(static_cast<int>(socket_ + 1), &readable, nullptr, nullptr, &none) > 0;
}
