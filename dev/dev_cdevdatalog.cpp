// The device information log: the record's life, the gathering in its
// order, a half's model folder, and the accumulators file.
#include "dev/dev_cdevdatalog.h"

#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevdatalog_text.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_decimal.h"

namespace devdatalog {

// Finds the end of szText anew with each call, so the text carries no separate length that could
// go stale. Once 65534 characters are used nothing more is added, and a null text adds nothing.
// The text given must not lie inside szText, since the copy does not allow for overlap.
void Append(LogInfo* a_plog, const char* a_szText) {
  size_t used = strnlen(a_plog->szText, sizeof a_plog->szText);
  if (used + 1 >= sizeof a_plog->szText || !a_szText) return;
  CutCopy(a_plog->szText + used, sizeof a_plog->szText - used, a_szText);
}

void Appendf(LogInfo* a_plog, const char* a_szFormat, ...) {
  size_t used = strnlen(a_plog->szText, sizeof a_plog->szText);
  if (used + 1 >= sizeof a_plog->szText) return;
  va_list args;
  va_start(args, a_szFormat);
  // vsnprintf cuts at the end of the text and always terminates.
  vsnprintf(a_plog->szText + used, sizeof a_plog->szText - used, a_szFormat, args);
  va_end(args);
}

// Takes what stands between the first "<name>" and the next "</name>" after it, as raw bytes:
// entities and CDATA marks stay in, and an opening tag with attributes is not matched. An empty
// element returns true with an empty value, a missing one false with an empty value. The buffer
// must hold at least one byte, and names of up to 76 characters fit both tag buffers.
bool ElementText(const char* a_szText, const char* a_szElement, char* a_szValue, unsigned long a_u32Size) {
  a_szValue[0] = 0;
  char open[80], close[80];
  snprintf(open, sizeof open, "<%s>", a_szElement);
  snprintf(close, sizeof close, "</%s>", a_szElement);
  const char* start = a_szText ? strstr(a_szText, open) : nullptr;
  if (!start) return false;
  start += strlen(open);
  const char* end = strstr(start, close);
  if (!end) return false;
  // A content too long is cut and still counts as found: 100 bytes into a buffer of 64 give 63 and
  // the terminator.
  size_t length = (size_t)(end - start) < a_u32Size ? (size_t)(end - start) : a_u32Size - 1;
  memcpy(a_szValue, start, length);
  a_szValue[length] = 0;
  return true;
}

// Looks at no more than a_u32Size - 1 bytes of the source. A null text gives an empty string, and
// a size of 0 leaves the buffer untouched.
void CutCopy(char* a_szBuffer, unsigned long a_u32Size, const char* a_szText) {
  if (!a_u32Size) return;
  size_t length = a_szText ? strnlen(a_szText, a_u32Size - 1) : 0;
  // The empty string stands in for null because memcpy may not be given a null pointer, even for a
  // length of 0.
  memcpy(a_szBuffer, a_szText ? a_szText : "", length);
  a_szBuffer[length] = 0;
}

// Swaps each markup character for one underscore, so the length stays that of the cut copy:
// "A<B&C" becomes "A_B_C". The result can stand as element content without escaping, but the
// original characters are lost. The size must be at least 1, as the loop relies on the terminator
// CutCopy wrote.
void MarkupSafe(char* a_szBuffer, unsigned long a_u32Size, const char* a_szText) {
  CutCopy(a_szBuffer, a_u32Size, a_szText);
  for (char* c = a_szBuffer; *c; c++)
    if (*c == '<' || *c == '>' || *c == '&') *c = '_';
}

}  // namespace devdatalog

using devdatalog::CutCopy;

// The record only borrows the database and the device. Both must outlive its use, and FreeLogInfo
// does not release them.
LogInfo* CDevDataLog::AllocLogInfo(CDatabase* a_pdatabase, CDev* a_pdev) {
  LogInfo* log = (LogInfo*)OsMemAlloc(sizeof(LogInfo));
  if (!log) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return nullptr;
  }
  log->pdatabase = a_pdatabase;
  log->pdev = a_pdev;
  InitLogInfo(log);
  return log;
}

// Releases the two texts the record owns before the record itself, then clears the caller's
// pointer, so a second call with the same variable does nothing.
void CDevDataLog::FreeLogInfo(LogInfo** a_pplog) {
  if (!a_pplog || !*a_pplog) return;
  OsMemFree((*a_pplog)->pszDeviceXml);
  OsMemFree((*a_pplog)->pszConsumableMeters);
  OsMemFree(*a_pplog);
  *a_pplog = nullptr;
}

