// How the device-manager link builds, sends and answers its tasks.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbmakexml.h"
#include "db/db_dbcontainer.h"
#include "dev/dev_cdevdevice.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

// Makes the XML tasks for one half, sends them and turns the replies into statuses. A task is
// started with its commands open, filled by the caller, then closed and sent by Send. There are
// two kinds of ownership: a task from NewTask belongs to the caller until Exchange deletes it,
// while one from StartSharedTask is borrowed from the database's XML maker and goes out through
// SendShared, which leaves it alone. Failures travel as null, from a task that could not be made
// to a reply that never came, so callers can pass results on unchecked.
COsXmlTask* CDevDevice::NewTask(const char* a_szCommand, const char* a_szSubCommand) {
  COsXmlTask* task = OsMemNew(COsXmlTask, nullptr, DEV_TASK_SIZE);
  if (!task) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return nullptr;
  }
  StartCommands(task, a_szCommand, a_szSubCommand);
  return task;
}

// Every task starts with id 0 and reply 0; the id is written when it is
// sent.
void CDevDevice::StartCommands(COsXmlTask* a_posxmltask, const char* a_szCommand, const char* a_szSubCommand) {
  a_posxmltask->StartTask(0, 0, nullptr);
  // A null name leaves its level out, and Send must be given the same names so that it closes
  // exactly what was opened here.
  if (a_szCommand) a_posxmltask->StartCommand(a_szCommand, 1);
  if (a_szSubCommand) a_posxmltask->StartCommand(a_szSubCommand, 2);
}

// Closes the commands from the inside out, then the task. Null means either that nothing was sent
// or that the entry gave no reply. The task itself is never deleted here.
char* CDevDevice::Send(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, const char* a_szCommand,
                       const char* a_szSubCommand) {
  if (!a_posxmltask) return nullptr;
  if (a_szSubCommand) a_posxmltask->FinalizeCommand(a_szSubCommand);
  if (a_szCommand) a_posxmltask->FinalizeCommand(a_szCommand);
  a_posxmltask->FinalizeTask();
  // A task cut short by its buffer would tell the device something else.
  if (a_posxmltask->IsError(true)) {
    OSLOG(OS_LOG_ERROR, "the task <%s> does not fit its buffer, not sent...", a_szCommand ? a_szCommand : "");
    return nullptr;
  }
  return ScannerEntry(a_edbidfirmware, a_posxmltask);
}

// Takes over the task and deletes it, sent or not, so the caller must not touch it afterwards.
EDEVSTS CDevDevice::Exchange(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, const char* a_szCommand,
                             const char* a_szSubCommand) {
  if (!a_posxmltask) return DEV_STS_FAIL;
  const char* reply = Send(a_edbidfirmware, a_posxmltask, a_szCommand, a_szSubCommand);
  OsMemDelete(a_posxmltask);
  return Dispatch(reply, m_pdatabase, false, a_edbidfirmware);
}

EDEVSTS CDevDevice::Simple(EDBID_FIRMWARE a_edbidfirmware, const char* a_szCommand) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::%s()", a_szCommand);
  return Exchange(a_edbidfirmware, NewTask(a_szCommand), a_szCommand);
}

// Null text is a caller's error and is refused; empty text is allowed and sends the bare command.
EDEVSTS CDevDevice::PassThrough(EDBID_FIRMWARE a_edbidfirmware, const char* a_szCommand, const char* a_szSubCommand,
                                const char* a_szText, const char* a_szNullMessage) {
  if (!a_szText) {
    OSLOG(OS_LOG_PROGRAM, "%s", a_szNullMessage);
    return DEV_STS_FAIL;
  }
  COsXmlTask* task = NewTask(a_szCommand, a_szSubCommand);
  // The level is one below the deepest open command: 3 inside a subcommand, 2 inside a command
  // alone, 1 directly in the task.
  if (task && a_szText[0]) task->AddPassThrough(a_szText, 0, a_szSubCommand ? 3 : a_szCommand ? 2 : 1);
  return Exchange(a_edbidfirmware, task, a_szCommand, a_szSubCommand);
}

