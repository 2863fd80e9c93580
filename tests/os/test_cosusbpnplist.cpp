// The shared plug-and-play list: its file as an independent reader sees it,
// its locks across processes and objects, the change report and the
// look-ups.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosusb.h"
#include "os/os_cosusbpnplist.h"
#include "os/os_cosusbprobepnplist.h"
#include "tests/os/test_cosusb_support.h"

namespace {

using testsupport::CountOf;

// Drives the shared pnp.list file through several COsUsbPnpList objects, in this process, in
// threads and in a forked one, and checks the raw file with a separate Python reader. The file is
// a row of slots, each a lock area followed by text; slot 0 holds the header and the others hold
// device entries. An owner keeps its slot locked for as long as its entry is valid, so an entry
// whose lock is free is dead, and a reading clears it. Entry builds the texts, Open adds them, and
// Poll tells what changed since that object's last reading.
std::string Entry(const std::string& a_model, const std::string& a_file, const std::string& a_extra = "") {
  return "<device><model>" + a_model + "</model><devicefilename>" + a_file + "</devicefilename>" + a_extra +
         "<usb></usb></device>";
}

// A process of its own that holds one entry until it is killed.
class EntryOwner {
 public:
  // The pipe makes the constructor wait until the child has its entry in the file or has failed.
  // The child builds its list after the fork, so the slot's lock belongs to a file description of
  // its own and not to one shared with the parent.
  explicit EntryOwner(const std::string& a_entry) {
    int ready[2];
    if (pipe(ready) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      COsUsbPnpList list(nullptr, a_entry.c_str(), nullptr);
      char answer = list.IsOpen() ? '1' : '0';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      // The child must not return from here, or it would run the rest of the test a second time.
      // It stays in this loop until Kill ends it.
      for (;;) pause();
    }
    // The parent's copy of the write end has to be closed first: if the child dies without an
    // answer, the read then sees the end of the pipe and m_ok stays false instead of the read
    // waiting for ever.
    close(ready[1]);
    char answer = 0;
    m_ok = read(ready[0], &answer, 1) == 1 && answer == '1';
    close(ready[0]);
  }
  ~EntryOwner() { Kill(); }
  bool ok() const { return m_ok; }
  pid_t pid() const { return m_pid; }
  void Kill() {
    // The guard covers a failed pipe or fork and a second call. Without it, kill with a pid of -1
    // would signal every process this user may signal.
    if (m_pid <= 0) return;
    // SIGKILL leaves the child no chance to run a destructor, so its entry stays in the file and
    // only its lock goes.
    kill(m_pid, SIGKILL);
    // Waiting for the end of the child makes sure that its descriptors are closed and its locks
    // dropped before the caller polls.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  bool m_ok = false;
};

class PnpList : public DeviceAccessTest {
 protected:
  std::string File() const { return m_dir / "common/pnp.list"; }
  // Runs the reader as a program of its own, so the layout is not judged by the code under test.
  // Without arguments it prints the length, the header and the slots in use; with "lock" and a
  // slot number it answers "held" while an owner has the slot and "locked" when nobody does.
  std::string Reader(const std::vector<std::string>& a_args = {}) {
    std::vector<std::string> args = {"/usr/bin/python3", std::string(DRV_SOURCE_DIR) + "/tests/os/pnplist_reader.py", File()};
    args.insert(args.end(), a_args.begin(), a_args.end());
    std::string output;
    EXPECT_EQ(0, testsupport::RunProgram(args, &output)) << output;
    return output;
  }
  // With an entry, the object adds it while it is built and owns its slot until it is removed or
  // destroyed; without one it only watches and takes no slot.
  std::unique_ptr<COsUsbPnpList> Open(const char* a_szEntry = nullptr) {
    auto list = std::make_unique<COsUsbPnpList>(nullptr, a_szEntry, nullptr);
    EXPECT_TRUE(list->IsOpen());
    return list;
  }
  std::string Poll(COsUsbPnpList* a_plist) {
    // The buffer starts zeroed and Poll is told one byte less than it holds, so the last byte
    // stays zero and the report always ends as a string. No change reads as "".
    std::vector<char> report(65536);
    EXPECT_EQ(OS_STS_SUCCESS, a_plist->Poll(report.data(), 65535, true, false));
    return report.data();
  }
  off_t Size() const {
    struct stat sb;
    // A missing file gives -1, which no size expected by a test can equal.
    return stat(File().c_str(), &sb) == 0 ? sb.st_size : -1;
  }
  struct timespec Modified() const {
    struct stat sb = {};
    stat(File().c_str(), &sb);
    return sb.st_mtim;
  }
};

TEST_F(PnpList, MissingFileIsCreatedWithHeaderAndOneSlot) {
  auto list = Open();
  // The header's slot is counted too. The new file has only 4097 bytes, less than the 4104 of a
  // whole slot with its lock area, and still counts as one.
  EXPECT_EQ(1u, list->Count());
  std::string out = Reader();
  EXPECT_NE(std::string::npos, out.find("length 4097\n")) << out;
  EXPECT_NE(std::string::npos,
            out.find("header 84 <header><version>1</version><slotsize>4096</slotsize><locksize>8</locksize>"
                     "</header>\n"))
      << out;
  EXPECT_NE(std::string::npos, out.find("rest-zero 1\n")) << out;
  EXPECT_EQ(std::string::npos, out.find("slot ")) << out;
}

TEST_F(PnpList, EntriesFillSlotsByTheirLength) {
  auto list = Open();
  // The tag has 8 characters, so the text is exactly 4096 long and fills the slot to its last
  // byte, with no room for a terminating zero.
  std::string exact = "<device>" + std::string(4096 - 8, 'x');
  ASSERT_EQ(OS_STS_SUCCESS, list->Add(exact.c_str(), nullptr, false));
  EXPECT_EQ(1u, list->OwnSlot());
  EXPECT_EQ(1u, list->OwnSlotCount());
  std::string out = Reader();
  EXPECT_NE(std::string::npos, out.find("slot 1 4096 unterminated\n")) << out;

  // A second object of this process cannot reuse slot 1, and an entry of
  // two slots always goes to the end.
  auto other = Open();
  // One character more needs two slots: 4096 bytes in slot 2 and the single "y" in slot 3.
  std::string longer = exact + "y";
  ASSERT_EQ(OS_STS_SUCCESS, other->Add(longer.c_str(), nullptr, false));
  EXPECT_EQ(2u, other->OwnSlot());
  EXPECT_EQ(2u, other->OwnSlotCount());
  out = Reader();
  EXPECT_NE(std::string::npos, out.find("slot 2 4096 unterminated\nslot 3 1 terminated\n")) << out;
  // Slots 0 to 3, each 8 bytes of lock area and 4096 of text.
  EXPECT_EQ(4 * 4104, Size());

  // A freed single slot is reused; a two-slot entry is not put in it.
  list->Remove();
  std::string small = Entry("m", "d1");
  auto third = Open();
  ASSERT_EQ(OS_STS_SUCCESS, third->Add(longer.c_str(), nullptr, false));
  // Slot 1 is free by now, but its neighbour is in use, so the entry of two slots goes behind slot
  // 3.
  EXPECT_EQ(4u, third->OwnSlot());
  ASSERT_EQ(OS_STS_SUCCESS, list->Add(small.c_str(), nullptr, false));
  EXPECT_EQ(1u, list->OwnSlot());
}

TEST_F(PnpList, DestroyingTheOwnerZeroesItsSlots) {
  {
    // The entry's text is a temporary that ends with this statement, so the object has to have
    // written it by the time it is built.
    auto list = Open(Entry("m", "d1").c_str());
    EXPECT_NE(std::string::npos, Reader().find("slot 1 ")) ;
  }
  EXPECT_EQ(std::string::npos, Reader().find("slot 1 "));
  // The destructor has to give the lock back as well as clear the text, or the slot could not be
  // used again.
  EXPECT_EQ("locked\n", Reader({"lock", "1"}));
}

TEST_F(PnpList, DamagedHeadersAreRefused) {
  struct Case {
    std::string header;
    const char* message;
  } cases[] = {
      {"<header><version>1</version><slotsize>511</slotsize><locksize>8</locksize></header>",
       "usbpnp>>> Bad slotsize...<"},
      {"<header><version>0</version><slotsize>4096</slotsize><locksize>8</locksize></header>",
       "usbpnp>>> Bad version...<"},
      {"<header><version>1</version><slotsize>4096</slotsize><locksize>7</locksize></header>",
       "usbpnp>>> Bad locksize...<"},
      {"<header><version>1</version><slotsize>99999999999999999999</slotsize><locksize>8</locksize></header>",
       "usbpnp>>> Bad slotsize...<"},
      {"<header><version>1</version><slotsize>-4096</slotsize><locksize>8</locksize></header>",
       "usbpnp>>> Bad slotsize...<"},
      {"<header><version>1</version><slotsize>4096</slotsize><locksize>4294967295</locksize></header>",
       "usbpnp>>> Bad locksize...<"},
      {"<hdr>", "usbpnp>>> Can't find the header..."},
  };
  for (const Case& c : cases) {
    // The first 8 bytes are the lock area of slot 0, so the header text starts at offset 8; the
    // zeros behind it end the text.
    testsupport::WriteFileText(File(), std::string(8, '\0') + c.header + std::string(100, '\0'));
    COsUsbPnpList list(nullptr, nullptr, nullptr);
    EXPECT_FALSE(list.IsOpen()) << c.header;
    EXPECT_TRUE(Logged(c.message)) << c.header;
  }
  testsupport::WriteFileText(
      File(), std::string(8, '\0') +
                  "<header><version>2</version><slotsize>4096</slotsize><locksize>8</locksize></header>" +
                  std::string(100, '\0'));
  // Version 0 is refused above, but a version above 1 is accepted as long as the sizes are in
  // range.
  EXPECT_TRUE(Open()->IsOpen());
}

TEST_F(PnpList, TruncatedSlotsAndEntriesWithoutAnEndReadSafely) {
  {
    auto list = Open();
  }
  // Slot 1 cut short in the middle of an entry that never ends.
  std::string text = testsupport::ReadFileText(File());
  // 4104 is the end of slot 0, so what is appended starts slot 1: first its lock area, then an
  // entry with no closing tags and no zero behind it.
  text.resize(4104, '\0');
  text += std::string(8, '\0') + "<device><model>m</model><devicefilename>d" + std::string(600, 'z');
  testsupport::WriteFileText(File(), text);
  auto list = Open();
  // The slot that is only partly there is counted as a whole one.
  EXPECT_EQ(2u, list->Count());
  // The dead slot is cleared by the read; the report names nothing.
  EXPECT_EQ("", Poll(list.get()));
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, list->IsResourceAvailable("d"));
}

// Files anyone who can write the shared list may leave there: huge sparse
// ones behind a valid header, and one cut in the middle of an entry.  Every
// reader refuses the huge ones without asking for their memory and works
// again once the file is sound.
TEST_F(PnpList, CraftedFilesFailTheirReadersCleanly) {
  // Only the slot size varies. 512 passes the header check, where 511 is refused as a bad slot
  // size, so these cases reach the limit on the size of the file's image.
  auto header = [](int a_iSlotSize) {
    return std::string(8, '\0') + "<header><version>1</version><slotsize>" + std::to_string(a_iSlotSize) +
           "</slotsize><locksize>8</locksize></header>";
  };
  std::string entry = Entry("m", "d1", "<serialnumber>S1</serialnumber>");
  // The second case has more slots than 32 bits can count: 3 TB over 520 bytes a slot is about 6.3
  // thousand million. In the last, 92 bytes of lock area and header are padded to 4104, where slot
  // 1 starts; 40 characters of its entry remain, which end right after the opening devicefilename
  // tag.
  struct Case {
    const char* szName;
    std::string text;
    off_t length;       // the file is extended (sparsely) or cut to this
    EOSSTS sts;         // what a poll answers
  } cases[] = {
      {"2 TB sparse", header(4096), (off_t)2 << 40, OS_STS_BUFFER_TOO_SMALL},
      {"slot count past 32 bits", header(512), (off_t)3 << 40, OS_STS_BUFFER_TOO_SMALL},
      {"large slots past the image bound", header(1 << 20), (off_t)1 << 30, OS_STS_BUFFER_TOO_SMALL},
      {"cut in the middle of slot 1", header(4096) + std::string(4104 - 92, '\0') + std::string(8, '\0') + entry,
       4104 + 8 + 40, OS_STS_SUCCESS},
  };
  // The object is destroyed at once; it is made only to leave a new file with a valid header,
  // which is kept as the sound text.
  Open();
  std::string sound = testsupport::ReadFileText(File());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    // Opened while the file is sound, so this object meets the damage in the middle of its life,
    // while "fresh" further down meets it when it opens.
    auto reader = Open();
    testsupport::WriteFileText(File(), c.text);
    // Extending with ftruncate makes a hole that takes no disk space, so terabytes can be tested
    // where the file system allows a file of that length.
    int fd = open(File().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    bool sized = ftruncate(fd, c.length) == 0;
    close(fd);
    if (!sized) GTEST_SKIP() << "the temporary folder's file system holds no file of " << c.length << " bytes";

    std::vector<char> report(65536);
    EXPECT_EQ(c.sts, reader->Poll(report.data(), 65535, true, false));
    COsUsbPnpList fresh(nullptr, nullptr, nullptr);
    EXPECT_EQ(c.sts == OS_STS_SUCCESS, fresh.IsOpen());
    if (c.sts != OS_STS_SUCCESS) {
      EXPECT_TRUE(Logged("usbpnp>>> OsMemAlloc failed...<" + std::to_string(c.length) + ">")) << LogText();
      EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, reader->Add(entry.c_str(), nullptr, false));
      // Slot 0 is the header and can belong to no entry, so 0 serves as the answer for no slot.
      EXPECT_EQ(0u, reader->GetSlot(entry.c_str()));
      // The look-ups answer a failure of the file as a busy device.
      EXPECT_EQ(OS_STS_BUSY, reader->IsResourceAvailable("d1"));
      OsUsbInfo result, probe = {};
      probe.osusbfind.eosusbwire = OS_USBWIRE_USB;
      EXPECT_EQ(OS_STS_BUSY, reader->Find(&result, &probe, false));
      COsUsb usb(nullptr, nullptr, nullptr, nullptr, true, OS_USBMONITORMODE_NONE, nullptr, nullptr, nullptr,
                 nullptr, false, nullptr, 0, false);
      EXPECT_EQ(OS_STS_BUSY, usb.IsResourceAvailable("d1"));
      char serials[64];
      EXPECT_EQ(OS_STS_BUSY, usb.PnpGetSerialNumbers(serials, sizeof(serials)));
      EXPECT_EQ(OS_STS_FAIL, reader->UpdateEvents(1, nullptr, "<events>e</events>"));
      // The serial numbers come from the last sound reading, which held none.
      EXPECT_EQ(OS_STS_SUCCESS, reader->PnpGetSerialNumbers(serials, sizeof(serials)));
      EXPECT_EQ('\0', serials[0]);
      COsUsbProbePnpList scanning(nullptr, nullptr);
      EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, scanning.Probe());
    } else {
      // What the file holds of the cut slot is read; the rest reads as zeros.
      EXPECT_EQ(2u, fresh.Count());
      EXPECT_EQ(OS_STS_FILE_NOT_FOUND, fresh.IsResourceAvailable("d1"));
      // The cut entry was dead and is gone: there is no end to put events before.
      EXPECT_EQ(OS_STS_SUCCESS, fresh.UpdateEvents(1, nullptr, "<events>e</events>"));
    }
    // The same reader goes on once the file is sound again.
    testsupport::WriteFileText(File(), sound);
    EXPECT_EQ(OS_STS_SUCCESS, reader->Poll(report.data(), 65535, true, false));
    // Add worked on neither the crafted text nor a remembered failure: the same object that was
    // refused above now gets its slot, and a second object sees the entry.
    ASSERT_EQ(OS_STS_SUCCESS, reader->Add(entry.c_str(), nullptr, false));
    EXPECT_EQ(OS_STS_SUCCESS, Open()->IsResourceAvailable("d1"));
    reader->Remove();
  }
}

