// The image-processing link: construction, and the decisions which halves
// have a component and whether it takes part in a scan.
#include "dev/dev_cdevzibro.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cpassthroughquorin.h"
#include "dev/dev_creportimage.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

// A task carries at most one image report, the longest the scan's report
// buffer holds, each of its lines indented one tab more (at most one tab a
// character), in the envelope of its command.
const unsigned int kTaskSize = 2 * DEV_REPORT_SIZE + 0x1000;

// The component's log folder: the log directory without a last "driver"
// component, then "zibro", with a separator at the end.
void ZibroLogFolder(char* a_szFolder, unsigned long a_u32Size) {
  COsFile::PathSet(a_szFolder, a_u32Size, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY));
  char* name = nullptr;
  unsigned long folderLength = 0;
  COsFile::PathSplit(a_szFolder, &folderLength, &name);
  if (name && strcmp(name, "driver") == 0) a_szFolder[folderLength] = 0;
  COsFile::PathRemoveTrailingSlash(a_szFolder);
  COsFile::PathAppend(a_szFolder, a_u32Size, "zibro");
  COsString::SStrCat(a_szFolder, a_u32Size, "/");
}

// SystemDirectory / model folder / "lib" / "zibro", without extension.
void LibraryPath(char* a_szPath, unsigned long a_u32Size, const char* a_szModelFolder) {
  COsFile::PathSet(a_szPath, a_u32Size, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY));
  COsFile::PathAppend(a_szPath, a_u32Size, a_szModelFolder);
  COsFile::PathAppend(a_szPath, a_u32Size, "lib");
  COsFile::PathAppend(a_szPath, a_u32Size, "zibro");
}

// Whether the calling program is the scanner service, which runs no
// component of its own.
bool InsideScannerService() {
  char application[OS_PATH_SIZE];
  COsString::SStrCpy(application, sizeof application, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION));
  for (char* c = application; *c; c++) *c = (char)tolower((unsigned char)*c);
  const char* slash = strrchr(application, '/');
  const char* name = slash ? slash + 1 : application;
  return strstr(name, "vsscannerservice") || COsCfg::GetEnvLong("VSQ_QUORTSTASVSSCANNERSERVICE", 0) != 0;
}

}  // namespace

CDevZibro::CDevZibro(CDatabase* a_pdatabase)
    : m_pdatabase(nullptr),
      m_preportimage(nullptr),
      m_posxml(nullptr),
      m_posxmltask(nullptr),
      m_alink(),
      m_u32TaskCounter(0),
      m_blScanBegun(false),
      m_blScanEndDue(false),
      m_ablSessionBegun(),
      m_ablResourceBegun(),
      m_blHaveAdf(false),
      m_blHaveFlatbed(false),
      m_blIsUsedToScan(false),
      m_szLibraryAdf(),
      m_szLibraryFlatbed(),
      m_aszTag(),
      m_ppassthroughquorin(nullptr) {
  if (!a_pdatabase) {
    OSLOG(OS_LOG_PROGRAM, "a_pdatabase is NULL...");
    return;
  }
  m_pdatabase = a_pdatabase;
  COsString::SStrCpy(m_aszTag[0], sizeof m_aszTag[0], "DRV2ZIB");
  COsString::SStrCpy(m_aszTag[1], sizeof m_aszTag[1], "DRV2ZIBFLATBED");
  COsString::SStrCpy(m_aszTag[2], sizeof m_aszTag[2], "ZIB2DRV");
  COsString::SStrCpy(m_aszTag[3], sizeof m_aszTag[3], "ZIBFLATBED2DRV");
  COsCfg::SetEnv("ZIBRO_LOGDEBUG", OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUG));
  char folder[OS_PATH_SIZE];
  ZibroLogFolder(folder, sizeof folder);
  COsFile::Create(folder);
  COsCfg::SetEnv("ZIBRO_LOGPATH", folder);
  m_preportimage = OsMemNew(CReportImage, a_pdatabase);
  m_posxml = OsMemNew(COsXml);
  m_posxmltask = OsMemNew(COsXmlTask, nullptr, kTaskSize);
}

