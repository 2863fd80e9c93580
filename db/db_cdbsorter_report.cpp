// The report elements the features' report forms are built from, and the
// display orders of the enumerated sorting values.
#include <cstdio>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbsorter.h"
#include "db/db_cdbsorter_guard.h"
#include "db/db_cdbsortrange.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sorttext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

// Writes single settings as XML report elements: an enumerated value with its choices, a number
// with its range, or plain text. The forms ending in Into append to a text the caller is building,
// and return false with nothing written when the value is missing or a changes report meets an
// unmodified one. Both enumerated forms end in WriteEnumReport, which picks the configuration, the
// order and the values to list. The forms returning char* take the database lock and run the same
// code into a new text. m_ireporttype steers them and must be set before the call.
const SorterUIOrder s_sortBarcodeTypeUI[] = {{"codabar"}, {"code128"}, {"code3of9"}, {"ean13"}, {"ean8"},
                                             {"interleaved2of5"}, {"upca"}, {"upce"}, {"pdf417"}, {"qrcode"},
                                             {"any1d"}, {"nonedetected"}, {""}};
// A table gives only the order: WriteEnumReport lists a row when the configuration also knows the
// name, and a configured value with no row here is not listed at all. The nameless last row ends
// the loop, so new names go before it.
const SorterUIOrder s_sortBarcodeSideUI[] = {{"bothsides"}, {"front"}, {"rear"}, {""}};
const SorterUIOrder s_sortBarcodeCompareModeUI[] = {{"none"}, {"number"}, {"string"}, {""}};
const SorterUIOrder s_sortBarcodeCompareModeNumberUI[] = {{"equal"}, {"notequal"}, {"lessthan"}, {"greaterthan"},
                                                          {"lessthanequal"}, {"greaterthanequal"}, {""}};
const SorterUIOrder s_sortBarcodeCompareModeStringUI[] = {{"equal"}, {"notequal"}, {"contains"}, {"startswith"},
                                                          {"notstartwith"}, {"endswith"}, {"notendwith"}, {""}};
const SorterUIOrder s_sortBarcodeLengthModeUI[] = {{"any"}, {"equal"}, {"notequal"}, {"lessthan"},
                                                   {"greaterthan"}, {"between"}, {""}};
const SorterUIOrder s_sortBarcodeSearchModeUI[] = {{"horizontal"}, {"vertical"}, {"horizontalandvertical"}, {""}};
const SorterUIOrder s_sortBarcodeSearchAreaUI[] = {{"entiredocument"}, {"partialdocument"}, {""}};
const SorterUIOrder s_sortBarcodePaperDestinationUI[] = {{"uppertray"}, {"lowertray"}, {"rearexit"}, {""}};
const SorterUIOrder s_sortBarcodeFollowingModeUI[] = {{"none"}, {"some"}, {"between"}, {"all"}, {""}};
const SorterUIOrder s_sortBarcodeFollowingPaperDestinationUI[] = {{"uppertray"}, {"lowertray"}, {"rearexit"}, {""}};
const SorterUIOrder s_sortMultifeedPaperDestinationUI[] = {{"uppertray"}, {"lowertray"}, {"rearexit"}, {""}};
const SorterUIOrder s_sortPatchTypeUI[] = {{"patchtransfer"}, {"patchtype1"}, {"patchtype2"}, {"patchtype3"},
                                           {"patchtype4"}, {"patchtype6"}, {"patchtype10"}, {"patchtype11"},
                                           {"patchtype12"}, {"patchtype13"}, {"patchtype14"}, {"patchtype15"},
                                           {"all"}, {""}};
const SorterUIOrder s_sortPatchPaperDestinationUI[] = {{"uppertray"}, {"lowertray"}, {"rearexit"}, {""}};
const SorterUIOrder s_sortPatchFollowingModeUI[] = {{"none"}, {"some"}, {"between"}, {"all"}, {""}};
const SorterUIOrder s_sortPatchFollowingPaperDestinationUI[] = {{"uppertray"}, {"lowertray"}, {"rearexit"}, {""}};
const SorterUIOrder s_sortSizePaperDestinationUI[] = {{"uppertray"}, {"lowertray"}, {"rearexit"}, {""}};
const SorterUIOrder s_sortSizeLengthModeUI[] = {{"lessthan"}, {"greaterthan"}, {"between"}, {""}};

