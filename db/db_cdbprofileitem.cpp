// The profile item: its body, header data, flags and debug output.
#include "db/db_cdbprofileitem.h"

#include <cstring>
#include <new>

#include "db/db_cdbprofileitembody.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

// The argument is what the method returns when there is no body. Void methods leave it empty; the
// text getters give "" so that their callers get a string and not null.
#define ITEM_BODY_OR(...) OS_BODY_OR_RETURN(m_pbody, OS_LOG_PROGRAM, "m_pdbprofileitem is null...", __VA_ARGS__)

namespace {

// The field is emptied before the copy, so a null text clears the old value instead of keeping it.
// The text must not point into the field itself, since its first byte is gone before it is read.
// The size has to be that of the whole field; callers pass sizeof, which holds only while the
// fields are arrays.
void CopyOrEmpty(char* a_szField, unsigned long a_u32Size, const char* a_szText) {
  a_szField[0] = 0;
  if (a_szText) COsString::SStrCpy(a_szField, a_u32Size, a_szText);
}

}  // namespace

CDbProfileItem::CDbProfileItem(const char* a_szFilename, const char* a_szGraphicFilename,
                               const char* a_szInstalledDir, const char* a_szInstalledGraphicsDir,
                               const char* a_szUserDir, const char* a_szUserGraphicsDir, CDatabase* a_pdatabase,
                               COsXmlTask* a_posxmltaskReport)
    : m_pbody(new (std::nothrow) DbProfileItemBody()) {
  // A failed allocation leaves a constructed item without a body. The accessors below return their
  // fallbacks for it, and the destructor accepts it too.
  if (!m_pbody) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  CopyOrEmpty(m_pbody->szFilename, sizeof m_pbody->szFilename, a_szFilename);
  CopyOrEmpty(m_pbody->szGraphicFilename, sizeof m_pbody->szGraphicFilename, a_szGraphicFilename);
  // A missing folder becomes "", so GetUserProfileDirectory does not hand out null. The folders,
  // the database and the report task are borrowed: the destructor releases none of them, so their
  // owner must keep them alive as long as the item.
  m_pbody->szInstalledDir = a_szInstalledDir ? a_szInstalledDir : "";
  m_pbody->szInstalledGraphicsDir = a_szInstalledGraphicsDir ? a_szInstalledGraphicsDir : "";
  m_pbody->szUserDir = a_szUserDir ? a_szUserDir : "";
  m_pbody->szUserGraphicsDir = a_szUserGraphicsDir ? a_szUserGraphicsDir : "";
  m_pbody->pdatabase = a_pdatabase;
  m_pbody->posxmltaskReport = a_posxmltaskReport;
}

CDbProfileItem::~CDbProfileItem() {
  if (!m_pbody) return;
  // Both blocks are reached through the body, so they are freed before it.
  OsMemFree(m_pbody->pdbprofilelocale);
  OsMemFree(m_pbody->pdbprofileshare);
  delete m_pbody;
  m_pbody = nullptr;
}

