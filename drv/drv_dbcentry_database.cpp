// The DATABASE compiler: the default profile database from "database.dbc",
// a profile header and one record per enum, range or string setting with
// its values per bin.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "drv/drv_dbcentry.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

// Enum, range and string elements directly under db all go to the same merge handler, so merging
// treats the three kinds of setting alike.
const char kMergeTemplate[] =
    "<db><string enter='this.MergeDbEnterDbId'/><enum enter='this.MergeDbEnterDbId'/>"
    "<range enter='this.MergeDbEnterDbId'/></db>";

// One setting is collected first and written afterwards: entering its element clears the shared
// record, entering a bin selects a slot, the elements inside the bin fill that slot, and leaving
// the setting writes everything out. The element default occurs under all three kinds but has a
// different handler in each: a name to look up for enum, a number for range and plain text for
// string.
const char kDatabaseTemplate[] =
    "<db enter='this.DbEnterDb' exit='this.DbExitDb'>"
    "<header exit='this.DbExitHeader'/>"
    "<enum enter='this.DbEnterContainer' exit='this.DbExitEnum'><bin enter='this.DbEnterBin'>"
    "<access enter='this.DbEnterAccess'/><default enter='this.DbEnterDefault'/>"
    "<defaultenum enter='this.DbEnterDefaultenum'/><currentenum enter='this.DbEnterCurrentenum'/></bin></enum>"
    "<range enter='this.DbEnterContainer' exit='this.DbExitRange'><bin enter='this.DbEnterBin'>"
    "<access enter='this.DbEnterAccess'/><default enter='this.DbEnterDefaultnum'/>"
    "<min enter='this.DbEnterMin'/><max enter='this.DbEnterMax'/><step enter='this.DbEnterStep'/></bin></range>"
    "<string enter='this.DbEnterContainer' exit='this.DbExitString'><bin enter='this.DbEnterBin'>"
    "<access enter='this.DbEnterAccess'/><maxstringsize enter='this.DbEnterMaxstringsize'/>"
    "<default enter='this.DbEnterDefaultString'/></bin></string>"
    "</db>";

// The values index kTags in OutRecord, so the order here and the order of the tags there must
// agree.
enum EContainer { CONTAINER_ENUM, CONTAINER_RANGE, CONTAINER_STRING };

DatabaseRecord* Record(OsXmlCallback* a_p) { return static_cast<DatabaseRecord*>(a_p->pvArg); }

// The index needs no check here, because DbEnterContainer sets iBin to 0 and DbEnterBin stores
// only numbers from 0 to DBC_BINS - 1.
DatabaseBin* CurrentBin(OsXmlCallback* a_p) { return &Record(a_p)->adatabasebin[Record(a_p)->iBin]; }

// Looks the content up into a field; a miss is printed and leaves the field.
void LookupInto(CDbc* a_pdbc, const char* a_szName, unsigned int* a_pu32Field, const char* a_szMiss) {
  int value = 0;
  if (a_pdbc->LookupFind(a_szName, &value))
    *a_pu32Field = (unsigned int)value;
  else
    a_pdbc->Unrecognized(a_szMiss, a_szName);
}

// A list value; a bin holds a fixed number of them and more are refused.
EOSSTS AddListValue(CDbc* a_pdbc, OsXmlCallback* a_p, unsigned int* a_pu32Count, unsigned int* a_au32List,
                    bool a_blLog) {
  int value = 0;
  if (!a_pdbc->LookupFind(a_p->szContent, &value)) {
    a_pdbc->Unrecognized("\r\nUnrecognized enumeration: %s", a_p->szContent);
    if (a_blLog) OSLOG(OS_LOG_PROGRAM, "Unrecognized enumeration: %s", a_p->szContent);
    // An unknown name still returns success, so the parse goes on and later unknown names are
    // reported too; the value is neither stored nor counted.
    return OS_STS_SUCCESS;
  }
  // With DBC_LIST_SIZE at 128 the slots are 0 to 127, so the 129th value of one list is stopped
  // here before it could be written past the array.
  if (*a_pu32Count >= DBC_LIST_SIZE) {
    OSLOG(OS_LOG_ERROR, "too many values in a bin...<%s>", a_p->szContent);
    return OS_STS_FAIL;
  }
  a_au32List[(*a_pu32Count)++] = (unsigned int)value;
  // Default and current values share this total, which runs over the whole database and is not
  // reset for each setting.
  ++Record(a_p)->iEnums;
  return OS_STS_SUCCESS;
}

}  // namespace

