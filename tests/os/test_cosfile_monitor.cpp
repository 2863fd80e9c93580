// The file and folder monitor: callbacks for writes, creations, deletions
// and renames, folder filters, stopping from the callback, and an idle
// watch that costs no processor time.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "tests/os/test_cosfile_support.h"
#include "tests/support/support.h"

namespace {

using testsupport::WriteFileText;

// What the monitor's callbacks reported, in order.
struct Calls {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  int initial = 0;
  std::vector<EOSSTS> statuses;
  bool stopInCallback = false;

  static EOSSTS Callback(void* a_pvOsFile) {
    COsFile* file = static_cast<COsFile*>(a_pvOsFile);
    bool initial = false;
    EOSSTS status = OS_STS_SUCCESS;
    void* argument = nullptr;
    file->MonitorGetInfo(&initial, nullptr, 0, &status, nullptr, &argument);
    Calls* calls = static_cast<Calls*>(argument);
    bool stop;
    {
      std::lock_guard<std::mutex> guard(calls->mutex);
      if (initial) {
        ++calls->initial;
      } else {
        ++calls->count;
        calls->statuses.push_back(status);
      }
      stop = !initial && calls->stopInCallback;
    }
    calls->changed.notify_all();
    if (stop) file->MonitorStop();
    return OS_STS_SUCCESS;
  }

  // Waits until more than a_iSeen calls after the initial one were made.
  bool WaitBeyond(int a_iSeen) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return count > a_iSeen; });
  }
  int Count() {
    std::lock_guard<std::mutex> guard(mutex);
    return count;
  }
  EOSSTS LastStatus() {
    std::lock_guard<std::mutex> guard(mutex);
    return statuses.empty() ? OS_STS_SUCCESS : statuses.back();
  }
};

// The files of a folder monitor's snapshot, by name.
std::set<std::string> SnapshotNames(COsFile* a_pfile) {
  OsFileSnapshot* list = nullptr;
  a_pfile->SnapshotCompare(&list);
  std::set<std::string> names;
  for (OsFileSnapshot* r = list; r; r = r->pNext)
    if (r->eState != OS_FILESNAPSHOT_REMOVED) names.insert(strrchr(r->szPath, '/') + 1);
  a_pfile->SnapshotClean(&list);
  EXPECT_EQ(list, nullptr);
  return names;
}

void Append(const std::string& a_path, const std::string& a_text) {
  FILE* f = fopen(a_path.c_str(), "a");
  ASSERT_NE(f, nullptr);
  fputs(a_text.c_str(), f);
  fclose(f);
}

// Writes over the start of a file without cutting it.
void Overwrite(const std::string& a_path, const std::string& a_text) {
  FILE* f = fopen(a_path.c_str(), "r+");
  ASSERT_NE(f, nullptr);
  fputs(a_text.c_str(), f);
  fclose(f);
}

// Processor time of the whole process, user and system, in microseconds.
long long CpuMicroseconds() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

class MonitorThreads : public cosfiletest::FileTest {};

TEST_F(MonitorThreads, FileWritesRenamesAndDeletionAreReported) {
  std::string path = Path("watched.pnp.list");
  WriteFileText(path, "one");
  Calls calls;
  COsFile file;
  ASSERT_EQ(file.MonitorStart("pnp", path.c_str(), Calls::Callback, &calls), OS_STS_SUCCESS);
  EXPECT_EQ(calls.initial, 1);
  char watched[512] = "";
  file.MonitorGetInfo(nullptr, watched, sizeof watched, nullptr, nullptr, nullptr);
  EXPECT_EQ(std::string(watched), path);

  // Two writes within the same second are both seen.
  Append(path, "two");
  ASSERT_TRUE(calls.WaitBeyond(0));
  int seen = calls.Count();
  Append(path, "three");
  ASSERT_TRUE(calls.WaitBeyond(seen));

  // A new file renamed over the watched one, as whole-file rewrites do.
  seen = calls.Count();
  WriteFileText(Path("watched.tmp"), "replaced");
  ASSERT_EQ(rename(Path("watched.tmp").c_str(), path.c_str()), 0);
  ASSERT_TRUE(calls.WaitBeyond(seen));
  EXPECT_EQ(calls.LastStatus(), OS_STS_SUCCESS);

  // Another file of the same folder is not this monitor's business; the
  // deletion of the watched one ends the monitor with status 257.
  seen = calls.Count();
  WriteFileText(Path("other.txt"), "x");
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_TRUE(calls.WaitBeyond(seen));
  EXPECT_EQ(calls.Count(), seen + 1);
  EXPECT_EQ(calls.LastStatus(), OS_STS_FILE_NOT_FOUND);
  EOSSTS status = OS_STS_SUCCESS;
  file.MonitorGetInfo(nullptr, nullptr, 0, &status, nullptr, nullptr);
  EXPECT_EQ(status, OS_STS_FILE_NOT_FOUND);
  file.MonitorStop();
}

