/*
 * Keeps the version texts in one block of fixed-size slots, which the constructor takes from the
 * memory manager and the destructor gives back. Callers receive pointers straight into the block,
 * so a later Set changes the text they hold.
 */
#include "db/db_cdbversionimpl.h"

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"

CDbVersionImpl::CDbVersionImpl() : m_pszSlots(nullptr) {
  void* block = g_posmem ? g_posmem->Alloc(DB_VERSIONSLOT_COUNT * DB_VERSION_SIZE, __FILE__, __LINE__, OS_LOG_MEM)
                         : nullptr;
  // Without a block the pointer stays null and IsUsable answers false; the other methods index the
  // block unchecked, so callers must ask first.
  if (!block) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  m_pszSlots = static_cast<char(*)[DB_VERSION_SIZE]>(block);
}

CDbVersionImpl::~CDbVersionImpl() { OsMemFree(m_pszSlots); }

void CDbVersionImpl::Set(int a_iSlot, const char* a_szVersion) {
  COsString::SStrCpy(m_pszSlots[a_iSlot], DB_VERSION_SIZE, a_szVersion ? a_szVersion : "");
}

const char* CDbVersionImpl::Get(int a_iSlot) { return m_pszSlots[a_iSlot]; }

const char* CDbVersionImpl::GetFromFile(int a_iSlot, const char* a_szProgram, bool a_blExecutable) {
  if (m_pszSlots[a_iSlot][0]) return m_pszSlots[a_iSlot];
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_HOMEDIRECTORY) : "");
  COsFile::PathAppend(path, sizeof path, a_szProgram);
  if (a_blExecutable) COsFile::PathAppendExe(path, sizeof path);
  if (!COsFile::Exists(path)) return m_pszSlots[a_iSlot];
  char version[32] = {};
  // A failed read leaves the slot empty, so the next call tries the file again.
  if (COsResource::GetVersion(path, version, sizeof version, "VERSION", false) != OS_STS_SUCCESS) version[0] = 0;
  Set(a_iSlot, version);
  return m_pszSlots[a_iSlot];
}