// The halves are unloaded by the caller first; nothing is unloaded here.
CDevZibro::~CDevZibro() {
  OsMemDelete(m_ppassthroughquorin);
  OsMemDelete(m_preportimage);
  OsMemDelete(m_posxml);
  OsMemDelete(m_posxmltask);
}

void CDevZibro::CheckForZibroInterfaceOpen() {
  m_blHaveAdf = false;
  m_blHaveFlatbed = false;
  if (!m_pdatabase) return;
  if (InsideScannerService()) {
    OSLOGDBG(OS_LOG_INFO, "***we're running inside of vsscannerservice...");
    return;
  }
  if (OsCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_ZIBROOFF) != 0) {
    OSLOGDBG(OS_LOG_TRACE, "***ForceZibroOff is set");
    return;
  }
  LibraryPath(m_szLibraryAdf, sizeof m_szLibraryAdf, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL));
  m_blHaveAdf = COsFile::SharedLibraryExists(m_szLibraryAdf);
  OSLOGDBG(OS_LOG_TRACE, "%s", m_blHaveAdf ? "Have ADF zibro" : "***No ADF zibro found");
  if (!m_pdatabase->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)) return;
  // The flatbed's folder came from the device: only a folder of the
  // installation may name the library that is loaded.
  const char* flatbed = m_pdatabase->ConfigGetString("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
  if (OsFileIsSafeComponent(flatbed)) {
    LibraryPath(m_szLibraryFlatbed, sizeof m_szLibraryFlatbed, flatbed);
    m_blHaveFlatbed = COsFile::SharedLibraryExists(m_szLibraryFlatbed);
  } else {
    OSLOG(OS_LOG_ERROR, "modeldirectoryflatbed is no folder name...<%s>", flatbed ? flatbed : "");
  }
  OSLOGDBG(OS_LOG_TRACE, "%s", m_blHaveFlatbed ? "Have Flatbed zibro" : "***No Flatbed zibro found");
}

void CDevZibro::CheckForZibroSetupScan(EDBID_FIRMWARE a_edbidfirmware, bool a_blDownloadOnly) {
  if (a_edbidfirmware == DB_FIRMWARE_ADF) {
    m_blIsUsedToScan = m_blHaveAdf;
  } else if (a_edbidfirmware == DB_FIRMWARE_FLATBED) {
    m_blIsUsedToScan = m_blHaveFlatbed;
  } else {
    OSLOGDBG(OS_LOG_TRACE, "unknown firmware type, so no zibro");
    m_blIsUsedToScan = false;
    return;
  }
  if (a_blDownloadOnly) {
    OSLOGDBG(OS_LOG_TRACE, "downloadonly, so no zibro");
    m_blIsUsedToScan = false;
  } else if (m_pdatabase && m_pdatabase->GetCurrentLongFromId(DB_ID_COUNTONLYMODE) == DB_ID_COUNTONLYMODE_ENUM_TRUE) {
    OSLOGDBG(OS_LOG_TRACE, "countonlymode, so no zibro");
    m_blIsUsedToScan = false;
  }
}

bool CDevZibro::CheckQuorin(EDBID_FIRMWARE a_edbidfirmware) {
  DevZibroLink* link = LinkOf(a_edbidfirmware);
  switch (link->iCall) {
    case DEV_ZIBROCALL_NONE:
    case DEV_ZIBROCALL_INPROCESS:
      return true;
    case DEV_ZIBROCALL_QUORIN:
    case DEV_ZIBROCALL_QUORIN2:
      return link->posthread && link->posthread->SpawnIsRunning();
    default:
      OSLOG(OS_LOG_PROGRAM, "unrecognized edevzibrocall...");
      return false;
  }
}
