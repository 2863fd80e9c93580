// The log collector's <checkfiles> reply, built to the length of its list.
#include "drv/drv_checkfilesreply.h"

#include <cstdio>

#include "os/os_cosfile.h"
#include "os/os_cosxml_chars.h"

namespace {

// OsXmlCdataCharsPieces hands the text over in pieces, each with its length; appending by length
// keeps a long name from being cut by a fixed buffer.
void AppendCdata(std::string* a_preply, const char* a_szText) {
  OsXmlCdataCharsPieces(a_szText, [a_preply](const char* a_szPiece, size_t a_length) { a_preply->append(a_szPiece, a_length); });
}

void AppendInUse(std::string* a_preply, const OsFileAndProcess& a_entry) {
  char numbers[128];
  *a_preply += "\t<inuse>\n\t\t<program>";
  AppendCdata(a_preply, a_entry.szCommand);
  // Only the pid and the service word pass through the fixed buffer: with a 20-digit pid and
  // "false" the text is 87 characters plus terminator, within 128.
  snprintf(numbers, sizeof numbers, "</program>\n\t\t<pid>%llu</pid>\n\t\t<service>%s</service>\n\t\t<displayname>",
           a_entry.u64Pid, a_entry.u64Service ? "true" : "false");
  *a_preply += numbers;
  AppendCdata(a_preply, a_entry.szDisplay);
  *a_preply += "</displayname>\n\t</inuse>\n";
}

}  // namespace

std::string DrvCheckFilesReply(const OsFileAndProcess* a_plist) {
  std::string reply =
      "<task bytes='00000000000000000000' id='00000000000000000000' reply='00000000000000000000'>\n\t<reportstatus>\n"
      "\t\t<status>success</status>\n\t</reportstatus>\n";
  // A null list, or one that starts with pid 0, still gives a success reply, without an inuse
  // element.
  for (const OsFileAndProcess* entry = a_plist; entry && entry->u64Pid != 0; ++entry) AppendInUse(&reply, *entry);
  return reply + "</task>";
}