TEST_F(MonitorThreads, RenamingTheWatchedFileAwayEndsTheMonitor) {
  std::string path = Path("moving");
  WriteFileText(path, "x");
  Calls calls;
  COsFile file;
  ASSERT_EQ(file.MonitorStart("moving", path.c_str(), Calls::Callback, &calls), OS_STS_SUCCESS);
  ASSERT_EQ(rename(path.c_str(), Path("moved").c_str()), 0);
  ASSERT_TRUE(calls.WaitBeyond(0));
  EXPECT_EQ(calls.LastStatus(), OS_STS_FILE_NOT_FOUND);
}

TEST_F(MonitorThreads, StartingTwiceAndMissingPaths) {
  std::string path = Path("a.events");
  WriteFileText(path, "x");
  WriteFileText(Path("b.events"), "x");
  COsFile file;
  ASSERT_EQ(file.MonitorStart("a", path.c_str(), nullptr, nullptr), OS_STS_SUCCESS);
  EXPECT_EQ(file.MonitorStart("a", path.c_str(), nullptr, nullptr), OS_STS_SUCCESS);
  EXPECT_EQ(file.MonitorStart("b", Path("b.events").c_str(), nullptr, nullptr), OS_STS_FAIL);
  EXPECT_EQ(file.MonitorStart("f", m_dir.path().c_str(), "", nullptr, nullptr), OS_STS_FAIL);
  file.MonitorStop();
  // A folder watch is not started twice, not even for the same folder.
  ASSERT_EQ(file.MonitorStart("f", m_dir.path().c_str(), "", nullptr, nullptr), OS_STS_SUCCESS);
  EXPECT_EQ(file.MonitorStart("f", m_dir.path().c_str(), "", nullptr, nullptr), OS_STS_FAIL);
  EXPECT_TRUE(Logged("Object is already in use...<" + m_dir.path() + ">"));
  file.MonitorStop();
  // Stopped, the object watches another path.
  EXPECT_EQ(file.MonitorStart("b", Path("b.events").c_str(), nullptr, nullptr), OS_STS_SUCCESS);
  file.MonitorStop();

  COsFile other;
  EXPECT_EQ(other.MonitorStart("none", Path("missing").c_str(), nullptr, nullptr), OS_STS_FILE_NOT_FOUND);
  EXPECT_EQ(other.MonitorStart("none", Path("missing-folder").c_str(), "", nullptr, nullptr),
            OS_STS_FILE_NOT_FOUND);
}

TEST_F(MonitorThreads, FolderCreationsChangesRemovalsAndMovesAreReported) {
  std::string folder = Path("lists");
  mkdir(folder.c_str(), 0755);
  WriteFileText(folder + "/old.pnp.list", "abcd");
  WriteFileText(folder + "/notes.txt", "not watched");
  Calls calls;
  COsFile file;
  ASSERT_EQ(file.MonitorStart("lists", folder.c_str(), "*.pnp.list;*.events", Calls::Callback, &calls),
            OS_STS_SUCCESS);
  EXPECT_EQ(calls.initial, 1);
  EXPECT_EQ(SnapshotNames(&file), (std::set<std::string>{"old.pnp.list"}));

  // An empty file is seen when it is created, not at its first write.
  WriteFileText(folder + "/new.events", "");
  ASSERT_TRUE(calls.WaitBeyond(0));
  EXPECT_EQ(SnapshotNames(&file), (std::set<std::string>{"old.pnp.list", "new.events"}));

  // Same size, same second, two words swapped in place: still a change.
  int seen = calls.Count();
  Overwrite(folder + "/old.pnp.list", "cdab");
  ASSERT_TRUE(calls.WaitBeyond(seen));

  // Names match in lower case; a file moved in counts as added.
  seen = calls.Count();
  WriteFileText(Path("outside.tmp"), "moved in");
  ASSERT_EQ(rename(Path("outside.tmp").c_str(), (folder + "/MOVED.EVENTS").c_str()), 0);
  ASSERT_TRUE(calls.WaitBeyond(seen));
  EXPECT_EQ(SnapshotNames(&file), (std::set<std::string>{"old.pnp.list", "new.events", "MOVED.EVENTS"}));

  // A removal is seen at once, without a write of another file.
  seen = calls.Count();
  ASSERT_EQ(unlink((folder + "/new.events").c_str()), 0);
  ASSERT_TRUE(calls.WaitBeyond(seen));
  EXPECT_EQ(SnapshotNames(&file), (std::set<std::string>{"old.pnp.list", "MOVED.EVENTS"}));

  // Files that match no pattern change nothing.
  seen = calls.Count();
  WriteFileText(folder + "/notes.txt", "still not watched");
  WriteFileText(Path("last.tmp"), "x");
  ASSERT_EQ(rename(Path("last.tmp").c_str(), (folder + "/last.events").c_str()), 0);
  ASSERT_TRUE(calls.WaitBeyond(seen));
  EXPECT_EQ(calls.Count(), seen + 1);
  EXPECT_EQ(calls.LastStatus(), OS_STS_SUCCESS);
}