bool CDbSorter::ReportEnumInto(SortText* a_ptext, const char* a_szId, CDbSortString* a_pvalue, const char* a_szKey,
                               bool a_blDatabase, EDBCONFIGTARGET a_etarget, const SorterUIOrder* a_porder) {
  if (!a_pvalue || !a_szId) return false;
  // The modified flag alone decides this, not a comparison of texts, so a value whose access
  // changed must be flagged too, as SetSortMultifeedEnable does for the paper destination.
  if (m_ireporttype == SORTER_REPORT_CHANGES && !a_pvalue->IsModified()) return false;
  const char* current = a_pvalue->GetCurrentString();
  return WriteEnumReport(a_ptext, a_szId, a_pvalue->GetAccess(), current ? current : "", a_szKey, a_blDatabase,
                         a_etarget, a_porder, nullptr, nullptr);
}

// Reports a setting of one rule where other rules may hold some of the values: a_pfnInUse answers
// that for the rule in a_pvRule. The value reported may differ from the one a_pvalue stores, which
// stays unchanged; a_preported, when given, receives the value chosen.
bool CDbSorter::ReportRuleEnumInto(SortText* a_ptext, const char* a_szId, CDbSortString* a_pvalue,
                                   const SorterUIOrder* a_porder, SortValueInUse a_pfnInUse, const void* a_pvRule,
                                   const char* a_szMissing, std::string* a_preported) {
  if (!a_pvalue || !a_szId) return false;
  if (m_ireporttype == SORTER_REPORT_CHANGES && !a_pvalue->IsModified()) return false;
  const char* current = a_pvalue->GetCurrentString();
  // Say the rule has patchtype1, other rules hold patchtype1 and patchtype2, and the scanner lists
  // patchtype1, patchtype2, patchtype3 in that order: the walk passes the first two and patchtype3
  // is reported.
  if (current && a_pfnInUse && a_pfnInUse(a_pvRule, current)) {
    // Another rule holds the value: the first free one of the scanner's
    // list is offered in its place.
    const char* value = m_psorterconfig ? m_psorterconfig->EnumGetFirst(a_szId, DB_CONFIG_TARGET_SCANNER) : nullptr;
    while (value && a_pfnInUse(a_pvRule, value)) value = m_psorterconfig->EnumGetNext(a_szId, value, DB_CONFIG_TARGET_SCANNER);
    // Null when there is no sorter configuration or every listed value is taken; the test below
    // then ends the report.
    current = value;
  }
  // Tested before the first write, so a_ptext is left as it was and a_preported keeps its old
  // content.
  if (!current) {
    OSLOG(OS_LOG_ERROR, "%s", a_szMissing);
    return false;
  }
  if (a_preported) *a_preported = current;
  // The in-use test goes along, so the list leaves out the values other rules hold and agrees with
  // the current value chosen above.
  return WriteEnumReport(a_ptext, a_szId, a_pvalue->GetAccess(), current, nullptr, false, DB_CONFIG_TARGET_SCANNER,
                         a_porder, a_pfnInUse, a_pvRule);
}

bool CDbSorter::WriteEnumReport(SortText* a_ptext, const char* a_szId, EDBACCESS a_eaccess, const char* a_szCurrent,
                                const char* a_szKey, bool a_blDatabase, EDBCONFIGTARGET a_etarget,
                                const SorterUIOrder* a_porder, SortValueInUse a_pfnInUse, const void* a_pvRule) {
  // Database settings are looked up in the database's configuration, the others in the sorter's.
  // With no configuration at hand the element is still written, with an empty list.
  CDbConfig* store = a_blDatabase ? (m_pdatabase ? m_pdatabase->GetDbConfig() : nullptr) : m_psorterconfig;
  const char* key = a_szKey ? a_szKey : a_szId;
  const size_t mark = a_ptext->Mark();
  // The current value is the host's or the GUI's text as it was stored;
  // the listed values are the scanner's: each is written as a value.
  a_ptext->Catf("\t<reportenum>\n\t\t<id>%s</id>\n\t\t<access>%s</access>\n", a_szId,
                CDatabase::GetAccessTag(a_eaccess));
  a_ptext->Element("\t\t", "valuecurrent", a_szCurrent);
  a_ptext->Cat("\t\t<enumitemlist>\n");
  auto item = [&](const char* a_szValue) {
    if (a_pfnInUse && a_pfnInUse(a_pvRule, a_szValue)) return;
    char label[64];
    // The label is built from the id even when a_szKey names the list:
    // sortmultifeedpaperdestination and uppertray give sortmultifeedpaperdestination_uppertray, 39
    // characters, and a database setting gets enum_ in front. The buffer holds 63 characters, so a
    // longer label would be looked up shortened.
    snprintf(label, sizeof label, a_blDatabase ? "enum_%s_%s" : "%s_%s", a_szId, a_szValue);
    const char* text = m_pdatabase ? m_pdatabase->LabelGet(label, "???", -1) : "???";
    a_ptext->Cat("\t\t\t<enumitem>\n");
    a_ptext->Element("\t\t\t\t", "value", a_szValue);
    a_ptext->Cat("\t\t\t\t<text>");
    a_ptext->Cdata(text ? text : "???");
    a_ptext->Cat("</text>\n\t\t\t</enumitem>\n");
  };
  if (store && a_porder) {
    for (const SorterUIOrder* row = a_porder; row->szName[0]; row++)
      if (store->EnumExists(key, row->szName, a_etarget)) item(row->szName);
  } else if (store) {
    // Without a table the values come in the configuration's own order; EnumGetNext goes on from
    // the value just handled.
    for (const char* value = store->EnumGetFirst(key, a_etarget); value;
         value = store->EnumGetNext(key, value, a_etarget))
      item(value);
  }
  a_ptext->Cat("\t\t</enumitemlist>\n\t</reportenum>\n");
  return a_ptext->End(mark);
}

