// The reports of the profile list, in its report builder, and its folders.
#include <cstring>

#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofilelistbody.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosxmltask.h"

namespace {

// The report as built, or null when the builder could not hold all of it:
// a cut report would reach a host as a reply that does not parse.
const char* WholeText(COsXmlTask* a_posxmltask, const char* a_szFailure) {
  const char* text = a_posxmltask->GetTaskBuffer();
  if (a_posxmltask->IsError() || !text || !text[0]) {
    OSLOG(OS_LOG_ERROR, "%s", a_szFailure);
    // The partial text is dropped at once, so that ProfileItem, which does not clear the builder
    // before it adds, does not start behind a cut report.
    a_posxmltask->Clear();
    return nullptr;
  }
  return text;
}

}  // namespace

// The reports hand out the builder's own buffer without copying it here, so a caller must be
// finished with the text before calling this or asking for the next report, which clears the same
// builder.
void CDbProfileListImpl::Free() {
  if (m_pbody && m_pbody->posxmltaskReport) m_pbody->posxmltaskReport->Clear();
}

// A user copy of an installed profile, or shared values of their own, mean
// the installed profiles are no longer as supplied.
const char* CDbProfileListImpl::ReportProfileList() {
  if (!m_pbody || !m_pbody->posxmltaskReport) return nullptr;
  COsXmlTask* task = m_pbody->posxmltaskReport;
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  char share[DB_PROFILE_PATH_SIZE];
  // A path too long to join counts as no shared values. The search below stops at the first slot
  // that settles the answer, and a null slot ends the list.
  bool modified = OsFilePathJoin(share, sizeof share, m_pbody->szUserDir, "profile.share") && COsFile::Exists(share);
  for (unsigned int slot = 0; !modified && slot < DB_PROFILE_SLOTS && slots[slot]; slot++)
    modified = slots[slot]->IsProfileInstalled() && slots[slot]->IsProfileUser();
  task->Clear();
  task->StartNonTask("reportprofilelist", 1);
  task->AddArgument("suppliedmodified", modified ? "true" : "false");
  // Hidden profiles are left out here but still count for suppliedmodified above. The current one
  // is told by its slot number: with u32Current at 2, only the item in slot 2 is passed true.
  for (unsigned int slot = 0; slot < DB_PROFILE_SLOTS && slots[slot]; slot++)
    if (!slots[slot]->IsProfileHidden()) slots[slot]->ProfileItem(slot == m_pbody->u32Current, 2, false);
  task->FinalizeNonTask("reportprofilelist");
  return WholeText(task, "ReportProfileList failed...");
}

// Nothing clears the builder first, so a caller who wants this element alone calls Free before. A
// hidden current profile gives an element with an empty value; null means no current profile, no
// builder or a failed build.
const char* CDbProfileListImpl::ProfileItem(int a_iDepth) {
  CDbProfileItem* current = GetCurrentProfile();
  if (!current || !m_pbody->posxmltaskReport) return nullptr;
  COsXmlTask* task = m_pbody->posxmltaskReport;
  if (current->IsProfileHidden()) {
    task->StartNonTask("profileitem", (unsigned int)a_iDepth);
    task->AddArgumentSafe("value", "");
    task->FinalizeNonTask("profileitem");
  } else {
    current->ProfileItem(true, a_iDepth, true);
  }
  return WholeText(task, "ProfileItem failed...");
}

const char* CDbProfileListImpl::ReportProfileItem(int a_iDepth) {
  CDbProfileItem* current = GetCurrentProfile();
  if (!current || !m_pbody->posxmltaskReport) return nullptr;
  COsXmlTask* task = m_pbody->posxmltaskReport;
  task->Clear();
  task->StartNonTask("reportprofileitem", (unsigned int)a_iDepth);
  // A hidden profile leaves the outer element without an item. The item sits one level below its
  // parent: a depth of 1 asked for gives it depth 2.
  if (!current->IsProfileHidden()) current->ProfileItem(true, a_iDepth + 1, false);
  task->FinalizeNonTask("reportprofileitem");
  return WholeText(task, "ReportProfileItem failed...");
}

const char* CDbProfileListImpl::ReportDataFile(const char* a_szGroup) {
  CDbProfileItem* current = GetCurrentProfile();
  const char* text = current ? current->ReportDataFile(a_szGroup) : nullptr;
  if (!text) OSLOG(OS_LOG_ERROR, "ReportDataFile failed...");
  return text;
}

const char* CDbProfileListImpl::GetCurrentProfileDirectory() {
  CDbProfileItem* current = GetCurrentProfile();
  if (!m_pbody) return nullptr;
  // A profile that is both installed and user resolves to the user folder; with no current profile
  // the installed folder is the answer.
  return current && current->IsProfileUser() ? m_pbody->szUserDir : m_pbody->szInstalledDir;
}
const char* CDbProfileListImpl::GetUserProfileDirectory() { return m_pbody ? m_pbody->szUserDir : nullptr; }
const char* CDbProfileListImpl::GetUserProfileGraphicsDirectory() {
  return m_pbody ? m_pbody->szUserGraphicsDir : nullptr;
}
const char* CDbProfileListImpl::GetInstalledProfileGraphicsDirectory() {
  return m_pbody ? m_pbody->szInstalledGraphicsDir : nullptr;
}

void CDbProfileListImpl::Dump() {
  if (!m_pbody) return;
  OSLOG(OS_LOG_ERROR, "dmp>>>");
  OSLOG(OS_LOG_ERROR, "dmp>>> *** BEGIN PROFILELIST ***");
  OSLOG(OS_LOG_ERROR, "dmp>>>");
  OSLOG(OS_LOG_ERROR, "dmp>>> current:  %d", (int)m_pbody->u32Current);
  OSLOG(OS_LOG_ERROR, "dmp>>> modified: %s", IsProfileModified() ? "true" : "false");
  for (unsigned int slot = 0; slot < DB_PROFILE_SLOTS && m_pbody->apdbprofilelist[slot]; slot++) {
    OSLOG(OS_LOG_ERROR, "dmp>>>");
    OSLOG(OS_LOG_ERROR, "dmp>>> #%u", slot);
    m_pbody->apdbprofilelist[slot]->Dump();
  }
  OSLOG(OS_LOG_ERROR, "dmp>>>");
  OSLOG(OS_LOG_ERROR, "dmp>>> *** END PROFILELIST ***");
  OSLOG(OS_LOG_ERROR, "dmp>>>");
}
