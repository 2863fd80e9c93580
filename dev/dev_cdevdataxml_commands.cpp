// The DataEntry commands other than export and import: each command's
// record filled from its elements, the one-command-per-task rule, the
// interface open and close, the user name, the accumulators, the history
// commands, and the debug and force settings with their replies.
#include <pwd.h>

#include <climits>
#include <cstring>
#include <initializer_list>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"
#include "os/os_servicesplatform.h"

namespace {

// The task words of debugtypes and the facility bits they stand for.
struct DebugType {
  const char* szWord;
  unsigned int u32Bits;
};
// A word can stand for two bits: "driver" and "connection" each switch a pair of facilities, and
// AnswerDebug lists such a word only when both its bits are set. AnswerDebugInquiry names the rows
// by index, 0 to 4, so a new row must be added there too.
const DebugType kDebugTypes[] = {
    {"twain", DEV_DEBUG_TWAIN},
    {"wia", DEV_DEBUG_WIA},
    {"rozu", DEV_DEBUG_ROZU},
    {"driver", DEV_DEBUG_DRIVER | DEV_DEBUG_DEVICEEVENT},
    {"connection", DEV_DEBUG_WIACONNECTION | DEV_DEBUG_SCANNERSERVICE},
};
// Written into the record when the debug element opens and again just before SetGetDebug, so
// whatever changes u32Types in between has no effect on an interfaceopen.
const unsigned int kInterfaceOpenTypes = 15;

// The comparison is exact and case-sensitive: "on" and "true" switch on, while "True", "1" or an
// empty text read as off.
bool IsOn(const char* a_szContent) { return !strcmp(a_szContent, "on") || !strcmp(a_szContent, "true"); }

}  // namespace

// Reads an element's text into a field of the given size. On failure the host has already been
// answered with fail here, so a caller only passes the status on and must not answer again.
EOSSTS CDevDataXml::TakeText(char* a_szField, unsigned long a_u32Size, const OsXmlCallback* a_posxmlcallback,
                             EOSXMLFIELDFORM a_eform) {
  if (OsXmlTakeFieldText(a_szField, a_u32Size, a_posxmlcallback, a_eform)) return OS_STS_SUCCESS;
  Answer("fail");
  return OS_STS_FAIL;
}

// Works as TakeText does, for a number: a refused one is answered here and leaves the caller's
// value untouched.
EOSSTS CDevDataXml::TakeNumber(unsigned int* a_pu32Value, const OsXmlCallback* a_posxmlcallback) {
  unsigned long long value = 0;
  // The upper limit is passed along because the result is narrowed to an unsigned int below;
  // 4294967295 is the largest value that fits.
  if (OsXmlTakeFieldNumber(&value, UINT_MAX, a_posxmlcallback)) {
    *a_pu32Value = (unsigned int)value;
    return OS_STS_SUCCESS;
  }
  Answer("fail");
  return OS_STS_FAIL;
}

bool CDevDataXml::IsSerialTaken(const char* a_szSerialNumber) {
  if (OsFileIsSerialName(a_szSerialNumber)) return true;
  // Not the text itself: it may hold the control characters it is refused for.
  OSLOG(OS_LOG_ERROR, "serialnumber refused, its %zu bytes name no device folder...", strlen(a_szSerialNumber));
  Answer("fail");
  return false;
}

// A null or empty name counts as known, since it means that no particular user was given. Other
// names must pass as one path component before the user database is asked, because the name later
// becomes part of folder paths.
bool CDevDataXml::IsKnownUser(const char* a_szUserName) {
  if (!a_szUserName || !a_szUserName[0]) return true;
  if (!OsFileIsSafeComponent(a_szUserName)) return false;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  // getpwnam_r returns 0 for a user that does not exist and only leaves found null, so both must
  // be tested. An entry that does not fit the buffer gives an error code and reads as unknown.
  return getpwnam_r(a_szUserName, &entry, buffer, sizeof buffer, &found) == 0 && found;
}

