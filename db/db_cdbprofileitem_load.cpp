// Reading a profile: the header of the item's file, or the DATABASE
// resource and the shared values for the item without a file.
#include <cstring>
#include <vector>

#include "db/db_cdblabelimpl.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

// Below this a text cannot hold a profile.
const unsigned long kSmallestProfile = 16;

// A header text longer than its field is cut to fit, before the character
// the field's end falls in, so that a long name still names its profile.
void ReadField(COsXml* a_posxml, char* a_szField, unsigned long a_u32Size) {
  int offset = 0, size = 0;
  // On any failure the field keeps what it held before, so a header element that cannot be read
  // does not blank it.
  if (a_posxml->NodeGetContentLocation(&offset, &size) != OS_STS_SUCCESS || size < 0) return;
  std::vector<char> content((size_t)size + 1);
  if (a_posxml->NodeGetContent(content.data(), size + 1) != OS_STS_SUCCESS) return;
  const unsigned long full = strlen(content.data());
  // One byte of the field is held back for the terminator: a 10-byte text meant for an 8-byte
  // field keeps at most 7 bytes.
  const unsigned long length = CDbLabelImpl::Utf8Fit(content.data(), full, a_u32Size - 1);
  if (length < full)
    OSLOG(OS_LOG_ERROR, "header text cut to fit...%lu <%.*s>", a_u32Size - 1, (int)length, content.data());
  memcpy(a_szField, content.data(), length);
  a_szField[length] = 0;
}

// A profile file read whole; one too short to hold a profile is refused.
EDBSTS ReadProfile(const char* a_szPath, DbProfileText* a_ptext) {
  if (a_ptext->Read(a_szPath, 0) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to open profile...<%s>", a_szPath);
    return DB_STS_FAIL;
  }
  // A text of 15 bytes is refused here, one of 16 passes on to the search for its XML start.
  if (a_ptext->Size() < kSmallestProfile) {
    OSLOG(OS_LOG_PROGRAM, "OsMemGetSettings failed...%d", (int)a_ptext->Size());
    return DB_STS_FAIL;
  }
  return DB_STS_SUCCESS;
}


}  // namespace

EDBSTS CDbProfileItem::Load(bool a_blHeaderOnly, bool a_blResetFlags, bool a_blAllowIni, bool a_blIniOnly) {
  if (!m_pbody) {
    OSLOG(OS_LOG_PROGRAM, "m_pdbprofileitem is null...");
    return DB_STS_FAIL;
  }
  // The file name alone decides the source. The two ini switches matter only to an item with a
  // file, the header-only switch only to one without; a file yields just its header either way.
  if (m_pbody->szFilename[0]) return LoadFile(a_blResetFlags, a_blAllowIni, a_blIniOnly);
  return LoadWithoutFile(a_blHeaderOnly, a_blResetFlags);
}

EDBSTS CDbProfileItem::LoadWithoutFile(bool a_blHeaderOnly, bool a_blResetFlags) {
  EDBSTS sts = LoadDatabaseResource(a_blHeaderOnly);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Load failed...");
    return sts;
  }
  // The old origin marks go first, so that clearing them cannot wipe the two set after it.
  if (a_blResetFlags) {
    ClearOriginFlags();
    m_pbody->blIsProfileDatabaseResource = true;
    m_pbody->blIsProfileInstalled = true;
  }
  m_pbody->blIsProfileDefault = true;
  if (LoadShare(true) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "LoadShare failed...");
    return DB_STS_FAIL;
  }
  return DB_STS_SUCCESS;
}

