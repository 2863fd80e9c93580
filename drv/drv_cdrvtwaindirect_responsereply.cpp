// The reply writer's error object and the publication of the reply.
#include <cstdio>
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_jsontext.h"
#include "drv/drv_cdrvtwaindirect_response.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosjson.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {

const char kReplyFileName[] = "twaindirect.json";
const unsigned int kPathSize = 512;

}  // namespace

// The word of the action an error belongs to: the key up to its first "."
// names the action in the task.
void CSwordTaskResponse::ErrorActionWord(char* a_szWord, size_t a_u64Size) {
  a_szWord[0] = 0;
  COsJson* json = m_pprocessswordtask ? m_pprocessswordtask->GetJsonTask() : nullptr;
  if (!json || !m_szJsonKey || !m_szJsonKey[0]) return;
  char key[kPathSize];
  snprintf(key, sizeof key, "%.*s.action", (int)strcspn(m_szJsonKey, "."), m_szJsonKey);
  EPROPERTYTYPE type = PROPERTY_TYPE_UNDEFINED;
  json->Get(key, a_szWord, (unsigned int)a_u64Size, &type, false, nullptr);
  if (type == PROPERTY_TYPE_STRING) SwordJsonUnescape(a_szWord);
}

void CSwordTaskResponse::WriteErrorObject(const char* a_szActionWord) {
  JSON_OBJ_BGN(2, "");
  JSON_STR_SET(3, "action", ",", a_szActionWord);
  JSON_OBJ_BGN(3, "results");
  JSON_TOK_SET(4, "success", ",", "false");
  if (!m_szCode || !m_szCode[0] || !strcmp(m_szCode, "invalidJson")) {
    JSON_STR_SET(4, "code", ",", "invalidJson");
    NumberMember(4, "characterOffset", "", m_i64CharacterOffset);
  } else if (!strcmp(m_szCode, "invalidTask") || !strcmp(m_szCode, "invalidValue")) {
    JSON_STR_SET(4, "code", ",", m_szCode);
    JSON_STR_SET(4, "jsonKey", "", m_szJsonKey);
  } else {
    JSON_STR_SET(4, "code", "", m_szCode);
  }
  JSON_OBJ_END(3, "");
  JSON_OBJ_END(2, "");
}

void CSwordTaskResponse::SetError(const char* a_szException, const char* a_szJsonKey, const char* a_szCode,
                                  int64_t a_i64CharacterOffset, bool a_blWrap) {
  if (!m_blErrorFree) return;
  Clear();
  m_szException = a_szException;
  m_szJsonKey = a_szJsonKey;
  m_szCode = a_szCode;
  m_i64CharacterOffset = a_i64CharacterOffset;
  m_blErrorFree = false;
  char word[kPathSize];
  ErrorActionWord(word, sizeof word);
  if (a_blWrap) {
    JSON_OBJ_BGN(0, "");
    JSON_ARR_BGN(1, "actions");
  }
  WriteErrorObject(word);
  if (a_blWrap) {
    JSON_ARR_END(1, "");
    JSON_OBJ_END(0, "");
  }
  // The record points at the caller's texts, which need not outlive this
  // call: only the code stays readable, as a fixed word.
  m_szException = nullptr;
  m_szJsonKey = nullptr;
}

void CSwordTaskResponse::BuildLexiconTaskReply() {
  CDatabase* database = CProcessSwordTask::GetDatabase();
  if (!database) {
    OSLOG(OS_LOG_PROGRAM, "td> no database to answer through...");
    return;
  }
  // Without a log folder the reply has no place of its own: never the
  // working folder.
  char path[kPathSize] = "";
  const char* folder = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : "";
  void* block = nullptr;
  if (folder[0] && OsFilePathJoin(path, sizeof path, folder, kReplyFileName) && g_posmem && m_iSize > 0)
    block = g_posmem->SharedAlloc(OS_SHAREDALLOC_CREATE, path, (unsigned long)m_iSize, 0, (unsigned long)m_iSize,
                                  OS_SHAREDLOCK_NONE, 0, __FILE__, __LINE__);
  if (!block) {
    OSLOG(OS_LOG_ERROR, "td> the reply could not be published...<%s>", path);
    database->CreateTaskReportStatus("fail", nullptr, true);
    return;
  }
  // The new block is all zeros past the text.
  memcpy(block, m_szTaskResponse, (size_t)m_iLength + 1);
  g_posmem->Free(block, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  COsXmlTask* task = database->GetXmlTask();
  task->StartTask(0, 0, nullptr);
  task->StartCommand("reportstatus", 1);
  task->AddArgument("status", "success");
  task->FinalizeCommand("reportstatus");
  task->StartCommand("reportdatafile", 1);
  task->AddArgument("id", "twaindirect");
  task->AddArgumentSafe("filename", path);
  task->AddArgument("datasize", m_iLength);
  task->FinalizeCommand("reportdatafile");
  task->FinalizeTask();
}