// The first call in a task claims it and later calls are refused. No reply is sent here; a caller
// turns false into OS_STS_FAIL.
bool CDevDataXml::CommandCheck() {
  if (m_blCommandSeen) {
    OSLOG(OS_LOG_PROGRAM, "Detected attempt to run multiple commands in the same task...");
    return false;
  }
  m_blCommandSeen = true;
  return true;
}

// Sends a whole reply that carries nothing but its status. Replies with a body, such as
// AnswerDebug and AnswerInterfaceOpen, start and finalize their own task, so they replace this
// call and are not combined with it.
void CDevDataXml::Answer(const char* a_szStatus) {
  m_posxmltask->StartTask((int)m_u32TaskCounter, (int)m_u32AnsweredId, a_szStatus);
  m_posxmltask->FinalizeTask();
}

// After true the caller owns the lock and must call DataUnlock on every path. After false nothing
// is held and the caller sends the busy reply.
bool CDevDataXml::LockModelData(const char* a_szUserName) {
  char path[OS_PATH_SIZE];
  if (DataDirectorySetAndLock(path, sizeof path, nullptr, 0, nullptr, DB_FIRMWARE_NONE, nullptr, a_szUserName))
    return true;
  OSLOG(OS_LOG_ERROR, "DataLock failed...");
  return false;
}

// Ends the entry being filled in slot u32Count. A complete one is kept by moving the count on; its
// text is optional, since an entry without text asks for its key to be deleted. With two entries
// stored, slot 2 holding a dll and a tag but no section is wiped and the count stays 2.
void CDevDataXml::CloseForceEntry(DevDataForceInfo* a_pforce) {
  if (!a_pforce || a_pforce->u32Count >= DEV_FORCE_ENTRIES) return;
  const unsigned int i = a_pforce->u32Count;
  if (a_pforce->aszDll[i][0] && a_pforce->aszSection[i][0] && a_pforce->aszTag[i][0]) {
    a_pforce->u32Count++;
    return;
  }
  // Wiping keeps leftovers of an incomplete entry from completing the next one, which is filled
  // into the same slot: a dll from one could otherwise join a section and tag from another.
  a_pforce->aszDll[i][0] = a_pforce->aszSection[i][0] = a_pforce->aszTag[i][0] = a_pforce->aszText[i][0] = 0;
  a_pforce->ablHasText[i] = false;
}

// ---------------------------------------------------------------------------
// interfaceopen, interfaceclose and set.

EOSSTS CDevDataXml::EnterTaskInterfaceclose(OsXmlCallback*) {
  // The whole command is carried out when its element opens, and success is answered only after
  // the device and the database have been deleted.
  if (!CommandCheck()) return OS_STS_FAIL;
  m_einterfacecommand = INTERFACE_COMMAND_CLOSE;
  DevDelete();
  DatabaseDelete();
  Answer("success");
  return OS_STS_SUCCESS;
}

EOSSTS CDevDataXml::EnterTaskInterfaceopen(OsXmlCallback*) {
  if (!CommandCheck()) return OS_STS_FAIL;
  m_einterfacecommand = INTERFACE_COMMAND_OPEN;
  // Zeroing leaves blDebug false, so an interfaceopen without a debug element changes no debug or
  // force settings when it ends.
  memset(&m_command.interfaceopen, 0, sizeof m_command.interfaceopen);
  return OS_STS_SUCCESS;
}

// The caller's name is the services' unique name, which names the log and
// configuration folders, and it reaches the device library: only one safe
// path component without markup is taken, as the driver takes it, and
// another one refuses the open.
EOSSTS CDevDataXml::EnterTaskInterfaceopenCallername(OsXmlCallback* a_posxmlcallback) {
  char name[sizeof m_szCallerName];
  // The name is read into a local buffer first, so a refused one leaves the stored caller name as
  // it was. The buffer has the member's size, which lets the copy below take it whole.
  if (TakeText(name, sizeof name, a_posxmlcallback) != OS_STS_SUCCESS) return OS_STS_FAIL;
  // An empty name passes: it clears the stored caller name and does not refuse the open.
  if (name[0] && !OsServicesIsSafeComponent(name)) {
    OSLOG(OS_LOG_ERROR, "callername refused, not one folder name without markup...<%s>", name);
    Answer("fail");
    return OS_STS_FAIL;
  }
  memcpy(m_szCallerName, name, sizeof name);
  return OS_STS_SUCCESS;
}