TEST_F(PnpList, SlotLocksHoldAcrossProcessesAndDieWithTheirOwner) {
  auto watcher = Open();
  EntryOwner owner(Entry("m", "d1"));
  ASSERT_TRUE(owner.ok());
  // The owner's entry is the first in a new file, so it has slot 1, whose lock area starts at byte
  // 4104.
  EXPECT_EQ("held\n", Reader({"lock", "1"}));
  // Open-file-description locks: lslocks lists them by file, not process.
  struct stat sb = {};
  stat(File().c_str(), &sb);
  std::string locks;
  testsupport::RunProgram({"lslocks", "-n", "-r", "-o", "TYPE,INODE,START"}, &locks);
  EXPECT_NE(std::string::npos, locks.find("OFDLCK " + std::to_string(sb.st_ino) + " 4104")) << locks;

  std::string report = Poll(watcher.get());
  EXPECT_EQ(1u, CountOf(report, "<device><pnp>added</pnp>")) << report;
  owner.Kill();
  report = Poll(watcher.get());
  // Nobody told the watcher about the end of the process. It finds the lock of slot 1 free,
  // reports the device removed and clears the slot, which the reader confirms.
  EXPECT_EQ(1u, CountOf(report, "<device><pnp>removed</pnp><model>m</model>")) << report;
  EXPECT_EQ(std::string::npos, Reader().find("slot 1 "));
}