TEST_F(MonitorThreads, FolderFilters) {
  std::string folder = Path("filters");
  mkdir(folder.c_str(), 0755);
  std::string many;
  for (int i = 0; i < 32; ++i) many += "*.p" + std::to_string(i) + ";";
  many += "*.late";
  for (const char* name : {"a.p0", "b.p31", "c.late", "d.other"}) WriteFileText(folder + "/" + name, "x");
  const struct {
    const char* filter;
    std::set<std::string> names;
  } cases[] = {
      {"", {"a.p0", "b.p31", "c.late", "d.other"}},
      {"*.p0;*.other", {"a.p0", "d.other"}},
      {many.c_str(), {"a.p0", "b.p31"}},  // only the first 32 patterns count
  };
  for (const auto& c : cases) {
    COsFile file;
    ASSERT_EQ(file.MonitorStart("filters", folder.c_str(), c.filter, nullptr, nullptr), OS_STS_SUCCESS);
    EXPECT_EQ(SnapshotNames(&file), c.names) << c.filter;
  }
}

TEST_F(MonitorThreads, DeletingTheWatchedFolderEndsTheMonitor) {
  std::string folder = Path("vanishing");
  mkdir(folder.c_str(), 0755);
  Calls calls;
  COsFile file;
  ASSERT_EQ(file.MonitorStart("vanishing", folder.c_str(), "", Calls::Callback, &calls), OS_STS_SUCCESS);
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  ASSERT_TRUE(calls.WaitBeyond(0));
  EXPECT_EQ(calls.LastStatus(), OS_STS_FILE_NOT_FOUND);
}

TEST_F(MonitorThreads, StopFromTheCallbackEndsTheMonitorThread) {
  std::string path = Path("stop-me");
  WriteFileText(path, "x");
  Calls calls;
  calls.stopInCallback = true;
  COsFile file;
  ASSERT_EQ(file.MonitorStart("stop", path.c_str(), Calls::Callback, &calls), OS_STS_SUCCESS);
  Append(path, "y");
  ASSERT_TRUE(calls.WaitBeyond(0));
  // Later writes reach nobody; the object can watch again.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Append(path, "z");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(calls.Count(), 1);
  calls.stopInCallback = false;
  ASSERT_EQ(file.MonitorStart("again", path.c_str(), Calls::Callback, &calls), OS_STS_SUCCESS);
  Append(path, "w");
  EXPECT_TRUE(calls.WaitBeyond(1));
}

// The events thread drops what is put on its list each time it is woken,
// and goes with the monitor, the list with it.
TEST_F(MonitorThreads, EventsThreadDropsItsItemsAndEndsWithTheMonitor) {
  COsFile file;
  COsLnk* events = nullptr;
  COsThread* thread = nullptr;
  ASSERT_EQ(file.Body()->MonitorEventsStart(&events, &thread), OS_STS_SUCCESS);
  ASSERT_NE(events, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(file.Body()->MonitorEventsStart(nullptr, nullptr), OS_STS_FAIL) << "one events thread per object";
  const unsigned long long tid = thread->GetId();
  char item[512] = "an event";
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(events->Add(item));
    thread->SetEvent(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!events->IsEmpty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(events->IsEmpty()) << round;
  }
  EXPECT_TRUE(COsThread::IsThreadRunning(tid));
  file.MonitorStop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (COsThread::IsThreadRunning(tid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(COsThread::IsThreadRunning(tid));
  EXPECT_FALSE(Logged("MonitorStop, same thread, events..."));
  // A stopped object starts a new one.
  ASSERT_EQ(file.Body()->MonitorEventsStart(&events, &thread), OS_STS_SUCCESS);
}

TEST_F(MonitorThreads, IdleWatchesUseNoProcessorTime) {
  std::string folder = Path("idle");
  mkdir(folder.c_str(), 0755);
  WriteFileText(folder + "/a.events", "x");
  Calls calls;
  COsFile folderMonitor, fileMonitor;
  ASSERT_EQ(folderMonitor.MonitorStart("idle", folder.c_str(), "", Calls::Callback, &calls), OS_STS_SUCCESS);
  ASSERT_EQ(fileMonitor.MonitorStart("idle", (folder + "/a.events").c_str(), Calls::Callback, &calls),
            OS_STS_SUCCESS);
  // An event with a name in it is read whole and leaves nothing behind
  // that would wake the monitors again.
  WriteFileText(folder + "/b.events", "y");
  ASSERT_TRUE(calls.WaitBeyond(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  long long before = CpuMicroseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  long long used = CpuMicroseconds() - before;
  // A monitor that spins would use the whole half second.
  EXPECT_LT(used, 100000) << used << " us of processor time while idle";
}

}  // namespace
