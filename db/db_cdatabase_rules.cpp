// Operations the setting rules share: value lists built from the model
// configuration, printing switched with the indexing format, the printer
// template tests, the stamp graphic size check, and the frame and barcode
// region of a window stored in one call.
#include <cstring>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdatabasebody.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

const int kKeySize = 256;
const int kMaxDefaultItems = 2048;

// The configuration list of a setting is named after its driver lexicon,
// else its lexicon, with the prefix and "_" before it when there is one.
std::string ListKey(const DbLookup2* a_pdblookup2, const char* a_szName, const char* a_szPrefix) {
  const char* name = a_szName;
  if (!name) {
    name = (a_pdblookup2->szDriverLexicon && a_pdblookup2->szDriverLexicon[0]) ? a_pdblookup2->szDriverLexicon
                                                                                : a_pdblookup2->szLexicon;
  }
  std::string key = a_szPrefix ? std::string(a_szPrefix) + "_" + (name ? name : "") : std::string(name ? name : "");
  if (key.size() >= (size_t)kKeySize) key.resize(kKeySize - 1);
  return key;
}

// A printing switch is on when its machine object is read-write and true.
bool SwitchOn(EDBID a_edbid) {
  CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_MACHINE);
  return datum && datum->GetAccess() == DB_ACCESS_READWRITE && datum->GetCurrentLong() == 2;
}

// Whether the first a_iCount characters are a_szHead followed by 'Z's; the
// end of the text matches nothing.
bool IsHeadThenZ(const char* a_szString, int a_iCount, const char* a_szHead) {
  if (a_iCount < 1) return true;
  if (!a_szString) return false;
  int head = (int)strlen(a_szHead);
  for (int i = 0; i < a_iCount; i++) {
    char expected = i < head ? a_szHead[i] : 'Z';
    if (a_szString[i] != expected) return false;
    if (!a_szString[i]) return false;
  }
  return true;
}

uint32_t BigEndian32(const unsigned char* a_pby) {
  return ((uint32_t)a_pby[0] << 24) | ((uint32_t)a_pby[1] << 16) | ((uint32_t)a_pby[2] << 8) | a_pby[3];
}

}  // namespace

CDbEnum* CDatabase::ListOwner(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_PROGRAM, "a_hdbdatum is NULL");
    return nullptr;
  }
  if (!a_pdbdatum->GetLookup2()) {
    OSLOG(OS_LOG_PROGRAM, "pdblookup2 is NULL (%d)", (int)a_pdbdatum->GetId());
    return nullptr;
  }
  if (a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_ENUM) {
    OSLOG(OS_LOG_PROGRAM, "%d isn't a CENUM...", (int)a_pdbdatum->GetId());
    return nullptr;
  }
  return static_cast<CDbEnum*>(a_pdbdatum);
}

// So the list is what the document feeder offers and, on a model with a
// flatbed, what both units offer.
void CDatabase::BuildDefaultEnumFromDbConfig(CDbDatum* a_pdbdatum, const char* a_szPrefix, bool a_blSkipNone) {
  CDbEnum* datum = ListOwner(a_pdbdatum);
  if (!datum) return;
  DbLock lock(this);
  const DbLookup2* record = datum->GetLookup2();
  std::string key = ListKey(record, nullptr, a_szPrefix);
  bool flatbed = ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
  datum->DeleteAllDefaultItems();
  for (const char* word = ConfigEnumGetFirst(key.c_str(), DB_CONFIG_TARGET_ADF); word;
       word = ConfigEnumGetNext(key.c_str(), word, DB_CONFIG_TARGET_ADF)) {
    if (a_blSkipNone && strcmp(word, "none") == 0) continue;
    if (flatbed && !ConfigEnumExists(key.c_str(), word, DB_CONFIG_TARGET_FLATBED)) continue;
    const DbLookupEnum* value = CDbDatum::FindEnumByLexicon(record, word);
    if (value) datum->AddDefaultItem((int)value->u32Value);
  }
  if (datum->GetDefaultItemCount() == 0) {
    datum->SetAccess(DB_ACCESS_UNDEFINED);
    return;
  }
  FixDefaultReset(datum);
  datum->SetAccess(DB_ACCESS_READWRITE);
  int first = datum->GetCurrentItem(0);
  if (!datum->HasCurrentItem(datum->GetDefaultLong())) datum->SetCurrentLong(first);
  if (!datum->HasDefaultItem(datum->GetDefaultLong())) datum->SetDefaultLong(first);
}

