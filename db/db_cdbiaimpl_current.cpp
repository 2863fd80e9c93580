// The current-value pass of the image-address rules: how each setting
// follows the one whose change started the pass.
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbiaimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

// The longest sequence string the wipe can fill.
const unsigned long kWipeMax = 191;

void StoreLong(CDbDatum* a_pdbdatum, int a_iValue) {
  // An equal value is not set again, so a rule that changes nothing makes no call to
  // SetCurrentLong().
  if (a_pdbdatum->GetCurrentLongNoCallback() != a_iValue) a_pdbdatum->SetCurrentLong(a_iValue);
}

void StoreText(CDbDatum* a_pdbdatum, const char* a_szText) {
  const char* current = a_pdbdatum->GetCurrentStringNoCallback();
  // A null current string counts as different, so even an empty text is stored over it.
  if (!current || strcmp(current, a_szText) != 0) a_pdbdatum->SetCurrentString(a_szText);
}

// The level a value of the batch settings and levels to follow stands for.
int LevelOfBatchStart(int a_iValue) { return a_iValue - 1; }

}  // namespace

void CDbIaImpl::FixCurrentBatch(CDbDatum* a_pdbdatum, EDBID a_edbidModified) {
  // Not null here, because FixCurrent() returns early when no setting was modified.
  CDbDatum* modified = CDbDatum::GetModified();
  const bool byCount = a_edbidModified == DB_ID_PAGECOUNT || a_edbidModified == DB_ID_XFERCOUNT;
  switch (a_pdbdatum->GetId()) {
    case DB_ID_BATCHCOUNT:
      // The access depends on both counts, so it is worked out again when either changes.
      if (byCount) FixAccess(a_pdbdatum);
      // An enabled batch count must be at least 1: a count of 0 becomes 1, while a count of 5
      // stays.
      if (a_edbidModified == DB_ID_BATCHCOUNTENABLED && modified->GetCurrentLongNoCallback() == 2 &&
          a_pdbdatum->GetCurrentLongNoCallback() == 0)
        StoreLong(a_pdbdatum, 1);
      return;
    case DB_ID_BATCHCOUNTENABLED:
      // A positive page or transfer count switches the batch count to 1; a count that returns to 0
      // does not switch it back.
      if (byCount && modified->GetCurrentLongNoCallback() > 0) StoreLong(a_pdbdatum, 1);
      return;
    case DB_ID_BATCHLEVEL: {
      if (Skip()) return;
      const int level = a_pdbdatum->GetCurrentLongNoCallback();
      // Only levels 2 and 3 need a field to support them; 1 is the value they fall back to.
      if (level != 2 && level != 3) return;
      if (IsField(a_edbidModified) && !FieldHasLevel(level)) StoreLong(a_pdbdatum, 1);
      if (a_edbidModified == DB_ID_IMAGEADDRESSTEMPLATES) {
        const DbImageAddressTemplate* entry = Template(modified->GetCurrentLongNoCallback());
        // The template's layout is searched, not the fields, so the result does not depend on
        // whether the fields have already taken their new definitions. Template 5 gives
        // FFFFFFFFF.111111111, which has no 2, so level 2 becomes 1; template 6 keeps both 2 and
        // 3.
        if (entry && !strchr(entry->szLayout, '0' + level)) StoreLong(a_pdbdatum, 1);
      }
      return;
    }
    case DB_ID_BATCHSTARTFUNCTION: {
      if (Skip() || !IsField(a_edbidModified)) return;
      const int value = a_pdbdatum->GetCurrentLongNoCallback();
      // The values lie one above their levels: 3 needs a field of level 2 and 4 a field of level
      // 3. Without it the setting falls back to 2, which stands for level 1.
      if ((value == 3 || value == 4) && !FieldHasLevel(LevelOfBatchStart(value))) StoreLong(a_pdbdatum, 2);
      return;
    }
    default:
      return;
  }
}

