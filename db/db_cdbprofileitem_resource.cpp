// The default profile of the DATABASE resource: its header, and the
// starting state of every setting object of the base window that it lists.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

// Parses the embedded DATABASE resource as XML and either takes only its header or walks all its
// records in document order. LoadDatabaseResource owns the document and picks the reader; each R,
// S or E record passes its id and device data down to ReadResourceBin, which reads the access and
// value and hands over to ReadRange, ReadString or ReadEnum. These share one moving cursor, so a
// function that descends into an element must return the cursor before its caller asks for the
// next sibling. The first failure stops the walk and is returned.
const int kAtomIncrement = 4096;
const char kMultimediaMarker[] = "@MULTIMEDIA@";
// The text after the marker comes from a copy of this size.
const unsigned long kMarkerTailSize = 512;

// The bins a bin element fills: one, or the front and the rear.
struct BinElement {
  const char* szName;
  EDBBIN aedbbin[2];
  int iCount;
};

// With a count of 1 the second bin is only filler and is not visited. Elements apply in document
// order, so a BR after a BF overrides just the rear that BF has set.
const BinElement kBinElements[] = {{"M", {DB_BIN_MACHINE, DB_BIN_MACHINE}, 1},
                                   {"BF", {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 2},
                                   {"BR", {DB_BIN_BITONAL_REAR, DB_BIN_BITONAL_REAR}, 1},
                                   {"CF", {DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR}, 2},
                                   {"CR", {DB_BIN_COLOR_REAR, DB_BIN_COLOR_REAR}, 1}};

const BinElement* FindBinElement(const char* a_szName) {
  for (const BinElement& element : kBinElements)
    if (strcmp(element.szName, a_szName) == 0) return &element;
  return nullptr;
}

// The number of the current element: hexadecimal, 32-bit two's complement.
int HexContent(COsXml* a_posxml) {
  char text[32];
  // Content that cannot be read counts as 0, which callers cannot tell from a real zero.
  // "FFFFFFFF" gives -1 and "1F" gives 31.
  if (a_posxml->NodeGetContent(text, sizeof text) != OS_STS_SUCCESS) return 0;
  return (int)COsString::StrToFastHex(text);
}

// The first child, or the next sibling: the record's fields by position.
bool Next(COsXml* a_posxml, bool* a_pblFirst) {
  // The flag is cleared even when the move fails, so a later call tries a sibling and does not
  // descend again.
  bool moved = (*a_pblFirst ? a_posxml->NodeChild() : a_posxml->NodeSibling()) == OS_STS_SUCCESS;
  *a_pblFirst = false;
  return moved;
}

char FirstCharacter(COsXml* a_posxml) {
  char name[64];
  // A name that cannot be read gives 0, which matches none of the letters the callers test for.
  return a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS ? name[0] : 0;
}

// The marker in a text of the resource becomes the multimedia folder.
void ReplaceMultimedia(char* a_szText, unsigned long a_u32Size) {
  // Only the first marker is replaced; a text without one stays as it is.
  char* marker = strstr(a_szText, kMultimediaMarker);
  if (!marker) return;
  char tail[kMarkerTailSize];
  tail[0] = 0;
  const char* after = marker + strlen(kMultimediaMarker);
  COsString::SStrPrintf(tail, sizeof tail, "%s", after);
  const char* folder = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MULTIMEDIADIRECTORY) : "";
  char result[DB_PROFILE_VALUE_SIZE];
  // The result is built in a buffer of its own because its pieces still point into the text being
  // replaced. With folder "/m", "@MULTIMEDIA@/a.wav" becomes "/m/a.wav". A negative return leaves
  // the text unchanged.
  if (COsString::SStrPrintf(result, sizeof result, "%.*s%s%s", (int)(marker - a_szText), a_szText, folder, tail) < 0)
    return;
  COsString::SStrCpy(a_szText, a_u32Size, result);
}

// The objects a bin element initialises: of the record's own kind, else
// the element fails.
template <class T>
bool Targets(const BinElement& a_element, int a_edbid, T* (&a_apTarget)[2]) {
  for (int i = 0; i < a_element.iCount; i++) {
    // The cast gives null both for a cell that does not exist and for one of another kind, such as
    // a string object under an R record. Callers initialise nothing until this whole loop has
    // succeeded, so a BF element without a usable rear leaves the front untouched too.
    a_apTarget[i] = dynamic_cast<T*>(DbProfileCell(0, a_edbid, a_element.aedbbin[i]));
    if (!a_apTarget[i]) {
      OSLOG(OS_LOG_ERROR, "NULL...%d %d", a_edbid, (int)a_element.aedbbin[i]);
      return false;
    }
  }
  return true;
}

// The access and value every bin element starts with; without them the
// element has nothing more to read.
struct BinFields {
  EDBACCESS edbaccess;
  int iValue;
  // True only when the value element was found; the cursor then stands on it and the next sibling
  // is the first kind-specific field.
  bool blMore;
};

