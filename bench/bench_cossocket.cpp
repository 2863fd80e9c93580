// Throughput of 64 KB messages over loopback TCP: the socket endpoint's
// transport beside a plain TCP socket pair and a Unix socket pair driven
// with send and recv, in the same program.  A reader thread drains the
// other end; each iteration writes one message.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosmem.h"
#include "os/os_cossocket.h"

namespace {

// Each benchmark here connects two stream sockets, starts a reader thread on one end and times
// only the loop that writes to the other. Writer and reader share two atomics: a running total of
// bytes sent and a flag that the total is final. After the loop the flag is set first, then the
// writing end is closed or shut down so that a blocked read returns, and only then is the thread
// joined.
const size_t kMessage = 64 * 1024;

// Reads until the expected byte count has arrived or the stream ends.
template <class ReadFn>
std::thread Drain(std::atomic<unsigned long long>* a_pexpected, std::atomic<bool>* a_pdone, ReadFn a_read) {
  // The lambda copies the two pointers and the read function, so the atomics they point to must
  // outlive the thread; callers join it before returning.
  return std::thread([=] {
    std::vector<char> buf(kMessage);
    unsigned long long got = 0;
    for (;;) {
      // Both tests are needed. At the start both counts are 0, so the count alone would end the
      // reader before the first message. The flag is loaded first, because the total no longer
      // changes once it is set.
      if (a_pdone->load() && got >= a_pexpected->load()) return;
      long n = a_read(buf.data(), buf.size());
      if (n <= 0) return;
      got += (unsigned long long)n;
    }
  });
}

void Report(benchmark::State& a_state) {
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)kMessage);
}

void BM_COsSocketTcp(benchmark::State& a_state) {
  // The library may call this function several times to settle the iteration count; the static
  // makes the memory object once, before the sockets are constructed.
  static COsMem* mem = g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  (void)mem;
  COsSocket server, client;
  char port[16];
  // The port is requested as "0" and read back into port for the client to use. One thread plays
  // both ends, so Connect has to return before Accept is called.
  if (server.Create(nullptr, "0", OS_SOCKETTYPE_TCP, "bench") != OS_STS_SUCCESS || server.Listen(1) != OS_STS_SUCCESS ||
      server.GetAddress(nullptr, 0, port, sizeof port) != OS_STS_SUCCESS ||
      client.Connect(nullptr, port, "bench", 0, false, 0, true, false, OS_SOCKETTLS_NONE) != OS_STS_SUCCESS ||
      server.Accept(5000, nullptr, nullptr) != OS_STS_SUCCESS) {
    a_state.SkipWithError("no loopback channel");
    return;
  }
  std::atomic<unsigned long long> expected{0};
  std::atomic<bool> done{false};
  std::thread reader = Drain(&expected, &done, [&](char* a_p, size_t a_n) -> long {
    unsigned long got = 0;
    // Translates the status into recv's convention: a byte count, or -1 on failure or timeout,
    // which ends Drain.
    return server.Read(a_p, a_n, &got, 5000, 0, nullptr, nullptr, true) == OS_STS_SUCCESS ? (long)got : -1;
  });
  std::vector<char> message(kMessage, 'm');
  for (auto _ : a_state) {
    unsigned long sent = 0;
    if (client.Write(message.data(), message.size(), &sent, 5000, 0, true) != OS_STS_SUCCESS) {
      a_state.SkipWithError("write failed");
      // Leaves the loop instead of returning, since destroying an unjoined std::thread would
      // terminate the program.
      break;
    }
    expected += sent;
  }
  done = true;
  client.Close(false);
  reader.join();
  Report(a_state);
}
// Wall-clock time counts the periods in which the writer is blocked waiting for the reader, which
// the thread's CPU time would miss.
BENCHMARK(BM_COsSocketTcp)->UseRealTime();

// The reference: a pair of connected sockets driven with send and recv.
void Reference(benchmark::State& a_state, int a_fdWrite, int a_fdRead) {
  std::atomic<unsigned long long> expected{0};
  std::atomic<bool> done{false};
  std::thread reader = Drain(&expected, &done, [=](char* a_p, size_t a_n) -> long { return recv(a_fdRead, a_p, a_n, 0); });
  std::vector<char> message(kMessage, 'm');
  for (auto _ : a_state) {
    size_t off = 0;
    while (off < message.size()) {
      // send may take only part of the message: if it accepts 40000 of 65536 bytes, the next pass
      // offers the remaining 25536. MSG_NOSIGNAL turns a broken connection into an error return
      // instead of SIGPIPE.
      ssize_t n = send(a_fdWrite, message.data() + off, message.size() - off, MSG_NOSIGNAL);
      if (n <= 0) break;
      off += (size_t)n;
    }
    expected += off;
  }
  done = true;
  shutdown(a_fdWrite, SHUT_WR);
  reader.join();
  // The descriptors are closed here, not by the callers, and only after the join, so the reader
  // never uses a closed one.
  close(a_fdWrite);
  close(a_fdRead);
  Report(a_state);
}

void BM_PlainTcpPair(benchmark::State& a_state) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  int client = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 in the zeroed address lets the kernel choose; getsockname writes the chosen port into
  // sa, which connect then uses. The backlog completes the connection before accept is called.
  if (bind(listener, (sockaddr*)&sa, sizeof sa) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, (sockaddr*)&sa, &len) != 0 || connect(client, (sockaddr*)&sa, sizeof sa) != 0) {
    a_state.SkipWithError("no loopback pair");
    return;
  }
  int server = accept(listener, nullptr, nullptr);
  close(listener);
  Reference(a_state, client, server);
}
BENCHMARK(BM_PlainTcpPair)->UseRealTime();

void BM_PlainUnixPair(benchmark::State& a_state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    a_state.SkipWithError("no socket pair");
    return;
  }
  Reference(a_state, fds[0], fds[1]);
}
BENCHMARK(BM_PlainUnixPair)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