// Converts the address the scanner reports into a starting address: the
// counters lose their padding, the fixed texts stay as they are.
void CDbIaImpl::ScannerToStartingAddress(const char* a_szScanner, char* a_szAddress, unsigned long a_u64Size) {
  std::string result;
  const char* at = a_szScanner;
  // Takes at most four parts, one for each field definition. With the definitions of template 3,
  // BOX.000012.000003.000000 becomes BOX.12.3.0.
  for (int field = 0; field < 4 && at; field++) {
    const char* dot = strchr(at, '.');
    std::string part = dot ? std::string(at, (size_t)(dot - at)) : std::string(at);
    const char* definition = Text((EDBID)(DB_ID_IMAGEADDRESS_A + field));
    // Parts whose definition begins with F, or is empty, are copied unchanged; only the others are
    // counters.
    if (definition[0] && definition[0] != 'F') {
      size_t first = part.find_first_not_of("0 ");
      // A counter of nothing but zeros and blanks, or an empty one, must still leave a single 0,
      // or its position in the address would be lost.
      part = first == std::string::npos ? "0" : part.substr(first);
    }
    if (field) result += '.';
    result += part;
    at = dot ? dot + 1 : nullptr;
  }
  while (!result.empty() && result.back() == '.') result.pop_back();
  COsString::SStrCpy(a_szAddress, a_u64Size, result.c_str());
}

void CDbIaImpl::FixCurrentStartingAddress(CDbDatum* a_pdbdatum, EDBID a_edbidModified) {
  if (Skip()) return;
  if (a_edbidModified == DB_ID_IMAGEADDRESSTEMPLATES) {
    // The starting address gets one part for each field of the template: a text, then 1 for the
    // highest counter and 0 for those below it. Template 3 has four fields and gives A.1.0.0.
    // Other templates leave the address as it is.
    switch (CDbDatum::GetModified()->GetCurrentLongNoCallback()) {
      case 2: StoreText(a_pdbdatum, "A"); break;
      case 3: StoreText(a_pdbdatum, "A.1.0.0"); break;
      case 4:
      case 6: StoreText(a_pdbdatum, "A.1.0"); break;
      case 5:
      case 7: StoreText(a_pdbdatum, "A.1"); break;
      default: break;
    }
  } else if (IsField(a_edbidModified)) {
    // An address made for the old definitions need not fit the new ones, so it is emptied.
    StoreText(a_pdbdatum, "");
  } else if (a_edbidModified == DB_ID_IMAGEADDRESSSCANNER) {
    char address[DB_STRING_BUFFER_SIZE] = {};
    const char* scanner = CDbDatum::GetModified()->GetCurrentStringNoCallback();
    ScannerToStartingAddress(scanner ? scanner : "", address, sizeof address);
    const char* previous = a_pdbdatum->GetPreviousString();
    const char* fallback = a_pdbdatum->GetDefaultString();
    // Compared before the store below, so that it judges the state from before this change.
    const bool untouched = previous && fallback && strcmp(previous, fallback) == 0;
    StoreText(a_pdbdatum, address);
    if (untouched) a_pdbdatum->CopyCurrentString(address);
  }
}

void CDbIaImpl::FixCurrentTemplates(CDbDatum* a_pdbdatum, EDBID a_edbidModified) {
  CDbDatum* modified = CDbDatum::GetModified();
  if (a_pdbdatum->GetId() == DB_ID_IMAGEADDRESSTEMPLATES_PREV) {
    // Follows the chosen template. Only a host command stops this, not the configuration tag that
    // Skip() also honours.
    if (!HostCommand() && a_edbidModified == DB_ID_IMAGEADDRESSTEMPLATES)
      StoreLong(a_pdbdatum, modified->GetCurrentLongNoCallback());
    return;
  }
  if (Skip()) return;
  bool changed = false;
  if (IsField(a_edbidModified)) {
    const char* current = modified->GetCurrentStringNoCallback();
    const char* previous = modified->GetPreviousString();
    // Setting a field to the text it already had does not count as a change, so the template stays
    // selected.
    changed = current && previous && strcmp(current, previous) != 0;
  } else if (IsLevelToFollow(a_edbidModified)) {
    changed = modified->GetCurrentLongNoCallback() != modified->GetPreviousLong();
  }
  if (changed) StoreLong(a_pdbdatum, DB_ID_IMAGEADDRESSTEMPLATES_ENUM_CUSTOM);
}