// Restarts a task the caller keeps, overwriting its former content. The caller does not learn
// whether the send worked.
void CDevDevice::SendUnparsed(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, const char* a_szCommand) {
  if (!a_posxmltask) return;
  StartCommands(a_posxmltask, a_szCommand, nullptr);
  Send(a_edbidfirmware, a_posxmltask, a_szCommand);
}

COsXmlTask* CDevDevice::StartSharedTask(const char* a_szCommand, const char* a_szSubCommand,
                                        const char* a_szDeviceType) {
  CDbMakeXml* holder = m_pdatabase->GetDbMakeXml();
  COsXmlTask* task = holder ? holder->GetXmlTask() : nullptr;
  if (!task) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return nullptr;
  }
  // The task is shared, so what its last user wrote has to go before new commands are started.
  task->Clear();
  StartCommands(task, a_szCommand, a_szSubCommand);
  if (a_szDeviceType) task->AddArgument("devicetype", a_szDeviceType);
  return task;
}

EDEVSTS CDevDevice::SendShared(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, const char* a_szCommand,
                               const char* a_szSubCommand) {
  const char* reply = Send(a_edbidfirmware, a_posxmltask, a_szCommand, a_szSubCommand);
  return Dispatch(reply, m_pdatabase, false, a_edbidfirmware);
}

// The missing text is used as a log format and must take one integer, the id. The container writes
// the element itself, so the task passed in has to be the one it writes to, or the size check
// below fails.
bool CDevDevice::AddDeviceElement(COsXmlTask* a_posxmltask, EDBID a_edbid, const char* a_szMissing) {
  CDbDatum* datum = m_pdatabase->Find(a_edbid);
  if (!datum) {
    OSLOG(OS_LOG_ERROR, a_szMissing, (int)a_edbid);
    return false;
  }
  const unsigned long before = a_posxmltask->Size();
  const bool known = DbWithContainer(datum, [&](auto* a_pcontainer) {
    // MakeXml takes a single long, so a string container receives the address of its text in it
    // and the others their number.
    const long value = a_pcontainer->GetContainerType() == DB_CONTAINERTYPE_STRING
                           ? (long)m_pdatabase->GetCurrentString(datum)
                           : (long)m_pdatabase->GetCurrentLong(datum);
    a_pcontainer->MakeXml(value, DB_DEVICEDATA_FWADFFLATBED);
  });
  if (!known) {
    OSLOG(OS_LOG_PROGRAM, "Unrecognized container type...%d", m_pdatabase->GetContainerType(datum));
    return false;
  }
  // An unchanged size is the sign that nothing was written: a task of 200 bytes before and after
  // the call counts as a failure.
  if (a_posxmltask->Size() == before) {
    OSLOG(OS_LOG_PROGRAM, "Failed to add lexicon id and value to XML task");
    return false;
  }
  return true;
}

// Translates an enum's current value into its word through the lookup table. The result points
// into the table's entry and is not the caller's to free. Both message texts are log formats
// taking the id.
const char* CDevDevice::CurrentWord(EDBID a_edbid, const char* a_szMissing, const char* a_szNoWord) {
  CDbDatum* datum = m_pdatabase->Find(a_edbid);
  if (!datum) {
    OSLOG(OS_LOG_ERROR, a_szMissing, (int)a_edbid);
    return nullptr;
  }
  if (m_pdatabase->GetContainerType(datum) != DB_CONTAINERTYPE_ENUM) {
    OSLOG(OS_LOG_ERROR, "Wrong container type...%d", m_pdatabase->GetContainerType(datum));
    return nullptr;
  }
  DbLookupEnum* item = m_pdatabase->LookupDbEnum(m_pdatabase->LookupGet(datum), m_pdatabase->GetCurrentLong(datum));
  if (!item || !item->szLexicon) {
    OSLOG(OS_LOG_ERROR, a_szNoWord, (int)a_edbid);
    return nullptr;
  }
  return item->szLexicon;
}
