// Records per second from one process to another: the shared-memory ring
// buffer beside a pipe and a Unix sequenced-packet socket, in the same
// program.  Each iteration is a batch of records that the reading child
// acknowledges once it has them all.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/os_cosmem.h"
#include "os/os_cosringbuffer.h"

namespace {

// Measures how fast records pass from this process to a forked reader over three transports. Each
// benchmark sets up its transport and a control channel, forks the child with Spawn, and then per
// iteration sends a go byte, writes a batch and waits for the acknowledgement, so the time runs
// until the reader has everything. Finish ends the child, checks its exit code and reports the
// totals. The transport must exist before the fork, as the child inherits its descriptors or the
// name to connect to.
COsMem* Manager() {
  static COsMem* s_mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  return s_mem;
}

// Keeps a round long enough to measure without moving too much data: 1000 records of 256 bytes are
// 256000 bytes, 50 records of 65536 bytes are 3276800.
int BatchFor(int a_iRecord) { return a_iRecord <= 4096 ? 1000 : 50; }

void Fill(std::vector<char>* a_pbuf) {
  for (size_t i = 0; i < a_pbuf->size(); i++) (*a_pbuf)[i] = (char)i;
}

// read may return less than asked, so it is repeated until a_n bytes are in. End of file and
// errors both give false, which also ends the child's command loop.
bool ReadFull(int a_fd, void* a_pv, size_t a_n) {
  char* p = (char*)a_pv;
  while (a_n) {
    ssize_t r = read(a_fd, p, a_n);
    if (r <= 0) return false;
    p += r;
    a_n -= (size_t)r;
  }
  return true;
}

bool WriteFull(int a_fd, const void* a_pv, size_t a_n) {
  const char* p = (const char*)a_pv;
  while (a_n) {
    ssize_t w = write(a_fd, p, a_n);
    if (w <= 0) return false;
    p += w;
    a_n -= (size_t)w;
  }
  return true;
}

// The control channel: the parent says 'g' for a batch or 'q' to end, the
// child answers each batch with one byte.
struct Control {
  // The parent writes go[1] and the child reads go[0]; the child writes ack[1] and the parent
  // reads ack[0].
  int go[2];
  int ack[2];
  bool Open() { return pipe(go) == 0 && pipe(ack) == 0; }
  void CloseAll() {
    for (int fd : {go[0], go[1], ack[0], ack[1]}) close(fd);
  }
};

// Runs a_child in a forked process; it receives the control channel.
template <class F>
pid_t Spawn(Control* a_pcontrol, F a_child) {
  pid_t pid = fork();
  if (pid == 0) {
    // If the child kept its own copy of the write end, it would never see end of file on go[0]
    // after the parent is gone, and would wait forever.
    close(a_pcontrol->go[1]);
    close(a_pcontrol->ack[0]);
    // _exit ends the child here, so it neither returns into the benchmark nor runs the exit
    // handlers and stdio flushes inherited from the parent.
    _exit(a_child());
  }
  return pid;
}

void Finish(benchmark::State& a_state, Control* a_pcontrol, pid_t a_pid, int a_iRecord, int a_iBatch) {
  char q = 'q';
  // The quit byte must go out before waitpid, since the child is blocked reading its next command.
  // It then leaves its loop and returns 0; the codes 2, 3 and 4 stand for a failed connect,
  // transfer and acknowledgement.
  WriteFull(a_pcontrol->go[1], &q, 1);
  int status = 0;
  waitpid(a_pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) a_state.SkipWithError("reader child failed");
  a_pcontrol->CloseAll();
  a_state.SetItemsProcessed((int64_t)a_state.iterations() * a_iBatch);
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * a_iBatch * a_iRecord);
}

// mkstemp is used only to find a free name: the file is closed and removed at once, and the name
// is left for the ring buffer to create.
std::string RingName() {
  char tmpl[] = "/dev/shm/benchring.XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd >= 0) close(fd);
  unlink(tmpl);
  return tmpl;
}

