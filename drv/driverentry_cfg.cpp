// The driver's own configuration: three sections and their tags with the
// coded defaults, handed to the platform's configuration store as three
// tables.  The INI layers of the store override the defaults.
#include <cstdlib>
#include <cstring>

#include "drv/driverentry.h"
#include "os/os_coscfg.h"
#include "os/os_cosstring.h"

namespace {

// The end row has a null name and OS_CFG_CALLER_BASE as its id, and kSectionCount leaves it out.
// The section ids choose the row of s_aszCfgData, so a new section must take the next id after
// 1003 to stay inside that array.
const OsCfgLookup s_aoscfglookupSection[] = {
    {"dsIdentity", DRV_CFGSECTION_DSIDENTITY},
    {"Images", DRV_CFGSECTION_IMAGES},
    {"EncryptionProfiles", DRV_CFGSECTION_ENCRYPTIONPROFILES},
    {nullptr, OS_CFG_CALLER_BASE},
};

// One row feeds two tables: the name and id go to the lookup table in TagTable, the section and
// default to s_aszCfgData. Rows may stand out of id order, as ForceHistoryOff (1032) does, because
// the data table is indexed by id and not by position.
struct DrvCfgTag {
  const char* szName;
  unsigned int u32Id;
  unsigned int u32Section;
  const char* szDefault;  // null: no default
};

// In the order of the tag table.  1015 is reserved: it has a row but no
// default and no reader.
const DrvCfgTag s_adrvcfgtag[] = {
    {"ForceUnits", 1001, DRV_CFGSECTION_DSIDENTITY, nullptr},
    {"ForceMetersReal", 1002, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"ForceOpenTimeout", 1003, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"ForceHistoryOff", 1032, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"ForceGuiDelay", 1004, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"ForceProfileResetAll", 1005, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"ForceGuiBounce", 1006, DRV_CFGSECTION_DSIDENTITY, "2"},
    {"ForceAssistpanelBounce", 1007, DRV_CFGSECTION_DSIDENTITY, "2"},
    {"ForceGuiMsgDelay", 1008, DRV_CFGSECTION_DSIDENTITY, "3"},
    {"ForceIndicatorsWarmup", 1009, DRV_CFGSECTION_DSIDENTITY, "2"},
    {"ForceIndicators", 1010, DRV_CFGSECTION_DSIDENTITY, "2"},
    {"ForceZibroUseImageEnd", 1011, DRV_CFGSECTION_DSIDENTITY, "1"},
    {"ForceImageCacheSize200", 1012, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"ForceImageCacheSize300", 1013, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"ForceIndicatorsWarmupNoFix", 1014, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"Reserved1015", 1015, DRV_CFGSECTION_DSIDENTITY, nullptr},
    {"ForceDriverAssistantBounce", 1016, DRV_CFGSECTION_DSIDENTITY, "2"},
    {"ForceScanpanel", 1017, DRV_CFGSECTION_DSIDENTITY, nullptr},
    {"ForceAssistpanel", 1018, DRV_CFGSECTION_DSIDENTITY, nullptr},
    {"ForceShowDriverAssistant", 1019, DRV_CFGSECTION_DSIDENTITY, "1"},
    {"ForceRemoveBw", 1020, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"ForceUiResourceBeginEnd", 1021, DRV_CFGSECTION_DSIDENTITY, "1"},
    {"ForceSetAlwaysSets", 1022, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"ForcePatchCodeDetectionEnabled", 1023, DRV_CFGSECTION_DSIDENTITY, "1"},
    {"ForceTwainDirectPackJson", 1024, DRV_CFGSECTION_DSIDENTITY, "1"},
    {"ForceUseNotAvailable", 1025, DRV_CFGSECTION_DSIDENTITY, "1"},
    {"ForceSheetCount", 1026, DRV_CFGSECTION_DSIDENTITY, "-1"},
    {"ForceImageCount", 1027, DRV_CFGSECTION_DSIDENTITY, "-1"},
    {"ForceImageEndBlankZibroImages", 1028, DRV_CFGSECTION_DSIDENTITY, "0"},
    {"ForceRunFcCache", 1029, DRV_CFGSECTION_DSIDENTITY, "1"},
    {"ForceEnableCopySidesDifferent", 1030, DRV_CFGSECTION_DSIDENTITY, "1"},
    {"ForceFbAfterAdf", 1031, DRV_CFGSECTION_DSIDENTITY, "2"},
    {"devsave", DRV_CFGTAG_DEVSAVE, DRV_CFGSECTION_IMAGES, "false"},
    {"appsave", DRV_CFGTAG_APPSAVE, DRV_CFGSECTION_IMAGES, "false"},
    {"PfxFile", 1035, DRV_CFGSECTION_ENCRYPTIONPROFILES, nullptr},
    {"PfxPassword", 1036, DRV_CFGSECTION_ENCRYPTIONPROFILES, nullptr},
    {"EncryptionProfile00", 1037, DRV_CFGSECTION_ENCRYPTIONPROFILES, nullptr},
    {"EncryptionProfile01", 1038, DRV_CFGSECTION_ENCRYPTIONPROFILES, nullptr},
    {"EncryptionProfile02", 1039, DRV_CFGSECTION_ENCRYPTIONPROFILES, nullptr},
    {"EncryptionProfile03", 1040, DRV_CFGSECTION_ENCRYPTIONPROFILES, nullptr},
};

const unsigned int kTagCount = sizeof s_adrvcfgtag / sizeof s_adrvcfgtag[0];
// The end row is not counted: 4 rows less 1 gives 3 sections.
const unsigned int kSectionCount = sizeof s_aoscfglookupSection / sizeof s_aoscfglookupSection[0] - 1;
// The count also sets the row width of s_aszCfgData, so the ids must stay unique and without gaps,
// now 1001 to 1040. An id beyond the width would land in the next section's row.
static_assert(kTagCount == 40, "the tag table has 40 named rows");

// The tag table as the store reads it: the rows above and the end row.
struct TagTable {
  OsCfgLookup arow[kTagCount + 1];
  // Copies only the name pointers and ids out of s_adrvcfgtag, whose constant initialisers are in
  // place before any constructor runs.
  TagTable() {
    for (unsigned int i = 0; i < kTagCount; ++i) arow[i] = {s_adrvcfgtag[i].szName, s_adrvcfgtag[i].u32Id};
    arow[kTagCount] = {nullptr, OS_CFG_CALLER_BASE};
  }
};
const TagTable s_tagtable;

// One text per (section, tag): row width the tag count plus one, one row
// per section plus one.
const char* s_aszCfgData[(kTagCount + 1) * (kSectionCount + 1)];

}  // namespace