TEST_F(PnpList, ChangeReport) {
  auto watcher = Open();
  EXPECT_EQ("", Poll(watcher.get()));
  auto a = Open(Entry("m", "d1").c_str());
  // The same model and device file as the entry before, with only a serial number added, so it
  // takes a second slot but is no second device.
  auto b = Open(Entry("m", "d1", "<serialnumber>2</serialnumber>").c_str());
  auto c = Open("<device><devicefilename>x</devicefilename></device>");
  std::string report = Poll(watcher.get());
  // Two slots name one device: one addition; the entry without a model none.
  EXPECT_EQ(0u, report.find("<pnpchange>\n<device><pnp>added</pnp><model>m</model>")) << report;
  EXPECT_EQ(1u, CountOf(report, "<pnp>added</pnp>")) << report;
  EXPECT_TRUE(Logged("usbpnp>>> missing modelname or (devicefilename and mdnsname and ipdns)...<"));
  b.reset();
  report = Poll(watcher.get());
  EXPECT_EQ(0u, CountOf(report, "removed")) << "the device is still in slot 1: " << report;
  // A report covers the time since the watcher's last Poll, so asking again without a change gives
  // nothing.
  EXPECT_EQ("", Poll(watcher.get()));

  // Replacing the events part is an events change only.
  ASSERT_EQ(OS_STS_SUCCESS, a->UpdateEvents(1, nullptr, "<events>one</events>"));
  // The events text is not part of what identifies a device, so changing it must not look like a
  // removal followed by an addition.
  report = Poll(watcher.get());
  EXPECT_EQ(1u, CountOf(report, "<device><pnp>events</pnp>")) << report;
  ASSERT_EQ(OS_STS_SUCCESS, a->UpdateEvents(1, nullptr, "<events>two</events>"));
  report = Poll(watcher.get());
  EXPECT_EQ(1u, CountOf(report, "<device><pnp>events</pnp><model>m</model><devicefilename>d1</devicefilename>"
                              "<usb></usb><events>two</events></device>"))
      << report;
  EXPECT_EQ(0u, CountOf(report, "removed") + CountOf(report, "added")) << report;
  std::string file = testsupport::ReadFileText(File());
  EXPECT_EQ(1u, CountOf(file, "<events>")) << "the part is replaced";

  std::vector<char> buffer(16);
  // A length of 0 is refused as a bad argument before the buffer is used.
  EXPECT_EQ(OS_STS_FAIL, watcher->Poll(buffer.data(), 0, true, false));
  EXPECT_TRUE(Logged("usbpnp>>> bad argument..."));
}

