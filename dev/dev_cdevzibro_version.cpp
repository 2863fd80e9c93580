// The component's versions: its number, written in points, and the text
// it gives users, stored per half; an old feeder component asks the
// memory layer to map files as needed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbversion.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dp/dp_creportversion.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

// The first feeder component that needs no file-backed memory.
const long kSharedMemoryVersion = 6100000;
const unsigned long kVersionSize = 512;

// The content of the first child of the reply's second element (the one
// after the status), when the reply loads; empty otherwise.
void SecondElementText(COsXml* a_posxml, const char* a_szReply, char* a_szText, unsigned long a_u32Size) {
  a_szText[0] = 0;
  if (!a_szReply || a_posxml->DocumentLoad(a_szReply) != OS_STS_SUCCESS) return;
  if (a_posxml->NodeChild() == OS_STS_SUCCESS && a_posxml->NodeSibling() == OS_STS_SUCCESS &&
      a_posxml->NodeChild() == OS_STS_SUCCESS &&
      a_posxml->NodeGetContent(a_szText, (int)a_u32Size) != OS_STS_SUCCESS)
    a_szText[0] = 0;
  a_posxml->DocumentFree();
}

}  // namespace

void CDevZibro::GetVersion() {
  if (!Usable()) return;
  if (m_blHaveAdf && LinkOf(DB_FIRMWARE_ADF)->iCall != DEV_ZIBROCALL_NONE) GetVersionOfHalf(DB_FIRMWARE_ADF);
  if (m_blHaveFlatbed && LinkOf(DB_FIRMWARE_FLATBED)->iCall != DEV_ZIBROCALL_NONE)
    GetVersionOfHalf(DB_FIRMWARE_FLATBED);
}

void CDevZibro::GetVersionOfHalf(EDBID_FIRMWARE a_edbidfirmware) {
  bool adf = a_edbidfirmware == DB_FIRMWARE_ADF;
  CDbVersion* versions = m_pdatabase->GetDbVersion();
  char text[kVersionSize];
  StartCommand("getversion");
  SecondElementText(m_posxml, FinishAndSend(a_edbidfirmware, "getversion"), text, sizeof text);
  // A component that gave no version leaves the stored ones and the memory
  // mode as they are.
  if (text[0] && (!adf || !strchr(text, '.'))) {
    long number = atol(text);
    if (adf && number < kSharedMemoryVersion && OsCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_MEMORYMAP) == 0 &&
        g_posmem)
      g_posmem->SharedSetMode(OS_SHAREDMODE_MAPFILEASNEEDED, __FILE__, __LINE__);
    char digits[32];
    snprintf(digits, sizeof digits, "%ld", number);
    DpVersionText(digits, text, sizeof text);
  }
  if (text[0] && versions) {
    if (adf) {
      versions->SetVersionNumberZibroAdf(text);
      versions->SetVersionZibroAdf(text);
    } else {
      versions->SetVersionNumberZibroFlatbed(text);
      versions->SetVersionZibroFlatbed(text);
    }
  }
  StartCommand("getversionuser");
  SecondElementText(m_posxml, FinishAndSend(a_edbidfirmware, "getversionuser"), text, sizeof text);
  if (!text[0] || !versions) return;
  if (adf)
    versions->SetVersionZibroAdf(text);
  else
    versions->SetVersionZibroFlatbed(text);
}