// The values to remove are collected first and removed after the walk, so
// the walk sees the list unchanged.
void CDatabase::FixDefaultEnumFromDbConfig(CDbDatum* a_pdbdatum, EDBCONFIGTARGET a_etarget, const char* a_szPrefix) {
  CDbEnum* datum = ListOwner(a_pdbdatum);
  if (!datum) return;
  DbLock lock(this);
  const DbLookup2* record = datum->GetLookup2();
  bool rearBackground = datum->GetId() == DB_ID_BACKGROUND &&
                        (datum->GetBin() == DB_BIN_BITONAL_REAR || datum->GetBin() == DB_BIN_COLOR_REAR);
  std::string key = ListKey(record, rearBackground ? "backgroundrear" : nullptr, a_szPrefix);
  std::vector<int> remove;
  int count = datum->GetDefaultItemCount();
  for (int i = 0; i < count && i < kMaxDefaultItems; i++) {
    int item = datum->GetDefaultItem(i);
    const DbLookupEnum* value = CDbDatum::FindEnumByValue(record, item);
    if (!value) {
      OSLOG(OS_LOG_PROGRAM, "pdblookupenum is NULL for the Id = %d; Value = %d", (int)datum->GetId(), item);
      return;
    }
    if (!ConfigEnumExists(key.c_str(), value->szLexicon, a_etarget)) remove.push_back(item);
  }
  for (int item : remove) datum->DeleteDefaultItem(item);
  FixDefaultReset(datum);
}

// The rear switch is never turned on here: a print on the rear image is the
// user's explicit choice.
EDBSTS CDatabase::TurnPrintingOnOff(EDBID a_edbid, CDbDatum* a_pdbdatum, int a_iIndexingFormat) {
  DbLock lock(this);
  const char* segment = "";
  int length = 0;
  CDbDatum* sequence = CDbDatum::DbDatumFind(0, DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE);
  if (sequence && sequence->GetDataType() == DB_DATATYPE_STRING && sequence->GetCurrentString()) {
    segment = sequence->GetCurrentString();
    length = (int)sequence->GetSizetMaxString();
    if (IsIdSupported(DB_ID_IMAGEADDRESS)) {
      length /= 4;
      size_t offset = (size_t)length * 3;
      segment += offset < strlen(segment) ? offset : strlen(segment);
    }
  }
  bool printer = ConfigExists("printer", DB_CONFIG_TARGET_SCANNER);
  bool printOnImage = ConfigExists("printonimage", DB_CONFIG_TARGET_SCANNER);
  bool printerOn = printer && SwitchOn(DB_ID_PRINTERENABLED);
  bool frontOn = printOnImage && SwitchOn(DB_ID_PRINTONIMAGEFRONT);
  bool rearOn = printOnImage && SwitchOn(DB_ID_PRINTONIMAGEREAR);
  bool anyOn = printerOn || frontOn || rearOn;
  bool modifiable = a_pdbdatum && a_pdbdatum->GetAccess() == DB_ACCESS_READWRITE;
  if (a_iIndexingFormat >= 2 && a_iIndexingFormat <= 4) {
    if (anyOn || !modifiable) return DB_STS_SUCCESS;
    if ((a_edbid == DB_ID_PRINTERENABLED && printer) || (a_edbid == DB_ID_PRINTONIMAGEFRONT && printOnImage))
      a_pdbdatum->SetCurrentLong(2);
  } else if (a_iIndexingFormat == 1 || a_iIndexingFormat == 5) {
    if (!anyOn || !modifiable) return DB_STS_SUCCESS;
    if (!IsPrintStringEmpty(segment, length) && !IsPrintStringE(segment, length) && !IsPrintStringEF(segment, length))
      return DB_STS_SUCCESS;
    bool callerOn = (a_edbid == DB_ID_PRINTERENABLED && printerOn) || (a_edbid == DB_ID_PRINTONIMAGEFRONT && frontOn) ||
                    (a_edbid == DB_ID_PRINTONIMAGEREAR && rearOn);
    if (callerOn) a_pdbdatum->SetCurrentLong(1);
  }
  return DB_STS_SUCCESS;
}