// The getters of the header fields return pointers into the body, not copies. A later setter
// changes the text a caller is still holding, and deleting the item leaves the pointer dangling.
const char* CDbProfileItem::GetId() { ITEM_BODY_OR(""); return m_pbody->szId; }
const char* CDbProfileItem::GetName() { ITEM_BODY_OR(""); return m_pbody->szName; }
const char* CDbProfileItem::GetDriverVersion() { ITEM_BODY_OR(""); return m_pbody->szVersion; }
const char* CDbProfileItem::GetFamily() { ITEM_BODY_OR(""); return m_pbody->szFamily; }
const char* CDbProfileItem::GetGroup() { ITEM_BODY_OR(""); return m_pbody->szGroup; }
const char* CDbProfileItem::GetFilename() { ITEM_BODY_OR(""); return m_pbody->szFilename; }
const char* CDbProfileItem::GetGraphicFilename() { ITEM_BODY_OR(""); return m_pbody->szGraphicFilename; }
const char* CDbProfileItem::GetProfileType() { ITEM_BODY_OR(""); return m_pbody->szType; }
const char* CDbProfileItem::GetUserProfileDirectory() { ITEM_BODY_OR(""); return m_pbody->szUserDir; }
// Without a body every flag reads false, so such an item counts as neither default, hidden nor
// read-only.
bool CDbProfileItem::IsProfileDatabaseResource() { ITEM_BODY_OR(false); return m_pbody->blIsProfileDatabaseResource; }
bool CDbProfileItem::IsProfileDefault() { ITEM_BODY_OR(false); return m_pbody->blIsProfileDefault; }
bool CDbProfileItem::IsProfileHidden() { ITEM_BODY_OR(false); return m_pbody->blIsProfileHidden; }
bool CDbProfileItem::IsProfileInstalled() { ITEM_BODY_OR(false); return m_pbody->blIsProfileInstalled; }
bool CDbProfileItem::IsProfileReadonly() { ITEM_BODY_OR(false); return m_pbody->blIsProfileReadonly; }
bool CDbProfileItem::IsProfileUser() { ITEM_BODY_OR(false); return m_pbody->blIsProfileUser; }
bool CDbProfileItem::IsProfileFiltered() { ITEM_BODY_OR(false); return m_pbody->blIsProfileFiltered; }

void CDbProfileItem::SetId(const char* a_szId) { ITEM_BODY_OR(); CopyOrEmpty(m_pbody->szId, sizeof m_pbody->szId, a_szId); }
void CDbProfileItem::SetName(const char* a_szName) {
  ITEM_BODY_OR();
  CopyOrEmpty(m_pbody->szName, sizeof m_pbody->szName, a_szName);
}
void CDbProfileItem::SetGroup(const char* a_szGroup) {
  ITEM_BODY_OR();
  CopyOrEmpty(m_pbody->szGroup, sizeof m_pbody->szGroup, a_szGroup);
}
void CDbProfileItem::SetGraphicFilename(const char* a_szGraphicFilename) {
  ITEM_BODY_OR();
  CopyOrEmpty(m_pbody->szGraphicFilename, sizeof m_pbody->szGraphicFilename, a_szGraphicFilename);
}
void CDbProfileItem::SetFamily(const char* a_szFamily) {
  ITEM_BODY_OR();
  CopyOrEmpty(m_pbody->szFamily, sizeof m_pbody->szFamily, a_szFamily);
}
void CDbProfileItem::SetDriverVersion(const char* a_szVersion) {
  ITEM_BODY_OR();
  CopyOrEmpty(m_pbody->szVersion, sizeof m_pbody->szVersion, a_szVersion);
}
void CDbProfileItem::SetProfileType(const char* a_szType) {
  ITEM_BODY_OR();
  CopyOrEmpty(m_pbody->szType, sizeof m_pbody->szType, a_szType);
}
// Hidden is the one flag whose setter can also lower it; the four setters after it only raise
// theirs. They do not exclude each other either: an item marked installed and then user carries
// both flags until ClearOriginFlags runs.
void CDbProfileItem::SetProfileHidden(bool a_blHidden) { ITEM_BODY_OR(); m_pbody->blIsProfileHidden = a_blHidden; }
void CDbProfileItem::SetProfileDatabaseResource() { ITEM_BODY_OR(); m_pbody->blIsProfileDatabaseResource = true; }
void CDbProfileItem::SetProfileInstalled() { ITEM_BODY_OR(); m_pbody->blIsProfileInstalled = true; }
void CDbProfileItem::SetProfileUser() { ITEM_BODY_OR(); m_pbody->blIsProfileUser = true; }
void CDbProfileItem::SetProfileFiltered() { ITEM_BODY_OR(); m_pbody->blIsProfileFiltered = true; }

