// The operator panel of a cache entry's scanner: the button file sent to
// the scanner (buttons whose program or owner is gone reduced to their
// number), and the panel's button list watched for changes.
#include <cstring>
#include <new>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitorcache.h"
#include "os/os_cosmonitorcache_body.h"
#include "os/os_cosmonitorcache_tasks.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"

// Brings the scanner's panel in line with the entry's button file. UpdateOcp reads the file, sends
// nothing if its checksum is the remembered one, and otherwise lets ButtonReview reduce dead
// buttons, rewrites or deletes the file where needed and hands the text to SendPanel. WatchButtons
// then sees to it that later changes are reported, which UpdateOcpLaunchpad turns into new
// UpdateOcp calls. The checksum in the entry's body links these runs, and the session mutex must
// be held during the exchange, by UpdateOcp itself or by its caller.
#define OCP_TAG "usbpnp>>> COsMonitorCache::UpdateOcp(): "

namespace {

const size_t kButtonBound = 2048;

bool Succeeded(const char* a_szReply) { return a_szReply && strstr(a_szReply, "<status>success</status>"); }

uint16_t Checksum(const std::string& a_text) {
  return COsMem::ChecksumInternet(a_text.data(), (int)a_text.size());
}

// Stricter than KeptAsItIs: the program must be named and exist, and the owner must be "any", in
// upper or lower case, or an existing file. A button with an existing program and an empty owner
// is kept but not counted.
bool Usable(const char* a_szProgram, const char* a_szOwner) {
  return a_szProgram[0] && COsFile::Exists(a_szProgram) &&
         (!strcasecmp(a_szOwner, "any") || (a_szOwner[0] && COsFile::Exists(a_szOwner)));
}

// An empty name passes here, so only a name whose file is missing gets a button blanked. A reduced
// button names neither program nor owner, so the next run leaves it alone.
bool KeptAsItIs(const char* a_szProgram, const char* a_szOwner) {
  return (!a_szProgram[0] || COsFile::Exists(a_szProgram)) &&
         (!a_szOwner[0] || !strcasecmp(a_szOwner, "any") || COsFile::Exists(a_szOwner));
}

// Walks the button elements of the text; blanks the ones whose program or
// owner is named and missing.  Counts the usable ones.
struct ButtonReview {
  int iUsable = 0;
  bool blBlanked = false;

  void Run(std::string* a_ptext) {
    size_t at = 0;
    for (;;) {
      size_t open = a_ptext->find("<button>", at);
      if (open == std::string::npos) return;
      size_t close = a_ptext->find("</button>", open);
      if (close == std::string::npos) return;
      close += strlen("</button>");
      std::string element = a_ptext->substr(open, close - open);
      char program[512], owner[512], number[64];
      OsUsbElement(element.c_str(), "program", program);
      OsUsbElement(element.c_str(), "owner", owner);
      if (Usable(program, owner)) {
        ++iUsable;
      } else if (!KeptAsItIs(program, owner)) {
        close = Blank(a_ptext, open, close, element, number, sizeof number);
      }
      at = close;
    }
  }

