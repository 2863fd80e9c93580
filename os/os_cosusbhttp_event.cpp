// The event channel's event thread: each event the scanner reported (and
// the channel's own "monitoring" event) written to the model's ".events"
// record with who and when, and the program of a pressed button started.
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitorcache.h"
#include "os/os_cosmonitorcache_tasks.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbhttp.h"
#include "os/os_cosusbhttp_impl.h"

namespace {

const size_t kEventSize = 1024;

// The button number of an event: the leading digits of its "Event" value.
unsigned long EventButton(const std::string& a_text) {
  size_t at = a_text.find("\"Event\":\"");
  return at == std::string::npos ? 0 : strtoul(a_text.c_str() + at + 9, nullptr, 10);
}

// The first button element of the file that carries the number.
bool FindButton(const char* a_szButtons, unsigned long a_ulNumber, std::string* a_pelement) {
  const char* at = a_szButtons;
  while ((at = strstr(at, "<button>"))) {
    const char* end = strstr(at, "</button>");
    if (!end) return false;
    std::string content(at + 8, end);
    at = end + 9;
    if (content.size() > 2047) continue;
    char number[64];
    if (!OsUsbElement(content.c_str(), "buttonnumber", number) || !number[0]) continue;
    if (strtoul(number, nullptr, 10) == a_ulNumber && std::to_string(a_ulNumber) == number) {
      *a_pelement = content;
      return true;
    }
  }
  return false;
}

// Every "{" of the text gets the members in front of its own; the text
// stops growing where the next insertion would pass the record's size.
void PutInFront(std::string* a_ptext, const std::string& a_members) {
  std::string result;
  for (char c : *a_ptext) {
    if (c == '{' && result.size() + 1 + a_members.size() + (a_ptext->size() - result.size()) < kEventSize) {
      result += '{';
      result += a_members;
    } else {
      result += c;
    }
  }
  if (result.size() > kEventSize - 1) result.resize(kEventSize - 1);
  *a_ptext = result;
}

// Members a scanner may not set: the program to start and its owner come
// from this computer's button file only.
void DropMember(std::string* a_ptext, const char* a_szName) {
  std::string key = std::string("\"") + a_szName + "\"";
  size_t at;
  while ((at = a_ptext->find(key)) != std::string::npos) {
    size_t colon = a_ptext->find_first_not_of(" \t\r\n", at + key.size());
    if (colon == std::string::npos || (*a_ptext)[colon] != ':') {
      (*a_ptext)[at] = '_';  // a value that merely reads like the name
      continue;
    }
    size_t value = a_ptext->find_first_not_of(" \t\r\n", colon + 1);
    size_t end = value;
    if (value != std::string::npos && (*a_ptext)[value] == '"') {
      for (end = value + 1; end < a_ptext->size() && (*a_ptext)[end] != '"'; ++end)
        if ((*a_ptext)[end] == '\\') ++end;
      ++end;
    } else if (value != std::string::npos) {
      end = a_ptext->find_first_of(",}", value);
    }
    if (end == std::string::npos || end > a_ptext->size()) end = a_ptext->size();
    size_t next = a_ptext->find_first_not_of(" \t\r\n", end);
    if (next != std::string::npos && (*a_ptext)[next] == ',') {
      end = next + 1;
    } else {
      // The last member takes the comma before it along.
      size_t before = at;
      while (before > 0 && strchr(" \t\r\n", (*a_ptext)[before - 1])) --before;
      if (before > 0 && (*a_ptext)[before - 1] == ',') at = before - 1;
    }
    a_ptext->erase(at, end - at);
  }
}

// A member for the front of an object, its value escaped as a JSON string.
std::string Member(const char* a_szName, const char* a_szValue) {
  std::string member = std::string("\"") + a_szName + "\":\"";
  OsMonitorCacheJsonAppend(&member, a_szValue);
  return member + "\",";
}

}  // namespace

// The record of one event: the scanner's text with "timestamp" and
// "username" (and, for a configured button, "owner" and "program") in
// front of the members of every object.
std::string OsUsbHttpEventRecord(const char* a_szEvent, const char* a_szButtons, const char* a_szUserName,
                                 unsigned long long a_u64Now, std::string* a_pbutton) {
  std::string text(a_szEvent, strnlen(a_szEvent, kEventSize - 1));
  if (text.find('{') == std::string::npos) return std::string();
  DropMember(&text, "program");
  DropMember(&text, "owner");
  unsigned long number = EventButton(text);
  std::string element;
  if (a_szButtons && number && FindButton(a_szButtons, number, &element)) {
    char program[512] = "", owner[512] = "";
    OsUsbElement(element.c_str(), "program", program);
    OsUsbElement(element.c_str(), "owner", owner);
    if (program[0]) {
      COsFile::PathNormalize(program, '/');
      PutInFront(&text, Member("program", program));
    }
    if (owner[0]) {
      COsFile::PathNormalize(owner, '/');
      PutInFront(&text, Member("owner", owner));
    }
    if (a_pbutton) *a_pbutton = element;
  }
  PutInFront(&text, Member("timestamp", std::to_string(a_u64Now).c_str()) + Member("username", a_szUserName));
  return text;
}

void COsUsbHttp::Event(COsThread* a_posthread) {
  m_p->eEventStatus = OS_STS_SUCCESS;
  while (a_posthread->GetCommand() == OS_THREADCMD_NONE) {
    a_posthread->WaitForEvent(-1, __FILE__, __LINE__);
    for (;;) {
      if (a_posthread->GetCommand() != OS_THREADCMD_NONE) return;
      OsUsbHttpEvent event;
      {
        std::lock_guard<std::mutex> guard(m_p->mutexEvents);
        if (m_p->events.empty()) break;
        event = std::move(m_p->events.front());
        m_p->events.pop_front();
      }
      HandleEvent(event.text.c_str());
    }
  }
}

void COsUsbHttp::HandleEvent(const char* a_szText) {
  char* buttons = nullptr;
  unsigned long length = 0;
  if (COsFile::ReadFile(m_p->szButtonsPath, &buttons, true, 0, &length, 3000) != OS_STS_SUCCESS) {
    OsMemFree(buttons);
    buttons = nullptr;
  }
  std::string button;
  std::string record = OsUsbHttpEventRecord(a_szText, buttons, UserName().c_str(),
                                            (unsigned long long)COsTime::GetTimeStamp(), &button);
  OsMemFree(buttons);
  if (record.empty()) return;
  // A press starts its program once: here, with the button's arguments;
  // the service's events watcher leaves this write alone.
  bool start = !button.empty() && OsUsbIsServiceProcess();
  if (start)
    OsMonitorCacheWriteStartedEvents(m_p->szEventsPath, record.c_str());
  else
    COsFile::WriteFile(m_p->szEventsPath, record.c_str(), false, true, 10000, 0);
  if (start && !COsMonitorCache::Spawn(button.c_str(), 522))
    OSLOG(OS_LOG_ERROR, "COsMonitorCache::Spawn failed...<%s>", button.c_str());
  OSLOG(OS_LOG_INFO, "event>>> COsMonitorCache::ButtonEvent: <%s> <%s>", m_p->szEventsPath, record.c_str());
}