// A field or level to follow takes its part of the chosen template.
void CDbIaImpl::FixCurrentFromTemplate(CDbDatum* a_pdbdatum) {
  // Callers come here only when the template setting is the one modified, so its current value is
  // the template number.
  const DbImageAddressTemplate* entry = Template(CDbDatum::GetModified()->GetCurrentLongNoCallback());
  if (!entry) return;
  const EDBID id = a_pdbdatum->GetId();
  if (IsField(id)) {
    const char* definitions[] = {entry->szA, entry->szB, entry->szC, entry->szD};
    // The id tests keep the index within the array. Template 5 puts 111111111 in field B and
    // empties C and D.
    StoreText(a_pdbdatum, definitions[id - DB_ID_IMAGEADDRESS_A]);
  } else if (IsLevelToFollow(id)) {
    const uint32_t levels[] = {entry->u32LevelToFollow1, entry->u32LevelToFollow2, entry->u32LevelToFollow3};
    StoreLong(a_pdbdatum, (int)levels[id - DB_ID_LEVELTOFOLLOW1]);
  }
}

void CDbIaImpl::FixCurrentLevelToFollow(CDbDatum* a_pdbdatum, EDBID a_edbidModified) {
  if (Skip()) return;
  if (a_edbidModified == DB_ID_IMAGEADDRESSTEMPLATES) {
    FixCurrentFromTemplate(a_pdbdatum);
    return;
  }
  if (!IsField(a_edbidModified)) return;
  const int level = a_pdbdatum->GetCurrentLongNoCallback();
  // If field B changes from 222222222 to 111111111 and no other field begins with 2, a level to
  // follow of 2 goes back to 1.
  if ((level == 2 || level == 3) && !FieldHasLevel(level)) {
    StoreLong(a_pdbdatum, 1);
    OSLOG(OS_LOG_INFO, "E_LEVELTOFOLLOWRESET: level to follow %d reset", level);
    // The code is recorded although the pass itself succeeds, so the reset can be noticed
    // afterwards.
    m_pdatabase->SetLastImageAddressError("E_LEVELTOFOLLOWRESET");
  }
}

// A sequence string that names a field no longer in use would print
// nothing sensible: it is emptied to fillers.
void CDbIaImpl::FixCurrentSequenceString(CDbDatum* a_pdbdatum) {
  const char* sequence = a_pdbdatum->GetCurrentStringNoCallback();
  if (!sequence) return;
  bool wipe = false;
  for (const char* c = sequence; *c && !wipe; c++) {
    // The cast to unsigned char is needed because toupper() is undefined for negative values.
    // Letters count in either case.
    char code = (char)toupper((unsigned char)*c);
    if (code < 'A' || code > 'D') continue;
    CDbDatum* field = CDbDatum::DbDatumFind(0, DB_ID_IMAGEADDRESS_A + (code - 'A'), DB_BIN_MACHINE);
    const char* text = field && field->GetAccess() != DB_ACCESS_UNDEFINED ? field->GetCurrentStringNoCallback() : nullptr;
    const int access = field ? field->GetAccess() : DB_ACCESS_UNDEFINED;
    // One unusable field is enough: missing, empty, or with an access outside the three listed.
    // After template 2, which defines only field A, a string with a B in it is wiped.
    wipe = !text || !text[0] ||
           (access != DB_ACCESS_READONLY && access != DB_ACCESS_READWRITE && access != DB_ACCESS_ENABLED);
  }
  if (!wipe) return;
  const unsigned long length = a_pdbdatum->GetSizetMaxString();
  // A longer string cannot be filled within the buffer, which keeps one byte for the terminator,
  // so it is left unchanged.
  if (length > kWipeMax) {
    OSLOG(OS_LOG_ERROR, "String buffer not big enough");
    return;
  }
  char fillers[kWipeMax + 1];
  // Fills the maximum length, not the current one. Z lies outside A to D, so a later pass finds no
  // field in the result and leaves it alone.
  memset(fillers, 'Z', length);
  fillers[length] = 0;
  OSLOG(OS_LOG_INFO, "Wiped out DB_ID_PRINTERWRITESEQUENCESTRING: %s", sequence);
  StoreText(a_pdbdatum, fillers);
}