  // The lines the element stands on become the reduced button; returns
  // where the walk goes on.
  size_t Blank(std::string* a_ptext, size_t a_open, size_t a_close, const std::string& a_element, char* a_szNumber,
               size_t a_size) {
    // With a newline at 9 and the tag at 12 the cut starts at 10, so the old indentation goes too
    // and the reduced text brings its own tabs. Without a newline in front the cut starts at the
    // tag. The newline after the last line stays.
    size_t lineStart = a_ptext->rfind('\n', a_open);
    lineStart = lineStart == std::string::npos ? a_open : lineStart + 1;
    size_t lineEnd = a_ptext->find('\n', a_close);
    if (lineEnd == std::string::npos) lineEnd = a_close;
    if (lineEnd - lineStart > kButtonBound - 1) {
      OSLOG(OS_LOG_ERROR, OCP_TAG "button too long, left as it is...%d", (int)(lineEnd - lineStart));
      return a_close;
    }
    OsUsbElement(a_element.c_str(), "buttonnumber", a_szNumber, a_size);
    std::string reduced = "\t\t<button>\n\t\t\t<buttonnumber>";
    reduced += a_szNumber;
    reduced += "</buttonnumber>\n\t\t\t<text></text>\n\t\t</button>";
    a_ptext->replace(lineStart, lineEnd - lineStart, reduced);
    blBlanked = true;
    return lineStart + reduced.size();
  }
};

void ReplaceAll(std::string* a_ptext, const char* a_szOld, const char* a_szNew) {
  size_t length = strlen(a_szOld), with = strlen(a_szNew);
  for (size_t at = a_ptext->find(a_szOld); at != std::string::npos; at = a_ptext->find(a_szOld, at + with))
    a_ptext->replace(at, length, a_szNew);
}

}  // namespace

bool COsMonitorCache::SendPanel(const char* a_szText) {
  std::string task =
      std::string("<task bytes='00000000000000000000' id='00000000000000000000' reply='00000000000000000000'>\n") +
      a_szText + "\n</task>";
  ReplaceAll(&task, "<ocpbuttons>", "<setocpbuttons>");
  ReplaceAll(&task, "</ocpbuttons>", "</setocpbuttons>");
  // The bracket right after the name is part of the match, so the buttonnumber elements inside
  // stay as they are.
  ReplaceAll(&task, "<button>", "<ocpbuttonitem>");
  ReplaceAll(&task, "</button>", "</ocpbuttonitem>");
  COsMonitorCacheBody* b = m_pbody;
  // The terminator is passed on too, so the longest task let through has kOsMonitorCacheTextSize -
  // 1 characters. Here and after a refused send the sum goes back to 0, so that the next call does
  // not compare against a list the panel never took.
  if (task.size() >= kOsMonitorCacheTextSize) {
    OSLOG(OS_LOG_ERROR, OCP_TAG "failed...<%s>", "the button list does not fit the panel task");
    b->u16ButtonsSum = 0;
    return false;
  }
  const char* reply = DeviceEntry(&task[0], task.size() + 1, 5, 1000);
  if (Succeeded(reply)) return true;
  OSLOG(OS_LOG_ERROR, OCP_TAG "failed...<%s>", reply ? reply : "");
  b->u16ButtonsSum = 0;
  return false;
}

void COsMonitorCache::WatchButtons(const char* a_szPath) {
  COsMonitorCacheBody* b = m_pbody;
  if (b->posfileButtons) return;
  std::string folder = a_szPath;
  size_t slash = folder.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    OSLOG(OS_LOG_ERROR, OCP_TAG "Bad button file path...<%s>", a_szPath);
    return;
  }
  folder.resize(slash);
  b->posfileButtons = new (std::nothrow) COsFile();
  if (!b->posfileButtons) return;
  if (b->posfileButtons->MonitorStart("COsMonitorCache::UpdateOcp(*.buttons)", folder.c_str(), "*.buttons",
                                      &COsMonitorCache::UpdateOcpLaunchpad, this) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, OCP_TAG "MonitorStart failed...<%s>", folder.c_str());
}

