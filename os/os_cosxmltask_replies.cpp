// The task-message builder: constant status replies, re-enveloping a reply
// made elsewhere, and reading a task's id.
#include <climits>
#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cossync.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

enum ConstantReply { kSuccess, kFail, kBusy, kDisconnected, kNotavailable, kNotowner, kConstantReplies };

const char* const kStatusWords[kConstantReplies] = {"success",      "fail",         "busy",
                                                    "disconnected", "notavailable", "notowner"};

// What StartTask(0, 0, word) and the end tag give, without the final line
// feed, with the bytes field holding the reply's own length.
const char kConstantFormat[] =
    "<task bytes='%020d' id='00000000000000000000' reply='00000000000000000000'>\n"
    "\t<reportstatus>\n"
    "\t\t<status>%s</status>\n"
    "\t</reportstatus>\n"
    "</task>";

struct ConstantReplies {
  char text[kConstantReplies][192];

  ConstantReplies() {
    for (int i = 0; i < kConstantReplies; ++i) {
      // The length does not depend on the value of the fixed-width field.
      const int length = snprintf(text[i], sizeof text[i], kConstantFormat, 0, kStatusWords[i]);
      snprintf(text[i], sizeof text[i], kConstantFormat, length, kStatusWords[i]);
    }
  }
};

const char* GetConstantReply(ConstantReply a_eReply) {
  static const ConstantReplies s_replies;
  return s_replies.text[a_eReply];
}

// Serialises the counter and the new envelope of FixReplyTaskAttributes.
void volatile* s_vpvFixReply = nullptr;

const char kTaskStart[] = "<task bytes='";
const unsigned long kTaskStartLength = sizeof kTaskStart - 1;
// From "bytes='" through the quote after reply's 20 digits.
const unsigned long kEnvelopeFieldsOffset = 6;
const unsigned long kEnvelopeFieldsLength = 83;
const unsigned long kIdDigits = 20;

// Where a reply's body starts: after its start tag and one line end.
const char* BodyStart(const char* a_szReply) {
  const char* body = strchr(a_szReply, '>');
  if (!body) return nullptr;
  ++body;
  if (body[0] == '\n')
    ++body;
  else if (body[0] == '\r' && body[1] == '\n')
    body += 2;
  return body;
}

unsigned long ReadTaskId(const char* a_szTask) {
  unsigned long id = 0;
  if (!COsXml::GetTaskPropertyId(a_szTask, &id)) id = 0;
  return id;
}

}  // namespace

const char* COsXmlTask::ReportStatusSuccess() { return GetConstantReply(kSuccess); }
const char* COsXmlTask::ReportStatusFail() { return GetConstantReply(kFail); }
const char* COsXmlTask::ReportStatusBusy() { return GetConstantReply(kBusy); }
const char* COsXmlTask::ReportStatusDisconnected() { return GetConstantReply(kDisconnected); }
const char* COsXmlTask::ReportStatusNotavailable() { return GetConstantReply(kNotavailable); }
const char* COsXmlTask::ReportStatusNotowner() { return GetConstantReply(kNotowner); }

const char* COsXmlTask::FixReplyTaskAttributes(const char* a_szTask, const char* a_szReply,
                                               COsXmlTask* a_posxmltask, int* a_piCounter) {
  if (!a_szReply || !a_szReply[0]) {
    OSLOG(OS_LOG_PROGRAM, "Lexicon call returned NULL");
    return ReportStatusFail();
  }
  if (!a_posxmltask || !a_piCounter) return a_szReply;
  const char* body = BodyStart(a_szReply);
  const char* bodyEnd = body ? strstr(body, "</task>") : nullptr;
  if (!bodyEnd) return a_szReply;
  const unsigned long taskId = ReadTaskId(a_szTask);
  COsSync::SpinLock(&s_vpvFixReply);
  *a_piCounter += 1;
  a_posxmltask->StartTask(*a_piCounter, 0, nullptr);
  a_posxmltask->WriteReplyField(taskId);
  COsSync::SpinUnlock(&s_vpvFixReply);
  // An empty body is skipped: length 0 would mean "up to the terminator".
  if (bodyEnd > body) a_posxmltask->AddPassThrough(body, (unsigned long)(bodyEnd - body), 0);
  a_posxmltask->FinalizeTask();
  a_posxmltask->SetBytes();
  // A reply cut short by the builder's capacity is never passed on as one.
  if (a_posxmltask->IsError(false)) return ReportStatusFail();
  return a_posxmltask->GetTaskBuffer();
}

bool COsXmlTask::FixDestroyReplyTaskAttributes(const char* a_szTask, char* a_szReply, int* a_piCounter) {
  if (!a_szReply || !a_piCounter) return false;
  // The fields are overwritten in place: only a standard envelope has room.
  if (strncmp(a_szReply, kTaskStart, kTaskStartLength) != 0 ||
      strnlen(a_szReply, kEnvelopeFieldsOffset + kEnvelopeFieldsLength) <
          kEnvelopeFieldsOffset + kEnvelopeFieldsLength) {
    OSLOG(OS_LOG_PROGRAM, "xmltask>>> reply has no task envelope...");
    return false;
  }
  const unsigned long taskId = ReadTaskId(a_szTask);
  *a_piCounter += 1;
  char fields[kEnvelopeFieldsLength + 1];
  snprintf(fields, sizeof fields, "bytes='%020lu' id='%020d' reply='%020lu'", (unsigned long)strlen(a_szReply),
           *a_piCounter, taskId);
  memcpy(a_szReply + kEnvelopeFieldsOffset, fields, kEnvelopeFieldsLength);
  return true;
}

int COsXmlTask::GetTaskId(const char* a_szTask) {
  if (!CheckBody()) return 0;
  if (!a_szTask) {
    OSLOG(OS_LOG_PROGRAM, "a_szTask is NULL...");
    return 0;
  }
  const char* p = a_szTask + strspn(a_szTask, " \t\r\n");
  if (strncmp(p, "<task", 5) != 0) {
    OSLOG(OS_LOG_PROGRAM, "a_szTask does not start with: <task");
    return 0;
  }
  // The id must be inside the start tag.
  const char* id = nullptr;
  for (p += 5; *p && *p != '>' && *p != '<'; ++p)
    if (strncmp(p, "id='", 4) == 0) {
      id = p + 4;
      break;
    }
  if (!id) return 0;
  // Once past INT_MAX the value stops growing: it is out of range anyway.
  unsigned long value = 0;
  unsigned long digits = 0;
  for (; digits < kIdDigits && id[digits] >= '0' && id[digits] <= '9'; ++digits)
    if (value <= INT_MAX) value = value * 10 + (unsigned long)(id[digits] - '0');
  const bool fits = value <= INT_MAX;
  if (digits == kIdDigits && id[digits] == '\'' && fits) return (int)value;
  OSLOG(OS_LOG_PROGRAM, "a_szTask does not have a valid id=");
  return fits ? (int)value : 0;
}