TEST_F(PnpList, UpdateEventsRefusesWhatDoesNotFitItsSlot) {
  auto a = Open(Entry("m", "d1").c_str());
  auto b = Open(Entry("m", "d2").c_str());
  std::string before = testsupport::ReadFileText(File());
  // The events alone are longer than the 4096 bytes of a slot. Written out regardless, they would
  // run on into slot 2, which belongs to the other object.
  std::string events = "<events>" + std::string(4096, 'e') + "</events>";
  EXPECT_EQ(OS_STS_FAIL, a->UpdateEvents(1, nullptr, events.c_str()));
  EXPECT_EQ(OS_STS_FAIL, a->UpdateEvents(0, nullptr, "<events/>"));
  EXPECT_TRUE(Logged("usbpnp>>> Trying to update slot 0..."));
  // The file has slots 0 to 2 only, so slot 9 lies past its end.
  EXPECT_EQ(OS_STS_FAIL, a->UpdateEvents(9, nullptr, "<events/>"));
  EXPECT_EQ(before, testsupport::ReadFileText(File()));
  // The refused updates must not have cost the neighbour its lock, without which its entry would
  // count as dead.
  EXPECT_EQ("held\n", Reader({"lock", "2"}));
}

TEST_F(PnpList, ResourceTestAndSerialNumbers) {
  auto watcher = Open();
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, watcher->IsResourceAvailable("flat1"));
  auto flatbed = Open(Entry("f", "flat1", "<serialnumber>A1</serialnumber>").c_str());
  EXPECT_EQ(OS_STS_SUCCESS, watcher->IsResourceAvailable("flat1"));
  auto scanner = Open(
      Entry("s", "scan1", "<serialnumber>B2</serialnumber><resourcedevicefilename>flat1</resourcedevicefilename>")
          .c_str());
  // The flatbed's own entry is unchanged. It is busy because another entry names it as its
  // resourcedevicefilename.
  EXPECT_EQ(OS_STS_BUSY, watcher->IsResourceAvailable("flat1"));

  char buffer[16];
  // Filled with x so that the zeros checked below can only have been written by the call.
  memset(buffer, 'x', sizeof(buffer));
  ASSERT_EQ(OS_STS_SUCCESS, watcher->PnpGetSerialNumbers(buffer, sizeof(buffer)));
  // Each number ends with a zero and one more zero ends the list, which makes 3 + 3 + 1 = 7 bytes.
  EXPECT_EQ(0, memcmp(buffer, "A1\0B2\0\0", 7));
}

