// The rules the printer settings share: they exist only with printing, take
// their access from the printing state, follow the settings that change it,
// and accept a value only when the print strings it would give are sound.
#ifndef DB_RULE_PRINTER_H
#define DB_RULE_PRINTER_H

#include <string>

#include "db/db_cdbdatum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"

namespace dbrule {

// Whether the model prints at all (imprinter or print on image).
bool PrintingConfigured();

// Unsupported unless the model prints.
EOSSTS PrintingPresent(CDbDatum* a_pdbdatum);

// The access of a printer setting from the printing state.
EOSSTS PrinterAccess(CDbDatum* a_pdbdatum);

// The printer follow-up of a change pass: a new indexing format is handled
// here; true when the setting must take its access again.
bool PrinterFollowUp(CDbDatum* a_pdbdatum);

// Whether the setting that started the pass re-decides printer accesses
// (input document, paper source, imprinter, print test, print on image).
bool PrinterAccessTrigger();

// A printing switch follows a new indexing format (never while a profile
// is being applied).
EOSSTS SwitchWithIndexingFormat(CDbDatum* a_pdbdatum);

// A print-on-image switch is usable while its side is scanned.
EOSSTS PrintOnImageAccess(CDbDatum* a_pdbdatum, int a_iOneSided);

// A print-on-image position needs print on image and both ends of its
// range.
bool PrintOnImagePositionSupported(const char* a_szKey);

// The counter and its reset value must fit the counter's width while
// printing is on; a_szMessage is logged when they do not.
EOSSTS CounterLengthTest(CDbRange* a_pdbrange, int a_iWindow, int a_iValue, const char* a_szMessage);

// A print-string message (index 0 to 5): its own length, then the print
// strings with it.
EOSSTS MessageValidate(CDbString* a_pdbstring, int a_iWindow, const char* a_szValue, int a_iIndex);

// The first steps of every printer validation: true when they decide,
// with the result.  A configured skip for host and GUI values, a profile
// being applied and a model without printing decide at once.
bool PrintingGuardDecides(EOSSTS* a_peosstsResult);
// Only the configured skip (host and GUI values).
bool PrintingSkipDecides();

// What the print strings are built from: the stored settings, where a
// validation puts the proposed value in place of its own.
struct PrintInputs {
  std::string strTemplate;
  long lSeparator;
  long lDateFormat;
  long lCounter;
  long lCounterDigits;
  long lCounterFormat;
  long lTimeFormat;
  long lDocumentCount;
  long lSheetCount;
  std::string astrMessage[6];
  bool ablMessage[6];
  std::string astrField[4];
  bool ablField[4];
};
PrintInputs StoredPrintInputs();

// 0 when every print string the inputs give is well formed and short
// enough, 4 otherwise.
EOSSTS CheckPrintInputs(PrintInputs& a_inputs);

// The check with one number of the inputs proposed in place of the
// stored one.
EOSSTS CheckPrintNumber(long PrintInputs::*a_plNumber, long a_lValue);

}  // namespace dbrule

#endif
