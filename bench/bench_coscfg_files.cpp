// The replace-whole writer's cost on the disk /tmp lies on: a 4 KiB file
// written whole, without and with the folder synced after the rename (as a
// write acknowledged to a host asks), beside the same steps by hand
// (mkstemp, write, fsync, rename; then the folder's fsync), so that each
// figure stands beside a reference measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/bench_folder.h"
#include "os/os_coscfgfiles.h"

namespace {

const std::string& Folder() {
  static const std::string s_folder = BenchTempFolder("/tmp/benchwholefile.XXXXXX");
  return s_folder;
}

const std::string& Text() {
  static const std::string s_text(4096, 'w');
  return s_text;
}

// The same steps by hand; false when one of them failed.
bool ByHand(const std::string& a_path, bool a_blSyncFolder) {
  std::string temporary = Folder() + "/.tmpXXXXXX";
  int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, Text().data(), Text().size()) == (ssize_t)Text().size() && fsync(fd) == 0;
  close(fd);
  ok = ok && rename(temporary.c_str(), a_path.c_str()) == 0;
  if (ok && a_blSyncFolder) {
    int folder = open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = folder >= 0 && fsync(folder) == 0;
    if (folder >= 0) close(folder);
  }
  if (!ok) unlink(temporary.c_str());
  return ok;
}

void Writer(benchmark::State& a_state, bool a_blSyncFolder) {
  const std::string path = Folder() + "/written.xml";
  for (auto _ : a_state)
    if (oscfgfiles::WriteWholeFile(path.c_str(), Text(), 0644,
                                   a_blSyncFolder ? oscfgfiles::FolderSync::kYes : oscfgfiles::FolderSync::kNo) !=
        oscfgfiles::kWritten)
      a_state.SkipWithError("the write failed");
}

void Reference(benchmark::State& a_state, bool a_blSyncFolder) {
  const std::string path = Folder() + "/byhand.xml";
  for (auto _ : a_state)
    if (!ByHand(path, a_blSyncFolder)) a_state.SkipWithError("the write by hand failed");
}

}  // namespace

static void BM_WriteWholeFile(benchmark::State& state) { Writer(state, false); }
BENCHMARK(BM_WriteWholeFile)->Unit(benchmark::kMicrosecond);

static void BM_WriteWholeFileSyncFolder(benchmark::State& state) { Writer(state, true); }
BENCHMARK(BM_WriteWholeFileSyncFolder)->Unit(benchmark::kMicrosecond);

static void BM_Reference_WriteFsyncRenameByHand(benchmark::State& state) { Reference(state, false); }
BENCHMARK(BM_Reference_WriteFsyncRenameByHand)->Unit(benchmark::kMicrosecond);

static void BM_Reference_WriteFsyncRenameFsyncFolderByHand(benchmark::State& state) { Reference(state, true); }
BENCHMARK(BM_Reference_WriteFsyncRenameFsyncFolderByHand)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