EDBSTS ReadRange(COsXml* a_posxml, const BinElement& a_element, int a_edbid, unsigned int a_u32DeviceData,
                 const BinFields& a_fields) {
  CDbRange* targets[2] = {};
  if (!Targets(a_element, a_edbid, targets)) return DB_STS_FAIL;
  int numbers[3] = {};
  bool more = a_fields.blMore;
  for (int& number : numbers) {
    // Once a sibling is missing, no further move is tried and the remaining numbers are 0: a
    // single number 5 gives 5, 0, 0.
    more = more && a_posxml->NodeSibling() == OS_STS_SUCCESS;
    number = more ? HexContent(a_posxml) : 0;
  }
  for (int i = 0; i < a_element.iCount; i++)
    targets[i]->InitRangeLong((EDBID)a_edbid, a_element.aedbbin[i], a_fields.edbaccess, a_u32DeviceData, a_fields.iValue,
                              numbers[0], numbers[1], numbers[2], a_fields.iValue, numbers[0], numbers[1], numbers[2]);
  return DB_STS_SUCCESS;
}

EDBSTS ReadString(COsXml* a_posxml, const BinElement& a_element, int a_edbid, unsigned int a_u32DeviceData,
                  const BinFields& a_fields) {
  CDbString* targets[2] = {};
  if (!Targets(a_element, a_edbid, targets)) return DB_STS_FAIL;
  char text[DB_PROFILE_VALUE_SIZE];
  text[0] = 0;
  if (a_fields.blMore && a_posxml->NodeSibling() == OS_STS_SUCCESS &&
      a_posxml->NodeGetContent(text, sizeof text) != OS_STS_SUCCESS)
    text[0] = 0;
  // This must come before the loop, since both bins are initialised from the same finished text.
  ReplaceMultimedia(text, sizeof text);
  for (int i = 0; i < a_element.iCount; i++)
    targets[i]->InitString((EDBID)a_edbid, a_element.aedbbin[i], a_fields.edbaccess, a_u32DeviceData,
                           (unsigned long)a_fields.iValue, text, text, "", "");
  return DB_STS_SUCCESS;
}

// The value list as f elements, then a run starting with a g element that
// replaces the current list.
EDBSTS ReadEnum(COsXml* a_posxml, const BinElement& a_element, int a_edbid, unsigned int a_u32DeviceData,
                const BinFields& a_fields) {
  CDbEnum* targets[2] = {};
  if (!Targets(a_element, a_edbid, targets)) return DB_STS_FAIL;
  for (int i = 0; i < a_element.iCount; i++) {
    targets[i]->InitEnumLong((EDBID)a_edbid, a_element.aedbbin[i], a_fields.edbaccess, a_u32DeviceData, a_fields.iValue,
                             a_fields.iValue);
    // Both lists are emptied after the initialisation so that they hold just the items the element
    // lists.
    targets[i]->DeleteAllDefaultItems();
    targets[i]->DeleteAllCurrentItems();
  }
  bool currentRun = false;
  while (a_fields.blMore && a_posxml->NodeSibling() == OS_STS_SUCCESS) {
    char first = FirstCharacter(a_posxml);
    // Until a g element appears, f items go to both lists and any other name ends the reading.
    // After it the name is no longer tested, and what follows goes to the current list only. Items
    // f=1, f=2, g=2 leave the defaults as 1, 2 and the current list as 2.
    if (!currentRun && first != 'f') {
      if (first != 'g') break;
      currentRun = true;
      for (int i = 0; i < a_element.iCount; i++) targets[i]->DeleteAllCurrentItems();
    }
    int item = HexContent(a_posxml);
    for (int i = 0; i < a_element.iCount; i++) {
      if (!currentRun) targets[i]->AddDefaultItem(item);
      targets[i]->AddCurrentItem(item);
    }
  }
  return DB_STS_SUCCESS;
}

}  // namespace

EDBSTS CDbProfileItem::LoadDatabaseResource(bool a_blHeaderOnly) {
  OSLOGDBG(OS_LOG_TRACE, ">>> LoadDatabaseResource()");
  if (!m_pbody) return DB_STS_FAIL;
  COsXml* document = OsMemNew(COsXml);
  COsResource* resource = OsMemNew(COsResource);
  if (!document || !resource) {
    OsMemDelete(document);
    OsMemDelete(resource);
    return DB_STS_FAIL;
  }
  if (resource->Open("OsResourceGetLocal", "DATABASE", 1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "DATABASE resource not found...");
    OsMemDelete(document);
    OsMemDelete(resource);
    return DB_STS_FAIL;
  }
  document->SetAtomIncrement(kAtomIncrement);
  const char* text = static_cast<const char*>(resource->GetPointer());
  unsigned long size = resource->GetSize();
  // A UTF-8 byte order mark takes three bytes and begins with 0xEF; it is stepped over before
  // parsing, so 103 bytes become 100. Only the first byte is tested.
  if (size >= 3 && (unsigned char)text[0] == 0xEF) {
    text += 3;
    size -= 3;
  }
  EOSSTS loaded = text ? document->DocumentLoad(text, (int)size) : OS_STS_FAIL;
  resource->Close();
  OsMemDelete(resource);
  // A resource that does not parse holds no profile: both reads fail.
  EDBSTS sts = DB_STS_FAIL;
  if (loaded != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Load failed...");
  } else if (a_blHeaderOnly) {
    sts = ReadResourceHeader(document);
  } else {
    // The state covers the reading of the records alone. The status is kept in a variable, so the
    // state is cleared after a failed read as well.
    m_pbody->pdatabase->SetDbState(DB_STATE_PROFILELOAD);
    sts = ReadResourceRecords(document);
    m_pbody->pdatabase->ClearDbState(DB_STATE_PROFILELOAD);
  }
  document->DocumentFree();
  OsMemDelete(document);
  return sts;
}

