// The image-address rules: the template table, the reading of the other
// settings, the default and access passes and the device XML of the patch
// settings.
#include "db/db_cdbiaimpl.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"

namespace {


}  // namespace

// The three 1s are the levels to follow, the same for every template.
#define IA_ENTRY(n, a, b, c, d, layout) {n, 1, 1, 1, a, b, c, d, layout}
// Template() picks a row by its position. The digits in a layout tell which levels the template
// has: row 7 gives FFFFFFFFF.222222222, so level 2 exists and level 3 does not. FixCurrentBatch()
// searches the layout for that digit.
const DbImageAddressTemplate CDbIaImpl::s_adbimageaddresstemplates[19] = {
    IA_ENTRY(0, "", "", "", "", ""),
    IA_ENTRY(1, "", "", "", "", ""),
    IA_ENTRY(2, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(3, "FFFFFFFFF", "333333", "222222", "111111", "FFFFFFFFF.333333.222222.111111"),
    IA_ENTRY(4, "FFFFFFFFF", "222222222", "111111111", "", "FFFFFFFFF.222222222.111111111"),
    IA_ENTRY(5, "FFFFFFFFF", "111111111", "", "", "FFFFFFFFF.111111111"),
    IA_ENTRY(6, "FFFFFFFFF", "333333333", "222222222", "", "FFFFFFFFF.333333333.222222222"),
    IA_ENTRY(7, "FFFFFFFFF", "222222222", "", "", "FFFFFFFFF.222222222"),
    IA_ENTRY(8, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(9, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(10, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(12, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(13, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(14, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(15, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(16, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(17, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(18, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
    IA_ENTRY(19, "FFFFFFFFF", "", "", "", "FFFFFFFFF"),
};
#undef IA_ENTRY

// ---------------------------------------------------------------------------
// Reading the other settings.

CDbDatum* CDbIaImpl::Machine(EDBID a_edbid) {
  // A setting with undefined access counts as absent, exactly like one that is not found. Long()
  // then gives 0 and Text() an empty string.
  CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_MACHINE);
  return datum && datum->GetAccess() != DB_ACCESS_UNDEFINED ? datum : nullptr;
}

bool CDbIaImpl::Present(EDBID a_edbid) { return Machine(a_edbid) != nullptr; }

// Values are read as the device has them, except while a profile loads:
// then the profile's values are the ones that count.
int CDbIaImpl::Long(EDBID a_edbid) {
  CDbDatum* datum = Machine(a_edbid);
  // The type is tested before the long is read; 0 is also the answer for an absent setting, so
  // callers cannot tell the two apart from a stored 0.
  if (!datum || datum->GetDataType() != DB_DATATYPE_LONG) return 0;
  return CDbDatum::TestDbState(DB_STATE_PROFILELOAD) ? datum->GetCurrentLongNoCallback() : datum->GetCurrentLong();
}

const char* CDbIaImpl::Text(EDBID a_edbid) {
  CDbDatum* datum = Machine(a_edbid);
  if (!datum || datum->GetDataType() != DB_DATATYPE_STRING) return "";
  const char* text =
      CDbDatum::TestDbState(DB_STATE_PROFILELOAD) ? datum->GetCurrentStringNoCallback() : datum->GetCurrentString();
  // Never null, so callers may look at the first character without a test.
  return text ? text : "";
}

EDBID CDbIaImpl::ModifiedId() {
  CDbDatum* modified = CDbDatum::GetModified();
  return modified ? modified->GetId() : DB_ID_UNDEFINED;
}

bool CDbIaImpl::FieldHasLevel(int a_iLevel) {
  // Only the first character of a definition counts. With the fields FFFFFFFFF, 222222222,
  // 111111111 and an empty one, levels 1 and 2 are found and level 3 is not; an empty field begins
  // with the terminator and matches no digit.
  const char digit = (char)('0' + a_iLevel);
  for (int id = DB_ID_IMAGEADDRESS_A; id <= DB_ID_IMAGEADDRESS_D; id++)
    if (Text((EDBID)id)[0] == digit) return true;
  return false;
}

// The answer is the same for whatever setting is passed: the rules apply while image addressing is
// the chosen format, or when the setting that changed is one the others depend on.
bool CDbIaImpl::NeedsRules(CDbDatum*) {
  if (Format() == DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS) return true;
  EDBID id = ModifiedId();
  return id == DB_ID_INDEXINGFORMAT || id == DB_ID_CHECKDIGIT || id == DB_ID_IMAGEADDRESSTEMPLATES || IsField(id) ||
         IsBatch(id) || id == DB_ID_PRINTERIMAGEADDRESSFORMAT || id == DB_ID_PRINTERIMAGEADDRESSLEVEL ||
         IsPatch(id) || IsLevelToFollow(id);
}

bool CDbIaImpl::HostCommand() { return CDbDatum::TestDbState(DB_STATE_HOSTCOMMAND); }

// The GUI and the preview may be told to leave the address fields alone.
bool CDbIaImpl::SkipOutsideHost() {
  // Without a configuration nothing is skipped.
  if (!g_poscfg) return false;
  const char* tag = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SKIPIAVALIDATION);
  // Base 0 accepts decimal, octal and hexadecimal numbers; text that is not a number gives 0 and
  // leaves the rules on.
  if (!tag || strtol(tag, nullptr, 0) == 0) return false;
  return CDbDatum::TestDbState(DB_STATE_GUIDISPATCHER) || CDbDatum::TestDbState(DB_STATE_PREVIEW);
}

// A host task may set the fields and the values that depend on them in any
// order, so while it runs the rules that tie them together wait.
bool CDbIaImpl::Skip() { return HostCommand() || SkipOutsideHost(); }

// The formatted message goes to the log only, cut to 511 characters if longer, while the short
// code is what the database keeps.
EOSSTS CDbIaImpl::Refuse(const char* a_szCode, const char* a_szFormat, ...) {
  char message[512];
  va_list args;
  va_start(args, a_szFormat);
  vsnprintf(message, sizeof message, a_szFormat, args);
  va_end(args);
  OSLOG(OS_LOG_ERROR, "%s: %s", a_szCode, message);
  m_pdatabase->SetLastImageAddressError(a_szCode);
  return (EOSSTS)DB_STS_BADVALUE;
}

void CDbIaImpl::SetAccess(CDbDatum* a_pdbdatum, int a_edbaccess) { a_pdbdatum->SetAccess((EDBACCESS)a_edbaccess); }

const DbImageAddressTemplate* CDbIaImpl::Template(int a_iValue) {
  // Rows 0 and 1 define no fields, and 18 is the last index of the 19-row table. Callers take null
  // to mean that the template imposes nothing and leave their setting alone.
  if (a_iValue < 2 || a_iValue > 18) return nullptr;
  return &s_adbimageaddresstemplates[a_iValue];
}

// ---------------------------------------------------------------------------
// Default pass.

bool CDbIaImpl::IndexingFormatListed(CDbDatum* a_pdbformat, int a_iValue) {
  // The lookup record turns the number into its lexicon name, and the scanner configuration is
  // asked for that name. A value without a record, an entry or a name counts as not listed.
  const DbLookup2* record = a_pdbformat->GetLookup2();
  for (unsigned int i = 0; record && record->pdblookupenum && i < record->u32EnumCount; i++) {
    const DbLookupEnum& value = record->pdblookupenum[i];
    if ((int)value.u32Value == a_iValue)
      return value.szLexicon &&
             m_pdatabase->ConfigEnumExists("indexingformat", value.szLexicon, DB_CONFIG_TARGET_SCANNER);
  }
  return false;
}

EOSSTS CDbIaImpl::FixDefaultIndexingFormat(CDbDatum* a_pdbdatum) {
  CDbEnum* format = static_cast<CDbEnum*>(a_pdbdatum);
  // Runs from the last item to the first, so that a deletion does not shift the items still to be
  // visited.
  for (int i = format->GetDefaultItemCount() - 1; i >= 0; i--) {
    int item = format->GetDefaultItem(i);
    if (IndexingFormatListed(format, item)) continue;
    // The list is never emptied. With three items and none listed, the last two are deleted and
    // the remaining one makes the whole setting undefined, which Machine() then reports as absent.
    if (format->GetDefaultItemCount() == 1) {
      SetAccess(format, DB_ACCESS_UNDEFINED);
      break;
    }
    format->DeleteDefaultItem(item);
  }
  // Comes after the loop because the item list is final only then.
  m_pdatabase->FixDefaultReset(format);
  return OS_STS_SUCCESS;
}

EOSSTS CDbIaImpl::FixDefault(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) return OS_STS_FAIL;
  EOSSTS status = OS_STS_SUCCESS;
  // The container's own default pass runs first, and the rules below narrow its result. The
  // class-qualified calls bypass virtual dispatch, so a setting class that hands its pass to these
  // rules is not entered again.
  switch (a_pdbdatum->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM: status = static_cast<CDbEnum*>(a_pdbdatum)->CDbEnum::FixDefault(); break;
    case DB_CONTAINERTYPE_RANGE: status = static_cast<CDbRange*>(a_pdbdatum)->CDbRange::FixDefault(); break;
    case DB_CONTAINERTYPE_STRING: status = static_cast<CDbString*>(a_pdbdatum)->CDbString::FixDefault(); break;
    default: break;
  }
  if (status != OS_STS_SUCCESS) return status;
  CDbDatum* format = CDbDatum::DbDatumFind(0, DB_ID_INDEXINGFORMAT, DB_BIN_MACHINE);
  // The cast is valid only for an enum container; with anything else the pointer stays null and
  // the cases below treat the formats as not offered.
  CDbEnum* formats = format && format->GetContainerType() == DB_CONTAINERTYPE_ENUM ? static_cast<CDbEnum*>(format) : nullptr;
  switch (a_pdbdatum->GetId()) {
    case DB_ID_INDEXINGFORMAT:
      return FixDefaultIndexingFormat(a_pdbdatum);
    case DB_ID_CHECKDIGIT:
      if (!m_pdatabase->ConfigExists("iacheckdigit", DB_CONFIG_TARGET_SCANNER))
        SetAccess(a_pdbdatum, DB_ACCESS_HIDDEN);
      break;
    // Offered if at least one of the formats 2 to 4 is among the default items and listed for the
    // scanner. Asking the configuration again here keeps the result independent of whether the
    // format's own default pass has already shortened the list.
    case DB_ID_INDEXINGDOCUMENT: {
      bool listed = false;
      for (int i = 0; formats && i < formats->GetDefaultItemCount(); i++) {
        int item = formats->GetDefaultItem(i);
        if (item >= 2 && item <= 4 && IndexingFormatListed(formats, item)) listed = true;
      }
      if (!listed) SetAccess(a_pdbdatum, DB_ACCESS_UNDEFINED);
      break;
    }
    case DB_ID_INDEXINGPRINTONPATCH:
    case DB_ID_INDEXINGSHEET:
      // These two look at the current items of the format, not the default ones, and format 2 is
      // not enough for them.
      if (!formats || !(formats->HasCurrentItem(3) || formats->HasCurrentItem(4)))
        SetAccess(a_pdbdatum, DB_ACCESS_UNDEFINED);
      break;
    default:
      break;
  }
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Access pass.

int CDbIaImpl::ImageAddressAccess() {
  // Disabled rather than undefined, so Long() and Text() can still read the settings while another
  // format is chosen.
  return Format() == DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED;
}

EOSSTS CDbIaImpl::FixAccess(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) return OS_STS_FAIL;
  const EDBID id = a_pdbdatum->GetId();
  const bool format = Present(DB_ID_INDEXINGFORMAT);
  // This is 0 when the format is absent, which lies outside the ranges tested below.
  const int value = Format();
  switch (id) {
    case DB_ID_INDEXINGDOCUMENT:
      // Format 2 opens this setting but hides the two in the next case, which need 3 or 4.
      SetAccess(a_pdbdatum, !format ? DB_ACCESS_UNDEFINED
                                    : (value >= 2 && value <= 4) ? DB_ACCESS_READWRITE : DB_ACCESS_HIDDEN);
      return OS_STS_SUCCESS;
    case DB_ID_INDEXINGPRINTONPATCH:
    case DB_ID_INDEXINGSHEET:
      SetAccess(a_pdbdatum, !format ? DB_ACCESS_UNDEFINED
                                    : (value == 3 || value == 4) ? DB_ACCESS_READWRITE : DB_ACCESS_HIDDEN);
      return OS_STS_SUCCESS;
    case DB_ID_IMAGEADDRESSTEMPLATES_PREV:
    case DB_ID_PRINTERWRITESEQUENCESTRING:
      return OS_STS_SUCCESS;
    case DB_ID_IMAGEADDRESS:
    case DB_ID_IMAGEADDRESSSCANNER:
    case DB_ID_IMAGEADDRESSTEMPLATES:
    case DB_ID_BATCHCOUNTENABLED:
    case DB_ID_PRINTERIMAGEADDRESSFORMAT:
    case DB_ID_PRINTERIMAGEADDRESSLEVEL:
      SetAccess(a_pdbdatum, ImageAddressAccess());
      return OS_STS_SUCCESS;
    case DB_ID_BATCHENDFUNCTION:
    case DB_ID_BATCHLEVEL:
    case DB_ID_BATCHSTARTFUNCTION:
      // An undefined access is kept, since setting another one would bring back a setting that has
      // been ruled out.
      if (a_pdbdatum->GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
      // At 1 the batch functions and level are disabled whatever the format; at other values they
      // follow the image address.
      SetAccess(a_pdbdatum, Long(DB_ID_BATCHCOUNTENABLED) == 1 ? DB_ACCESS_DISABLED : ImageAddressAccess());
      return OS_STS_SUCCESS;
    case DB_ID_BATCHCOUNT:
      if (ModifiedId() == DB_ID_BATCHCOUNTENABLED) return OS_STS_SUCCESS;
      // A page or transfer count above zero takes precedence: with a transfer count of 5 the batch
      // count is disabled even if DB_ID_BATCHCOUNTENABLED is 2.
      if (Long(DB_ID_PAGECOUNT) > 0 || Long(DB_ID_XFERCOUNT) > 0)
        SetAccess(a_pdbdatum, DB_ACCESS_DISABLED);
      else
        SetAccess(a_pdbdatum, Long(DB_ID_BATCHCOUNTENABLED) == 2 ? ImageAddressAccess() : DB_ACCESS_DISABLED);
      return OS_STS_SUCCESS;
    default:
      break;
  }
  if (IsField(id) || IsLevelToFollow(id)) {
    SetAccess(a_pdbdatum, ImageAddressAccess());
    return OS_STS_SUCCESS;
  }
  if (IsPatch(id)) {
    // As with the batch settings, an undefined access must survive. Otherwise the format decides
    // first, and only under image addressing does the detection setting choose between writable
    // and disabled.
    if (a_pdbdatum->GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
    if (value != DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS)
      SetAccess(a_pdbdatum, DB_ACCESS_READWRITEDISABLED);
    else
      SetAccess(a_pdbdatum, Long(DB_ID_PATCHCODEDETECTIONENABLED) == 2 ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
    return OS_STS_SUCCESS;
  }
  OSLOG(OS_LOG_ERROR, "Unrecognized edbid...%d", (int)id);
  return OS_STS_FAIL;
}

// ---------------------------------------------------------------------------
// Device XML of the patch settings: the scanner reads patches for image
// addressing only while the address is in use.

void CDbIaImpl::MakeXml(CDbDatum* a_pdbdatum, long a_lValue, unsigned int a_edbdevicedata) {
  if (!a_pdbdatum || !IsPatch(a_pdbdatum->GetId())) return;
  // Unless both conditions hold, 1 is sent in place of the given value: a value of 3 goes out as 1
  // while another format is chosen. Only the local copy changes, so the setting keeps its 3.
  long value = (Format() == DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS && Long(DB_ID_PATCHCODEDETECTIONENABLED) == 2)
                   ? a_lValue
                   : 1;
  // Qualified calls again, so that the container's own writer runs and not an override that leads
  // back here.
  switch (a_pdbdatum->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM: static_cast<CDbEnum*>(a_pdbdatum)->CDbEnum::MakeXml(value, a_edbdevicedata); break;
    case DB_CONTAINERTYPE_RANGE: static_cast<CDbRange*>(a_pdbdatum)->CDbRange::MakeXml(value, a_edbdevicedata); break;
    default: break;
  }
}