TEST_F(PnpList, FindsDevicesAndTheOwnEntry) {
  auto own = Open(
      "<device><model>m</model><devicefilename>d1</devicefilename><vid>40A</vid><pid>0x1234</pid>"
      "<serialnumber>S9</serialnumber><tls>try</tls><usb></usb></device>");
  OsUsbInfo result, probe = {};
  ASSERT_EQ(OS_STS_SUCCESS, own->Find(&result, nullptr, true));
  EXPECT_STREQ("d1", result.osusbfind.szDeviceFileName);
  // The entry says "40A" without a prefix and is still read as hexadecimal, just like the pid with
  // its 0x.
  EXPECT_EQ(0x40A, result.osusbfind.lVid);
  EXPECT_STREQ("S9", result.osusbfind.szSerialNumber);
  EXPECT_EQ(OS_SOCKETTLS_TRY, result.osusbfind.eossockettls);

  auto other = Open();
  // The result still holds d1 from the call before. An object without an entry answers success
  // with an empty record, so the old name has to be cleared.
  ASSERT_EQ(OS_STS_SUCCESS, other->Find(&result, nullptr, true));
  EXPECT_STREQ("", result.osusbfind.szDeviceFileName);

  probe.osusbfind.eosusbwire = OS_USBWIRE_USB;
  // Only the low 16 bits take part in the match: 0x1040A and 0xFFFF give 0x40A, the vid of the
  // entry.
  probe.osusbfind.lVid = 0x1040A;
  probe.osusbfind.lPid = 0x1234;
  EXPECT_EQ(OS_STS_SUCCESS, other->Find(&result, &probe, false));
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, result.osusbfind.eosusbconnection);
  EXPECT_EQ(2u, result.u32EntryState);
  probe.osusbfind.eosusbwire = OS_USBPIPE_1394;
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, other->Find(&result, &probe, false));
  // The wire is set back so that the serial number alone decides the next look-up: S8 is asked for
  // and the entry has S9.
  probe.osusbfind.eosusbwire = OS_USBWIRE_USB;
  strcpy(probe.osusbfind.szSerialNumber, "S8");
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, other->Find(&result, &probe, false));
}

