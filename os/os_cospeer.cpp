#include "os/os_cospeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

const unsigned kTimeWait = 0x06;

// The owner of the socket whose local end is (address, port), or -1.
long UidOfLocalEnd(const sockaddr_in& a_peer, const sockaddr_in& a_self) {
  FILE* f = fopen("/proc/net/tcp", "re");
  if (!f) return -1;
  char line[512];
  long uid = -1;
  unsigned localAddr, localPort, remoteAddr, remotePort, state;
  unsigned long lineUid;
  if (!fgets(line, sizeof line, f)) {  // header
    fclose(f);
    return -1;
  }
  while (fgets(line, sizeof line, f)) {
    // "  sl  local_address rem_address   st tx_queue:rx_queue tr:tm->when retrnsmt   uid"
    if (sscanf(line, " %*d: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %lu", &localAddr, &localPort, &remoteAddr,
               &remotePort, &state, &lineUid) != 6)
      continue;
    // /proc shows addresses in host order of the raw 32-bit value.
    // A closed connection lingers in TIME_WAIT with no owner (shown as uid
    // 0) and may share the addresses and ports of a live one: skip it.
    if (state == kTimeWait) continue;
    if (localAddr == a_peer.sin_addr.s_addr && localPort == ntohs(a_peer.sin_port) &&
        remoteAddr == a_self.sin_addr.s_addr && remotePort == ntohs(a_self.sin_port)) {
      uid = (long)lineUid;
      break;
    }
  }
  fclose(f);
  return uid;
}

}  // namespace

bool OsPeerIsOwnUser(int a_iFd) {
  sockaddr_in peer, self;
  socklen_t len = sizeof peer;
  if (getpeername(a_iFd, (sockaddr*)&peer, &len) != 0 || peer.sin_family != AF_INET) return false;
  len = sizeof self;
  if (getsockname(a_iFd, (sockaddr*)&self, &len) != 0) return false;
  return UidOfLocalEnd(peer, self) == (long)geteuid();
}