// A text refused as a profile answers 4, so that the list can tell it from
// a file it could not read.
EDBSTS CDbProfileItem::LoadFile(bool a_blResetFlags, bool a_blAllowIni, bool a_blIniOnly) {
  const char* path = m_pbody->szFilename;
  DbProfileText text;
  if (ReadProfile(path, &text) != DB_STS_SUCCESS) return DB_STS_FAIL;
  OSLOGDBG(OS_LOG_INFO, "profile: original <%s> %u <%.*s>", path, (unsigned)text.Size(), (int)text.Size(),
           text.Text());
  // xml points into the buffer of text, so text must outlive the parse, and xml must be found anew
  // after each read.
  const char* xml = DbProfileXmlStart(text.Text(), text.Size());
  if (!xml) {
    OSLOGDBG(OS_LOG_INFO, "profile: not a standard profile...");
    // The first text is let go before the conversion works on the same path; xml is null here, so
    // nothing still points into it.
    text.Release();
    if (!a_blAllowIni) return DB_STS_FAIL;
    EDBSTS sts = ConvertIni2Xml(path, true, nullptr, 0);
    // An ini-only call ends with the conversion's status: no header is read and the origin flags
    // stay as they are.
    if (sts != DB_STS_SUCCESS || a_blIniOnly) return sts;
    if (ReadProfile(path, &text) != DB_STS_SUCCESS) return DB_STS_FAIL;
    xml = DbProfileXmlStart(text.Text(), text.Size());
    // Without a recognizable start the whole text goes to the parser, and the checks below decide
    // whether it is a profile.
    if (!xml) xml = text.Text();
  }
  COsXml* document = OsMemNew(COsXml);
  if (!document) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return DB_STS_FAIL;
  }
  // What precedes the XML is not counted: with 500 bytes read and the start at offset 20, 480 go
  // to the parser.
  int length = (int)(text.Size() - (unsigned long)(xml - text.Text()));
  OSLOGDBG(OS_LOG_INFO, "profile: final %d <%.*s>", length, length, xml);
  // From here every outcome runs through sts to the end of the function, because the document must
  // be freed on refusal too. The checks also move the document's position: they leave it on the
  // root's first child, which has to be the header that LoadHeader then walks.
  EDBSTS sts = DB_STS_SUCCESS;
  if (document->DocumentLoad(xml, length) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Load failed...");
    sts = DB_STS_BADVALUE;
  } else if (!DbProfileNodeIs(document, "profile")) {
    OSLOG(OS_LOG_PROGRAM, "profile tag not found...");
    sts = DB_STS_BADVALUE;
  } else if (document->NodeChild() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "empty profile...");
    sts = DB_STS_BADVALUE;
  } else if (!DbProfileNodeIs(document, "header")) {
    OSLOG(OS_LOG_PROGRAM, "header tag not found...");
    sts = DB_STS_BADVALUE;
  }
  if (sts == DB_STS_SUCCESS) {
    // Only a file that passed all checks gets this far, so a refused one leaves the flags and
    // fields of the item untouched.
    if (a_blResetFlags) ClearOriginFlags();
    LoadHeader(document);
  }
  document->DocumentFree();
  OsMemDelete(document);
  return sts;
}

EDBSTS CDbProfileItem::LoadHeader(COsXml* a_posxml) {
  if (!m_pbody || !a_posxml) {
    OSLOG(OS_LOG_PROGRAM, "m_pdbprofileitem is null...");
    return DB_STS_FAIL;
  }
  EDBSTS result = DB_STS_SUCCESS;
  // The walk moves the document's position; push and pop give the caller its own back, which is
  // why a failure below leaves the loop by break and not by return.
  a_posxml->NodePush();
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char name[64];
    if (a_posxml->NodeGetName(name, sizeof name) != OS_STS_SUCCESS) continue;
    if (strncmp(name, "l_", 2) == 0) {
      char text[DB_PROFILE_VALUE_SIZE];
      if (a_posxml->NodeGetContent(text, sizeof text) != OS_STS_SUCCESS) continue;
      // Only a failed allocation of the table ends the walk. A name that is refused or dropped
      // answers success, and the next element is read.
      if (AddLocalizedName(name, text) != DB_STS_SUCCESS) {
        result = DB_STS_FAIL;
        break;
      }
      continue;
    }
    ReadHeaderChild(a_posxml, name);
  }
  a_posxml->NodePop();
  return result;
}

