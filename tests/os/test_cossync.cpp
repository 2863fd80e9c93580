// Spin locks, events and mutexes: in one process, between threads, and
// between processes through the shared sync files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cossync.h"
#include "tests/support/support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Built on the steady clock, so a change of the system time cannot bend a measured span. The cast
// cuts to whole milliseconds: 1.9 ms counts as 1.
long long MsSince(Clock::time_point a_start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - a_start).count();
}

// A configuration whose shared folder and log folder are private to the test.
class SyncTest : public ::testing::Test {
 protected:
  // Runs before the test body, so every sync object of a test is made with this configuration in
  // place. The tests look for record files under m_root and for dumps directly in the temporary
  // folder.
  void SetUp() override {
    m_root = m_temp / "common";
    m_logs = m_temp.path();
    m_cfg = new COsCfg("synctest", OS_CFG_ENTITY_UTILITY, nullptr, nullptr, false, nullptr);
    m_cfg->Set(OS_CFG_SECTION_IDENTITY, 3, m_root.c_str());
    m_cfg->Set(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_LOGDIRECTORY, m_logs.c_str());
  }
  // The objects declared in a test body are destroyed before this runs, so they close while the
  // configuration still exists.
  void TearDown() override { delete m_cfg; }

  // The caller passes the type prefix as well: "event_perm" for an event, "mutex_reused" for a
  // mutex, "group_grp" for a group.
  std::string SyncFile(const std::string& a_name) const { return m_root + "/" + a_name; }

