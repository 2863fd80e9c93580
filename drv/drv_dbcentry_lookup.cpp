// The LOOKUP compiler: the setting dictionary from "lookup.dbc", one line
// of single-letter elements behind a header of three six-digit numbers.
#include <cstdio>
#include <cstring>

#include "drv/drv_dbcentry.h"
#include "os/os_coslog.h"

namespace {

// The template mirrors the nesting of the source and ties elements to the CDbc callbacks that run
// on entering or leaving them. The path decides, not the name: an lx goes to EnterTwainLexicon
// under tw but to EnterLexiconIdEnum under en.
const char kLookupTemplate[] =
    "<lookup_dbc enter='this.EnterLookup' exit='this.ExitLookup'>"
    "<item enter='this.EnterLookupItem' exit='this.ExitLookupItem'>"
    "<db><id enter='this.EnterDbId'/></db>"
    "<lx><id enter='this.EnterLexiconId'/></lx>"
    "<tw><grp enter='this.EnterTwainGroup'/><lx enter='this.EnterTwainLexicon'/></tw>"
    "<en enter='this.EnterEnum' exit='this.ExitEnum'>"
    "<db enter='this.EnterDbIdEnum'/><lx enter='this.EnterLexiconIdEnum'/></en>"
    "</item></lookup_dbc>";

// One bit for each required element, 1 + 2 + 4 + 8 = 15. An item without the lx of its tw ends at
// 1 + 2 + 8 = 11, and ExitLookupItem refuses it as 0xb.
enum : unsigned int { FIELD_ID = 1, FIELD_LEXICON = 2, FIELD_TWAINLEXICON = 4, FIELD_GROUP = 8, FIELD_ALL = 15 };

// The cast is unchecked, so this template must be dispatched with a LookupRecord as its argument.
LookupRecord* Record(OsXmlCallback* a_p) { return static_cast<LookupRecord*>(a_p->pvArg); }

}  // namespace

EOSSTS CDbc::CompileLookup() {
  return CompileWithRecord<LookupRecord>("lookup.dbc", "lookup.edres", nullptr, nullptr, kLookupTemplate, false);
}

EOSSTS CDbc::EnterLookup(OsXmlCallback* a_p) {
  // Both numbers start at -1 and so end as the index of the last entry: three items give 2, no
  // item leaves -1.
  Record(a_p)->iRecords = Record(a_p)->iEnums = -1;
  m_ulItemFields = 0;
  m_iEnumDb = m_iEnumLx = 0;
  // The precision 6 cuts "@1111111111" to "@11111", the width that OutPatchPlaceholders later
  // overwrites.
  return Outf("<lookup bytes='%.*s' records='%.*s' enums='%.*s'>", 6, "@1111111111", 6, "@2222222222", 6,
              "@3333333333");
}

EOSSTS CDbc::EnterLookupItem(OsXmlCallback*) {
  // Without this reset, bits left by the previous item would hide a field missing from this one.
  m_ulItemFields = 0;
  m_iEnumDb = m_iEnumLx = 0;
  return OS_STS_SUCCESS;
}

// "<tag>" + the value of a name in "%x", empty when the table lacks it.
static EOSSTS OutValue(CDbc* a_pdbc, const char* a_szTag, const char* a_szName, const char* a_szMiss) {
  int value = 0;
  const bool found = a_pdbc->LookupFind(a_szName, &value);
  // A miss does not stop the pass: it is counted, an empty element is written, and CompilePass
  // refuses the output at the end.
  if (!found && a_szMiss) a_pdbc->Unrecognized(a_szMiss, a_szName);
  return found ? a_pdbc->Outf("<%s>%x</%s>", a_szTag, (unsigned int)value, a_szTag)
               : a_pdbc->Outf("<%s></%s>", a_szTag, a_szTag);
}

