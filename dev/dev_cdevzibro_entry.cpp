// Sending one task to a half's component and taking its reply: a direct
// call in process, or one write and as many reads as the reply takes
// through the helper's connection.
#include <cerrno>
#include <cstring>

#include "dev/dev_cdevzibro.h"
#include "os/os_coslog.h"
#include "os/os_cossocket.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

const char kTaskEnd[] = "</task>";
const unsigned long kTaskEndLength = sizeof kTaskEnd - 1;
const unsigned long kReadTimeoutMs = 600000;
// Reads are made in pieces, so that a short reply never clears the whole
// buffer; a piece is never below the message size of the local transports.
const unsigned long kReadPiece = 8192;
const unsigned long kSmallestRead = 1024;

const char kQuorinGoneReply[] =
    "<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>\n"
    "\t<reportstatus>\n"
    "\t\t<status>fail</status>\n"
    "\t</reportstatus>\n"
    "</task>";

// Where to look for the end of a reply after more bytes arrived: the end
// may straddle the previous read.
const char* SearchFrom(const char* a_szBuffer, unsigned long a_u32Before) {
  return a_szBuffer + (a_u32Before > kTaskEndLength ? a_u32Before - kTaskEndLength : 0);
}

}  // namespace

void CDevZibro::LogTraffic(EDBID_FIRMWARE a_edbidfirmware, bool a_blReply, const char* a_szText) {
  if (!g_poslog || !g_poslog->GetDebugLevel()) return;
  const char* tag = m_aszTag[(a_blReply ? 2 : 0) + (a_edbidfirmware == DB_FIRMWARE_FLATBED ? 1 : 0)];
  OSLOG(OS_LOG_TASK, "<%s>%s</%s>", tag, a_szText ? a_szText : "", tag);
}

const char* CDevZibro::ZibEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask) {
  if (a_edbidfirmware == DB_FIRMWARE_ADF) {
    if (!m_blHaveAdf) return COsXmlTask::ReportStatusSuccess();
  } else if (a_edbidfirmware == DB_FIRMWARE_FLATBED) {
    if (!m_blHaveFlatbed) return COsXmlTask::ReportStatusSuccess();
  } else {
    OSLOG(OS_LOG_ERROR, "Unrecognize a_edbidfirmware %d...", (int)a_edbidfirmware);
    return COsXmlTask::ReportStatusFail();
  }
  DevZibroLink* link = LinkOf(a_edbidfirmware);
  switch (link->iCall) {
    case DEV_ZIBROCALL_INPROCESS:
      return SendInProcess(a_edbidfirmware, link, a_posxmltask);
    case DEV_ZIBROCALL_QUORIN:
    case DEV_ZIBROCALL_QUORIN2:
      return SendQuorin(a_edbidfirmware, link, a_posxmltask);
    default:
      OSLOG(OS_LOG_PROGRAM, "unrecognized edevzibrocall...%d %d", (int)a_edbidfirmware, link->iCall);
      return nullptr;
  }
}

const char* CDevZibro::SendInProcess(EDBID_FIRMWARE a_edbidfirmware, DevZibroLink* a_plink, COsXmlTask* a_posxmltask) {
  a_posxmltask->SetId((int)++m_u32TaskCounter);
  const char* task = a_posxmltask->GetTaskBuffer();
  LogTraffic(a_edbidfirmware, false, task);
  const char* reply = nullptr;
  try {
    errno = 0;
    reply = a_plink->pfnZibEntry(task);
    errno = 0;
  } catch (...) {
    OSLOG(OS_LOG_ERROR, "ZIBRO crashed...");
    return COsXmlTask::ReportStatusFail();
  }
  LogTraffic(a_edbidfirmware, true, reply);
  return reply;
}