  // Slots of a record in use, read straight from its file.
  int UsedSlots(const std::string& a_file) const {
    // Returns -1 when the file cannot be opened or mapped, so a failure is never mistaken for a
    // count of 0. The record's mutex is not taken, so the count is steady only while nobody
    // registers.
    int fd = open(a_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    void* map = mmap(nullptr, sizeof(OsSyncGroup), PROT_READ, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (map == MAP_FAILED) return -1;
    int used = 0;
    // A slot is taken when its mode is not 0; the comparison adds 1 or 0 for each slot.
    for (const OsSyncObject& o : ((OsSyncGroup*)map)->ossyncpublic.aossyncobject) used += o.u64OsSyncMode != 0;
    munmap(map, sizeof(OsSyncGroup));
    return used;
  }

  testsupport::TempDir m_temp;
  std::string m_root;
  std::string m_logs;
  COsCfg* m_cfg = nullptr;
};

// A child process that runs a function and talks with the test over two
// pipes, one byte at a time.  The child never returns into the test: it
// ends with _exit, so the parent's objects are not closed in it.
class Child {
 public:
  // Forks and runs a_body in the child. When a pipe or the fork fails, m_pid stays -1 and Listen
  // runs into its time-out and returns 0, which no test expects as a letter. Neither side closes
  // the pipe ends it does not use, so a death does not show as end of file: a Listen to a dead
  // child ends by its time-out.
  explicit Child(const std::function<void(Child&)>& a_body) {
    if (pipe2(m_toChild, O_CLOEXEC) != 0 || pipe2(m_toParent, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      a_body(*this);
      _exit(0);
    }
  }
  ~Child() {
    // The check matters beyond a failed fork: WaitGone sets m_pid to -1, and kill with -1 would
    // signal every process this one may signal. SIGKILL also ends a child still blocked in Hear,
    // and waitpid then leaves no zombie.
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    for (int fd : {m_toChild[0], m_toChild[1], m_toParent[0], m_toParent[1]}) close(fd);
  }
  pid_t pid() const { return m_pid; }
  // From the child.
  void Tell(char a_c) { (void)!write(m_toParent[1], &a_c, 1); }
  // Waits without limit. A child parked here stays alive, with its sync objects open, until the
  // test says a letter or destroys the Child.
  char Hear() { return ReadByte(m_toChild[0], -1); }
  // From the parent.
  void Say(char a_c) { (void)!write(m_toChild[1], &a_c, 1); }
  // Returns 0 when nothing came in time, so a comparison with the expected letter fails instead of
  // hanging.
  char Listen(int a_iTimeoutMs = 10000) { return ReadByte(m_toParent[0], a_iTimeoutMs); }
  // Waits for the child's end, whoever reaped it.
  bool WaitGone(int a_iTimeoutMs = 10000) {
    auto start = Clock::now();
    while (MsSince(start) < a_iTimeoutMs) {
      // An ended child stays a zombie until it is reaped, and kill with signal 0 still finds a
      // zombie. Without this call the loop would run to its deadline. The result is ignored
      // because kill decides, even if the child was reaped elsewhere.
      waitpid(m_pid, nullptr, WNOHANG);
      if (kill(m_pid, 0) != 0) {
        // The system may hand the number to another process now, so the destructor must not signal
        // it.
        m_pid = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  // Gives 0 for a time-out, an interrupted poll, an end of file and a read error alike, so 0
  // cannot serve as a letter. A time-out of -1 waits without limit.
  static char ReadByte(int a_fd, int a_iTimeoutMs) {
    struct pollfd p = {a_fd, POLLIN, 0};
    if (poll(&p, 1, a_iTimeoutMs) != 1) return 0;
    char c = 0;
    return read(a_fd, &c, 1) == 1 ? c : 0;
  }
  pid_t m_pid = -1;
  int m_toChild[2] = {-1, -1};
  int m_toParent[2] = {-1, -1};
};

}  // namespace

// ---------------------------------------------------------------------------
// Spin locks

TEST(SpinLock, ExcludesAndReportsBusy) {
  void volatile* word = nullptr;
  EXPECT_EQ(OS_STS_SUCCESS, COsSync::SpinLockNoWait(&word));
  // The holder's own second try is refused too: the lock does not nest.
  EXPECT_EQ(OS_STS_BUSY, COsSync::SpinLockNoWait(&word));
  COsSync::SpinUnlock(&word);
  EXPECT_EQ(nullptr, word);

  // Deliberately a plain long, with the spin lock as its only guard. If two threads were inside at
  // once, both could read 5 and write 6, and the total would fall short of 160000.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        COsSync::SpinLock(&word);
        counter = counter + 1;
        COsSync::SpinUnlock(&word);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(8 * 20000, counter);
}

// ---------------------------------------------------------------------------
// Unnamed events

TEST_F(SyncTest, UnnamedEventKeepsASetUntilAWaitConsumesIt) {
  COsSync ev;
  ASSERT_EQ(OS_STS_SUCCESS, ev.EventCreate(nullptr, nullptr, false));
  EXPECT_EQ(OS_SYNCTYPE_EVENT, ev.GetType());
  EXPECT_EQ(OS_STS_TIMEOUT, ev.EventWait(0, nullptr, 0));
  // Two sets before one wait count as one.
  EXPECT_EQ(OS_STS_SUCCESS, ev.EventSet());
  EXPECT_EQ(OS_STS_SUCCESS, ev.EventSet());
  EXPECT_EQ(OS_STS_SUCCESS, ev.EventWait(0, nullptr, 0));
  EXPECT_EQ(OS_STS_TIMEOUT, ev.EventWait(0, nullptr, 0));
  ev.EventSet();
  // Drops the pending set. Otherwise the next wait would succeed at once instead of running its
  // full 150 ms.
  ev.EventReset();
  auto start = Clock::now();
  EXPECT_EQ(OS_STS_TIMEOUT, ev.EventWait(150, nullptr, 0));
  long long waited = MsSince(start);
  // The 10 ms below the asked 150 leave room for rounding; the upper bound only shows that the
  // wait ends.
  EXPECT_GE(waited, 140);
  EXPECT_LT(waited, 1000);
}

TEST_F(SyncTest, UnnamedEventWakesAWaiterOfAnotherThread) {
  COsSync ev;
  ASSERT_EQ(OS_STS_SUCCESS, ev.SimpleEventOpen(nullptr, true));
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = ev.SimpleEventWait(OS_SYNC_INFINITE); });
  // Gives the waiter time to block first. If it is late, the test still passes, because a set is
  // kept until a wait consumes it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ev.SimpleEventSet();
  waiter.join();
  EXPECT_EQ(OS_STS_SUCCESS, result);
  ev.SimpleEventClose();
  EXPECT_EQ(OS_SYNCTYPE_UNDEFINED, ev.GetType());
}

TEST_F(SyncTest, RefusesBadArguments) {
  // The rows below share these objects and run in order. The object ev stays unused because each
  // call on it is refused; if one succeeded, later rows would meet an object in use.
  COsSync ev, mx, used, unused;
  struct Case {
    const char* what;
    std::function<EOSSTS()> call;
    EOSSTS expected;
  } cases[] = {
      {"group without a name", [&] { return ev.EventCreate(nullptr, "grp", false); }, OS_STS_FAIL},
      {"mutex without a name", [&] { return mx.MutexCreate(nullptr, nullptr); }, OS_STS_FAIL},
      {"open with an empty name", [&] { return ev.EventOpen(""); }, OS_STS_FAIL},
      {"open of a missing name", [&] { return ev.EventOpen("nosuch"); }, OS_STS_FAIL},
      {"a name that is a path", [&] { return ev.EventCreate("../escape", nullptr, false); }, OS_STS_FAIL},
      {"simple open without a name", [&] { return ev.SimpleEventOpen(nullptr, false); }, OS_STS_FAIL},
      {"simple open with an empty name", [&] { return ev.SimpleEventOpen("", true); }, OS_STS_FAIL},
      {"wait on an unused object", [&] { return unused.EventWait(0, nullptr, 0); }, OS_STS_FAIL},
      {"set on an unused object", [&] { return unused.EventSet(); }, OS_STS_FAIL},
      {"create on an object in use",
       [&] {
         // Leaves used open as an event, which the two rows after this one rely on: one claims it
         // as a mutex, the other waits on it with a buffer of size 0.
         used.EventCreate(nullptr, nullptr, false);
         return used.EventCreate(nullptr, nullptr, false);
       },
       OS_STS_FAIL},
      {"claim of an event", [&] { return used.MutexClaim(0, nullptr, 0); }, OS_STS_FAIL},
      {"name buffer of size 0", [&] { return used.EventWait(0, (char*)"x", 0); }, OS_STS_FAIL},
  };
  for (auto& c : cases) EXPECT_EQ(c.expected, c.call()) << c.what;
  // With the type prefix in front, "../escape" becomes "event_../escape", so a folder named
  // "event_.." would show that the path had been followed.
  EXPECT_FALSE(testsupport::FileExists(SyncFile("event_..")));
}

// ---------------------------------------------------------------------------
// Named events and mutexes within one process

TEST_F(SyncTest, NamedFileIsSharedWritableWithoutTouchingTheUmask) {
  // With this mask a plain create asking for 0666 would give 0644, so finding 0666 below proves
  // the mode does not depend on the mask.
  mode_t old = umask(022);
  {
    // The inner block ends the object's life before the check that its file is gone.
    COsSync ev;
    ASSERT_EQ(OS_STS_SUCCESS, ev.EventCreate("perm", nullptr, false));
    struct stat st;
    ASSERT_EQ(0, stat(SyncFile("event_perm").c_str(), &st));
    EXPECT_EQ(0666u, st.st_mode & 07777);
    EXPECT_EQ((off_t)sizeof(OsSyncGroup), st.st_size);
    // The mask can be read only by setting it: the call returns the old value, and passing 022
    // again changes nothing.
    EXPECT_EQ(022u, umask(022)) << "the umask must stay as it was";
    char name[16];
    EXPECT_EQ(OS_STS_SUCCESS, ev.GetName(name, sizeof name));
    EXPECT_STREQ("perm", name);
  }
  EXPECT_FALSE(testsupport::FileExists(SyncFile("event_perm"))) << "a creator removes its file on close";
  // The mask belongs to the whole process, so later tests would inherit it.
  umask(old);
}

TEST_F(SyncTest, SecondCreatorOfALiveNameIsRefusedAndOpenersReachTheCreator) {
  COsSync creator, second, opener;
  ASSERT_EQ(OS_STS_SUCCESS, creator.EventCreate("dup", nullptr, false));
  EXPECT_EQ(OS_STS_ALREADY_EXISTS, second.EventCreate("dup", nullptr, false));
  EXPECT_TRUE(testsupport::FileExists(SyncFile("event_dup"))) << "a refused create leaves the name alone";
  ASSERT_EQ(OS_STS_SUCCESS, opener.EventOpen("dup"));
  EXPECT_EQ(OS_STS_FAIL, second.MutexOpen("dup")) << "the same name as another type";
  // The set goes through the opener and the wait through the creator, so success means both work
  // on one record.
  ASSERT_EQ(OS_STS_SUCCESS, opener.EventSet());
  char name[32] = "";
  EXPECT_EQ(OS_STS_SUCCESS, creator.EventWait(1000, name, sizeof name));
  EXPECT_STREQ("dup", name);
}

TEST_F(SyncTest, GroupCreatorLearnsWhichMemberFired) {
  COsSync a, b, c, setB, setC;
  // Each member's file is a hard link to the group's file, so the three objects share one record
  // and a wait on a also sees b and c.
  ASSERT_EQ(OS_STS_SUCCESS, a.EventCreate("ga", "grp", false));
  ASSERT_EQ(OS_STS_SUCCESS, b.EventCreate("gb", "grp", false));
  ASSERT_EQ(OS_STS_SUCCESS, c.EventCreate("gc", "grp", false));
  struct stat st;
  ASSERT_EQ(0, stat(SyncFile("group_grp").c_str(), &st));
  EXPECT_EQ(4u, st.st_nlink) << "the group file and one link per member";
  char group[16];
  a.GetGroup(group, sizeof group);
  EXPECT_STREQ("grp", group);

  ASSERT_EQ(OS_STS_SUCCESS, setB.EventOpen("gb"));
  ASSERT_EQ(OS_STS_SUCCESS, setC.EventOpen("gc"));
  // gb is set before gc, yet the first wait reports gc: the order of the flags decides, not the
  // order of the sets. Each wait consumes one event, so the third finds nothing.
  setB.EventSet();
  setC.EventSet();
  // An events-only record is waited on plainly: the highest flag first.
  char name[32];
  ASSERT_EQ(OS_STS_SUCCESS, a.EventWait(1000, name, sizeof name));
  EXPECT_STREQ("gc", name);
  ASSERT_EQ(OS_STS_SUCCESS, a.EventWait(1000, name, sizeof name));
  EXPECT_STREQ("gb", name);
  EXPECT_EQ(OS_STS_TIMEOUT, a.EventWait(0, name, sizeof name));
  // A short buffer receives a bounded copy.
  setB.EventSet();
  // Two bytes hold one letter and the terminator, so "gb" arrives as "g".
  char tiny[2];
  ASSERT_EQ(OS_STS_SUCCESS, a.EventWait(1000, tiny, sizeof tiny));
  EXPECT_STREQ("g", tiny);
}

TEST_F(SyncTest, GroupWithAMutexIsPolledLowestFlagFirst) {
  COsSync a, b, c, m, setB, setC;
  ASSERT_EQ(OS_STS_SUCCESS, a.EventCreate("pa", "pgrp", false));
  ASSERT_EQ(OS_STS_SUCCESS, b.EventCreate("pb", "pgrp", false));
  ASSERT_EQ(OS_STS_SUCCESS, c.EventCreate("pc", "pgrp", false));
  ASSERT_EQ(OS_STS_SUCCESS, m.MutexCreate("pm", "pgrp"));
  // Held so that the mutex cannot end the waits of a, which cover the whole group; only the events
  // can.
  ASSERT_EQ(OS_STS_SUCCESS, m.MutexClaim(0, nullptr, 0));
  ASSERT_EQ(OS_STS_SUCCESS, setB.EventOpen("pb"));
  ASSERT_EQ(OS_STS_SUCCESS, setC.EventOpen("pc"));
  // Set in the reverse of the expected order: by time pc would come first, by lowest flag pb does.
  setC.EventSet();
  setB.EventSet();
  char name[32];
  ASSERT_EQ(OS_STS_SUCCESS, a.EventWait(1000, name, sizeof name));
  EXPECT_STREQ("pb", name);
  ASSERT_EQ(OS_STS_SUCCESS, a.EventWait(1000, name, sizeof name));
  EXPECT_STREQ("pc", name);
  auto start = Clock::now();
  EXPECT_EQ(OS_STS_TIMEOUT, a.EventWait(200, name, sizeof name)) << "the held mutex is not free";
  EXPECT_LT(MsSince(start), 30000) << "a polling wait still ends at its deadline";
}

TEST_F(SyncTest, MutexIsNotCountedAndExcludesAnotherObject) {
  COsSync owner, other;
  ASSERT_EQ(OS_STS_SUCCESS, owner.MutexCreate("mx", nullptr));
  ASSERT_EQ(OS_STS_SUCCESS, other.MutexOpen("mx"));
  EXPECT_EQ(OS_STS_SUCCESS, owner.MutexClaim(0, nullptr, 0));
  // A repeated claim by the owner succeeds but adds no count, so the single release further down
  // is enough to let the other object in.
  EXPECT_EQ(OS_STS_SUCCESS, owner.MutexClaim(0, nullptr, 0));
  EXPECT_EQ(OS_STS_TIMEOUT, other.MutexClaim(100, nullptr, 0));

  std::atomic<int> got{-1};
  std::thread waiter([&] {
    char name[16] = "";
    got = other.MutexClaim(60000, name, sizeof name);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  owner.MutexRelease("mx");  // one release frees it
  waiter.join();
  EXPECT_EQ(OS_STS_SUCCESS, got);
  // The claim was made on the waiter's thread, but it belongs to the object: owner is refused
  // here, and the test's own thread can release it through other.
  EXPECT_EQ(OS_STS_TIMEOUT, owner.MutexClaim(0, nullptr, 0));
  other.MutexRelease("mx");
  EXPECT_EQ(OS_STS_SUCCESS, owner.MutexClaim(0, nullptr, 0));
}

TEST_F(SyncTest, FullRecordRefusesMoreObjectsAndFlags) {
  COsSync creator;
  ASSERT_EQ(OS_STS_SUCCESS, creator.EventCreate("full", nullptr, false));
  std::vector<std::unique_ptr<COsSync>> openers;
  // The creator holds one slot and these 15 openers the rest, which fills all 16. They are kept in
  // the vector because the slots must stay taken for the next open to be refused.
  for (int i = 1; i < 16; ++i) {
    openers.emplace_back(new COsSync);
    ASSERT_EQ(OS_STS_SUCCESS, openers.back()->EventOpen("full")) << i;
  }
  COsSync seventeenth;
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, seventeenth.EventOpen("full"));

  std::vector<std::unique_ptr<COsSync>> members;
  // Members m0 to m7 use up the record's 8 flags. Only 8 of the 16 slots are taken, so the ninth
  // create fails for want of a flag, not of a slot.
  for (int i = 0; i < 8; ++i) {
    members.emplace_back(new COsSync);
    ASSERT_EQ(OS_STS_SUCCESS, members.back()->EventCreate(("m" + std::to_string(i)).c_str(), "flags", false));
  }
  COsSync ninth;
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, ninth.EventCreate("m8", "flags", false));
  EXPECT_FALSE(testsupport::FileExists(SyncFile("event_m8"))) << "a failed create removes the link it made";
}

TEST_F(SyncTest, OpenerKeepsItsSlotUntilItsThreadEnds) {
  COsSync creator;
  ASSERT_EQ(OS_STS_SUCCESS, creator.EventCreate("slots", nullptr, false));
  std::string file = SyncFile("event_slots");
  // A two-way handshake: closed says the opener has been closed, and finish keeps its thread alive
  // until the slots have been counted.
  std::atomic<bool> closed{false}, finish{false};
  std::thread t([&] {
    COsSync opener;
    opener.EventOpen("slots");
    opener.EventClose();
    closed = true;
    while (!finish) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The creator's slot and that of the opener, already closed but with its thread still running.
  EXPECT_EQ(2, UsedSlots(file));
  finish = true;
  t.join();
  COsSync later;
  ASSERT_EQ(OS_STS_SUCCESS, later.EventOpen("slots"));  // its registration cleans up
  // The ended thread's slot was freed and the later opener took one, so the count is 2 again; 3
  // would mean that nothing was cleaned up.
  EXPECT_EQ(2, UsedSlots(file));
}

// A thread that ended holding two slots of a record: the next cleanup
// frees both at once.
TEST_F(SyncTest, OneCleanupFreesEverySlotOfADeadThread) {
  COsSync creator;
  ASSERT_EQ(OS_STS_SUCCESS, creator.EventCreate("twice", nullptr, false));
  std::string file = SyncFile("event_twice");
  // Made outside the thread so that they outlive it: no destructor closes them when it ends. The
  // slots still belong to the thread, because it did the opening.
  auto first = std::make_unique<COsSync>(), second = std::make_unique<COsSync>();
  std::thread t([&] {
    first->EventOpen("twice");
    second->EventOpen("twice");
  });
  t.join();
  // The creator and both openers. The thread's end alone frees nothing; that waits for the next
  // registration.
  EXPECT_EQ(3, UsedSlots(file));
  COsSync later;
  ASSERT_EQ(OS_STS_SUCCESS, later.EventOpen("twice"));  // its registration cleans up once
  EXPECT_EQ(2, UsedSlots(file)) << "the creator and the later opener";
}

TEST_F(SyncTest, DumpsDescribeTheLayoutAndARecord) {
  COsSync::Dump();
  std::string layout = testsupport::ReadFileText(m_logs + "/ossync.txt");
  // The sizes and offsets are written out, so a change to the record's layout fails here. They fit
  // together: 8 flags of 552 bytes make 4416, from offset 656 they end at 5072, and the private
  // part's 256 bytes complete 5328.
  EXPECT_NE(std::string::npos, layout.find("OsSyncGroup(5328)\r\n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n"));
  EXPECT_NE(std::string::npos, layout.find("u64OsSyncMode........    0     8\r\n"));
  EXPECT_NE(std::string::npos, layout.find("aossyncflag..........  656  4416 [8][552]\r\n"));
  EXPECT_NE(std::string::npos, layout.find("OsSyncPrivate(256)\r\n"));

  COsSync ev;
  ASSERT_EQ(OS_STS_SUCCESS, ev.EventCreate("dumped", nullptr, false));
  // Makes the condition in the dumped record read 1.
  ev.EventSet();
  ev.DumpShare("lbl");
  std::string record = testsupport::ReadFileText(m_logs + "/ossync001_lbl.txt");
  EXPECT_NE(std::string::npos, record.find("u64Size................5328\r\n"));
  EXPECT_NE(std::string::npos, record.find("u64OsSyncStruct........Named\r\n"));
  EXPECT_NE(std::string::npos, record.find("00 u64OsSyncMode.......Create\r\n"));
  EXPECT_NE(std::string::npos, record.find("00 szName..............dumped\r\n"));
  EXPECT_NE(std::string::npos, record.find("00 vi64Condition.......1\r\n"));
  COsSync unused;
  // An object without a record still writes a numbered file, holding one line. Without a label the
  // name ends after the number.
  unused.DumpShare(nullptr);
  EXPECT_EQ("We don't have a pointer to a group object...\r\n",
            testsupport::ReadFileText(m_logs + "/ossync002.txt"));
}

// ---------------------------------------------------------------------------
// Between processes

TEST_F(SyncTest, NamedEventWakesAnotherProcess) {
  COsSync ev;
  ASSERT_EQ(OS_STS_SUCCESS, ev.EventCreate("xev", nullptr, false));
  Child child([](Child& self) {
    COsSync opener;
    // A failed open sends 'o' first, so the parent's first Listen reads that instead of 'w'.
    if (opener.EventOpen("xev") != OS_STS_SUCCESS) self.Tell('o');
    self.Tell(opener.EventWait(10000, nullptr, 0) == OS_STS_SUCCESS ? 'w' : 'x');
    opener.EventSet();
    // Keeps the child and its opener alive until the parent has received the event set just
    // before.
    self.Hear();
  });
  char name[16] = "";
  // The child may not be waiting yet; the set is kept for it. The parent itself waits only after
  // hearing 'w', so it cannot consume its own set.
  ev.EventSet();
  EXPECT_EQ('w', child.Listen());
  EXPECT_EQ(OS_STS_SUCCESS, ev.EventWait(10000, name, sizeof name));
  EXPECT_STREQ("xev", name);
  child.Say('q');
}

TEST_F(SyncTest, MutexOfAHolderThatDiesIsTakenOver) {
  COsSync mx;
  ASSERT_EQ(OS_STS_SUCCESS, mx.MutexCreate("xmx", nullptr));
  Child child([](Child& self) {
    COsSync holder;
    if (holder.MutexOpen("xmx") != OS_STS_SUCCESS || holder.MutexClaim(0, nullptr, 0) != OS_STS_SUCCESS) {
      self.Tell('x');
      _exit(1);
    }
    // Sent only once the claim has succeeded, so the parent's next claim is sure to meet a held
    // mutex.
    self.Tell('h');
    self.Hear();
    _exit(0);  // dies holding the mutex
  });
  ASSERT_EQ('h', child.Listen());
  EXPECT_EQ(OS_STS_TIMEOUT, mx.MutexClaim(300, nullptr, 0)) << "a live holder keeps it";
  child.Say('d');
  auto start = Clock::now();
  EXPECT_EQ(OS_STS_SUCCESS, mx.MutexClaim(60000, nullptr, 0));
  // Well below the 60 seconds allowed, so the takeover follows from the holder's death and not
  // from the wait running out.
  EXPECT_LT(MsSince(start), 30000);
}

// The holder is a thread that ends holding the mutex; a new opener then
// takes the dead holder's slot.  The mutex goes with the slot, so it is free
// for the next claim whatever object reuses that slot.
TEST_F(SyncTest, MutexOfADeadHolderThreadIsFreeWhenItsSlotIsReused) {
  COsSync mx;
  ASSERT_EQ(OS_STS_SUCCESS, mx.MutexCreate("reused", nullptr));
  // Owned outside the thread, so the thread's end runs no destructor that could release the mutex.
  std::unique_ptr<COsSync> holder(new COsSync);
  pid_t holderTid = 0;
  std::thread t([&] {
    holderTid = gettid();
    if (holder->MutexOpen("reused") == OS_STS_SUCCESS) holder->MutexClaim(0, nullptr, 0);
  });
  t.join();  // the holder's thread has ended, its object is still open
  // A joined thread stays listed under /proc until the kernel has reaped
  // it, and until then it counts as alive: wait for that.
  ASSERT_TRUE(testsupport::AwaitThreadGone(holderTid)) << "the holder's thread is still listed";
  COsSync reuse;
  ASSERT_EQ(OS_STS_SUCCESS, reuse.MutexOpen("reused"));
  // One slot for mx and one for reuse: the dead holder's slot no longer counts.
  EXPECT_EQ(2, UsedSlots(SyncFile("mutex_reused")));
  auto start = Clock::now();
  EXPECT_EQ(OS_STS_SUCCESS, mx.MutexClaim(60000, nullptr, 0));
  EXPECT_LT(MsSince(start), 30000);
  // The object in the reused slot must not inherit the dead holder's claim.
  EXPECT_EQ(OS_STS_TIMEOUT, reuse.MutexClaim(0, nullptr, 0)) << "the new owner keeps it";
}

TEST_F(SyncTest, RecordMutexOfAProcessThatDiedHoldingItIsRecovered) {
  COsSync ev;
  ASSERT_EQ(OS_STS_SUCCESS, ev.EventCreate("robust", nullptr, false));
  std::string file = SyncFile("event_robust");
  Child child([&](Child& self) {
    // Maps the record by hand, because the test needs the record's inner mutex locked at the
    // moment of death. If the mapping fails the child leaves without a letter, and Listen returns
    // 0.
    int fd = open(file.c_str(), O_RDWR);
    void* map = fd < 0 ? MAP_FAILED : mmap(nullptr, sizeof(OsSyncGroup), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) _exit(1);
    pthread_mutex_lock((pthread_mutex_t*)((OsSyncGroup*)map)->ossyncprivate.pthreadmutext);
    self.Tell('l');
    _exit(0);  // dies inside the record's mutex
  });
  ASSERT_EQ('l', child.Listen());
  // The holder must be gone before the record is used again; until then its lock is a live one.
  ASSERT_TRUE(child.WaitGone());
  // SIGALRM ends the whole test program by default, which turns a hang into a failure after 30
  // seconds.
  alarm(30);  // an unrecovered mutex would hang here for good
  EXPECT_EQ(OS_STS_SUCCESS, ev.EventSet());
  EXPECT_EQ(OS_STS_SUCCESS, ev.EventWait(1000, nullptr, 0));
  COsSync opener;
  EXPECT_EQ(OS_STS_SUCCESS, opener.EventOpen("robust"));
  // Cancels the alarm, which would otherwise go off in a later test.
  alarm(0);
}

TEST_F(SyncTest, NameOfADeadCreatorCanBeCreatedAgain) {
  Child child([](Child& self) {
    COsSync ev;
    self.Tell(ev.EventCreate("orphan", nullptr, false) == OS_STS_SUCCESS ? 'c' : 'x');
    self.Hear();
    _exit(0);  // leaves its file and slot behind
  });
  ASSERT_EQ('c', child.Listen());
  COsSync ev;
  // The child is alive in Hear, so the name is still taken. The refused object stays unused and
  // can try again below.
  EXPECT_EQ(OS_STS_ALREADY_EXISTS, ev.EventCreate("orphan", nullptr, false));
  child.Say('d');
  // The name becomes free only through its creator's death, so the second create must not run
  // before it.
  ASSERT_TRUE(child.WaitGone());
  EXPECT_EQ(OS_STS_SUCCESS, ev.EventCreate("orphan", nullptr, false));
  ev.EventSet();
  EXPECT_EQ(OS_STS_SUCCESS, ev.EventWait(1000, nullptr, 0)) << "the taken-over record works";
}

TEST_F(SyncTest, WatchedProcessEndingEndsTheWait) {
  COsSync ev;
  ASSERT_EQ(OS_STS_SUCCESS, ev.EventCreate(nullptr, nullptr, false));
  // The number lies far above the highest process id Linux hands out.
  EXPECT_EQ(OS_STS_FAIL, ev.EventIncludeProcessId(0x7ffffff0ULL, 0)) << "no such process";
  // The child blocks until it is told 'e', then its function returns and it ends.
  Child child([](Child& self) { self.Hear(); });
  ASSERT_EQ(OS_STS_SUCCESS, ev.EventIncludeProcessId((unsigned long long)child.pid(), 0));
  std::thread ender([&] {
    // The delay lets the wait begin first, so that the child's end has to interrupt it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    child.Say('e');
  });
  auto start = Clock::now();
  // Within this test only the Child destructor reaps the child, so during the wait it may be a
  // zombie that kill with signal 0 would still find.
  EXPECT_EQ(OS_STS_DIED, ev.EventWait(60000, nullptr, 0));
  EXPECT_LT(MsSince(start), 30000);
  // Joined before the thread object goes out of scope: destroying a joinable std::thread ends the
  // program.
  ender.join();
  // Process id 0 ends the watch, so the next wait answers with a plain time-out although the child
  // is dead.
  EXPECT_EQ(OS_STS_SUCCESS, ev.EventIncludeProcessId(0, 0));
  EXPECT_EQ(OS_STS_TIMEOUT, ev.EventWait(0, nullptr, 0));
}
