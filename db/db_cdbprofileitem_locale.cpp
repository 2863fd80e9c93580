// The localized names of a profile: the name shown in the user's language,
// and the names a user copy takes over from the installed profile it
// replaces.
#include <strings.h>

#include <cstring>

#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "os/os_coslocale.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

const unsigned long kTableSize = sizeof(DbProfileLocale) * DB_PROFILE_LOCALE_COUNT + 1;

// The entry of a language code such as "de_deu" (the key less its "l_").
const DbProfileLocale* FindLanguage(const DbProfileLocale* a_ptable, const char* a_szCode) {
  for (int i = 0; i < DB_PROFILE_LOCALE_COUNT; i++)
    if (a_ptable[i].szKey[0] && strcasecmp(a_ptable[i].szKey + 2, a_szCode) == 0) return &a_ptable[i];
  return nullptr;
}

DbProfileLocale* CopyTable(const DbProfileLocale* a_ptable) {
  DbProfileLocale* copy = static_cast<DbProfileLocale*>(OsMemAlloc(kTableSize));
  if (!copy) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return nullptr;
  }
  memcpy(copy, a_ptable, kTableSize);
  return copy;
}

}  // namespace

// The given language first, then the user's languages in the platform's
// order, English last; the item's own name when none has an entry.
const char* CDbProfileItem::GetLocaleText(const char* a_szLocale) {
  if (!m_pbody) return "";
  const DbProfileLocale* table = m_pbody->pdbprofilelocale;
  if (!table) return m_pbody->szName;
  if (a_szLocale) {
    if (strncmp(a_szLocale, "l_", 2) == 0) a_szLocale += 2;
    if (const DbProfileLocale* entry = FindLanguage(table, a_szLocale)) return entry->szText;
  }
  for (int n = 0; g_poslocale; n++) {
    const char* code = g_poslocale->FindLanguageName(n, OS_LANGFIND_ENGLISH);
    if (!code) break;
    if (const DbProfileLocale* entry = FindLanguage(table, code)) return entry->szText;
  }
  return m_pbody->szName;
}

EDBSTS CDbProfileItem::FixLocale(CDbProfileItem* a_pdbprofileitemInstalled, bool a_blRenamed) {
  if (!m_pbody || !a_pdbprofileitemInstalled || !a_pdbprofileitemInstalled->m_pbody || !m_pbody->blIsProfileUser ||
      strcmp(m_pbody->szId, a_pdbprofileitemInstalled->m_pbody->szId) != 0) {
    OSLOG(OS_LOG_PROGRAM, "FixLocale wasn't called properly...");
    return DB_STS_FAIL;
  }
  const DbProfileLocale* installed = a_pdbprofileitemInstalled->m_pbody->pdbprofilelocale;
  DbProfileLocale*& own = m_pbody->pdbprofilelocale;
  if (!installed) {
    OSLOGDBG(OS_LOG_INFO, "Installed profile doesn't have locale information...");
    OsMemFree(own);
    own = nullptr;
    return DB_STS_SUCCESS;
  }
  if (a_blRenamed || strcmp(GetLocaleText(nullptr), a_pdbprofileitemInstalled->GetLocaleText(nullptr)) != 0) {
    // The user named the copy: the installed names are not its names.
    OsMemFree(own);
    own = nullptr;
    return DB_STS_SUCCESS;
  }
  if (own) return DB_STS_SUCCESS;
  own = CopyTable(installed);
  if (!own) return DB_STS_FAIL;
  if (const DbProfileLocale* english = FindLanguage(own, "en_usa")) SetName(english->szText);
  return DB_STS_SUCCESS;
}

void CDbProfileItem::CopyDbProfileLocale(CDbProfileItem* a_pdbprofileitem) {
  if (!m_pbody) return;
  OsMemFree(m_pbody->pdbprofilelocale);
  m_pbody->pdbprofilelocale = nullptr;
  if (a_pdbprofileitem && a_pdbprofileitem->m_pbody && a_pdbprofileitem->m_pbody->pdbprofilelocale)
    m_pbody->pdbprofilelocale = CopyTable(a_pdbprofileitem->m_pbody->pdbprofilelocale);
}