// Clears the results of an earlier gathering. The database, the device and the two owned text
// pointers are left alone, so a text still held there must be released by whoever resets the
// record; GatherInfo does so at its end.
void CDevDataLog::InitLogInfo(LogInfo* a_plog) {
  if (!a_plog) return;
  a_plog->szText[0] = 0;
  memset(a_plog->ascanner, 0, sizeof a_plog->ascanner);
  a_plog->szCdName[0] = a_plog->szCdVersion[0] = 0;
  a_plog->blSimplex = a_plog->blPrinter = a_plog->blFlatbed = false;
  a_plog->szFlatbedName[0] = 0;
  a_plog->blBackgroundWhite = a_plog->blBackgroundRearWhite = false;
  a_plog->szTimeDate[0] = a_plog->szMeterFirstScan[0] = 0;
  // -1 keeps a meter that was not read apart from one that reads 0. It also takes part in the
  // comparison in MeterFromDevice: a database value of 0 against an unread -1 counts as a change.
  for (long long* meter : {&a_plog->i64MeterPower, &a_plog->i64MeterTransport, &a_plog->i64MeterTray,
                           &a_plog->i64MeterRearExit, &a_plog->i64MeterLampFront, &a_plog->i64MeterLampRear,
                           &a_plog->i64MeterPageCount, &a_plog->i64MultifeedCount, &a_plog->i64PatchCountFront,
                           &a_plog->i64PatchCountRear})
    *meter = -1;
  // The accumulators start at 0 instead of -1, so a data directory without an accumulators file
  // gives counts of zero.
  a_plog->i64AccumulatorMultifeed = a_plog->i64AccumulatorPaperJam = a_plog->i64AccumulatorOtherError = 0;
  a_plog->blMetersChanged = false;
}

// ---------------------------------------------------------------------------
// Model folder and flatbed.

const char* CDevDataLog::GetModelDir(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase, bool a_blQuiet) {
  // A quiet call asks only about the flatbed, whichever half is named: it ends in the flatbed's
  // own folder or in null and does not reach the main model folder below. A call that is not quiet
  // gets the main folder for the feeder, and also for a flatbed that has no folder of its own.
  if (a_edbidfirmware == DB_FIRMWARE_FLATBED || a_blQuiet) {
    bool separate = a_pdatabase && a_pdatabase->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
    bool builtIn = a_pdatabase && a_pdatabase->ConfigExists("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
    if (separate) {
      // The folder came from the device: it names a folder of ours only as
      // one plain path component.
      const char* folder = a_pdatabase->ConfigGetString("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
      if (OsFileIsSafeComponent(folder)) return folder;
      OSLOG(OS_LOG_ERROR, "modeldirectoryflatbed is no folder name...<%s>", folder ? folder : "");
      return nullptr;
    } else if (builtIn && a_blQuiet) {
      return nullptr;
    } else if (!builtIn) {
      if (a_blQuiet) return nullptr;
      OSLOG(OS_LOG_PROGRAM, "***creating a flatbed log, but do not have a modeldir for it***");
    }
  }
  return OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL);
}

// With a_blSeparate only a flatbed that has its own model folder counts. Without it, one known
// merely by its inquiry data counts too.
bool CDevDataLog::HaveFlatbed(LogInfo* a_plog, bool a_blSeparate) {
  CDatabase* database = a_plog->pdatabase;
  if (!database) return false;
  if (database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)) return true;
  return !a_blSeparate && database->ConfigExists("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
}

// ---------------------------------------------------------------------------
// Gathering.

namespace {

// The program directory's setup.txt of the given folder (the program
// directory itself when empty) into a half's dialog name and CD version.
void ReadSetup(LogInfo* a_plog, const char* a_szFolder, LogInfoScanner* a_pscanner, bool a_blVersionOnlyWithName) {
  if (!g_poscfg) return;
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, a_szFolder);
  COsFile::PathAppend(path, sizeof path, "setup.txt");
  g_poscfg->ProfileGet(path, "Info", "Dialog", a_pscanner->szDialogName, sizeof a_pscanner->szDialogName);
  // For the flatbed an absent dialog name ends the reading here, so its CD version stays empty as
  // well.
  if (a_blVersionOnlyWithName && !a_pscanner->szDialogName[0]) return;
  // szWork is scratch space shared by several steps. Emptying it first keeps a leftover text from
  // being taken for a version.
  a_plog->szWork[0] = 0;
  g_poscfg->ProfileGet(path, "Versions", "CD", a_plog->szWork, sizeof a_plog->szWork);
  COsString::StrConvertVersion(a_pscanner->szCdVersion, sizeof a_pscanner->szCdVersion, true, a_plog->szWork);
}

// device.xml of the data directory, read whole and terminated.
void ReadDeviceXml(LogInfo* a_plog, const char* a_szDataDirectory) {
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, a_szDataDirectory ? a_szDataDirectory : "");
  COsFile::PathAppend(path, sizeof path, "device.xml");
  if (!COsFile::Exists(path)) return;
  unsigned long length = 0;
  if (COsFile::ReadFile(path, &a_plog->pszDeviceXml, true, 0, &length, -1) != OS_STS_SUCCESS) return;
  // The length is set only after a successful read. ConsumableMeters later sizes its own buffer
  // from it.
  a_plog->iDeviceXmlLength = (int)length;
  OSLOGDBG(OS_LOG_INFO, "device.xml: %.*s", a_plog->iDeviceXmlLength, a_plog->pszDeviceXml);
}

}  // namespace