TEST_F(PnpList, ReadsNeitherGrowNorWriteTheFile) {
  {
    auto list = Open();
  }
  // 600 slots, the last of them owned by another process.
  std::string text = testsupport::ReadFileText(File());
  // Slots 0 to 598, all empty but the header.
  text.resize(599 * 4104, '\0');
  testsupport::WriteFileText(File(), text);
  // The 4100 characters of the name need two slots, which forces the entry to the end of the file,
  // into slots 599 and 600, although all those before them are free. The owner has to stay alive:
  // a dead entry would be cleared by the first reading, and that is a write.
  EntryOwner owner(Entry("m", std::string(4100, 'f')));
  ASSERT_TRUE(owner.ok());
  EXPECT_EQ(601 * 4104, Size());
  auto list = Open();
  EXPECT_EQ(601u, list->Count());
  // Taken after the list is open, so only the polls can move the time stamp.
  struct timespec before = Modified();
  for (int i = 0; i < 3; ++i) Poll(list.get());
  struct timespec after = Modified();
  EXPECT_EQ(601 * 4104, Size());
  EXPECT_EQ(before.tv_sec, after.tv_sec);
  EXPECT_EQ(before.tv_nsec, after.tv_nsec);
}

TEST_F(PnpList, TwoObjectsOfOneProcessKeepBothEntries) {
  auto a = Open(Entry("m", "d1").c_str());
  auto b = Open(Entry("m", "d2").c_str());
  // Locks owned by the process would not keep its two objects apart, and the second would take the
  // first one's slot.
  EXPECT_NE(a->OwnSlot(), b->OwnSlot());
  auto c = Open();
  EXPECT_EQ(OS_STS_SUCCESS, c->IsResourceAvailable("d1"));
  EXPECT_EQ(OS_STS_SUCCESS, c->IsResourceAvailable("d2"));
}

