// Waiting for the helper program to connect back: the wait ends when the
// helper connects or when it ends, and a connection is taken only from the
// helper itself where the transport tells who connected.
#ifndef DEV_CDEVZIBRO_HELPER_H
#define DEV_CDEVZIBRO_HELPER_H

#include "os/os_cossocket.h"
#include "os/os_types.h"

class COsThread;

// 0 when the helper the thread spawned has connected to the listening
// endpoint of the given transport; the wait's own status otherwise (13
// when the helper ended first), or 1 when someone other than the helper
// connected.
EOSSTS DevZibroAcceptHelper(COsSocket* a_possocket, COsThread* a_posthread, EOSSOCKETTYPE a_eType);

// Over TCP: true when the one connection accepted on our loopback port is
// held by the given process (looked up in /proc).
bool DevZibroHelperOwnsConnection(unsigned long long a_u64Pid, unsigned int a_u32Port);

#endif
