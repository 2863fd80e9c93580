// A private network for one test process: a fresh network namespace (only
// a loopback interface, down, so that no packet leaves), optionally dummy
// adapters with addresses, and a private mount namespace where a test
// needs its own resolv.conf.  Each needs root; a test that cannot have one
// skips with the reason.
#ifndef TEST_NETNS_SUPPORT_H
#define TEST_NETNS_SUPPORT_H

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/support.h"

namespace netns {

// Moves the whole test process (it runs one test) into a new network
// namespace.  Children and threads started afterwards inherit it.
inline bool EnterPrivateNetwork(std::string* a_pwhy) {
  if (unshare(CLONE_NEWNET) != 0) {
    *a_pwhy = std::string("a private network namespace cannot be made here: ") + strerror(errno);
    return false;
  }
  return true;
}

// Runs "ip" with the arguments; true on success.
inline bool Ip(const std::string& a_args, std::string* a_pwhy) {
  std::string out;
  std::vector<std::string> argv = {"sh", "-c", "ip " + a_args + " 2>&1"};
  if (testsupport::RunProgram(argv, &out) == 0) return true;
  *a_pwhy = "ip " + a_args + ": " + out;
  return false;
}

// A stand-in adapter, multicast on, up, with an IPv4 and an IPv6 address:
// one end of a virtual Ethernet pair (the kernel here may have no dummy
// adapters), its peer "p" followed by the name, up without addresses of
// its own. Neither end makes a link-local address: the kernel adds it only
// once the link's carrier is seen, which may be after a test has counted
// the adapters' addresses and sockets.
inline bool AddDummy(const std::string& a_name, const std::string& a_ipv4, const std::string& a_ipv6,
                     std::string* a_pwhy) {
  return Ip("link add " + a_name + " type veth peer name p" + a_name, a_pwhy) &&
         Ip("link set " + a_name + " addrgenmode none", a_pwhy) &&
         Ip("link set p" + a_name + " addrgenmode none", a_pwhy) && Ip("link set p" + a_name + " up", a_pwhy) && Ip("link set " + a_name + " multicast on", a_pwhy) &&
         Ip("addr add " + a_ipv4 + " dev " + a_name, a_pwhy) &&
         Ip("-6 addr add " + a_ipv6 + " dev " + a_name + " nodad", a_pwhy) && Ip("link set " + a_name + " up", a_pwhy);
}

// A private mount namespace with a file bound over /etc/resolv.conf.
inline bool BindResolvConf(const std::string& a_path, std::string* a_pwhy) {
  if (unshare(CLONE_NEWNS) != 0) {
    *a_pwhy = std::string("a private mount namespace cannot be made here: ") + strerror(errno);
    return false;
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(a_path.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
    *a_pwhy = std::string("resolv.conf cannot be bound over: ") + strerror(errno);
    return false;
  }
  return true;
}

}  // namespace netns

#endif
