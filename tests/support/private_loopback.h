// A private network namespace with its loopback up, for tests of the log
// collector, whose protocol fixes its port: in a namespace of its own a
// test's collector never meets another test's.  Header-only.
#ifndef TEST_PRIVATE_LOOPBACK_H
#define TEST_PRIVATE_LOOPBACK_H

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {

// Moves this process into the namespace; false when it may not have one.
inline bool PrivateLoopback() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  struct ifreq ifr = {};
  strcpy(ifr.ifr_name, "lo");
  bool up = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  close(fd);
  return up;
}

}  // namespace testsupport

#endif