EOSSTS CDbc::CompileDatabase() {
  // OutRecord uses these bin numbers for every setting, so they are looked up before the pass
  // begins.
  m_iBinSearch = LookupString("DB_BIN_SEARCH");
  m_iBinLast = LookupString("DB_BIN_LAST");
  // The order is that of kBinTags in OutRecord: entry 0 is written as M, entry 1 as BF, and so on.
  // Change both lists together.
  const char* const names[5] = {"DB_BIN_MACHINE", "DB_BIN_BITONAL_FRONT", "DB_BIN_BITONAL_REAR",
                                "DB_BIN_COLOR_FRONT", "DB_BIN_COLOR_REAR"};
  for (int i = 0; i < 5; ++i) m_aiBin[i] = LookupString(names[i]);
  return CompileWithRecord<DatabaseRecord>("database.dbc", "database.edres", kMergeTemplate, "db", kDatabaseTemplate,
                                           false);
}

EOSSTS CDbc::DbEnterDb(OsXmlCallback* a_p) {
  // Both totals start at -1 and grow by one per setting or list value, so three settings end as 2.
  // DbExitDb hands them on in that form.
  Record(a_p)->iRecords = Record(a_p)->iEnums = -1;
  // The precision 6 cuts each marker to its first six characters, giving @11111, @22222 and
  // @33333. They keep room for values known only at the end, when DbExitDb calls
  // OutPatchPlaceholders.
  return Outf("<db bytes='%.*s' records='%.*s' enums='%.*s'>", 6, "@1111111111", 6, "@2222222222", 6,
              "@3333333333");
}

EOSSTS CDbc::DbExitHeader(OsXmlCallback* a_p) {
  EOSSTS sts = Out("<H>");
  // Out takes the content as plain text; passed as the format of Outf, a percent sign in it would
  // be read as a conversion.
  if (sts == OS_STS_SUCCESS) sts = Out(a_p->szContent);
  return sts == OS_STS_SUCCESS ? Out("</H>") : sts;
}

