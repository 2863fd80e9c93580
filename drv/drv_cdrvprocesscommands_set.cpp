// The element handlers of <set> and <setmany>: each child element's
// handler collects its argument into the set fields and marks which parts
// were given; the end of a <set> carries out the form those marks name.
// An element that cannot be taken stops the task with its status reply.
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "drv/drv_cdrvsetform.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

// Gives every set a blank start, so the parts an earlier set marked cannot join those of the next.
// The aiEnum and aszList entries keep their old contents, since with both counts at zero nothing
// reads them. iSetRegionField is not touched here; EnterSetId resets it.
void CDrvProcessCommands::ClearSetFields() {
  DrvCommandArea& area = m_pbody->commandarea;
  OsMemFree(area.szSetValue);
  area.szSetValue = nullptr;
  area.szId[0] = 0;
  area.datafile.szFileName[0] = 0;
  area.datafile.iDataSize = 0;
  area.datafile.iDataOffset = 0;
  DrvSetFields& set = area.set;
  set.u64Form = 0;
  set.szSide[0] = 0;
  set.szImage[0] = 0;
  set.u64Arguments = 0;
  memset(set.aiRegion, 0, sizeof set.aiRegion);
  set.iRangeMin = set.iRangeMax = set.iRangeStep = 0;
  set.u32EnumCount = 0;
  set.u32ListCount = 0;
  memset(set.aregionrange, 0, sizeof set.aregionrange);
}

// Replaces any value kept before, so the last one given counts. The copy belongs to the command
// area until the next call here or to ClearSetFields. When the allocation fails, the pointer is
// already null and cannot refer to the freed text.
EOSSTS CDrvProcessCommands::KeepSetValue(const char* a_szText) {
  DrvCommandArea& area = m_pbody->commandarea;
  OsMemFree(area.szSetValue);
  const size_t length = strlen(a_szText);
  area.szSetValue = static_cast<char*>(OsMemAlloc(length + 1));
  if (!area.szSetValue) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return RefuseSet("fail");
  }
  memcpy(area.szSetValue, a_szText, length + 1);
  return OS_STS_SUCCESS;
}

// Sends the status and returns the failure in one step, so that a handler can end with it. The
// return value must be passed on, as it is what stops the task.
EOSSTS CDrvProcessCommands::RefuseSet(const char* a_szStatus) {
  ReplyStatus(a_szStatus);
  return OS_STS_FAIL;
}

EOSSTS CDrvProcessCommands::EnterSet(OsXmlCallback*) {
  ClearSetFields();
  return OS_STS_SUCCESS;
}

