/*
 * Decides whether the printer settings are supported, when their access is worked out again, and
 * whether a proposed value still gives acceptable printer strings. For a message,
 * PrintingGuardDecides may settle the answer at once. Otherwise StoredPrintInputs collects the
 * current settings, the proposed value replaces its own entry, and CheckPrintInputs lets the
 * database build the strings and returns its status. The proposed value is tested on that copy, so
 * the stored settings stay untouched.
 */
#include "db/id/rule/db_rule_printer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "db/id/rule/db_rule.h"
#include "os/os_cosstring.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"

namespace dbrule {

namespace {

// The settings whose change re-decides a printer setting's access.
const EDBID kAccessTriggers[] = {DB_ID_INPUTDOCUMENT,    DB_ID_PAPERSOURCE,       DB_ID_PRINTERENABLED,
                                 DB_ID_PRINTERTEST,      DB_ID_PRINTONIMAGEFRONT, DB_ID_PRINTONIMAGEREAR};

// The flag keeps a missing string apart from an empty one, since both come back as empty text.
std::string Text(EDBID a_edbid, bool* a_pblPresent) {
  const char* text = Db()->GetCurrentStringFromId(a_edbid);
  *a_pblPresent = text != nullptr;
  return text ? text : "";
}

long CurrentOr(EDBID a_edbid, long a_lOtherwise) {
  return Db()->IsIdSupported(a_edbid) ? Current(a_edbid) : a_lOtherwise;
}

// The pointer belongs to the given string, which must outlive its use; an absent text becomes null
// again for the database call.
const char* Optional(const std::string& a_str, bool a_blPresent) { return a_blPresent ? a_str.c_str() : nullptr; }

}  // namespace

bool PrintingConfigured() { return HasKey("printer") || HasKey("printonimage"); }

EOSSTS PrintingPresent(CDbDatum* a_pdbdatum) { return SupportedWhen(a_pdbdatum, PrintingConfigured()); }

EOSSTS PrinterAccess(CDbDatum* a_pdbdatum) {
  Db()->FixAccessPrinterDatum(a_pdbdatum, DB_ID_UNDEFINED, 0);
  return OS_STS_SUCCESS;
}

// Returns true when the caller still has to decide the access. A change of the indexing format is
// dealt with here, so it returns false.
bool PrinterFollowUp(CDbDatum* a_pdbdatum) {
  if (Changed(DB_ID_INDEXINGFORMAT)) {
    Db()->FixAccessPrinterDatum(a_pdbdatum, DB_ID_INDEXINGFORMAT, Current(DB_ID_INDEXINGFORMAT));
    return false;
  }
  return PrinterAccessTrigger();
}

bool PrinterAccessTrigger() {
  for (EDBID trigger : kAccessTriggers)
    if (Changed(trigger)) return true;
  return false;
}

EOSSTS SwitchWithIndexingFormat(CDbDatum* a_pdbdatum) {
  // A loading profile brings its own switch values, so the indexing format must not turn printing
  // on or off then.
  if (!Changed(DB_ID_INDEXINGFORMAT) || Db()->TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  Db()->TurnPrintingOnOff(a_pdbdatum->GetId(), a_pdbdatum, Current(DB_ID_INDEXINGFORMAT));
  return OS_STS_SUCCESS;
}

EOSSTS PrintOnImageAccess(CDbDatum* a_pdbdatum, int a_iOneSided) {
  // Undefined access marks an unsupported setting, and setting an access below would bring it
  // back.
  if (a_pdbdatum->GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  // The side not scanned keeps its value but cannot be used.
  bool scanned = false;
  if (Db()->Find(DB_ID_INPUTDOCUMENT)) {
    int input = Current(DB_ID_INPUTDOCUMENT);
    // Two-sided input serves both sides; otherwise the input must equal the one-sided value the
    // caller passes for its side. Without an input document setting, neither side counts as
    // scanned.
    scanned = input == DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED || input == a_iOneSided;
  }
  a_pdbdatum->SetAccess(scanned ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED);
  return OS_STS_SUCCESS;
}

bool PrintOnImagePositionSupported(const char* a_szKey) { return HasKey("printonimage") && HasRangeKeys(a_szKey); }

EOSSTS CounterLengthTest(CDbRange* a_pdbrange, int a_iWindow, int a_iValue, const char* a_szMessage) {
  // This early success also skips the range check at the end.
  if (PrintingSkipDecides() || Db()->TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  bool printing = Db()->IsPhysicalPrintingEnabled() || Db()->IsDigitalPrintingEnabled();
  if (printing && Db()->Find(DB_ID_PRINTERINDEXDIGITS)) {
    char digits[32];
    snprintf(digits, sizeof digits, "%ld", (long)a_iValue);
    // The counter is measured by its printed length: 1000 takes 4 characters and is refused when 3
    // digits are set, while 999 passes. A minus sign would count as a character too.
    if ((long)strlen(digits) > Current(DB_ID_PRINTERINDEXDIGITS)) {
      OSLOG(OS_LOG_ERROR, "%s", a_szMessage);
      Db()->SetLastPrinterError("E_EXCEEDSMAXIMUMDIGITS");
      return (EOSSTS)DB_STS_BADVALUE;
    }
  }
  return a_pdbrange->CDbRange::Validate(a_iWindow, a_iValue);
}

// Checks the message on its own first, then together with everything else that is printed.
EOSSTS MessageValidate(CDbString* a_pdbstring, int a_iWindow, const char* a_szValue, int a_iIndex) {
  EOSSTS result = OS_STS_SUCCESS;
  if (PrintingGuardDecides(&result)) return result;
  result = a_pdbstring->CDbString::Validate(a_iWindow, a_szValue);
  if (result != OS_STS_SUCCESS) {
    unsigned long max = a_pdbstring->GetSizetMaxString();
    // The base check can fail for other reasons, so the length error is recorded only if the text
    // really is too long. Length is counted in UTF-8 characters, not bytes.
    if (a_szValue && COsString::SUtf8Len(a_szValue) > max) {
      OSLOG(OS_LOG_ERROR, "Length would exceed maximum allowed %d characters by message.", (int)max);
      Db()->SetLastPrinterError("E_EXCEEDSMAXIMUM");
    }
    return result;
  }
  PrintInputs inputs = StoredPrintInputs();
  // The index runs from 0 to 5, one for each message. Marking the entry as present matters,
  // because a message not stored before would otherwise be passed on as null.
  inputs.astrMessage[a_iIndex] = a_szValue;
  inputs.ablMessage[a_iIndex] = true;
  return CheckPrintInputs(inputs);
}

bool PrintingSkipDecides() {
  long skip = 0;
  // A missing configuration entry counts the same as 0: validation is not skipped.
  if (!CfgNumber(OS_CFGSECTION_MAIN, OS_CFGTAG_SKIPIAVALIDATION, &skip) || skip == 0) return false;
  // Even with the skip configured, it applies only while a host command or the GUI dispatcher is
  // at work.
  return Db()->TestDbState(DB_STATE_HOSTCOMMAND) || Db()->TestDbState(DB_STATE_GUIDISPATCHER);
}

// True means the result is final and the caller returns it; false means the caller has to
// validate.
bool PrintingGuardDecides(EOSSTS* a_peosstsResult) {
  *a_peosstsResult = OS_STS_SUCCESS;
  // These cases come before the support test, so a profile still loads its printer values on a
  // model without printing.
  if (PrintingSkipDecides() || Db()->TestDbState(DB_STATE_PROFILELOAD)) return true;
  if (PrintingConfigured()) return false;
  OSLOG(OS_LOG_PROGRAM, "Printing is not supported");
  *a_peosstsResult = (EOSSTS)DB_STS_FAIL;
  return true;
}

PrintInputs StoredPrintInputs() {
  PrintInputs inputs;
  bool present = false;
  inputs.strTemplate = Text(DB_ID_PRINTERWRITESEQUENCESTRING, &present);
  inputs.lSeparator = Current(DB_ID_PRINTERDATEDELIMITER);
  inputs.lDateFormat = Current(DB_ID_PRINTERDATEFORMAT);
  inputs.lCounter = Current(DB_ID_PRINTERINDEX);
  inputs.lCounterDigits = Current(DB_ID_PRINTERINDEXDIGITS);
  inputs.lCounterFormat = Current(DB_ID_PRINTERINDEXFORMAT);
  // Unsupported settings get fixed substitutes instead of being read: 0 for the time format, 1 for
  // the document count and 0 for the sheet count.
  inputs.lTimeFormat = CurrentOr(DB_ID_PRINTERTIMEFORMAT, 0);
  inputs.lDocumentCount = CurrentOr(DB_ID_INDEXINGDOCUMENT, 1);
  inputs.lSheetCount = CurrentOr(DB_ID_INDEXINGSHEET, 0);
  for (int i = 0; i < 6; i++)
    inputs.astrMessage[i] = Text((EDBID)(DB_ID_PRINTERWRITESEQUENCEMESSAGE1 + i), &inputs.ablMessage[i]);
  // The four fields are reached by adding 0 to 3 to the first id, so those ids must stay
  // consecutive, as must the six message ids above.
  for (int i = 0; i < 4; i++) inputs.astrField[i] = Text((EDBID)(DB_ID_IMAGEADDRESS_A + i), &inputs.ablField[i]);
  return inputs;
}

EOSSTS CheckPrintInputs(PrintInputs& a_inputs) {
  // The built strings are scratch output and are dropped on return; only the status matters.
  char out[4][512];
  // The call takes the template through a writable pointer, so it gets a copy and the caller's
  // inputs keep theirs.
  std::string tmpl = a_inputs.strTemplate;
  const std::string* m = a_inputs.astrMessage;
  const bool* mp = a_inputs.ablMessage;
  const std::string* f = a_inputs.astrField;
  const bool* fp = a_inputs.ablField;
  return (EOSSTS)Db()->ConstructPrinterStrings(
      out, &tmpl[0], a_inputs.lSeparator, a_inputs.lDateFormat, a_inputs.lCounter, a_inputs.lCounterDigits,
      a_inputs.lCounterFormat, a_inputs.lTimeFormat, a_inputs.lDocumentCount, a_inputs.lSheetCount,
      Optional(m[0], mp[0]), Optional(m[1], mp[1]), Optional(m[2], mp[2]), Optional(m[3], mp[3]),
      Optional(m[4], mp[4]), Optional(m[5], mp[5]), Optional(f[0], fp[0]), Optional(f[1], fp[1]),
      Optional(f[2], fp[2]), Optional(f[3], fp[3]));
}

// The member pointer picks the number to replace, so one function serves all the long entries:
// with lCounter and 500, the stored settings are tested as if the counter were 500.
EOSSTS CheckPrintNumber(long PrintInputs::*a_plNumber, long a_lValue) {
  PrintInputs inputs = StoredPrintInputs();
  inputs.*a_plNumber = a_lValue;
  return CheckPrintInputs(inputs);
}

}  // namespace dbrule