bool CDatabase::IsPrintStringEmpty(const char* a_szString, int a_iCount) { return IsHeadThenZ(a_szString, a_iCount, ""); }

bool CDatabase::IsPrintStringE(const char* a_szString, int a_iCount) { return IsHeadThenZ(a_szString, a_iCount, "E"); }

bool CDatabase::IsPrintStringEF(const char* a_szString, int a_iCount) {
  return IsHeadThenZ(a_szString, a_iCount, "E F");
}

int CDatabase::StringContains(const char* a_szString, int a_iCount, char a_cFind) {
  int found = 0;
  for (int i = 0; a_szString && i < a_iCount && a_szString[i]; i++)
    if (a_szString[i] == a_cFind) found++;
  return found;
}

bool CDatabase::IsSameList(const long* a_plA, long a_lCountA, const long* a_plB, long a_lCountB) {
  if (a_lCountA != a_lCountB) return false;
  auto contains = [](const long* a_pl, long a_lCount, long a_lValue) {
    for (long i = 0; i < a_lCount; i++)
      if (a_pl[i] == a_lValue) return true;
    return false;
  };
  for (long i = 0; i < a_lCountA; i++)
    if (!contains(a_plB, a_lCountB, a_plA[i])) return false;
  for (long i = 0; i < a_lCountB; i++)
    if (!contains(a_plA, a_lCountA, a_plB[i])) return false;
  return true;
}

// The size is that of the PNG header chunk.  The product is taken in 64
// bits and each side must be positive, so that no pair of dimensions wraps
// to a small area; a file too short to hold the header is refused.
bool CDatabase::IsStampGraphicSizeValid(const char* a_szPath) {
  if (!ConfigExists("stampgraphicsize_rangemax", DB_CONFIG_TARGET_SCANNER)) {
    OSLOG(OS_LOG_ERROR, "Stamp Graphic Max Size was not found. Graphic size is not valid");
    return false;
  }
  long maximum = ConfigRangeGetMax("stampgraphicsize", DB_CONFIG_TARGET_SCANNER);
  if (!a_szPath || !COsFile::Exists(a_szPath)) {
    OSLOG(OS_LOG_ERROR, "Stamp Graphic file does not exist..%s", a_szPath ? a_szPath : "(null)");
    return false;
  }
  COsFile* file = OsMemNew(COsFile);
  if (!file) return false;
  unsigned char header[33] = {};
  unsigned long read = 0;
  if (file->Open(a_szPath, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Stamp Graphic file cannot be opened..%s", a_szPath);
    OsMemDelete(file);
    return false;
  }
  EOSSTS sts = file->Read(header, 32, &read);
  file->Close();
  OsMemDelete(file);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (sts != OS_STS_SUCCESS || read < 24 || memcmp(header, kSignature, sizeof kSignature) != 0) {
    OSLOG(OS_LOG_ERROR, "Unrecognized image file type...%s", a_szPath);
    return false;
  }
  // Both words are below 2^32, so their product fits 64 unsigned bits
  // whatever the header says.
  uint64_t width = BigEndian32(header + 16);
  uint64_t height = BigEndian32(header + 20);
  uint64_t size = width * height;
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || maximum < 0 ||
      size > (uint64_t)maximum) {
    OSLOG(OS_LOG_ERROR, "Stamp Graphic Size exceeds the max size. (Graphic Size...%llu) > (Max Size...%ld)",
          (unsigned long long)size, maximum);
    return false;
  }
  return true;
}