// Brings one setting into line with the one just modified. Access comes first, then the branch for
// the setting's id adjusts its value; changes that a branch does not name have no effect there.
EOSSTS CDbIaImpl::FixCurrent(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) return OS_STS_FAIL;
  CDbDatum* modified = CDbDatum::GetModified();
  // The pointers are compared, not the ids, so the same setting held in another bin still goes
  // through the rules.
  if (!modified || modified == a_pdbdatum) return OS_STS_SUCCESS;
  const EDBID id = a_pdbdatum->GetId();
  const EDBID by = modified->GetId();
  if (NeedsRules(a_pdbdatum) && id != DB_ID_IMAGEADDRESSSCANNER && id != DB_ID_BATCHENDFUNCTION) FixAccess(a_pdbdatum);
  if (IsBatch(id) && id != DB_ID_BATCHENDFUNCTION) {
    FixCurrentBatch(a_pdbdatum, by);
  } else if (id == DB_ID_IMAGEADDRESS) {
    FixCurrentStartingAddress(a_pdbdatum, by);
  } else if (id == DB_ID_IMAGEADDRESSTEMPLATES || id == DB_ID_IMAGEADDRESSTEMPLATES_PREV) {
    FixCurrentTemplates(a_pdbdatum, by);
  } else if (IsField(id)) {
    if (!Skip() && by == DB_ID_IMAGEADDRESSTEMPLATES) FixCurrentFromTemplate(a_pdbdatum);
  } else if (IsLevelToFollow(id)) {
    FixCurrentLevelToFollow(a_pdbdatum, by);
  } else if (id == DB_ID_INDEXINGDOCUMENT || id == DB_ID_INDEXINGPRINTONPATCH) {
    if (by == DB_ID_INDEXINGFORMAT) FixAccess(a_pdbdatum);
  } else if (id == DB_ID_INDEXINGSHEET) {
    // Only a change of the document setting under the multiple-page format clears the sheet
    // setting to 0.
    if (by == DB_ID_INDEXINGDOCUMENT && Format() == DB_ID_INDEXINGFORMAT_ENUM_MULTIPLEPAGE) StoreLong(a_pdbdatum, 0);
    if (by == DB_ID_INDEXINGFORMAT) FixAccess(a_pdbdatum);
  } else if (id == DB_ID_PATCHCODEDETECTIONENABLED) {
    // Tied to the format on every pass, whichever setting was modified: 2 under image addressing,
    // otherwise 1.
    StoreLong(a_pdbdatum, Format() == DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS ? 2 : 1);
    if (by == id && modified->GetBin() != a_pdbdatum->GetBin()) FixAccess(a_pdbdatum);
  } else if (IsPatch(id)) {
    if (by == DB_ID_PATCHCODEDETECTIONENABLED) FixAccess(a_pdbdatum);
  } else if (id == DB_ID_PRINTERIMAGEADDRESSFORMAT || id == DB_ID_PRINTERIMAGEADDRESSLEVEL) {
    if (by == DB_ID_PRINTERENABLED) FixAccess(a_pdbdatum);
  } else if (id == DB_ID_PRINTERWRITESEQUENCESTRING) {
    // The string is examined when the template changes or when image addressing becomes the
    // format, since either can alter which fields are in use.
    if (!HostCommand() && (by == DB_ID_IMAGEADDRESSTEMPLATES ||
                           (by == DB_ID_INDEXINGFORMAT && Format() == DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS)))
      FixCurrentSequenceString(a_pdbdatum);
  } else if (id != DB_ID_IMAGEADDRESSSCANNER && id != DB_ID_BATCHENDFUNCTION) {
    OSLOG(OS_LOG_ERROR, "Unrecognized edbid...%d", (int)id);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}