// The origin flags a load starts from; the filtered flag outlives it.
void CDbProfileItem::ClearOriginFlags() {
  // The caller must have made sure of the body, as there is no guard here. Hidden is cleared along
  // with the origins, so a SetProfileHidden(true) made before this call is lost and has to be
  // repeated after it.
  m_pbody->blIsProfileDatabaseResource = false;
  m_pbody->blIsProfileHidden = false;
  m_pbody->blIsProfileDefault = false;
  m_pbody->blIsProfileInstalled = false;
  m_pbody->blIsProfileReadonly = false;
  m_pbody->blIsProfileUser = false;
}

void CDbProfileItem::Dump() {
  ITEM_BODY_OR();
  const DbProfileItemBody& b = *m_pbody;
  // The rows hold pointers into the body, so the table is good only during this call. A new text
  // field needs a row here to show up in the dump.
  const struct {
    const char* szField;
    const char* szValue;
  } texts[] = {{"m_szId", b.szId},       {"m_szName", b.szName},         {"m_szVersion", b.szVersion},
               {"m_szFamily", b.szFamily}, {"m_szGroup", b.szGroup},     {"m_szFilename", b.szFilename},
               {"m_szType", b.szType},   {"m_szGraphicFilename", b.szGraphicFilename}};
  const struct {
    const char* szField;
    bool blValue;
  } flags[] = {{"m_blIsProfileDatabaseResource", b.blIsProfileDatabaseResource},
               {"m_blIsProfileHidden", b.blIsProfileHidden},
               {"m_blIsProfileDefault", b.blIsProfileDefault},
               {"m_blIsProfileInstalled", b.blIsProfileInstalled},
               {"m_blIsProfileReadonly", b.blIsProfileReadonly},
               {"m_blIsProfileUser", b.blIsProfileUser},
               {"m_blIsProfileFiltered", b.blIsProfileFiltered}};
  // The field name is padded with dots to a fixed column.
  auto line = [](const char* a_szField, const char* a_szValue) {
    char dotted[64];
    COsString::SStrPrintf(dotted, sizeof dotted, "%s................................", a_szField);
    // Cutting at 32 lines the values up: "m_szId" has 6 characters and keeps 26 dots, while
    // "m_blIsProfileDatabaseResource" has 29 and keeps 3. A name longer than 32 would lose its
    // end.
    dotted[32] = 0;
    OSLOG(OS_LOG_ERROR, "dmp>>> %s<%s>", dotted, a_szValue);
  };
  for (const auto& text : texts) line(text.szField, text.szValue);
  for (const auto& flag : flags) line(flag.szField, flag.blValue ? "true" : "false");
  // The localized names come last because an item may have no table for them, and this return
  // would skip anything placed after it.
  if (!b.pdbprofilelocale) return;
  // An empty key marks an unused slot. The loop passes over it and goes on, so names behind a gap
  // are still logged.
  for (int i = 0; i < DB_PROFILE_LOCALE_COUNT; i++)
    if (b.pdbprofilelocale[i].szKey[0])
      OSLOG(OS_LOG_ERROR, "dmp>>> %s........................<%s>", b.pdbprofilelocale[i].szKey,
            b.pdbprofilelocale[i].szText);
}

// A text that starts with a byte-order mark is logged without it.
void CDbProfileItem::DumpProfile(const char* a_szCaption, const char* a_szText, unsigned int a_u32Length) {
  // At debug level 0 the profile text is not logged at all.
  if (!g_poslog || !g_poslog->GetDebugLevel() || !a_szText) return;
  // The precision of %.*s is read as an int. It also bounds the output, so the text needs no
  // terminating zero within the given length.
  int length = (int)a_u32Length;
  // The cast matters where char is signed: there the byte 0xEF reads as -17 and would not match.
  // The length test keeps the subtraction from going below zero; a text of 10 bytes with the mark
  // is logged as its last 7.
  if (length >= 3 && (unsigned char)a_szText[0] == 0xEF) {
    a_szText += 3;
    length -= 3;
  }
  OSLOG(OS_LOG_INFO, "%s Profile>>> %.*s", a_szCaption ? a_szCaption : "", length, a_szText);
}