void BM_RingBuffer(benchmark::State& a_state) {
  Manager();
  const int record = (int)a_state.range(0);
  const int batch = BatchFor(record);
  std::string name = RingName();
  COsRingBuffer writer;
  // Room for 16 records, but at least 64 KB: 256-byte records give 4096 and so get 65536, while
  // 65536-byte records get 1048576.
  if (writer.Create(name.c_str(), true, record * 16 > 65536 ? record * 16 : 65536) != OS_STS_SUCCESS) {
    a_state.SkipWithError("Create failed");
    return;
  }
  Control control;
  control.Open();
  pid_t pid = Spawn(&control, [&] {
    COsRingBuffer reader;
    EOSSTS connected;
    while ((connected = reader.Connect(name.c_str(), false)) == OS_STS_BUSY) sched_yield();
    if (connected != OS_STS_SUCCESS) return 2;
    std::vector<char> buf((size_t)record);
    char cmd;
    while (ReadFull(control.go[0], &cmd, 1) && cmd == 'g') {
      long long want = (long long)batch * record;
      // Counts bytes and not records, because a read may deliver only part of one. Not-found and
      // busy mean trying again after giving up the processor; any other status ends the child with
      // code 3.
      while (want > 0) {
        int got = 0;
        EOSSTS sts = reader.Read(buf.data(), 0, record, &got, nullptr);
        if (sts == OS_STS_SUCCESS)
          want -= got;
        else if (sts == OS_STS_NOT_FOUND || sts == OS_STS_BUSY)
          sched_yield();
        else
          return 3;
      }
      char a = 1;
      if (!WriteFull(control.ack[1], &a, 1)) return 4;
    }
    return 0;
  });
  std::vector<char> message((size_t)record);
  Fill(&message);
  for (auto _ : a_state) {
    char g = 'g';
    WriteFull(control.go[1], &g, 1);
    for (int i = 0; i < batch; i++) {
      int offset = 0;
      // A write may take part of the record, so offset moves on by the count written and the rest
      // is offered again. Yielding lets the reader run and make room.
      while (offset < record) {
        int written = 0;
        EOSSTS sts = writer.Write(message.data(), offset, record - offset, &written);
        if (sts == OS_STS_SUCCESS)
          offset += written;
        else
          sched_yield();
      }
    }
    char a;
    ReadFull(control.ack[0], &a, 1);
  }
  Finish(a_state, &control, pid, record, batch);
  writer.Close();
}
BENCHMARK(BM_RingBuffer)->Arg(256)->Arg(65536)->UseRealTime();

void BM_Pipe(benchmark::State& a_state) {
  const int record = (int)a_state.range(0);
  const int batch = BatchFor(record);
  int data[2];
  if (pipe(data) != 0) {
    a_state.SkipWithError("pipe failed");
    return;
  }
  Control control;
  control.Open();
  pid_t pid = Spawn(&control, [&] {
    // With this copy closed, the parent holds the only write end, and closing it gives the child
    // end of file instead of an endless wait.
    close(data[1]);
    std::vector<char> buf(65536);
    char cmd;
    while (ReadFull(control.go[0], &cmd, 1) && cmd == 'g') {
      long long want = (long long)batch * record;
      while (want > 0) {
        // A pipe has no record boundaries, so one read can take up to 256 small records at once.
        // The limit keeps it from asking for more than the batch still owes.
        ssize_t r = read(data[0], buf.data(), buf.size() < (size_t)want ? buf.size() : (size_t)want);
        if (r <= 0) return 3;
        want -= r;
      }
      char a = 1;
      if (!WriteFull(control.ack[1], &a, 1)) return 4;
    }
    return 0;
  });
  // The child must be the only reader, so that the parent does not block on a full pipe that
  // nobody empties if the child has ended.
  close(data[0]);
  std::vector<char> message((size_t)record);
  Fill(&message);
  for (auto _ : a_state) {
    char g = 'g';
    WriteFull(control.go[1], &g, 1);
    for (int i = 0; i < batch; i++) WriteFull(data[1], message.data(), message.size());
    char a;
    ReadFull(control.ack[0], &a, 1);
  }
  close(data[1]);
  Finish(a_state, &control, pid, record, batch);
}
BENCHMARK(BM_Pipe)->Arg(256)->Arg(65536)->UseRealTime();

// Keeps record boundaries as the ring buffer does.
void BM_UnixSeqpacket(benchmark::State& a_state) {
  const int record = (int)a_state.range(0);
  const int batch = BatchFor(record);
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0) {
    a_state.SkipWithError("socketpair failed");
    return;
  }
  // Asks for a 4 MB send buffer, so that several 65536-byte records can queue before send blocks.
  int sndbuf = 4 << 20;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
  Control control;
  control.Open();
  pid_t pid = Spawn(&control, [&] {
    close(sv[0]);
    std::vector<char> buf((size_t)record);
    char cmd;
    while (ReadFull(control.go[0], &cmd, 1) && cmd == 'g') {
      for (int i = 0; i < batch; i++)
        if (recv(sv[1], buf.data(), buf.size(), 0) != record) return 3;
      char a = 1;
      if (!WriteFull(control.ack[1], &a, 1)) return 4;
    }
    return 0;
  });
  close(sv[1]);
  std::vector<char> message((size_t)record);
  Fill(&message);
  for (auto _ : a_state) {
    char g = 'g';
    WriteFull(control.go[1], &g, 1);
    for (int i = 0; i < batch; i++)
      if (send(sv[0], message.data(), message.size(), 0) != record) a_state.SkipWithError("send failed");
    char a;
    ReadFull(control.ack[0], &a, 1);
  }
  close(sv[0]);
  Finish(a_state, &control, pid, record, batch);
}
BENCHMARK(BM_UnixSeqpacket)->Arg(256)->Arg(65536)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