// The order matters. The type and half are set first because the later steps branch on them. The
// flatbed folder must be known before ReadSetup and GetVersions, device.xml must be loaded before
// the steps that search it, and GetAccessories must settle blSimplex before GetMeters decides on
// the rear patch count. WriteInfo runs while both owned texts are still there.
bool CDevDataLog::GatherInfo(LogInfo* a_plog, EGLI_TYPE a_eglitype, const char* a_szDataDirectory,
                             EDBID_FIRMWARE a_edbidfirmware) {
  if (!a_plog) return false;
  InitLogInfo(a_plog);
  a_plog->u32Type = a_eglitype;
  a_plog->u32Half = a_edbidfirmware;
  a_plog->blAdf = a_edbidfirmware == DB_FIRMWARE_ADF;
  // Only the device list can do without a database, since its steps take their values from the
  // data directory.
  if (a_eglitype != GLI_TYPE_DEVICELIST && !a_plog->pdatabase) {
    OSLOG(OS_LOG_PROGRAM, "pdatabase is required (%d)", (int)a_eglitype);
    return false;
  }
  const char* home = OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_HOMEDIRECTORY);
  a_plog->szFlatbedModelDir[0] = 0;
  const char* flatbed = GetModelDir(a_edbidfirmware, a_plog->pdatabase, true);
  if (flatbed) {
    // The flatbed's program folder is the home directory with the main model's folder name
    // exchanged for the flatbed's: a home of /opt/scan/m100 for model m100 becomes /opt/scan/m200
    // for a flatbed folder m200.
    CutCopy(a_plog->szFlatbedModelDir, sizeof a_plog->szFlatbedModelDir, home);
    COsString::SStrReplace(a_plog->szFlatbedModelDir, sizeof a_plog->szFlatbedModelDir,
                           OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL), flatbed, true);
  }
  // When device.xml itself is being composed, the old one is not read. The meters then start from
  // -1 and no saved value slips into the new document.
  if (a_eglitype != GLI_TYPE_DEVICEXML) {
    ReadDeviceXml(a_plog, a_szDataDirectory);
    ReadSetup(a_plog, home, &a_plog->ascanner[0], false);
    if (a_plog->szFlatbedModelDir[0]) ReadSetup(a_plog, a_plog->szFlatbedModelDir, &a_plog->ascanner[1], true);
  }
  GetModelAndConnection(a_plog);
  GetSerialNumber(a_plog, a_szDataDirectory);
  GetAccessories(a_plog);
  GetVersions(a_plog);
  bool meters = GetMeters(a_plog);
  if (a_eglitype != GLI_TYPE_DEVICEXML) ReadAccumulators(a_plog, a_szDataDirectory);
  WriteInfo(a_plog);
  OsMemFree(a_plog->pszDeviceXml);
  OsMemFree(a_plog->pszConsumableMeters);
  // Clearing the pointers keeps FreeLogInfo or a further gathering from releasing the same memory
  // twice. After this call the caller has the composed text and the plain fields, but neither of
  // these two texts.
  a_plog->pszDeviceXml = a_plog->pszConsumableMeters = nullptr;
  a_plog->iDeviceXmlLength = 0;
  return meters;
}

