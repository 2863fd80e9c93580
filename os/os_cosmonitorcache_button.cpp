// Button presses on a scanner's panel: the pressed button found in the
// button file, the press recorded in the model's events file, and the
// button's program started; and, in the scanner service, the program of a
// freshly written events file.
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosjson.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitorcache.h"
#include "os/os_cosmonitorcache_body.h"
#include "os/os_cosmonitorcache_tasks.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"

namespace {

// Spawn passes exactly this many argv slots one by one, so a change here needs the same change in
// that call.
const int kMaxArguments = 16;
// The size includes the end mark: a button's text may have at most 2047 characters.
const size_t kButtonSize = 2048;

// The button's arguments in order, each one "<argument>" element's text or
// CDATA section; false when one is not closed.
bool Arguments(const std::string& a_button, std::string* a_aargs, int* a_piCount) {
  *a_piCount = 0;
  size_t at = 0;
  // Arguments beyond the sixteenth are ignored, and the result is still true.
  while (*a_piCount < kMaxArguments) {
    size_t open = a_button.find("<argument>", at);
    if (open == std::string::npos) return true;
    open += strlen("<argument>");
    size_t close = a_button.find("</argument>", open);
    // An opened but unclosed argument makes the whole button unusable, while finding no further
    // opening is the normal end.
    if (close == std::string::npos) return false;
    std::string value = a_button.substr(open, close - open);
    if (value.compare(0, 9, "<![CDATA[") == 0) {
      size_t end = value.find("]]>");
      if (end == std::string::npos) return false;
      // The CDATA opening has nine characters. In "<![CDATA[-d]]>" the end is found at 11, so two
      // characters from position 9 are kept: "-d".
      value = value.substr(9, end - 9);
    }
    a_aargs[(*a_piCount)++] = value;
    at = close;
  }
  return true;
}

std::string Upper(const char* a_sz) {
  std::string text = a_sz;
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char& c : text) c = (char)toupper((unsigned char)c);
  return text;
}

// The files of the lists folder whose program was started, with the
// modification time of the write that started it.
std::mutex s_mutexStarted;
std::map<std::string, unsigned long long> s_started;

}  // namespace

int COsMonitorCache::ButtonEventLaunchpad(const char* a_szText, OsUsbFind* a_posusbfind) {
  OSLOGDBG(OS_LOG_INFO, "callback>>> buttonevent(adf) %s", a_szText ? a_szText : "");
  // The entry is held from here to the Release below. Its destructor waits in Unregister
  // meanwhile, so the entry cannot vanish under ButtonEvent.
  COsMonitorCache* entry = OsMonitorCacheFromCallback(a_szText, "buttonevent");
  if (!entry) return 0;
  entry->ButtonEvent(a_szText, a_posusbfind);
  osmonitorcache::Release(entry);
  return 0;
}

bool COsMonitorCache::ButtonFind(const char* a_szText, char* a_szButton, size_t a_size) {
  if (!m_pbody || !a_szText || !a_szButton || !a_size) return false;
  a_szButton[0] = 0;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> buttonfind: <%s>", a_szText);
  char number[16], folder[64];
  OsUsbElement(a_szText, "buttonnumber", number);
  // The number may come in either of two elements; "button" is read only when "buttonnumber" is
  // empty.
  if (!number[0]) OsUsbElement(a_szText, "button", number);
  OsUsbElement(m_pbody->record.c_str(), "folder", folder);
  // A number that is zero or not numeric names no button. The folder becomes part of a file name,
  // so it has to pass as a single path component before the path is built.
  if (strtol(number, nullptr, 10) == 0 || !OsFileIsSafeComponent(folder)) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> No match for this button: <%s> <%s>", a_szText, m_pbody->record.c_str());
    return false;
  }
  char path[512];
  OsMonitorCacheFiltersPath(path, sizeof path, folder, ".buttons");
  char* read = nullptr;
  unsigned long length = 0;
  EOSSTS sts = COsFile::ReadFile(path, &read, true, 0, &length, 10000);
  if (sts != OS_STS_SUCCESS || !read) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsFileReadFile failed: %d %s", (int)sts, path);
    OsMemFree(read);
    return false;
  }
  std::string text(read, length);
  OsMemFree(read);
  // The number is matched as text, not by value: a press of "1" does not find a button listed as
  // "01".
  std::string wanted = std::string("<buttonnumber>") + number + "</buttonnumber>";
  for (size_t at = text.find("<button>"); at != std::string::npos; at = text.find("<button>", at + 1)) {
    size_t open = at + strlen("<button>");
    size_t close = text.find("</button>", open);
    if (close == std::string::npos) break;
    // An oversized button is passed over and the search goes on, whereas a matching one too long
    // for the caller's buffer ends it below. ButtonEvent's buffer has the full kButtonSize, so for
    // that caller the second case cannot arise.
    if (close - open >= kButtonSize) continue;
    std::string content = text.substr(open, close - open);
    if (content.find(wanted) == std::string::npos) continue;
    if (content.size() >= a_size) break;
    memcpy(a_szButton, content.c_str(), content.size() + 1);
    return true;
  }
  OSLOG(OS_LOG_ERROR, "usbpnp>>> No match for this button: <%s> <%s>", a_szText, m_pbody->record.c_str());
  return false;
}