// The sets of a <setmany> share one set of fields, so each must clear them before its own children
// arrive.
EOSSTS CDrvProcessCommands::EnterSetmanySet(OsXmlCallback*) {
  ClearSetFields();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSetId(OsXmlCallback* a_posxmlcallback) {
  m_pbody->commandarea.set.u64Form |= DRV_SETTYPE_ID;
  // A region without ranges leaves its last field number here, and a <range> in a later set would
  // otherwise attach to it.
  m_pbody->iSetRegionField = DRV_REGION_NONE;
  char* id = m_pbody->commandarea.szId;
  // An older host name of the edge fill of all sides.
  if (strcmp(a_posxmlcallback->szContent, "edgefillallsize") == 0) {
    COsString::SStrCpy(id, sizeof m_pbody->commandarea.szId, "edgefillallsides");
    return OS_STS_SUCCESS;
  }
  return TakeElementText(id, sizeof m_pbody->commandarea.szId, a_posxmlcallback, "fail");
}

// The side sets no form bit, as it only narrows where a setting goes. An empty szSide stands for
// none given; the region forms pass it to DrvFindSetTarget together with szImage.
EOSSTS CDrvProcessCommands::EnterSetCameratype(OsXmlCallback* a_posxmlcallback) {
  DrvSetFields& set = m_pbody->commandarea.set;
  COsString::SStrCpy(set.szSide, sizeof set.szSide, a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSetWindowtype(OsXmlCallback* a_posxmlcallback) {
  DrvSetFields& set = m_pbody->commandarea.set;
  COsString::SStrCpy(set.szImage, sizeof set.szImage, a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

// The text is kept as it came, with no check against the id here, and takes the same szSetValue
// that a profile item uses.
EOSSTS CDrvProcessCommands::EnterSetValuecurrent(OsXmlCallback* a_posxmlcallback) {
  m_pbody->commandarea.set.u64Form |= DRV_SETTYPE_VALUE;
  return KeepSetValue(a_posxmlcallback->szContent);
}

// Turns one value tag into its number and appends it. The tag is looked up in the lexicon entry
// that szId names, so the <id> element must come before the values. A repeated tag takes another
// slot.
EOSSTS CDrvProcessCommands::EnterSetEnumValue(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = m_pbody->pdatabase;
  DrvSetFields& set = m_pbody->commandarea.set;
  // The argument bits are shared by the kinds of set: 2 is the enum value here, the minimum in a
  // <range> and the size in a <datafile>. ClearSetFields puts them back to zero.
  set.u64Arguments |= 2;
  const DbLookup2* record = database->LookupDriverLexicon(m_pbody->commandarea.szId);
  if (!record) {
    OSLOG(OS_LOG_ERROR, "Unrecognized lexicon Id %s...", m_pbody->commandarea.szId);
    return RefuseSet("badvalue");
  }
  const DbLookupEnum* entry = database->LookupLexiconEnum(record, a_posxmlcallback->szContent);
  if (!entry) return RefuseSet("badvalue");
  // Tested before the store, so the highest index written is DRV_SET_VALUES_MAX - 1.
  if (set.u32EnumCount >= DRV_SET_VALUES_MAX) {
    OSLOG(OS_LOG_ERROR, "Array overflow for the enumeration %d...", (int)set.u32EnumCount);
    return RefuseSet("badvalue");
  }
  set.aiEnum[set.u32EnumCount++] = (int)entry->u32Value;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitSetEnum(OsXmlCallback*) {
  DrvSetFields& set = m_pbody->commandarea.set;
  // Several values still leave the mask at 2. The comparison is exact, so no value at all (0) or a
  // bit from another kind of argument is refused.
  if (set.u64Arguments != 2) {
    OSLOG(OS_LOG_ERROR, "The <value> argument is required for <enum> subcommand");
    return RefuseSet("badvalue");
  }
  set.u64Form |= DRV_SETTYPE_ENUM;
  return OS_STS_SUCCESS;
}

// The three range parts mark bits 2, 4 and 8, which ExitSetRange adds up. The bit records that the
// element came, so a minimum of 0 counts as given.
EOSSTS CDrvProcessCommands::EnterSetRangemin(OsXmlCallback* a_posxmlcallback) {
  DrvSetFields& set = m_pbody->commandarea.set;
  set.u64Arguments |= 2;
  set.iRangeMin = DrvSetNumber(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSetRangemax(OsXmlCallback* a_posxmlcallback) {
  DrvSetFields& set = m_pbody->commandarea.set;
  set.u64Arguments |= 4;
  set.iRangeMax = DrvSetNumber(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSetRangestep(OsXmlCallback* a_posxmlcallback) {
  DrvSetFields& set = m_pbody->commandarea.set;
  set.u64Arguments |= 8;
  set.iRangeStep = DrvSetNumber(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitSetRange(OsXmlCallback*) {
  DrvSetFields& set = m_pbody->commandarea.set;
  // All three parts are needed: 2 + 4 + 8 = 14. A minimum and maximum without a step give 6 and
  // are refused.
  if (set.u64Arguments != 14) {
    OSLOG(OS_LOG_ERROR, "Missing argument(s) <rangemin>, <rangemax> or <rangestep> for <range> subcommand");
    return RefuseSet("badvalue");
  }
  set.u64Form |= DRV_SETTYPE_RANGE;
  return OS_STS_SUCCESS;
}

// The data file's parts mark bits 1, 2 and 4 for name, size and offset. A name that
// TakeElementText cannot take is answered with "fail".
EOSSTS CDrvProcessCommands::EnterSetFilename(OsXmlCallback* a_posxmlcallback) {
  DrvDataFile& file = m_pbody->commandarea.datafile;
  m_pbody->commandarea.set.u64Arguments |= 1;
  return TakeElementText(file.szFileName, sizeof file.szFileName, a_posxmlcallback, "fail");
}

// The size is not judged here: SetDataFile refuses zero for a profile group, and SetCustomOverride
// refuses a negative one.
EOSSTS CDrvProcessCommands::EnterSetDatasize(OsXmlCallback* a_posxmlcallback) {
  m_pbody->commandarea.set.u64Arguments |= 2;
  m_pbody->commandarea.datafile.iDataSize = DrvSetNumber(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSetDataoffset(OsXmlCallback* a_posxmlcallback) {
  m_pbody->commandarea.set.u64Arguments |= 4;
  m_pbody->commandarea.datafile.iDataOffset = DrvSetNumber(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitSetDatafile(OsXmlCallback*) {
  DrvSetFields& set = m_pbody->commandarea.set;
  // 1 + 2 + 4 = 7, so the offset must be present even when it is 0.
  if (set.u64Arguments != 7) {
    OSLOG(OS_LOG_ERROR,
          "Missing argument(s) <filename>, <datasize>, or <dataoffset> for <datafile> subcommand");
    return RefuseSet("badvalue");
  }
  set.u64Form |= DRV_SETTYPE_DATAFILE;
  return OS_STS_SUCCESS;
}

// One field of a <region>: its number, its argument bit (1 to 16) and the
// field that a <range> after it belongs to.
static EOSSTS TakeRegionField(DrvProcessCommandsBody* a_pbody, int a_iField, const char* a_szText) {
  DrvSetFields& set = a_pbody->commandarea.set;
  // Field numbers start at 1 and the array at 0. The width is field 3, so it marks bit 4 and goes
  // to aiRegion[2], the place where SetFrameLexicon reads it.
  set.u64Arguments |= 1ULL << (a_iField - 1);
  set.aiRegion[a_iField - 1] = DrvSetNumber(a_szText);
  a_pbody->iSetRegionField = a_iField;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSetImageoffsetx(OsXmlCallback* a_posxmlcallback) {
  return TakeRegionField(m_pbody, DRV_REGION_OFFSETX, a_posxmlcallback->szContent);
}

EOSSTS CDrvProcessCommands::EnterSetImageoffsety(OsXmlCallback* a_posxmlcallback) {
  return TakeRegionField(m_pbody, DRV_REGION_OFFSETY, a_posxmlcallback->szContent);
}

EOSSTS CDrvProcessCommands::EnterSetImagewidth(OsXmlCallback* a_posxmlcallback) {
  return TakeRegionField(m_pbody, DRV_REGION_WIDTH, a_posxmlcallback->szContent);
}

EOSSTS CDrvProcessCommands::EnterSetImageheight(OsXmlCallback* a_posxmlcallback) {
  return TakeRegionField(m_pbody, DRV_REGION_HEIGHT, a_posxmlcallback->szContent);
}

// A barcode search region has no use for the angle, yet ExitSetRegion requires this element for it
// too.
EOSSTS CDrvProcessCommands::EnterSetImageskewangle(OsXmlCallback* a_posxmlcallback) {
  return TakeRegionField(m_pbody, DRV_REGION_SKEWANGLE, a_posxmlcallback->szContent);
}

// A <range> has no name of its own and belongs to the field element just before it. Two ranges in
// a row are refused, because ExitSetRegionRange clears the field.
EOSSTS CDrvProcessCommands::EnterSetRegionRange(OsXmlCallback*) {
  if (m_pbody->iSetRegionField == DRV_REGION_NONE) {
    OSLOG(OS_LOG_ERROR, "Must set the region values first before the range");
    return RefuseSet("badvalue");
  }
  return OS_STS_SUCCESS;
}

// The ranges are indexed by the field number itself, unlike aiRegion: the width is in aiRegion[2]
// but its range in aregionrange[3]. Call this only while a field is current.
static DrvRegionRange& CurrentRegionRange(DrvProcessCommandsBody* a_pbody) {
  return a_pbody->commandarea.set.aregionrange[a_pbody->iSetRegionField];
}

// Each field's range has its own u32Present mask, so parts given for the width cannot complete the
// range of the height.
EOSSTS CDrvProcessCommands::EnterSetRegionRangemin(OsXmlCallback* a_posxmlcallback) {
  DrvRegionRange& range = CurrentRegionRange(m_pbody);
  range.u32Present |= 2;
  range.iMin = DrvSetNumber(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSetRegionRangemax(OsXmlCallback* a_posxmlcallback) {
  DrvRegionRange& range = CurrentRegionRange(m_pbody);
  range.u32Present |= 4;
  range.iMax = DrvSetNumber(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSetRegionRangestep(OsXmlCallback* a_posxmlcallback) {
  DrvRegionRange& range = CurrentRegionRange(m_pbody);
  range.u32Present |= 8;
  range.iStep = DrvSetNumber(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitSetRegionRange(OsXmlCallback*) {
  const int field = m_pbody->iSetRegionField;
  // The field is tested first, so that the range is looked up only for a real field.
  if (field == DRV_REGION_NONE || CurrentRegionRange(m_pbody).u32Present != 14) {
    OSLOG(OS_LOG_ERROR, "Missing argument(s) <rangemin>, <rangemax> or <rangestep> for <range> subcommand");
    return RefuseSet("badvalue");
  }
  // The range bits lie above the five value bits: field 1 gives 32 and field 5 gives 512.
  m_pbody->commandarea.set.u64Arguments |= 32ULL << (field - 1);
  m_pbody->iSetRegionField = DRV_REGION_NONE;
  return OS_STS_SUCCESS;
}

// Ranges come for all five fields or for none. The values alone give 1 + 2 + 4 + 8 + 16 = 31, and
// the five ranges add 992 to make 1023. A range for the width only gives 31 + 128 = 159 and is
// refused.
EOSSTS CDrvProcessCommands::ExitSetRegion(OsXmlCallback*) {
  DrvSetFields& set = m_pbody->commandarea.set;
  if (set.u64Arguments == 31) {
    set.u64Form |= DRV_SETTYPE_REGION;
  } else if (set.u64Arguments == 1023) {
    set.u64Form |= DRV_SETTYPE_REGIONRANGE;
  } else {
    OSLOG(OS_LOG_ERROR,
          "Missing argument(s) <imageoffsetx>, <imageoffsety>, <imagewidth>, <imageheight>, <imageskewangle> or "
          "<range> subcommands for <region> subcommand");
    return RefuseSet("badvalue");
  }
  return OS_STS_SUCCESS;
}

// Restarts the count only; the argument bits stay as they are.
EOSSTS CDrvProcessCommands::EnterSetList(OsXmlCallback*) {
  m_pbody->commandarea.set.u32ListCount = 0;
  return OS_STS_SUCCESS;
}

// The window tags of a list; a longer list than the table holds is
// refused whole rather than cut.
EOSSTS CDrvProcessCommands::EnterSetListValue(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = m_pbody->pdatabase;
  DrvSetFields& set = m_pbody->commandarea.set;
  set.u64Arguments |= 1;
  const char* tag = a_posxmlcallback->szContent;
  // This shows only that the tag is a known window name. Whether the device has that window is
  // checked later, in SetWindowEnabledList.
  if (!database->LookupLexiconEnum(database->LookupEdbid(DB_ID_WINDOWBIN), tag)) {
    OSLOG(OS_LOG_ERROR, "pdblookupenum is null for %s", tag);
    return RefuseSet("badvalue");
  }
  if (set.u32ListCount >= DRV_SET_VALUES_MAX) {
    OSLOG(OS_LOG_ERROR, "Array overflow for the list %d...", (int)set.u32ListCount);
    return RefuseSet("badvalue");
  }
  // The tag goes through "%s" so that a percent sign in it is not read as a format.
  COsString::SStrPrintf(set.aszList[set.u32ListCount++], DRV_WINDOWTAG_SIZE, "%s", tag);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitSetList(OsXmlCallback*) {
  DrvSetFields& set = m_pbody->commandarea.set;
  // One or more values leave the mask at exactly 1, so a list without a <value> is refused.
  if (set.u64Arguments != 1) {
    OSLOG(OS_LOG_ERROR, "The <value> argument is required for <list> subcommand");
    return RefuseSet("fail");
  }
  set.u64Form |= DRV_SETTYPE_LIST;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSetProfileitem(OsXmlCallback*) { return OS_STS_SUCCESS; }

EOSSTS CDrvProcessCommands::EnterSetProfileitemValue(OsXmlCallback* a_posxmlcallback) {
  m_pbody->commandarea.set.u64Form |= DRV_SETTYPE_ID;
  // The item's text lands in szSetValue, from where SetProfileItem hands it to ProfileSetCurrent.
  return KeepSetValue(a_posxmlcallback->szContent);
}

EOSSTS CDrvProcessCommands::ExitSetProfileitem(OsXmlCallback*) {
  DrvSetFields& set = m_pbody->commandarea.set;
  // The id bit must be the only mark, so a set that already holds a current value, an enumeration
  // or a range cannot also be a profile item.
  if (set.u64Form != DRV_SETTYPE_ID) {
    OSLOG(OS_LOG_ERROR, "The <value> argument is required for <profileitem> subcommand");
    return RefuseSet("fail");
  }
  set.u64Form = DRV_SETTYPE_ID | DRV_SETTYPE_PROFILEITEM;
  return OS_STS_SUCCESS;
}