void CDatabase::SetBarcodeSearchRegion(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, int a_iOffsetX, int a_iOffsetY,
                                       int a_iWidth, int a_iHeight) {
  const struct {
    EDBID edbid;
    int iValue;
  } values[] = {{DB_ID_BARCODESEARCHREGIONOFFSETX, a_iOffsetX},
                {DB_ID_BARCODESEARCHREGIONOFFSETY, a_iOffsetY},
                {DB_ID_BARCODESEARCHREGIONWIDTH, a_iWidth},
                {DB_ID_BARCODESEARCHREGIONHEIGHT, a_iHeight}};
  DbLock lock(this);
  for (const auto& value : values) {
    CDbDatum* datum = OwnInWindowBin(a_edbidwindow, a_edbbin, value.edbid, false);
    if (!datum) continue;
    datum->SetCurrentLong(value.iValue);
    FixCurrentAll(datum);
  }
}

// The five values are stored before one pass, so that the rules never see
// a frame half moved.
void CDatabase::SetFrameAngle(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, int a_iXOffset, int a_iYOffset,
                              int a_iWidth, int a_iHeight, int a_iAngle) {
  const struct {
    EDBID edbid;
    int iValue;
  } values[] = {{DB_ID_FRAMEXOFFSET, a_iXOffset},
                {DB_ID_FRAMEYOFFSET, a_iYOffset},
                {DB_ID_FRAMEWIDTH, a_iWidth},
                {DB_ID_FRAMEHEIGHT, a_iHeight},
                {DB_ID_IMAGESKEWANGLE, a_iAngle}};
  DbLock lock(this);
  CDbDatum* angle = nullptr;
  for (const auto& value : values) {
    CDbDatum* datum = OwnInWindowBin(a_edbidwindow, a_edbbin, value.edbid, false);
    if (!datum) continue;
    datum->SetCurrentLong(value.iValue);
    if (value.edbid == DB_ID_IMAGESKEWANGLE) angle = datum;
  }
  if (angle) FixCurrentAll(angle);
}

// Windows 1 to 10 go back to one disabled inch at the origin.
EDBSTS CDatabase::DeleteAllWindows() {
  const struct {
    EDBID edbid;
    int iValue;
  } values[] = {{DB_ID_CAMERAENABLE, 1}, {DB_ID_IMAGESKEWANGLE, 0}, {DB_ID_FRAMEXOFFSET, 0},
                {DB_ID_FRAMEYOFFSET, 0}, {DB_ID_FRAMEWIDTH, 1200},  {DB_ID_FRAMEHEIGHT, 1200}};
  DbLock lock(this);
  for (int window = 1; window < DB_WINDOW_COUNT; window++)
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++)
      for (const auto& value : values) {
        CDbDatum* datum = CDbDatum::DbDatumFindQuick(window, value.edbid, bin);
        if (datum && datum->GetId() == value.edbid && datum->GetWindow() == window) datum->SetCurrentLong(value.iValue);
      }
  return DB_STS_SUCCESS;
}

// The table ends at the first entry without a name.
bool CDatabase::IsEcdoMultipleColor(int a_edbidecdo) {
  DbLock lock(this);
  const DbEcdoHeader* table = DeviceGetEcdoHeader();
  for (const DbEcdoEntry& entry : table->aentry) {
    if (!entry.szName[0]) return false;
    if ((int)entry.u32Value == a_edbidecdo) return strcmp(entry.szType, "vmcdo") == 0;
  }
  return false;
}

namespace {

void SetLastError(CDatabase* a_pdatabase, char* a_szField, const char* a_szLabelId) {
  a_szField[0] = 0;
  if (!a_szLabelId || !a_szLabelId[0]) return;
  const char* label = a_pdatabase->LabelGet(a_szLabelId, "???", -1);
  COsString::SStrPrintf(a_szField, DB_LAST_ERROR_SIZE, "%s", label ? label : "???");
}

}  // namespace

void CDatabase::SetLastPrinterError(const char* a_szLabelId) {
  DbLock lock(this);
  SetLastError(this, m_pdatabasebody->szLastPrinterError, a_szLabelId);
}

void CDatabase::SetLastImageAddressError(const char* a_szLabelId) {
  DbLock lock(this);
  SetLastError(this, m_pdatabasebody->szLastIaError, a_szLabelId);
}

const char* CDatabase::GetLastPrinterError() { return m_pdatabasebody->szLastPrinterError; }
const char* CDatabase::GetLastImageAddressError() { return m_pdatabasebody->szLastIaError; }