void COsMonitorCache::ButtonEvent(const char* a_szText, OsUsbFind* a_posusbfind) {
  if (!m_pbody || !a_szText) return;
  COsMonitorCacheBody* b = m_pbody;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> device button: <%s>", a_szText);
  char button[kButtonSize];
  if (!ButtonFind(a_szText, button, sizeof button)) return;
  char owner[512], program[512], number[16], source[32], pcid[64] = "";
  OsUsbElement(button, "owner", owner);
  OsUsbElement(button, "program", program);
  OsUsbElement(button, "buttonnumber", number);
  OsUsbElement(button, "papersource", source);
  COsFile::PathNormalize(program, '/');
  COsFile::PathNormalize(owner, '/');
  char pcidPath[512];
  OsMonitorCacheFiltersPath(pcidPath, sizeof pcidPath, "pcid", ".txt");
  char* read = nullptr;
  unsigned long length = 0;
  // The file is optional: if it cannot be read, pcid stays empty and the record is written all the
  // same.
  if (COsFile::ReadFile(pcidPath, &read, true, 0, &length, -1) == OS_STS_SUCCESS && read)
    COsString::SStrPrintf(pcid, sizeof pcid, "%.63s", read);
  OsMemFree(read);
  // The counter is atomic, so presses reported on different library threads get different numbers;
  // an entry's first press is 1.
  unsigned int sequence = ++b->u32EventNumber;
  // The values are JSON strings: whatever a file or the library holds
  // stays inside its string.
  std::string record = "{\"timestamp\":\"" + std::to_string((unsigned long long)COsTime::GetTimeStamp()) +
                       "\",\"username\":\"";
  {
    // The lock covers only the copying of the name, which another thread may be changing, and not
    // the file work below.
    std::lock_guard<std::mutex> guard(b->mutexUser);
    OsMonitorCacheJsonAppend(&record, b->szUserName);
  }
  const char* members[][2] = {{"owner", owner},         {"program", program},
                              {"PCID", pcid},           {"Source", nullptr},
                              {"Event", number}};
  std::string upper = Upper(source);
  // The Source slot was left null in the table and must be filled before the loop. It points into
  // upper, which therefore has to stay unchanged until the loop is done.
  members[3][1] = upper.c_str();
  for (auto& member : members) {
    // Each turn first closes the value before it: the first one ends the user name opened above,
    // and the last value is closed by the sequence number's text after the loop.
    record += "\",\"";
    record += member[0];
    record += "\":\"";
    OsMonitorCacheJsonAppend(&record, member[1]);
  }
  record += "\",\"EventSeqNum\":\"" + std::to_string(sequence) + "\"}";
  const char* folder = a_posusbfind ? a_posusbfind->szFolder : "";
  char lists[512];
  OsUsbListsFolder(lists, sizeof lists);
  std::string name = std::string(folder) + ".events";
  // Without a find record the folder is empty and no events file is written. The same holds if the
  // lists folder does not exist; it is not created here.
  if (folder[0] && OsFileIsSafeComponent(name.c_str()) && COsFile::Exists(lists)) {
    std::string path = std::string(lists) + "/" + name;
    EOSSTS sts = COsFile::WriteFile(path.c_str(), record.c_str(), true, true, 10000, 0);
    if (sts != OS_STS_SUCCESS)
      OSLOG(OS_LOG_ERROR, "usbpnp>>> OsFileWriteFile failed...%d <%s> <%s>", (int)sts, path.c_str(), record.c_str());
    OSLOGDBG(OS_LOG_INFO, "event>>> COsMonitorCache::ButtonEvent: <%s> <%s>", path.c_str(), a_szText);
  }
  // Reached also when the record was not written, so a failed write does not keep the program from
  // starting.
  if (b->blSpawn && OsUsbIsServiceProcess()) Spawn(button, 0);
}