EOSSTS CDbc::DbEnterContainer(OsXmlCallback* a_p) {
  DatabaseRecord* record = Record(a_p);
  ++record->iRecords;
  record->u32Id = record->u32DataType = record->u32DeviceData = 0;
  record->iBin = 0;
  // One record serves every setting in turn. Without this clearing, a bin filled by the previous
  // setting would keep its non-zero access and be written again under the new id.
  memset(record->adatabasebin, 0, sizeof record->adatabasebin);
  char value[256];
  if (a_p->posxml->NodeGetProperty("id", value, sizeof value) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Missing id property in container...");
    return OS_STS_FAIL;
  }
  LookupInto(this, value, &record->u32Id, "\r\nUnrecognized edbid: %s");
  if (a_p->posxml->NodeGetProperty("type", value, sizeof value) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Missing type property in container...");
    return OS_STS_FAIL;
  }
  LookupInto(this, value, &record->u32DataType, "\r\nUnrecognized edbdatatype: %s");
  // Unlike id and type, device may be absent; its field then stays 0 and is written as 0 in the c
  // element.
  if (a_p->posxml->NodeGetProperty("device", value, sizeof value) == OS_STS_SUCCESS)
    LookupInto(this, value, &record->u32DeviceData, "\r\nUnrecognized edbdevicedata: %s");
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::DbEnterBin(OsXmlCallback* a_p) {
  char value[256];
  if (a_p->posxml->NodeGetProperty("id", value, sizeof value) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Missing id property in bin...");
    return OS_STS_FAIL;
  }
  int bin = 0;
  if (!LookupFind(value, &bin)) {
    // The miss is counted and the parse goes on, with iBin still at the bin selected before.
    Unrecognized("\r\nUnrecognized edbbin: %s", value);
    return OS_STS_SUCCESS;
  }
  // The record holds a fixed number of bins; a bin number beyond them is refused.
  if (bin < 0 || bin >= (int)DBC_BINS) {
    OSLOG(OS_LOG_ERROR, "bin out of range...<%s> %d", value, bin);
    return OS_STS_FAIL;
  }
  Record(a_p)->iBin = bin;
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::DbEnterAccess(OsXmlCallback* a_p) {
  int value = 0;
  if (LookupFind(a_p->szContent, &value)) {
    // This value also decides whether the bin is written at all, since OutRecord skips bins whose
    // access is 0.
    CurrentBin(a_p)->u32Access = (unsigned int)value;
  } else {
    Unrecognized("\r\nUnrecognized edbaccess: %s", a_p->szContent);
    OSLOG(OS_LOG_PROGRAM, "Unrecognized access: %s", a_p->szContent);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::DbEnterDefault(OsXmlCallback* a_p) {
  int value = 0;
  if (LookupFind(a_p->szContent, &value)) {
    // This single default goes out in the e element, apart from the list that DbEnterDefaultenum
    // collects for the f elements.
    CurrentBin(a_p)->u32EnumDefault = (unsigned int)value;
  } else {
    Unrecognized("\r\nUnrecognized default value: %s", a_p->szContent);
    OSLOG(OS_LOG_PROGRAM, "Unrecognized default value: %s", a_p->szContent);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::DbEnterDefaultenum(OsXmlCallback* a_p) {
  DatabaseBin* bin = CurrentBin(a_p);
  return AddListValue(this, a_p, &bin->u32DefaultCount, bin->au32Default, true);
}

EOSSTS CDbc::DbEnterCurrentenum(OsXmlCallback* a_p) {
  DatabaseBin* bin = CurrentBin(a_p);
  return AddListValue(this, a_p, &bin->u32CurrentCount, bin->au32Current, false);
}

EOSSTS CDbc::DbEnterDefaultnum(OsXmlCallback* a_p) {
  // Range numbers are literal decimals, not symbol names. atoi stops at the first character that
  // does not fit, so "12abc" gives 12 and a text without leading digits gives 0.
  CurrentBin(a_p)->iRangeDefault = atoi(a_p->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::DbEnterMin(OsXmlCallback* a_p) {
  CurrentBin(a_p)->iRangeMin = atoi(a_p->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::DbEnterMax(OsXmlCallback* a_p) {
  CurrentBin(a_p)->iRangeMax = atoi(a_p->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::DbEnterStep(OsXmlCallback* a_p) {
  CurrentBin(a_p)->iRangeStep = atoi(a_p->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::DbEnterMaxstringsize(OsXmlCallback* a_p) {
  CurrentBin(a_p)->u32MaxStringSize = (unsigned int)atoi(a_p->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::DbEnterDefaultString(OsXmlCallback* a_p) {
  DatabaseBin* bin = CurrentBin(a_p);
  COsString::SStrCpy(bin->szDefault, sizeof bin->szDefault, a_p->szContent);
  return OS_STS_SUCCESS;
}

// One record: its tag, id, type and device data, then every bin in bin
// order whose access is not 0.
static EOSSTS OutRecord(CDbc* a_pdbc, OsXmlCallback* a_p, EContainer a_econtainer) {
  static const char* const kTags[3] = {"E", "R", "S"};
  static const char* const kBinTags[5] = {"M", "BF", "BR", "CF", "CR"};
  const DatabaseRecord* record = Record(a_p);
  EOSSTS sts = a_pdbc->Outf("<%s><a>%x</a><b>%x</b><c>%x</c>", kTags[a_econtainer], record->u32Id,
                            record->u32DataType, record->u32DeviceData);
  // Both limits are exclusive: were DB_BIN_SEARCH 0 and DB_BIN_LAST 6, bins 1 to 5 would be
  // visited.
  for (int bin = a_pdbc->m_iBinSearch + 1; sts == OS_STS_SUCCESS && bin < a_pdbc->m_iBinLast; ++bin) {
    // The limits come from looked-up symbols, not from the array size, so numbers outside
    // adatabasebin are passed over.
    if (bin < 0 || bin >= (int)DBC_BINS) continue;
    const DatabaseBin& b = record->adatabasebin[bin];
    if (b.u32Access == 0) continue;
    // A bin that matches none of the five known numbers keeps the empty tag, and its values then
    // stand directly in the setting's element without a wrapper.
    const char* tag = "";
    for (int k = 0; k < 5; ++k)
      if (a_pdbc->m_aiBin[k] == bin) tag = kBinTags[k];
    if (tag[0]) sts = a_pdbc->Outf("<%s>", tag);
    if (a_econtainer == CONTAINER_ENUM) {
      if (sts == OS_STS_SUCCESS) sts = a_pdbc->Outf("<d>%x</d><e>%x</e>", b.u32Access, b.u32EnumDefault);
      for (unsigned int i = 0; sts == OS_STS_SUCCESS && i < b.u32DefaultCount; ++i)
        sts = a_pdbc->Outf("<f>%x</f>", b.au32Default[i]);
      for (unsigned int i = 0; sts == OS_STS_SUCCESS && i < b.u32CurrentCount; ++i)
        sts = a_pdbc->Outf("<f>%x</f>", b.au32Current[i]);
    } else if (a_econtainer == CONTAINER_RANGE) {
      // The casts print negative numbers as 32-bit two's complement, so a minimum of -1 appears as
      // ffffffff.
      if (sts == OS_STS_SUCCESS)
        sts = a_pdbc->Outf("<d>%x</d><e>%x</e><f>%x</f><g>%x</g><h>%x</h>", b.u32Access, (unsigned int)b.iRangeDefault,
                           (unsigned int)b.iRangeMin, (unsigned int)b.iRangeMax, (unsigned int)b.iRangeStep);
    } else {
      if (sts == OS_STS_SUCCESS) sts = a_pdbc->Outf("<d>%x</d><e>%x</e><f><![CDATA[", b.u32Access, b.u32MaxStringSize);
      if (sts == OS_STS_SUCCESS) sts = a_pdbc->Out(b.szDefault);
      if (sts == OS_STS_SUCCESS) sts = a_pdbc->Out("]]></f>");
    }
    if (sts == OS_STS_SUCCESS && tag[0]) sts = a_pdbc->Outf("</%s>", tag);
  }
  return sts == OS_STS_SUCCESS ? a_pdbc->Outf("</%s>", kTags[a_econtainer]) : sts;
}

EOSSTS CDbc::DbExitEnum(OsXmlCallback* a_p) { return OutRecord(this, a_p, CONTAINER_ENUM); }

EOSSTS CDbc::DbExitRange(OsXmlCallback* a_p) { return OutRecord(this, a_p, CONTAINER_RANGE); }

EOSSTS CDbc::DbExitString(OsXmlCallback* a_p) { return OutRecord(this, a_p, CONTAINER_STRING); }

EOSSTS CDbc::DbExitDb(OsXmlCallback* a_p) {
  // The totals are complete only now, so the markers written by DbEnterDb are patched after the
  // closing tag is out.
  EOSSTS sts = Out("</db>");
  return sts == OS_STS_SUCCESS ? OutPatchPlaceholders(Record(a_p)->iRecords, Record(a_p)->iEnums) : sts;
}
