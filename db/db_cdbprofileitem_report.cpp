// The reports of one profile, written in the list's report builder: its
// profileitem element and the report of a data file of a group.
#include <cstring>
#include <initializer_list>

#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

// The graphic is looked for by its file name in the user graphics folder,
// then in the installed profile folder; a graphic found in neither is
// dropped.  A file name that the path joiner would not append as written
// ("..\name", "Q:name") would point the profile at another file, one
// outside both folders that a later save copies in: it is no graphic.
void ResolveGraphic(char* a_szGraphic, const char* a_szUserGraphicsDir, const char* a_szInstalledDir) {
  if (!a_szGraphic[0]) return;
  char name[DB_PROFILE_PATH_SIZE];
  COsString::SStrCpy(name, sizeof name, DbProfileFileName(a_szGraphic));
  if (!OsFileIsSafeComponent(name)) {
    OSLOG(OS_LOG_ERROR, "graphicfilename refused...<%s>", OsFileLogName(name).c_str());
    a_szGraphic[0] = 0;
    return;
  }
  for (const char* folder : {a_szUserGraphicsDir, a_szInstalledDir}) {
    char path[DB_PROFILE_PATH_SIZE];
    if (OsFilePathJoin(path, sizeof path, folder, name) && COsFile::Exists(path)) {
      COsString::SStrCpy(a_szGraphic, DB_PROFILE_PATH_SIZE, path);
      return;
    }
  }
  OSLOGDBG(OS_LOG_INFO, "We had problems finding this graphic file, so we're clearing it...<%s>", a_szGraphic);
  a_szGraphic[0] = 0;
}

}  // namespace

void CDbProfileItem::ProfileItem(bool a_blCurrent, int a_iDepth, bool a_blRoot) {
  if (!m_pbody || !m_pbody->posxmltaskReport) return;
  COsXmlTask* task = m_pbody->posxmltaskReport;
  ResolveGraphic(m_pbody->szGraphicFilename, m_pbody->szUserGraphicsDir, m_pbody->szInstalledDir);
  const char* state = "normal";
  if (a_blCurrent) state = IsProfileModified() ? "modified" : "current";
  if (a_blRoot)
    task->StartNonTask("profileitem", (unsigned int)a_iDepth);
  else
    task->StartCommand("profileitem", (unsigned int)a_iDepth);
  task->AddArgumentSafe("value", m_pbody->szName);
  task->AddArgumentSafe("text", GetLocaleText(nullptr));
  task->AddArgument("profilestate", state);
  task->AddArgument("readonly", m_pbody->blIsProfileReadonly ? "true" : "false");
  task->AddArgument("default", m_pbody->blIsProfileDefault ? "true" : "false");
  task->AddArgument("profileid", m_pbody->szId);
  task->AddArgumentSafe("graphicfilename", m_pbody->szGraphicFilename);
  if (a_blRoot)
    task->FinalizeNonTask("profileitem");
  else
    task->FinalizeCommand("profileitem");
}

// The data file stays for the host, which reads it and may hand it back;
// it is held while this process lives (DbProfileKeepHeld).
const char* CDbProfileItem::ReportDataFile(const char* a_szGroup) {
  if (!a_szGroup) {
    OSLOG(OS_LOG_PROGRAM, "a_szGroup is null...");
    return nullptr;
  }
  if (!m_pbody || !m_pbody->posxmltaskReport) return nullptr;
  COsXmlTask* task = m_pbody->posxmltaskReport;
  if (Generate(a_szGroup, task) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Generate failed...");
    return nullptr;
  }
  char filename[DB_PROFILE_PATH_SIZE];
  const unsigned long size = task->Size();
  int held = -1;
  if (DbProfileWriteTemp(DbProfileConfig(OS_CFGTAG_LOGDIRECTORY), "rdf", task->GetTaskBuffer(), size, filename,
                         sizeof filename, &held) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Write failed...");
    task->Clear();
    return nullptr;
  }
  DbProfileKeepHeld(held);
  task->Clear();
  task->StartNonTask("reportdatafile", 1);
  task->AddArgument("id", a_szGroup);
  task->AddArgument("filename", filename);
  task->AddArgument("datasize", size);
  task->FinalizeNonTask("reportdatafile");
  return task->GetTaskBuffer();
}