void CDbProfileItem::ReadHeaderChild(COsXml* a_posxml, const char* a_szName) {
  DbProfileItemBody& b = *m_pbody;
  // The element "id" fills szName, while szId comes from "profileid". The sizes are taken here,
  // where the fields are still arrays; through szField the size would be that of a pointer.
  const struct {
    const char* szName;
    char* szField;
    unsigned long u32Size;
  } fields[] = {{"id", b.szName, sizeof b.szName},           {"driverversion", b.szVersion, sizeof b.szVersion},
                {"family", b.szFamily, sizeof b.szFamily},   {"group", b.szGroup, sizeof b.szGroup},
                {"profileid", b.szId, sizeof b.szId},        {"type", b.szType, sizeof b.szType}};
  for (const auto& field : fields) {
    if (strcmp(a_szName, field.szName) != 0) continue;
    ReadField(a_posxml, field.szField, field.u32Size);
    return;
  }
  // The flags need exactly "true": "TRUE" or "1" turns them off. A missing element leaves its flag
  // alone, and an unknown one is ignored.
  char content[DB_PROFILE_VALUE_SIZE];
  if (a_posxml->NodeGetContent(content, sizeof content) != OS_STS_SUCCESS) return;
  if (strcmp(a_szName, "readonly") == 0)
    b.blIsProfileReadonly = strcmp(content, "true") == 0;
  else if (strcmp(a_szName, "hidden") == 0)
    b.blIsProfileHidden = strcmp(content, "true") == 0;
  else if (strcmp(a_szName, "graphicfilename") == 0 && content[0])
    SetHeaderGraphic(content);
}

// The graphic of a header always lies in the item's user graphics folder;
// a name that is not one plain file name leaves the item without graphic.
void CDbProfileItem::SetHeaderGraphic(const char* a_szName) {
  char* graphic = m_pbody->szGraphicFilename;
  // The join runs only for a name that passed the check, and writes straight into the item's
  // field, so a failure has to empty that field.
  if (!OsFileIsSafeComponent(a_szName) ||
      !OsFilePathJoin(graphic, DB_PROFILE_PATH_SIZE, m_pbody->szUserGraphicsDir, a_szName)) {
    OSLOG(OS_LOG_ERROR, "graphicfilename refused...<%s>", a_szName);
    graphic[0] = 0;
  }
}

// The first occurrence of a language in a header wins; a name beyond the
// table's entries is dropped.  "l_ja_jpn" is kept as "l_jp_jpn".
EDBSTS CDbProfileItem::AddLocalizedName(const char* a_szKey, const char* a_szText) {
  // Renaming comes before the search, so both spellings share one entry and whichever stands first
  // in the header wins.
  if (strcmp(a_szKey, "l_ja_jpn") == 0) {
    OSLOGDBG(OS_LOG_INFO, "LoadHeader: switch to l_jp_jpn");
    a_szKey = "l_jp_jpn";
  }
  // A length equal to the size is refused as well, since the terminator needs the last byte; the
  // copies below rely on this.
  if (strlen(a_szKey) >= DB_PROFILE_LOCALE_KEY_SIZE || strlen(a_szText) >= DB_PROFILE_NAME_SIZE) {
    OSLOG(OS_LOG_ERROR, "localized name refused...<%s>", a_szKey);
    return DB_STS_SUCCESS;
  }
  DbProfileLocale*& table = m_pbody->pdbprofilelocale;
  if (!table) {
    // The table is made with the first accepted name, so a null pointer means a profile without
    // localized names. CopyTable copies this same size, extra byte included; the two must stay
    // equal.
    table = static_cast<DbProfileLocale*>(OsMemAlloc(sizeof(DbProfileLocale) * DB_PROFILE_LOCALE_COUNT + 1));
    if (!table) {
      OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
      return DB_STS_FAIL;
    }
    // An empty key marks a free entry, which the search below depends on.
    memset(table, 0, sizeof(DbProfileLocale) * DB_PROFILE_LOCALE_COUNT + 1);
  }
  // Entries fill from the front without gaps, so the first free one proves the key is new. With
  // "l_de_deu" and "l_en_usa" stored, a second "l_de_deu" stops at entry 0, while "l_fr_fra"
  // passes both and lands in entry 2.
  for (int i = 0; i < DB_PROFILE_LOCALE_COUNT; i++) {
    if (strcmp(table[i].szKey, a_szKey) == 0) return DB_STS_SUCCESS;
    if (table[i].szKey[0]) continue;
    memcpy(table[i].szKey, a_szKey, strlen(a_szKey) + 1);
    memcpy(table[i].szText, a_szText, strlen(a_szText) + 1);
    return DB_STS_SUCCESS;
  }
  return DB_STS_SUCCESS;
}