// ---------------------------------------------------------------------------
// The accumulators file.

void CDevDataLog::FormatAccumulators(const LogInfo* a_plog, char* a_szBody, unsigned long a_u32Size) {
  snprintf(a_szBody, a_u32Size,
           "<accumulators>\n\t<multifeedcount>%lld</multifeedcount>\n\t<paperjamcount>%lld</paperjamcount>\n"
           "\t<othererrorcount>%lld</othererrorcount>\n</accumulators>",
           a_plog->i64AccumulatorMultifeed, a_plog->i64AccumulatorPaperJam, a_plog->i64AccumulatorOtherError);
}

// Any file given takes precedence over the text: the body goes to the files whatever the layout,
// and szText is not touched.
void CDevDataLog::WriteAccumulators(LogInfo* a_plog, COsFile* a_posfileFirst, COsFile* a_posfileSecond) {
  if (!a_plog) return;
  if (a_posfileFirst || a_posfileSecond) {
    // The fixed part of the body is 135 characters and a 64-bit count takes at most 20 with its
    // sign, so the longest body is 195 and fits with its terminator.
    char body[256];
    FormatAccumulators(a_plog, body, sizeof body);
    for (COsFile* file : {a_posfileFirst, a_posfileSecond})
      if (file) file->Printf("%s", body);
    return;
  }
  // Of the five layouts only these two carry the block; for the others the call adds nothing.
  if (a_plog->u32Type != GLI_TYPE_GENERALXML && a_plog->u32Type != GLI_TYPE_DEVICELIST) return;
  char line[96];
  AddEntry(a_plog, LOGDATA_FORMAT_LINE, "<accumulators>", nullptr, nullptr, nullptr, nullptr);
  snprintf(line, sizeof line, "\t<multifeedcount>%u</multifeedcount>", (unsigned int)a_plog->i64AccumulatorMultifeed);
  AddEntry(a_plog, LOGDATA_FORMAT_LINE, line, nullptr, nullptr, nullptr, nullptr);
  snprintf(line, sizeof line, "\t<paperjamcount>%u</paperjamcount>", (unsigned int)a_plog->i64AccumulatorPaperJam);
  AddEntry(a_plog, LOGDATA_FORMAT_LINE, line, nullptr, nullptr, nullptr, nullptr);
  snprintf(line, sizeof line, "\t<othererrorcount>%u</othererrorcount>",
           (unsigned int)a_plog->i64AccumulatorOtherError);
  AddEntry(a_plog, LOGDATA_FORMAT_LINE, line, nullptr, nullptr, nullptr, nullptr);
  AddEntry(a_plog, LOGDATA_FORMAT_LINE, "</accumulators>", nullptr, nullptr, nullptr, nullptr);
}

// A missing directory or file, or a failed read, leaves the counts as they are. GatherInfo
// therefore calls this after InitLogInfo, which has set them to 0.
void CDevDataLog::ReadAccumulators(LogInfo* a_plog, const char* a_szDirectory) {
  if (!a_plog || !a_szDirectory) return;
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, a_szDirectory);
  COsFile::PathAppend(path, sizeof path, "accumulators.xml");
  if (!COsFile::Exists(path)) return;
  char* text = nullptr;
  unsigned long length = 0;
  if (COsFile::ReadFile(path, &text, true, 0, &length, -1) != OS_STS_SUCCESS || !text) return;
  OSLOGDBG(OS_LOG_INFO, "accumulators.xml: %.*s", (int)length, text);
  // The element names must stay the same as those FormatAccumulators writes, or a count would no
  // longer survive being written and read back.
  const struct {
    const char* szElement;
    long long* pi64Value;
  } accumulators[] = {{"multifeedcount", &a_plog->i64AccumulatorMultifeed},
                      {"paperjamcount", &a_plog->i64AccumulatorPaperJam},
                      {"othererrorcount", &a_plog->i64AccumulatorOtherError}};
  // The file holds the 64-bit counts it was written from; atoi wrapped a
  // count set above an int's range, and the next job wrote the wrapped sum
  // back.  A content that is no number leaves its accumulator as it was.
  char value[512];
  for (const auto& a : accumulators) {
    long long count = 0;
    if (devdatalog::ElementText(text, a.szElement, value, sizeof value) &&
        OsDecimalRead(value, LLONG_MIN, LLONG_MAX, &count))
      *a.pi64Value = count;
  }
  OsMemFree(text);
}
