/*
 * Turns the text of configuration elements into stored values, mostly through one-line DP_CONFIG
 * entries that hand DpApply a form, a setting id and, for words, a table. The tables map the
 * device's words to the settings' numbers. Elements that do not fit this pattern have handlers of
 * their own: model and wire are each written to two places, the serial number and the first-scan
 * meter go to shared helpers, and paper detection is forced in. No state passes from one handler
 * to the next, and those that look up the database themselves return success when there is none.
 */
#include "dev/dp/dp_creportconfig.h"

#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"

namespace {

// DpApply gets a table as a bare pointer with no row count, so the null word in the last row has
// to mark its end. New rows go before it. The word "special" gives 2.
const DpWordValue s_aFeederMode[] = {{"normal", 1}, {"special", 2}, {nullptr, 0}};
// The word "endofjob" is 3 here but 2 in the multifeed and paper-jam tables, so these tables
// cannot be merged although their words overlap.
const DpWordValue s_aTimeoutResponse[] = {{"stopfeeder", 1}, {"waitforpaper", 2}, {"endofjob", 3}, {nullptr, 0}};
const DpWordValue s_aBackground[] = {{"black", 1}, {"white", 2}, {nullptr, 0}};
// A number has meaning only with its own setting: "normal" is 3 here and 1 in s_aFeederMode.
const DpWordValue s_aProtection[] = {{"none", 1}, {"minimum", 2}, {"normal", 3}, {"maximum", 4}, {nullptr, 0}};
// The numbers are not grouped by word: the "endofjob" responses hold 2, 3, 6 and 7, the
// "stopfeeder" ones 4, 5 and 8. Sorting the rows is harmless, renumbering them is not.
const DpWordValue s_aMultifeedResponse[] = {{"continue", 1},
                                            {"endofjob", 2},
                                            {"endofjobleavepaper", 3},
                                            {"stopfeeder", 4},
                                            {"stopfeederleavepaper", 5},
                                            {"endofjobgenerateimage", 6},
                                            {"endofjobholdpaperatexit", 7},
                                            {"stopfeederholdpaperatexit", 8},
                                            {"interactiveholdpaperatexit", 9},
                                            {nullptr, 0}};
const DpWordValue s_aSensitivity[] = {{"none", 1}, {"low", 2}, {"medium", 3}, {"high", 4}, {nullptr, 0}};
// There is no "waitforpaper" row, so "endofjob" moves up to 2. Used for the transport timeout,
// this table would turn "endofjob" into that setting's "waitforpaper".
const DpWordValue s_aPaperJamResponse[] = {{"stopfeeder", 1}, {"endofjob", 2}, {nullptr, 0}};
// The device names only the feeder and the flatbed of the setting's sources.
const DpWordValue s_aPaperSource[] = {{"adf", 2}, {"flatbed", 3}, {nullptr, 0}};
// The values skip 3: "sameside" is 4 although it is the third row. Take the number from the row,
// not from its position.
const DpWordValue s_aToggleMode[] = {{"none", 1}, {"bothsides", 2}, {"sameside", 4}, {"detectonly", 5}, {nullptr, 0}};
// Patchtype10 to Patchtype15 share this table, so a changed row affects all six settings.
const DpWordValue s_aPatchType[] = {
    {"none", 1}, {"multifeedoffonesheet", 2}, {"multifeedoffbetween", 3}, {"endjob", 4}, {nullptr, 0}};
// "none" (1) and "blank" (5) are separate values.
const DpWordValue s_aDateDelimiter[] = {{"none", 1},   {"forwardslash", 2}, {"hyphen", 3},
                                        {"period", 4}, {"blank", 5},        {nullptr, 0}};
// Each format with a four-digit year comes right before its two-digit form, as "mmddyyyy" 1 and
// "mmddyy" 2. The lone "ddd" at 7 breaks the pairing, so "yyyyddd" is 8.
const DpWordValue s_aDateFormat[] = {{"mmddyyyy", 1}, {"mmddyy", 2}, {"ddmmyyyy", 3}, {"ddmmyy", 4}, {"yyyymmdd", 5},
                                     {"yymmdd", 6},   {"ddd", 7},    {"yyyyddd", 8},  {"yyddd", 9},  {nullptr, 0}};
// The device reports four of the setting's fonts.
const DpWordValue s_aFont[] = {{"largecomic", 1}, {"largecine", 2}, {"smallcomic", 5}, {"smallcine", 6}, {nullptr, 0}};
const DpWordValue s_aIndexFormat[] = {
    {"compressleadingzeros", 1}, {"displayleadingzeros", 2}, {"suppressleadingzeros", 3}, {nullptr, 0}};
// The value is not the patch number: "patchtype3" gives 5, and only "patchtype6" happens to match
// its own 6.
const DpWordValue s_aIndexIncrement[] = {{"everysheet", 1}, {"patchtransfer", 2}, {"patchtype1", 3}, {"patchtype2", 4},
                                         {"patchtype3", 5}, {"patchtype6", 6},    {nullptr, 0}};
// Differs from s_aIndexIncrement only in the first row, where 1 is "never" instead of
// "everysheet". With the two swapped, the patch words would still convert and only that first word
// would be lost.
const DpWordValue s_aIndexReset[] = {{"never", 1},      {"patchtransfer", 2}, {"patchtype1", 3}, {"patchtype2", 4},
                                     {"patchtype3", 5}, {"patchtype6", 6},    {nullptr, 0}};
// Three groups of three, each in the order hhmm, hhmmss, hhmmssxx: the "24" words are 1 to 3, the
// "12" words 4 to 6 and the "tt" words 7 to 9. So "hhmmss12" is 5.
const DpWordValue s_aTimeFormat[] = {{"hhmm24", 1},     {"hhmmss24", 2},   {"hhmmssxx24", 3}, {"hhmm12", 4},
                                     {"hhmmss12", 5},   {"hhmmssxx12", 6}, {"hhmmtt", 7},     {"hhmmsstt", 8},
                                     {"hhmmssxxtt", 9}, {nullptr, 0}};

}  // namespace