bool CDbSorter::ReportRangeInto(SortText* a_ptext, const char* a_szId, CDbSortRange* a_pvalue) {
  if (!a_pvalue || !a_szId) return false;
  if (m_ireporttype == SORTER_REPORT_CHANGES && !a_pvalue->IsModified()) return false;
  const size_t mark = a_ptext->Mark();
  a_ptext->Catf("\t<reportrange>\n\t\t<id>%s</id>\n\t\t<access>%s</access>\n\t\t<valuecurrent>%d</valuecurrent>\n"
                "\t\t<range>\n\t\t\t<rangemin>%d</rangemin>\n\t\t\t<rangemax>%d</rangemax>\n"
                "\t\t\t<rangestep>%d</rangestep>\n\t\t</range>\n\t</reportrange>\n",
                a_szId, CDatabase::GetAccessTag(a_pvalue->GetAccess()), a_pvalue->GetCurrent(), a_pvalue->GetMin(),
                a_pvalue->GetMax(), a_pvalue->GetStep());
  return a_ptext->End(mark);
}

bool CDbSorter::ReportStringInto(SortText* a_ptext, const char* a_szId, CDbSortString* a_pvalue) {
  if (!a_pvalue || !a_szId) return false;
  if (m_ireporttype == SORTER_REPORT_CHANGES && !a_pvalue->IsModified()) return false;
  const char* current = a_pvalue->GetCurrentString();
  const size_t mark = a_ptext->Mark();
  a_ptext->Catf("\t<reportstring>\n\t\t<id>%s</id>\n\t\t<access>%s</access>\n\t\t<valuecurrent>", a_szId,
                CDatabase::GetAccessTag(a_pvalue->GetAccess()));
  // A string setting can hold characters that XML reads as markup, so it goes through Cdata and
  // not into the format above.
  a_ptext->Cdata(current ? current : "");
  a_ptext->Cat("</valuecurrent>\n\t</reportstring>\n");
  return a_ptext->End(mark);
}

char* CDbSorter::ReportEnum(const char* a_szId, CDbSortString* a_pvalue, const char* a_szKey, bool a_blDatabase,
                            EDBCONFIGTARGET a_etarget, const SorterUIOrder* a_porder) {
  // Held until the text is built, because the lambda runs inside SortNewText. The Into forms take
  // no lock themselves; as the lock is recursive, a caller already holding it may call this.
  CDbSorterGuard guard(m_pdatabase);
  return SortNewText([&](SortText* a_ptext) {
    return ReportEnumInto(a_ptext, a_szId, a_pvalue, a_szKey, a_blDatabase, a_etarget, a_porder);
  });
}

char* CDbSorter::ReportRange(const char* a_szId, CDbSortRange* a_pvalue) {
  CDbSorterGuard guard(m_pdatabase);
  return SortNewText([&](SortText* a_ptext) { return ReportRangeInto(a_ptext, a_szId, a_pvalue); });
}

char* CDbSorter::ReportString(const char* a_szId, CDbSortString* a_pvalue) {
  CDbSorterGuard guard(m_pdatabase);
  return SortNewText([&](SortText* a_ptext) { return ReportStringInto(a_ptext, a_szId, a_pvalue); });
}