EOSSTS CDbc::EnterDbId(OsXmlCallback* a_p) {
  if (!a_p->szContent[0]) {
    OSLOG(OS_LOG_PROGRAM, "Every item must have an EDBID value...");
    return OS_STS_FAIL;
  }
  m_ulItemFields |= FIELD_ID;
  ++Record(a_p)->iRecords;
  EOSSTS sts = Out("<a>");
  if (sts == OS_STS_SUCCESS) sts = Out(a_p->szContent);
  if (sts == OS_STS_SUCCESS) sts = Out("</a>");
  return sts == OS_STS_SUCCESS ? OutValue(this, "b", a_p->szContent, "\r\nUnrecognized edbid: <%s>") : sts;
}

// "<tag>" + the content as it stands + "</tag>".
static EOSSTS OutText(CDbc* a_pdbc, const char* a_szTag, const char* a_szText) {
  EOSSTS sts = a_pdbc->Outf("<%s>", a_szTag);
  // The content goes through Out because Outf refuses pieces of 256 bytes or more.
  if (sts == OS_STS_SUCCESS) sts = a_pdbc->Out(a_szText);
  return sts == OS_STS_SUCCESS ? a_pdbc->Outf("</%s>", a_szTag) : sts;
}

EOSSTS CDbc::EnterLexiconId(OsXmlCallback* a_p) {
  m_ulItemFields |= FIELD_LEXICON;
  return OutText(this, "c", a_p->szContent);
}

EOSSTS CDbc::EnterTwainGroup(OsXmlCallback* a_p) {
  if (!a_p->szContent[0]) {
    OSLOG(OS_LOG_PROGRAM, "Item must have a group...");
    return OS_STS_FAIL;
  }
  m_ulItemFields |= FIELD_GROUP;
  return OutValue(this, "k", a_p->szContent, "\r\nUnrecognized TWAIN conversion: %s");
}

EOSSTS CDbc::EnterTwainLexicon(OsXmlCallback* a_p) {
  m_ulItemFields |= FIELD_TWAINLEXICON;
  return OutText(this, "l", a_p->szContent);
}

EOSSTS CDbc::EnterEnum(OsXmlCallback*) { return Out("<Z>"); }

EOSSTS CDbc::ExitEnum(OsXmlCallback*) { return Out("</Z>"); }

EOSSTS CDbc::EnterDbIdEnum(OsXmlCallback* a_p) {
  ++m_iEnumDb;
  // iEnums runs on through the whole source, while m_iEnumDb starts again with each item.
  ++Record(a_p)->iEnums;
  EOSSTS sts = OutText(this, "l", a_p->szContent);
  if (sts != OS_STS_SUCCESS) return sts;
  // An empty enumeration value is allowed: it gives an empty element and is not counted as
  // unrecognized.
  return OutValue(this, "m", a_p->szContent, a_p->szContent[0] ? "\r\nUnrecognized edbid enumeration: %s" : nullptr);
}

EOSSTS CDbc::EnterLexiconIdEnum(OsXmlCallback* a_p) {
  ++m_iEnumLx;
  return OutText(this, "n", a_p->szContent);
}

EOSSTS CDbc::ExitLookupItem(OsXmlCallback*) {
  if (m_ulItemFields != FIELD_ALL) {
    OSLOG(OS_LOG_PROGRAM, "Missing field...0x%0x", m_ulItemFields);
    return OS_STS_FAIL;
  }
  // Each db of the enumeration needs its lx; only the numbers are compared, not the order.
  if (m_iEnumDb != m_iEnumLx) {
    OSLOG(OS_LOG_PROGRAM, "Mismatch of db/lx fields in enum...%d %d", m_iEnumDb, m_iEnumLx);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::ExitLookup(OsXmlCallback* a_p) {
  // The closing tag comes before the patching, because the byte count in the header covers it too.
  EOSSTS sts = Out("</lookup>");
  return sts == OS_STS_SUCCESS ? OutPatchPlaceholders(Record(a_p)->iRecords, Record(a_p)->iEnums) : sts;
}