const char* CDevZibro::SendQuorin(EDBID_FIRMWARE a_edbidfirmware, DevZibroLink* a_plink, COsXmlTask* a_posxmltask) {
  if (!CheckQuorin(a_edbidfirmware)) {
    OSLOG(OS_LOG_PROGRAM, "quorin is gone...");
    return COsXmlTask::ReportStatusFail();
  }
  a_posxmltask->SetId((int)++m_u32TaskCounter);
  const char* task = a_posxmltask->GetTaskBuffer();
  LogTraffic(a_edbidfirmware, false, task);
  unsigned long written = 0;
  if (a_plink->possocket->WriteString(task, &written, true) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ZIBRO problem...");
    return COsXmlTask::ReportStatusFail();
  }
  unsigned long offset = 0;
  EOSSTS sts = ReadReply(a_plink, &offset);
  if (sts == OS_STS_SUCCESS) {
    LogTraffic(a_edbidfirmware, true, a_plink->szReply);
    return a_plink->szReply;
  }
  OSLOG(OS_LOG_ERROR, "ZIBRO problem...firmware=%d", (int)a_edbidfirmware);
  OSLOG(OS_LOG_ERROR, "eossts=%d task=<%s>", (int)sts, task);
  OSLOG(OS_LOG_ERROR, "offset=%d reply=<%s>", (int)offset, a_plink->szReply);
  // A helper that leaves on interfaceclose may not answer it.
  return strstr(task, "<interfaceclose>") ? COsXmlTask::ReportStatusSuccess() : COsXmlTask::ReportStatusFail();
}

// Reads until the reply ends with "</task>".  A reply that does not fit
// the buffer is read to its end and thrown away, so that the next reply
// starts clean, and the command fails (2).
EOSSTS CDevZibro::ReadReply(DevZibroLink* a_plink, unsigned long* a_pu32Offset) {
  char* buffer = a_plink->szReply;
  *a_pu32Offset = 0;
  buffer[0] = 0;
  for (;;) {
    unsigned long room = DEV_ZIBRO_REPLY_SIZE - 1 - *a_pu32Offset;
    if (room < kSmallestRead) break;
    unsigned long count = 0;
    EOSSTS sts = a_plink->possocket->ReadString(buffer + *a_pu32Offset, room < kReadPiece ? room : kReadPiece, &count,
                                                kReadTimeoutMs, 0);
    if (sts != OS_STS_SUCCESS) return sts;
    unsigned long before = *a_pu32Offset;
    *a_pu32Offset += count;
    buffer[*a_pu32Offset] = 0;
    if (strstr(SearchFrom(buffer, before), kTaskEnd)) return OS_STS_SUCCESS;
  }
  OSLOG(OS_LOG_ERROR, "ZIBRO reply longer than %lu bytes...", DEV_ZIBRO_REPLY_SIZE - 1);
  char rest[kSmallestRead * 4 + kTaskEndLength + 1];
  unsigned long kept = kTaskEndLength;
  memcpy(rest, buffer + *a_pu32Offset - kTaskEndLength, kTaskEndLength);
  for (;;) {
    unsigned long count = 0;
    if (a_plink->possocket->ReadString(rest + kept, kSmallestRead * 4, &count, kReadTimeoutMs, 0) != OS_STS_SUCCESS)
      break;
    rest[kept + count] = 0;
    if (strstr(rest, kTaskEnd)) break;
    memmove(rest, rest + kept + count - kTaskEndLength, kTaskEndLength);
  }
  return OS_STS_BUFFER_TOO_SMALL;
}

const char* CDevZibro::ZibPassThrough(EDBID_FIRMWARE a_edbidfirmware, const char* a_szXml) {
  if (!CheckQuorin(a_edbidfirmware) || !m_posxmltask) {
    OSLOG(OS_LOG_PROGRAM, "quorin is gone...");
    return kQuorinGoneReply;
  }
  m_posxmltask->StartTask(0, 0, nullptr);
  m_posxmltask->AddPassThrough(a_szXml ? a_szXml : "", 0, 1);
  m_posxmltask->FinalizeTask();
  // Cut, the text would be another one: it is not sent.
  if (m_posxmltask->IsError(true)) {
    OSLOG(OS_LOG_ERROR, "Zibro passthrough does not fit its task...");
    return COsXmlTask::ReportStatusFail();
  }
  return ZibEntry(a_edbidfirmware, m_posxmltask);
}