bool COsMonitorCache::Spawn(const char* a_szButton, int a_iFlags) {
  if (!a_szButton) return false;
  char program[512];
  OsUsbElement(a_szButton, "program", program);
  if (!program[0]) return false;
  // False thus also means that the program already runs under the configured login name, not only
  // that a start failed.
  if (COsThread::FindProcessByName(program, 0, nullptr, 0, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGINNAME)) ==
      OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> program is already running...");
    return false;
  }
  // At most 2047 characters are looked at. If the cut falls inside an argument, its closing
  // element is missing and the button is refused.
  std::string button(a_szButton, strnlen(a_szButton, kButtonSize - 1));
  std::string args[kMaxArguments];
  int count = 0;
  if (!Arguments(button, args, &count)) {
    OSLOG(OS_LOG_ERROR, "Badly formed button data...<%s>", a_szButton);
    return false;
  }
  // Unused slots stay null, so with three arguments the list ends at argv[3]; with all sixteen
  // filled, the nullptr closing the call ends it.
  const char* argv[kMaxArguments + 1] = {};
  // The pointers refer to the strings in args, which must live until the Spawn call has returned.
  for (int i = 0; i < count; ++i) argv[i] = args[i].c_str();
  COsThread* child = new (std::nothrow) COsThread();
  if (!child) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed: %s", program);
    return false;
  }
  // Flags of 0 select 521; a different value is passed on as given.
  EOSSTS sts = child->Spawn(a_iFlags ? a_iFlags : 521, program, program, argv[0], argv[1], argv[2], argv[3], argv[4],
                            argv[5], argv[6], argv[7], argv[8], argv[9], argv[10], argv[11], argv[12], argv[13],
                            argv[14], argv[15], nullptr);
  delete child;
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Spawn failed: %s", a_szButton);
    return false;
  }
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> program started: <%s>", program);
  return true;
}

namespace {

// Different spellings of one path must give one key in s_started, or the watcher would miss a
// stamp left by the writer. A path that cannot be resolved is used as it stands.
std::string CanonicalPath(const char* a_szPath) {
  char resolved[PATH_MAX];
  return realpath(a_szPath, resolved) ? std::string(resolved) : std::string(a_szPath);
}

// Nanoseconds are kept so that two writes within one second can differ: 5 s and 20 ns give
// 5000000020.
unsigned long long Stamp(const struct stat& a_status) {
  return (unsigned long long)a_status.st_mtim.tv_sec * 1000000000ULL + (unsigned long long)a_status.st_mtim.tv_nsec;
}

}  // namespace

EOSSTS OsMonitorCacheWriteStartedEvents(const char* a_szPath, const char* a_szText) {
  // The lock spans both the write and the noting of its stamp. If it were released in between, the
  // watcher could see the new file without its stamp and start the program a second time.
  std::lock_guard<std::mutex> guard(s_mutexStarted);
  EOSSTS sts = COsFile::WriteFile(a_szPath, a_szText, false, true, 10000, 0);
  struct stat status;
  // After a failed write no stamp is noted.
  if (sts == OS_STS_SUCCESS && stat(a_szPath, &status) == 0) s_started[CanonicalPath(a_szPath)] = Stamp(status);
  return sts;
}

// The service's events watcher: every events file written in the last
// three seconds starts the program it names.  One write can reach the
// watcher as several changes; a file starts its program once per write.
EOSSTS EventStartProgramLaunchpad(void* a_pvOsFile) {
  (void)a_pvOsFile;
  COsJson* json = new (std::nothrow) COsJson();
  if (!json) return OS_STS_SUCCESS;
  unsigned long long now = (unsigned long long)COsTime::GetTimeStamp();
  char pattern[512];
  OsMonitorCacheListsPath(pattern, sizeof pattern, "*.events");
  OsFileInfo info = {};
  for (EOSSTS sts = COsFile::FindFirst(pattern, &info); sts == OS_STS_SUCCESS; sts = COsFile::FindNext(&info)) {
    {
      // The stamp is taken under the lock, so that a record whose writer
      // started its program itself is seen as started.
      std::lock_guard<std::mutex> guard(s_mutexStarted);
      struct stat status;
      if (stat(info.szAbsolutePath, &status) != 0) continue;
      // With now at 100, a file written at 97 still counts and one written at 96 is skipped. The
      // sum is on the file's side, so the unsigned values cannot wrap below zero.
      if ((unsigned long long)status.st_mtim.tv_sec + 3 < now) continue;
      // A path not met before gets a new element of 0, which differs from the stamp of a freshly
      // written file, so its first write counts as new.
      unsigned long long& seen = s_started[CanonicalPath(info.szAbsolutePath)];
      if (seen == Stamp(status)) continue;
      // Noted before the file is read: further changes reported for this write are skipped, also
      // when reading or parsing fails below. The lock ends with this block, so that neither the
      // reading nor the start holds up a writer.
      seen = Stamp(status);
    }
    char* text = nullptr;
    unsigned long length = 0;
    if (COsFile::ReadFile(info.szAbsolutePath, &text, true, 0, &length, 3000) != OS_STS_SUCCESS || !text) {
      OsMemFree(text);
      continue;
    }
    char program[512] = "";
    // A record that does not parse, or whose program is missing or empty, starts nothing, and the
    // walk goes on to the next file.
    if (json->Load(text, nullptr, false) && json->Get("program", program, sizeof program, nullptr, false, nullptr) &&
        program[0]) {
      COsThread* child = new (std::nothrow) COsThread();
      if (child) child->Spawn(522, program, program, nullptr);
      delete child;
    }
    OsMemFree(text);
  }
  COsFile::FindClose(&info);
  delete json;
  // The result is success in every case; failures on single files are not reported to the caller.
  return OS_STS_SUCCESS;
}