TEST_F(PnpList, ThreadsWithTheirOwnObjectsKeepEveryEntry) {
  auto watcher = Open();
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes an element of its own and the vector never
  // moves. The objects also have to outlive the Poll below, as destroying one removes its entry.
  std::vector<std::unique_ptr<COsUsbPnpList>> lists(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::string entry = Entry("m", "t" + std::to_string(t));
      lists[t] = std::make_unique<COsUsbPnpList>(nullptr, entry.c_str(), nullptr);
    });
  for (auto& thread : threads) thread.join();
  std::string report = Poll(watcher.get());
  EXPECT_EQ(4u, CountOf(report, "<pnp>added</pnp>")) << report;
}

TEST_F(PnpList, ShortEntryKeepsDeviceTextInsideItsElements) {
  char buffer[4096];
  EXPECT_EQ(1, BuildPnpListEntry(buffer, sizeof(buffer), nullptr, "m]]><x>", "friend\x01ly", "a<b", "d1", "S1",
                                 "r", "flatbed", "f1"));
  std::string text = buffer;
  // A "]]>" inside the model would end its CDATA section early, so it is split: "]]" closes the
  // first section's text and ">" opens the second's.
  EXPECT_EQ(0u, text.find("<device><wire>usb</wire><model><![CDATA[m]]]]><![CDATA[><x>]]></model>")) << text;
  // The control character 1 is not allowed in XML 1.0 even inside CDATA, so it is replaced with a
  // question mark.
  EXPECT_NE(std::string::npos, text.find("<devicefriendlyname><![CDATA[friend?ly]]></devicefriendlyname>")) << text;
  EXPECT_NE(std::string::npos, text.find("<devicetype><![CDATA[a<b]]></devicetype>")) << text;
  EXPECT_NE(std::string::npos, text.find("<resourcedevicefilename><![CDATA[f1]]></resourcedevicefilename>")) << text;
  std::string path = m_dir / "entry.xml";
  testsupport::WriteFileText(path, text);
  std::string output;
  // A parser of its own has to accept the whole entry, not just the parts compared above.
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", path}, &output)) << output;
}

TEST_F(PnpList, FacadeWrappers) {
  COsUsb usb(nullptr, nullptr, nullptr, nullptr, true, OS_USBMONITORMODE_NONE, nullptr, nullptr, nullptr, nullptr,
             false, nullptr, 0, false);
  // The first PnpAdd on a new facade is refused; after the look-up that follows, the very same
  // call succeeds, so the order of these calls matters.
  EXPECT_EQ(OS_STS_FAIL, usb.PnpAdd(Entry("m", "d1").c_str()));
  EXPECT_TRUE(Logged("PnpAdd called at a bad time..."));
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, usb.IsResourceAvailable("d1"));
  EXPECT_EQ(OS_STS_SUCCESS, usb.PnpAdd(Entry("m", "d1").c_str()));
  EXPECT_EQ(OS_STS_SUCCESS, usb.IsResourceAvailable("d1"));
  char serials[8];
  EXPECT_EQ(OS_STS_SUCCESS, usb.PnpGetSerialNumbers(serials, sizeof(serials)));
  usb.PnpRemove();
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, usb.IsResourceAvailable("d1"));
}

}  // namespace