bool COsMonitorCache::UpdateOcp(bool a_blLock) {
  if (!m_pbody) return false;
  COsMonitorCacheBody* b = m_pbody;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsMonitorCache::UpdateOcp(): enter");
  if (COsUsb::IsInstallerRunning(1, nullptr)) return false;
  // Within a session; the watcher's calls take it, initialization holds
  // it already.
  std::unique_lock<std::mutex> session(b->mutexSession, std::defer_lock);
  // UsbPath passes false: it runs under mutexSession and has the resource lock already, and one
  // thread must not lock a std::mutex twice.
  if (a_blLock) {
    session.lock();
    // Cleanup may have unloaded the library while this call waited for the session, and clears the
    // entry point when it does.
    if (!b->pfnEntry) return false;
    std::string lock = OsMonitorCacheEmptyTask("resourcelock");
    const char* reply = DeviceEntry(&lock[0], lock.size() + 1, 5, 1000);
    if (!Succeeded(reply)) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> COsMonitorCache::UpdateOcp: resourcelock failed...<%s>", reply ? reply : "");
      return false;
    }
  }
  char folder[64], path[512];
  OsUsbElement(b->record.c_str(), "folder", folder);
  OsMonitorCacheFiltersPath(path, sizeof path, folder, ".buttons");
  bool result = false;
  char* read = nullptr;
  unsigned long length = 0;
  if (!COsFile::Exists(path)) {
    OSLOGDBG(OS_LOG_INFO, OCP_TAG "button file not found...<%s>", path);
  } else if (COsFile::ReadFile(path, &read, true, 0, &length, 10000) != OS_STS_SUCCESS || !read) {
    OSLOGDBG(OS_LOG_INFO, OCP_TAG "unable to read button file...<%s>", path);
  } else {
    std::string text(read, length);
    uint16_t sum = Checksum(text);
    // The entry's own rewrite and changes to other *.buttons files in the folder are reported by
    // the watcher too; they end here because the sum is the same.
    if (sum == b->u16ButtonsSum) {
      OSLOGDBG(OS_LOG_INFO, OCP_TAG "checksums match, we don't have any work to do...");
      result = true;
    } else {
      b->u16ButtonsSum = sum;
      ButtonReview review;
      review.Run(&text);
      if (review.iUsable > 0) {
        if (review.blBlanked) {
          // Remembering the sum of the rewritten text keeps the watcher's report of this write
          // from causing another send. If the write fails, the sum of the text as it was read
          // stays.
          EOSSTS sts = COsFile::WriteFile(path, text.c_str(), true, false, 10000, 0);
          if (sts != OS_STS_SUCCESS)
            OSLOG(OS_LOG_ERROR, OCP_TAG "OsFileWriteFile failed...<%s> %d", path, (int)sts);
          else
            b->u16ButtonsSum = Checksum(text);
        }
      } else {
        // With no usable button the file goes, but the reviewed text is still sent below, so the
        // panel does not keep the old list.
        EOSSTS sts = COsFile::Delete(path, OS_FILETYPE_FILE, 0, false);
        if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, OCP_TAG "OsFileDelete failed...<%s> %d", path, (int)sts);
        b->u16ButtonsSum = 0;
      }
      result = SendPanel(text.c_str());
    }
  }
  OsMemFree(read);
  // Runs whatever the outcome, so a button file that is missing now is noticed once it appears. A
  // return added between the resource lock and the unlock below would leave the scanner locked.
  WatchButtons(path);
  if (a_blLock) {
    std::string unlock = OsMonitorCacheEmptyTask("resourceunlock");
    const char* reply = DeviceEntry(&unlock[0], unlock.size() + 1, 5, 1000);
    if (!Succeeded(reply)) OSLOG(OS_LOG_ERROR, OCP_TAG "resourceunlock failed...<%s>", reply ? reply : "");
  }
  OSLOGDBG(OS_LOG_INFO, OCP_TAG "exit...%d", (int)result);
  return result;
}

// A change of some button file: the entry sends its own list again.  The
// call the watcher makes as it starts comes from within the entry's own
// update and is left out.
EOSSTS COsMonitorCache::UpdateOcpLaunchpad(void* a_pvOsFile) {
  COsFile* file = static_cast<COsFile*>(a_pvOsFile);
  bool initial = false;
  void* argument = nullptr;
  if (!file || file->MonitorGetInfo(&initial, nullptr, 0, nullptr, nullptr, &argument) != OS_STS_SUCCESS) return OS_STS_SUCCESS;
  if (!initial && argument) static_cast<COsMonitorCache*>(argument)->UpdateOcp(true);
  return OS_STS_SUCCESS;
}
