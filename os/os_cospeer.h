// Who is at the other end of a loopback TCP connection.
#ifndef OS_COSPEER_H
#define OS_COSPEER_H

// True when the peer of the connected socket belongs to a process of our
// own effective user (looked up in /proc/net/tcp by the peer's port).
bool OsPeerIsOwnUser(int a_iFd);

#endif