// The user's name joins the paths of that user's folders: only a user of
// this machine is taken, and an unknown one refuses the open.
EOSSTS CDevDataXml::EnterTaskInterfaceopenUsername(OsXmlCallback* a_posxmlcallback) {
  char name[sizeof m_szUserName];
  if (TakeText(name, sizeof name, a_posxmlcallback) != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (!IsKnownUser(name)) {
    OSLOG(OS_LOG_ERROR, "unknown user name...<%s>", name);
    Answer("fail");
    return OS_STS_FAIL;
  }
  // Kept for the rest of the open: ExitTaskInterfaceopen locks and sweeps under this name, and a
  // forceset copies it into its record.
  memcpy(m_szUserName, name, sizeof name);
  return OS_STS_SUCCESS;
}

// Marks that settings are to be written when interfaceopen ends. The two pointers make the shared
// handlers for level, image flags and force entries fill this record; without them those handlers
// drop their values.
EOSSTS CDevDataXml::EnterTaskInterfaceopenDebug(OsXmlCallback*) {
  DevDataInterfaceOpen& open = m_command.interfaceopen;
  open.blDebug = true;
  open.debug.u32Types = kInterfaceOpenTypes;
  m_pdebug = &open.debug;
  m_pforce = &open.force;
  return OS_STS_SUCCESS;
}

EOSSTS CDevDataXml::EnterTaskInterfaceopenDebugLogging(OsXmlCallback* a_posxmlcallback) {
  // Only noted here. ExitTaskInterfaceopen applies it, so the order of the logging, level and
  // image elements does not matter.
  m_command.interfaceopen.blLogging = IsOn(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

// Counts the entry just filled, so that the next force element starts in a fresh slot.
EOSSTS CDevDataXml::ExitTaskInterfaceopenDebugForce(OsXmlCallback*) {
  CloseForceEntry(m_pforce);
  return OS_STS_SUCCESS;
}

// Carries out the open in a fixed order: take the lock, sweep, write the settings if a debug
// element came, unlock, then reply. A lock that is not obtained answers busy and nothing is
// changed.
EOSSTS CDevDataXml::ExitTaskInterfaceopen(OsXmlCallback*) {
  DevDataInterfaceOpen& open = m_command.interfaceopen;
  if (!LockModelData(m_szUserName)) {
    Answer("busy");
    return OS_STS_BUSY;
  }
  // The store's open: what writers of this data that died left goes.
  SweepLeftBehind(CDevDataLog::GetModelDir(DB_FIRMWARE_NONE, nullptr, false), m_szUserName);
  bool failed = false;
  if (open.blDebug) {
    // Logging switched off overrides the other debug elements: a logginglevel of 5 sent along with
    // logging off is written as level 0 with both image flags false.
    if (!open.blLogging) {
      open.debug.u32Level = 0;
      open.debug.blImagesFromScanner = open.debug.blImagesToApplication = false;
    }
    open.debug.u32Types = kInterfaceOpenTypes;
    failed = SetGetDebug(true, &open.debug) != OS_STS_SUCCESS;
    // SetForce stands before the "||" so that it runs even when the debug settings failed; the
    // failed flag after it keeps the earlier failure.
    failed = SetForce(&open.force) != OS_STS_SUCCESS || failed;
  }
  DataUnlock();
  AnswerInterfaceOpen(failed ? "fail" : "success");
  // The command's failure travels in the reply's status, so the handler itself still reports
  // success.
  return OS_STS_SUCCESS;
}

// The reply has the same body for success and fail, so a host learns the version and the supported
// features even from a failed open. The number given to StartCommand grows with the nesting, and
// commands are finalized from the innermost outwards.
void CDevDataXml::AnswerInterfaceOpen(const char* a_szStatus) {
  m_posxmltask->StartTask((int)m_u32TaskCounter, (int)m_u32AnsweredId, a_szStatus);
  m_posxmltask->StartCommand("reportversionuser", 1);
  m_posxmltask->AddArgument("versiondriver", g_poscfg ? g_poscfg->GetVersion() : "");
  m_posxmltask->AddArgument("versiondriversimple", "9.0");
  m_posxmltask->FinalizeCommand("reportversionuser");
  m_posxmltask->StartCommand("reportinquiry", 1);
  m_posxmltask->StartCommand("supported", 2);
  m_posxmltask->AddArgument("id", "rulogprogress");
  m_posxmltask->FinalizeCommand("supported");
  m_posxmltask->FinalizeCommand("reportinquiry");
  m_posxmltask->FinalizeTask();
}

// Replaces the stored user name only once the new one is known; otherwise the old name stays in
// force. An empty text is accepted and clears it.
EOSSTS CDevDataXml::ExitTaskSetUsername(OsXmlCallback* a_posxmlcallback) {
  char name[sizeof m_szUserName];
  if (TakeText(name, sizeof name, a_posxmlcallback) != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (!IsKnownUser(name)) {
    OSLOG(OS_LOG_ERROR, "unknown user name...<%s>", name);
    return OS_STS_FAIL;
  }
  memcpy(m_szUserName, name, sizeof name);
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// setaccumulators.

EOSSTS CDevDataXml::EnterTaskSetaccumulators(OsXmlCallback*) { return StartRecord(&m_command.accumulators); }

EOSSTS CDevDataXml::EnterTaskSetaccumulatorsSerialnumber(OsXmlCallback* a_posxmlcallback) {
  return TakeText(m_command.accumulators.szSerialNumber, sizeof m_command.accumulators.szSerialNumber,
                  a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskSetaccumulatorsAccumulatorsMultifeedcount(OsXmlCallback* a_posxmlcallback) {
  // The flag records that the element was sent, so a count of 0 can be told from a count that was
  // not given. The other two counts work the same way.
  m_command.accumulators.blMultifeedCount = true;
  return TakeNumber(&m_command.accumulators.u32MultifeedCount, a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskSetaccumulatorsAccumulatorsPaperjamcount(OsXmlCallback* a_posxmlcallback) {
  m_command.accumulators.blPaperJamCount = true;
  return TakeNumber(&m_command.accumulators.u32PaperJamCount, a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskSetaccumulatorsAccumulatorsOthererrorcount(OsXmlCallback* a_posxmlcallback) {
  m_command.accumulators.blOtherErrorCount = true;
  return TakeNumber(&m_command.accumulators.u32OtherErrorCount, a_posxmlcallback);
}

// A serial number that cannot name a device folder (an empty one would name
// the model's data folder itself) refuses the command; nothing is written.
EOSSTS CDevDataXml::ExitTaskSetaccumulators(OsXmlCallback*) {
  // Checked when the command ends, so the counts may come before or after the serial number.
  // IsSerialTaken sends the fail reply itself.
  if (!IsSerialTaken(m_command.accumulators.szSerialNumber)) return OS_STS_FAIL;
  const EOSSTS sts = SetAccumulators(&m_command.accumulators, false, m_pdatabase, DB_FIRMWARE_NONE);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to set the accumulators...<%s>", m_command.accumulators.szSerialNumber);
    return sts;
  }
  Answer("success");
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The history commands.

EOSSTS CDevDataXml::EnterTaskManageget(OsXmlCallback*) { return StartRecord(&m_command.manage); }

// Get and clear fill the same record from the same child elements; they part only in their exit
// handlers.
EOSSTS CDevDataXml::EnterTaskManageclear(OsXmlCallback* a_posxmlcallback) {
  return EnterTaskManageget(a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskManageId(OsXmlCallback* a_posxmlcallback) {
  return TakeText(m_command.manage.szId, sizeof m_command.manage.szId, a_posxmlcallback, OS_XMLFIELD_PATH);
}

EOSSTS CDevDataXml::EnterTaskManageSerialnumber(OsXmlCallback* a_posxmlcallback) {
  return TakeText(m_command.manage.szSerialNumber, sizeof m_command.manage.szSerialNumber, a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskManageTimedate(OsXmlCallback* a_posxmlcallback) {
  return TakeText(m_command.manage.szTimeDate, sizeof m_command.manage.szTimeDate, a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskManageFilename(OsXmlCallback* a_posxmlcallback) {
  return TakeText(m_command.manage.szFileName, sizeof m_command.manage.szFileName, a_posxmlcallback,
                  OS_XMLFIELD_PATH);
}

// The one id served is "historyforserialnumber", compared exactly; another id answers fail without
// touching the history. ManageHistoryFromSerialNumber returns the status word itself, which goes
// straight into the reply.
EOSSTS CDevDataXml::ExitTaskManageget(OsXmlCallback*) {
  Answer(strcmp(m_command.manage.szId, "historyforserialnumber") != 0
             ? "fail"
             : ManageHistoryFromSerialNumber(false, &m_command.manage));
  return OS_STS_SUCCESS;
}

// As ExitTaskManageget, but true as the first argument asks for clearing.
EOSSTS CDevDataXml::ExitTaskManageclear(OsXmlCallback*) {
  Answer(strcmp(m_command.manage.szId, "historyforserialnumber") != 0
             ? "fail"
             : ManageHistoryFromSerialNumber(true, &m_command.manage));
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Debug settings.

EOSSTS CDevDataXml::EnterTaskDebugLogginglevel(OsXmlCallback* a_posxmlcallback) {
  unsigned int level = 0;
  if (TakeNumber(&level, a_posxmlcallback) != OS_STS_SUCCESS) return OS_STS_FAIL;
  // The number is parsed before the pointer is looked at, so a malformed level is refused even
  // where no record would take it.
  if (m_pdebug) m_pdebug->u32Level = level;
  return OS_STS_SUCCESS;
}

EOSSTS CDevDataXml::EnterTaskDebugImagesfromscanner(OsXmlCallback* a_posxmlcallback) {
  if (m_pdebug) m_pdebug->blImagesFromScanner = IsOn(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDevDataXml::EnterTaskDebugImagestoapp(OsXmlCallback* a_posxmlcallback) {
  if (m_pdebug) m_pdebug->blImagesToApplication = IsOn(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDevDataXml::EnterTaskDebuginquiry(OsXmlCallback*) { return CommandCheck() ? OS_STS_SUCCESS : OS_STS_FAIL; }

// The reply describes what can be set, not what is set: no settings are read, so no data lock is
// taken.
EOSSTS CDevDataXml::ExitTaskDebuginquiry(OsXmlCallback*) {
  AnswerDebugInquiry();
  return OS_STS_SUCCESS;
}

// Tells the host the values that debugset takes: the type words, the range of the level and the
// two image flags.
void CDevDataXml::AnswerDebugInquiry() {
  COsXmlTask* task = m_posxmltask;
  // One reportenum with its values.
  auto reportEnum = [task](const char* a_szId, std::initializer_list<const char*> a_values) {
    // The depths 2, 3 and 4 hold only because the caller has already opened reportdebuginquiry at
    // depth 1.
    task->StartCommand("reportenum", 2);
    task->AddArgument("id", a_szId);
    task->StartCommand("enumitemlist", 3);
    for (const char* value : a_values) {
      task->StartCommand("enumitem", 4);
      task->AddArgument("value", value);
      task->FinalizeCommand("enumitem");
    }
    task->FinalizeCommand("enumitemlist");
    task->FinalizeCommand("reportenum");
  };
  task->StartTask((int)m_u32TaskCounter, (int)m_u32AnsweredId, "success");
  task->StartCommand("reportdebuginquiry", 1);
  reportEnum("debugtypes", {kDebugTypes[0].szWord, kDebugTypes[1].szWord, kDebugTypes[2].szWord,
                            kDebugTypes[3].szWord, kDebugTypes[4].szWord});
  task->StartCommand("reportrange", 2);
  task->AddArgument("id", "logginglevel");
  task->StartCommand("range", 3);
  task->AddArgument("rangemin", "0");
  // Equal to the limit in TakeNumber, so each level offered here is also accepted when it is sent
  // back.
  task->AddArgument("rangemax", "4294967295");
  task->AddArgument("rangestep", "1");
  task->FinalizeCommand("range");
  task->FinalizeCommand("reportrange");
  reportEnum("imagesfromscanner", {"true", "false"});
  reportEnum("imagestoapp", {"true", "false"});
  task->StartCommand("supported", 2);
  // The supported element is written in either case and stays empty when live debugging is not
  // available.
  if (COsCfg::IsDebuggingLive()) task->AddArgument("id", "debugginglive");
  task->FinalizeCommand("supported");
  task->FinalizeCommand("reportdebuginquiry");
  task->FinalizeTask();
}

// Builds the reply from the record alone, so the lock can be released before it is called.
void CDevDataXml::AnswerDebug(const DevDataDebugInfo* a_pdebug) {
  COsXmlTask* task = m_posxmltask;
  task->StartTask((int)m_u32TaskCounter, (int)m_u32AnsweredId, "success");
  task->StartCommand("reportdebug", 1);
  task->StartCommand("debugtypes", 2);
  // Every bit of a word must be set. A record with DEV_DEBUG_DRIVER but not DEV_DEBUG_DEVICEEVENT
  // does not list "driver"; SetGetDebug has by then cleared such a half pair and raised the
  // mismatch flag.
  for (const DebugType& type : kDebugTypes)
    if ((a_pdebug->u32Types & type.u32Bits) == type.u32Bits) task->AddArgument("value", type.szWord);
  task->FinalizeCommand("debugtypes");
  task->AddArgument("logginglevel", a_pdebug->u32Level);
  task->AddArgument("imagesfromscanner", a_pdebug->blImagesFromScanner ? "true" : "false");
  task->AddArgument("imagestoapp", a_pdebug->blImagesToApplication ? "true" : "false");
  task->AddArgument("mismatch", a_pdebug->blMismatch ? "true" : "false");
  task->FinalizeCommand("reportdebug");
  task->FinalizeTask();
}

EOSSTS CDevDataXml::EnterTaskDebugget(OsXmlCallback*) {
  if (StartRecord(&m_command.debug) != OS_STS_SUCCESS) return OS_STS_FAIL;
  // Points the shared level and image handlers at this record.
  m_pdebug = &m_command.debug;
  return OS_STS_SUCCESS;
}

// Starts with no types chosen, so a debugset that names none switches all facilities off.
EOSSTS CDevDataXml::EnterTaskDebugset(OsXmlCallback* a_posxmlcallback) {
  if (EnterTaskDebugget(a_posxmlcallback) != OS_STS_SUCCESS) return OS_STS_FAIL;
  m_command.debug.u32Types = 0;
  return OS_STS_SUCCESS;
}

EOSSTS CDevDataXml::EnterTaskDebugsetDebugtypes(OsXmlCallback*) {
  // A debugtypes element replaces the list gathered before it; the values inside it then add to
  // each other.
  if (m_pdebug) m_pdebug->u32Types = 0;
  return OS_STS_SUCCESS;
}

// Words are matched without regard to case and their bits are added up: "wia" followed by "driver"
// gives three bits. An unknown word fails the element and leaves the bits gathered so far.
EOSSTS CDevDataXml::EnterTaskDebugsetDebugtypesValue(OsXmlCallback* a_posxmlcallback) {
  for (const DebugType& type : kDebugTypes) {
    if (strcasecmp(type.szWord, a_posxmlcallback->szContent) != 0) continue;
    if (m_pdebug) m_pdebug->u32Types |= type.u32Bits;
    return OS_STS_SUCCESS;
  }
  OSLOG(OS_LOG_ERROR, "<debugtypes><value> is not supported <%s>", a_posxmlcallback->szContent);
  return OS_STS_FAIL;
}

// Read (get) or write (set) every facility under the model's data lock.
EOSSTS CDevDataXml::ExitTaskDebugget(OsXmlCallback*) {
  if (!LockModelData(nullptr)) {
    Answer("busy");
    return OS_STS_BUSY;
  }
  const EOSSTS sts = SetGetDebug(false, &m_command.debug);
  // The values are in the record by now, so the lock is released before the reply is built.
  DataUnlock();
  if (sts != OS_STS_SUCCESS)
    Answer("fail");
  else
    AnswerDebug(&m_command.debug);
  return OS_STS_SUCCESS;
}

// Writes facilities that were not named as well as those that were: SetGetDebug switches the
// former off. Its result is answered after the lock is released.
EOSSTS CDevDataXml::ExitTaskDebugset(OsXmlCallback*) {
  if (!LockModelData(nullptr)) {
    Answer("busy");
    return OS_STS_BUSY;
  }
  const EOSSTS sts = SetGetDebug(true, &m_command.debug);
  DataUnlock();
  Answer(sts == OS_STS_SUCCESS ? "success" : "fail");
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Force entries.

EOSSTS CDevDataXml::EnterTaskForceset(OsXmlCallback*) {
  // Starts the count at slot 0 with no text flags set.
  memset(&m_command.force, 0, sizeof m_command.force);
  // The name is fixed when the command starts and is the one the lock is taken with at its end.
  // The whole member is copied, so the record's field must be at least as large.
  memcpy(m_command.force.szUserName, m_szUserName, sizeof m_szUserName);
  m_pforce = &m_command.force;
  return OS_STS_SUCCESS;
}

// An element of an entry past the eighth is ignored, as the entry is.
EOSSTS CDevDataXml::EnterTaskForceDll(OsXmlCallback* a_posxmlcallback) {
  if (!m_pforce || m_pforce->u32Count >= DEV_FORCE_ENTRIES) return OS_STS_SUCCESS;
  // Slot u32Count is the entry still being filled. Only CloseForceEntry moves the count, so dll,
  // section, tag and text may come in any order.
  return TakeText(m_pforce->aszDll[m_pforce->u32Count], sizeof m_pforce->aszDll[0], a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskForceSection(OsXmlCallback* a_posxmlcallback) {
  if (!m_pforce || m_pforce->u32Count >= DEV_FORCE_ENTRIES) return OS_STS_SUCCESS;
  return TakeText(m_pforce->aszSection[m_pforce->u32Count], sizeof m_pforce->aszSection[0], a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskForceTag(OsXmlCallback* a_posxmlcallback) {
  if (!m_pforce || m_pforce->u32Count >= DEV_FORCE_ENTRIES) return OS_STS_SUCCESS;
  return TakeText(m_pforce->aszTag[m_pforce->u32Count], sizeof m_pforce->aszTag[0], a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskForceText(OsXmlCallback* a_posxmlcallback) {
  if (!m_pforce || m_pforce->u32Count >= DEV_FORCE_ENTRIES) return OS_STS_SUCCESS;
  if (TakeText(m_pforce->aszText[m_pforce->u32Count], sizeof m_pforce->aszText[0], a_posxmlcallback) !=
      OS_STS_SUCCESS)
    return OS_STS_FAIL;
  // Set even for an empty text: an entry with an empty text element writes an empty value, while
  // one without the element deletes the key.
  m_pforce->ablHasText[m_pforce->u32Count] = true;
  return OS_STS_SUCCESS;
}

// A host told success would take keys for written that are not: an entry
// that could not be written answers fail (after its error line).  The
// entries are written in their order, so those before it stay written.
EOSSTS CDevDataXml::ExitTaskForceset(OsXmlCallback*) {
  if (!LockModelData(m_command.force.szUserName)) {
    Answer("busy");
    return OS_STS_BUSY;
  }
  // Takes in an entry that is still open. If the last one was already closed, its slot is empty
  // and this changes nothing.
  CloseForceEntry(&m_command.force);
  const EOSSTS sts = SetForce(&m_command.force);
  DataUnlock();
  Answer(sts == OS_STS_SUCCESS ? "success" : "fail");
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The exported twins the dispatcher finds by name.

#define DEV_DATAXML_TWIN(name)                                                   \
  EOSSTS CDevDataXml::CDevDataXml_##name(OsXmlCallback* a_posxmlcallback) {      \
    return ((CDevDataXml*)a_posxmlcallback->pvObject)->name(a_posxmlcallback);   \
  }
// Each name in the list gets one forwarding function. It finds its object in pvObject, which must
// hold a CDevDataXml pointer because the cast checks nothing. A name added to the list needs a
// method with the same name and signature, or this does not compile.
DEV_DATAXML_HANDLERS(DEV_DATAXML_TWIN)
#undef DEV_DATAXML_TWIN