// Slots whose tag belongs to another section are not written and stay null from static
// initialisation.
void DrvCfgWriteDefaults() {
  // If the base is 1000, for example, ForceFbAfterAdf (section 1001, tag 1031) goes to 41 * 1 + 31
  // = 72, and EncryptionProfile03 (1003, 1040) to 41 * 3 + 40 = 163, the last of 164 slots.
  for (const DrvCfgTag& tag : s_adrvcfgtag)
    s_aszCfgData[(kTagCount + 1) * (tag.u32Section - OS_CFG_CALLER_BASE) + (tag.u32Id - OS_CFG_CALLER_BASE)] =
        tag.szDefault;
}

// Only addresses travel in the text, so the three tables must keep static storage. A negative
// result from the formatting gives false.
bool DrvCfgArguments(char* a_szArguments, unsigned long a_u32Size) {
  return COsString::SStrPrintf(a_szArguments, a_u32Size,
                               "<arguments>\n\t<cfgsectionptr>%p</cfgsectionptr>\n\t<cfgtagptr>%p</cfgtagptr>\n\t"
                               "<cfgdataptr>%p</cfgdataptr>\n</arguments>",
                               (const void*)s_aoscfglookupSection, (const void*)s_tagtable.arow,
                               (const void*)s_aszCfgData) >= 0;
}

// Looks in dsIdentity alone; a tag of another section, such as devsave, has no default there.
long DrvCfgIdentityNumber(unsigned int a_u32Tag) {
  if (!g_poscfg) return 0;
  const char* text = g_poscfg->Get(DRV_CFGSECTION_DSIDENTITY, a_u32Tag);
  // Base 0 reads "0x10" as 16, "010" as 8 and "-1" as -1. Text that is no number gives 0, so a
  // caller cannot tell it, or a missing value, from a real "0".
  return text ? strtol(text, nullptr, 0) : 0;
}