// Defines the whole handler for an element that maps to one setting. DP_CONFIG(Adfhandling, ...)
// becomes EnterReportconfigAdfhandling, which calls DpApply with DP_FORM_WORD, DB_ID_FEEDERMODE
// and s_aFeederMode, and passes its status back. The word forms need a table; number and text
// forms take nullptr. The name must also stand in DP_REPORTCONFIG_ELEMENTS, because a member the
// class does not declare will not compile.
#define DP_CONFIG(name, form, id, words)                                           \
  EOSSTS CReportConfig::EnterReportconfig##name(OsXmlCallback* a_posxmlcallback) { \
    return DpApply(a_posxmlcallback, form, id, words);                             \
  }                                                                                \
  DP_TWIN(CReportConfig, EnterReportconfig##name)

// Nothing has to be set up or closed around the elements, since each one writes its own value as
// it comes.
DP_ACCEPT(CReportConfig, EnterReportconfig)
DP_ACCEPT(CReportConfig, ExitReportconfig)

DP_ACCEPT(CReportConfig, EnterReportconfigVendor)
// The model and the wire belong to the current half.
EOSSTS CReportConfig::EnterReportconfigModel(OsXmlCallback* a_posxmlcallback) {
  // Without a database there is nowhere to write, and success is returned so that this element
  // does not fail the parse.
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  // The same text goes to two places: the model-configuration key and the database's own model
  // name. Both are addressed through the database's present state, so the half must already be
  // chosen when this element arrives.
  database->ConfigSetString("model", DpContent(a_posxmlcallback), DpHalfTarget(database));
  database->SetModelName(database->GetFirmware(), DpContent(a_posxmlcallback));
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportConfig, EnterReportconfigModel)

EOSSTS CReportConfig::EnterReportconfigWire(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  // Follows the model handler: the half's configuration key first, then the database's own wire
  // text. A change to one of these two handlers usually belongs in the other as well.
  database->ConfigSetString("wire", DpContent(a_posxmlcallback), DpHalfTarget(database));
  database->SetWire(database->GetFirmware(), DpContent(a_posxmlcallback));
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportConfig, EnterReportconfigWire)

EOSSTS CReportConfig::EnterReportconfigSerialnumber(OsXmlCallback* a_posxmlcallback) {
  // No form or setting id is given here; the shared helper settles where the number goes.
  return DpSerialNumber(a_posxmlcallback);
}
DP_TWIN(CReportConfig, EnterReportconfigSerialnumber)

DP_CONFIG(Adfautostart, DP_FORM_WORD, DB_ID_TRANSPORTAUTOSTART, g_adpwordvalueTrueFalse)
DP_CONFIG(Adfhandling, DP_FORM_WORD, DB_ID_FEEDERMODE, s_aFeederMode)
DP_CONFIG(Adftimeout, DP_FORM_NUMBER, DB_ID_TRANSPORTTIMEOUT, nullptr)
DP_CONFIG(Adftimeoutresponse, DP_FORM_WORD, DB_ID_TRANSPORTTIMEOUTRESPONSE, s_aTimeoutResponse)
DP_CONFIG(Background, DP_FORM_WORD, DB_ID_BACKGROUND, s_aBackground)
DP_CONFIG(Iascanner, DP_FORM_TEXT, DB_ID_IMAGEADDRESSSCANNER, nullptr)
DP_CONFIG(Imagecount, DP_FORM_NUMBER, DB_ID_XFERCOUNT, nullptr)
DP_CONFIG(Indexingdocument, DP_FORM_FOUNDNUMBER, DB_ID_INDEXINGDOCUMENT, nullptr)
DP_CONFIG(Indexingprintonpatch, DP_FORM_FOUNDWORD, DB_ID_INDEXINGPRINTONPATCH, g_adpwordvalueTrueFalse)
DP_CONFIG(Indexingsheet, DP_FORM_FOUNDNUMBER, DB_ID_INDEXINGSHEET, nullptr)
DP_CONFIG(IntelligentDocumentProtection, DP_FORM_WORD, DB_ID_INTELLIGENTDOCUMENTPROTECTION, s_aProtection)
DP_CONFIG(Lowpowermodetimeout, DP_FORM_NUMBER, DB_ID_ENERGYSTAR, nullptr)
DP_CONFIG(Magnificationfrontx, DP_FORM_DEVICENUMBER, DB_ID_MAGNIFICATIONFRONTX, nullptr)
DP_CONFIG(Magnificationfronty, DP_FORM_DEVICENUMBER, DB_ID_MAGNIFICATIONFRONTY, nullptr)
DP_CONFIG(Magnificationrearx, DP_FORM_DEVICENUMBER, DB_ID_MAGNIFICATIONREARX, nullptr)
DP_CONFIG(Magnificationreary, DP_FORM_DEVICENUMBER, DB_ID_MAGNIFICATIONREARY, nullptr)
EOSSTS CReportConfig::EnterReportconfigMeterfirstscan(OsXmlCallback* a_posxmlcallback) {
  // The other meters are plain DP_FORM_DEVICENUMBER entries; this one goes through a helper of its
  // own, whose status is returned unchanged.
  return DpMeterFirstScan(a_posxmlcallback);
}
DP_TWIN(CReportConfig, EnterReportconfigMeterfirstscan)

DP_CONFIG(Meterlampfront, DP_FORM_DEVICENUMBER, DB_ID_METERLAMPFRONT, nullptr)
DP_CONFIG(Meterlamprear, DP_FORM_DEVICENUMBER, DB_ID_METERLAMPREAR, nullptr)
DP_CONFIG(Meterpagecount, DP_FORM_DEVICENUMBER, DB_ID_METERPAGECOUNT, nullptr)
DP_CONFIG(Meterpower, DP_FORM_DEVICENUMBER, DB_ID_METERPOWER, nullptr)
DP_CONFIG(Meterrearexit, DP_FORM_DEVICENUMBER, DB_ID_METERREAREXIT, nullptr)
DP_CONFIG(Metertransport, DP_FORM_DEVICENUMBER, DB_ID_METERTRANSPORT, nullptr)
DP_CONFIG(Metertray, DP_FORM_DEVICENUMBER, DB_ID_METERTRAY, nullptr)
DP_CONFIG(Multifeedlength, DP_FORM_NUMBER, DB_ID_PAGESIZELIMIT, nullptr)
DP_CONFIG(Multifeedresponse, DP_FORM_WORD, DB_ID_MULTIFEEDRESPONSE, s_aMultifeedResponse)
DP_CONFIG(Multifeedsound, DP_FORM_TEXT, DB_ID_MULTIFEEDSOUND, nullptr)
DP_CONFIG(Multifeeduddssensitivity, DP_FORM_WORD, DB_ID_ULTRASONICSENSITIVITY, s_aSensitivity)
DP_ACCEPT(CReportConfig, EnterReportconfigPaperdetectable)
// Whether paper is in the feeder is the device's own fact: stored forced,
// without the device-update mark.
EOSSTS CReportConfig::EnterReportconfigPaperdetected(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  // A database that lacks this setting is not an error: the element is skipped with success.
  CDbDatum* datum = database->Find(DB_ID_FEEDERLOADED);
  if (!datum) return OS_STS_SUCCESS;
  // The comparison is exact, case included. A word that matches no row leaves the stored value as
  // it was and still returns success.
  for (const DpWordValue* row = g_adpwordvalueTrueFalse; row->szWord; row++)
    if (!strcmp(row->szWord, DpContent(a_posxmlcallback))) database->ForceCurrentLong(datum, row->iValue);
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportConfig, EnterReportconfigPaperdetected)

DP_CONFIG(Paperjamresponse, DP_FORM_WORD, DB_ID_PAPERJAMRESPONSE, s_aPaperJamResponse)
DP_CONFIG(Papersource, DP_FORM_WORD, DB_ID_PAPERSOURCE, s_aPaperSource)
DP_CONFIG(Patchtogglemode, DP_FORM_WORD, DB_ID_TOGGLEPATCH, s_aToggleMode)
DP_ACCEPT(CReportConfig, EnterReportconfigPatchtoggleoutputfront)
DP_ACCEPT(CReportConfig, EnterReportconfigPatchtoggleoutputrear)
DP_CONFIG(Patchtype10, DP_FORM_WORD, DB_ID_PATCHTYPE10, s_aPatchType)
DP_CONFIG(Patchtype11, DP_FORM_WORD, DB_ID_PATCHTYPE11, s_aPatchType)
DP_CONFIG(Patchtype12, DP_FORM_WORD, DB_ID_PATCHTYPE12, s_aPatchType)
DP_CONFIG(Patchtype13, DP_FORM_WORD, DB_ID_PATCHTYPE13, s_aPatchType)
DP_CONFIG(Patchtype14, DP_FORM_WORD, DB_ID_PATCHTYPE14, s_aPatchType)
DP_CONFIG(Patchtype15, DP_FORM_WORD, DB_ID_PATCHTYPE15, s_aPatchType)
DP_CONFIG(Powerofftimeout, DP_FORM_NUMBER, DB_ID_POWEROFFTIMEOUT, nullptr)
DP_CONFIG(Powerofftimeoutenabled, DP_FORM_WORD, DB_ID_POWEROFFTIMEOUTENABLED, g_adpwordvalueTrueFalse)
DP_CONFIG(Printer, DP_FORM_WORD, DB_ID_PRINTERENABLED, g_adpwordvalueTrueFalse)
DP_ACCEPT(CReportConfig, EnterReportconfigPrinterenabled)
DP_CONFIG(Printerdatedelimiter, DP_FORM_WORD, DB_ID_PRINTERDATEDELIMITER, s_aDateDelimiter)
DP_CONFIG(Printerdateformat, DP_FORM_WORD, DB_ID_PRINTERDATEFORMAT, s_aDateFormat)
DP_CONFIG(Printerfont, DP_FORM_WORD, DB_ID_PRINTERFONT, s_aFont)
DP_CONFIG(Printerfontresize, DP_FORM_NUMBER, DB_ID_PRINTERFONTRESIZE, nullptr)
DP_CONFIG(Printerindex, DP_FORM_NUMBER, DB_ID_PRINTERINDEX, nullptr)
DP_CONFIG(Printerindexdigits, DP_FORM_NUMBER, DB_ID_PRINTERINDEXDIGITS, nullptr)
DP_CONFIG(Printerindexformat, DP_FORM_WORD, DB_ID_PRINTERINDEXFORMAT, s_aIndexFormat)
DP_CONFIG(Printerindexincrement, DP_FORM_WORD, DB_ID_PRINTERINDEXINCREMENT, s_aIndexIncrement)
DP_CONFIG(Printerindexreset, DP_FORM_WORD, DB_ID_PRINTERINDEXRESET, s_aIndexReset)
DP_CONFIG(Printerindexresetvalue, DP_FORM_NUMBER, DB_ID_PRINTERINDEXRESETVALUE, nullptr)
DP_CONFIG(Printerposition, DP_FORM_NUMBER, DB_ID_PRINTERPOSITION, nullptr)
DP_CONFIG(Printertimeformat, DP_FORM_WORD, DB_ID_PRINTERTIMEFORMAT, s_aTimeFormat)
DP_CONFIG(Printerwritesequence1, DP_FORM_TEXT, DB_ID_PRINTERWRITESEQUENCESTRING, nullptr)
DP_CONFIG(Printerwritesequencemessage1, DP_FORM_TEXT, DB_ID_PRINTERWRITESEQUENCEMESSAGE1, nullptr)
DP_CONFIG(Printertest, DP_FORM_WORD, DB_ID_PRINTERTEST, g_adpwordvalueTrueFalse)
DP_CONFIG(Printonimagefront, DP_FORM_WORD, DB_ID_PRINTONIMAGEFRONT, g_adpwordvalueTrueFalse)
DP_CONFIG(Printonimagepositionx, DP_FORM_NUMBER, DB_ID_PRINTONIMAGEPOSITIONX, nullptr)
DP_CONFIG(Printonimagepositiony, DP_FORM_NUMBER, DB_ID_PRINTONIMAGEPOSITIONY, nullptr)
DP_CONFIG(Printonimagerear, DP_FORM_WORD, DB_ID_PRINTONIMAGEREAR, g_adpwordvalueTrueFalse)
DP_CONFIG(Countonlymode, DP_FORM_WORD, DB_ID_COUNTONLYMODE, g_adpwordvalueTrueFalse)
DP_ACCEPT(CReportConfig, EnterReportconfigSimulation)
DP_CONFIG(Timedate, DP_FORM_DEVICETEXT, DB_ID_TIMEDATE, nullptr)
DP_CONFIG(Timedateutc, DP_FORM_DEVICETEXT, DB_ID_TIMEDATEUTC, nullptr)