EDBSTS CDbProfileItem::ReadResourceHeader(COsXml* a_posxml) {
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    if (FirstCharacter(a_posxml) != 'H') continue;
    // The cursor is not restored, because the caller frees the document straight after this read.
    LoadHeader(a_posxml);
    return DB_STS_SUCCESS;
  }
  OSLOG(OS_LOG_PROGRAM, "header not found...");
  return DB_STS_FAIL;
}

// Records already read keep what they set when a later one fails.
EDBSTS CDbProfileItem::ReadResourceRecords(COsXml* a_posxml) {
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char name[64] = "";
    a_posxml->NodeGetName(name, sizeof name);
    EDBSTS sts = DB_STS_SUCCESS;
    // The record readers descend into the element; without the matching pop, the loop's sibling
    // step would continue among the record's fields. The pop comes before the status test, so it
    // happens on failure too.
    a_posxml->NodePush();
    if (name[0] == 'H') {
      LoadHeader(a_posxml);
    } else if (name[0] == 'R' || name[0] == 'S' || name[0] == 'E') {
      sts = ReadResourceRecord(a_posxml, name[0]);
    } else {
      OSLOG(OS_LOG_PROGRAM, "Unrecognized container...<%s>", name);
      sts = DB_STS_FAIL;
    }
    a_posxml->NodePop();
    if (sts != DB_STS_SUCCESS) return sts;
  }
  return DB_STS_SUCCESS;
}

// The id, the data type and the device data by position, then the bins.
EDBSTS CDbProfileItem::ReadResourceRecord(COsXml* a_posxml, char a_cKind) {
  bool first = true;
  int fields[3] = {};
  for (int& field : fields) {
    // A record with fewer than three fields is passed over as a success and sets nothing.
    if (!Next(a_posxml, &first)) return DB_STS_SUCCESS;
    field = HexContent(a_posxml);
  }
  // The cursor still stands on the third field, so the first step here reaches the first bin
  // element. The second field is read only to keep the positions right: the kind comes from the
  // record's name.
  while (a_posxml->NodeSibling() == OS_STS_SUCCESS) {
    EDBSTS sts = ReadResourceBin(a_posxml, a_cKind, fields[0], (unsigned int)fields[2]);
    if (sts != DB_STS_SUCCESS) return sts;
  }
  return DB_STS_SUCCESS;
}

EDBSTS CDbProfileItem::ReadResourceBin(COsXml* a_posxml, char a_cKind, int a_edbid, unsigned int a_u32DeviceData) {
  char name[64] = "";
  a_posxml->NodeGetName(name, sizeof name);
  const BinElement* element = FindBinElement(name);
  // The whole name must match here, unlike the records, which are told apart by their first
  // letter. This return comes before the push, so there is nothing to pop.
  if (!element) {
    OSLOG(OS_LOG_ERROR, "Unrecognized container...<%s>", name);
    return DB_STS_FAIL;
  }
  a_posxml->NodePush();
  // These values stand for an empty bin element, which still initialises its objects. With blMore
  // false the readers do not ask for siblings, which from the bin element itself would be the next
  // bins.
  BinFields fields = {DB_ACCESS_UNDEFINED, 0, false};
  bool first = true;
  if (Next(a_posxml, &first)) {
    fields.edbaccess = (EDBACCESS)HexContent(a_posxml);
    fields.blMore = a_posxml->NodeSibling() == OS_STS_SUCCESS;
    if (fields.blMore) fields.iValue = HexContent(a_posxml);
  }
  EDBSTS sts;
  if (a_cKind == 'R')
    sts = ReadRange(a_posxml, *element, a_edbid, a_u32DeviceData, fields);
  else if (a_cKind == 'S')
    sts = ReadString(a_posxml, *element, a_edbid, a_u32DeviceData, fields);
  else
    sts = ReadEnum(a_posxml, *element, a_edbid, a_u32DeviceData, fields);
  // Back to the bin element, whatever the reader returned, so that the record's loop can step to
  // the next one.
  a_posxml->NodePop();
  return sts;
}
