// The debug settings of the driver's components: one requested setting
// (level and the two image-saving flags) written into every facility that
// is switched on while the others are switched off, or every facility read
// back with whether they agree; and keys of components' const.ini files set
// or deleted.  The callers hold the model's data lock.
#include <sys/stat.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdataxml_rozu.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

// Section of const.ini that holds the Debug keys; the image flags are kept in the section
// "images".
const char kSection[] = "dsidentity";

// A key of an INI file; an absent file or key reads as the empty text.
std::string IniGet(const char* a_szFile, const char* a_szSection, const char* a_szKey) {
  // A value longer than 511 characters cannot be returned whole.
  char value[512] = "";
  g_poscfg->ProfileGet(a_szFile, a_szSection, a_szKey, value, sizeof value);
  return value;
}

// Case is ignored, but only this word counts: "1", "on" and an absent key are false.
bool IsTrue(const std::string& a_value) { return strcasecmp(a_value.c_str(), "true") == 0; }

// A folder, made when missing; false after the caller's message.
// One of the components whose settings the driver writes itself, or a
// folder of the model's installation.
bool IsKnownComponent(const char* a_szModelPath, const char* a_szName) {
  // Tested first because the name is joined to a path below.
  if (!OsFileIsSafeComponent(a_szName)) return false;
  // These names pass even when their folder does not exist yet, since SetForce creates it.
  for (const char* known : {"twain", "wia", "rozu", "driver", "deviceevent"})
    if (!strcmp(known, a_szName)) return true;
  struct stat sb;
  const std::string folder = std::string(a_szModelPath) + "/" + a_szName;
  // lstat does not follow links, so a symbolic link to a folder is not taken for an installed
  // component.
  return lstat(folder.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// A folder that already exists counts as made. The message is used as a format string and must
// hold exactly one %s for the folder.
bool MakeFolder(const char* a_szFolder, const char* a_szMessage) {
  EOSSTS sts = COsFile::Create(a_szFolder);
  if (sts == OS_STS_SUCCESS || sts == OS_STS_ALREADY_EXISTS) return true;
  OSLOG(OS_LOG_ERROR, a_szMessage, a_szFolder);
  return false;
}

// Collects the results of a series of profile operations: the first
// failure sticks.
struct ProfileSteps {
  const char* szFile;
  bool blOk = true;
  void Set(const char* a_szSection, const char* a_szKey, const char* a_szValue) {
    // Once blOk is false the call is skipped: if the second of five steps fails, the last three
    // and the flush are not run. A caller therefore checks only what Flush returns.
    blOk = blOk && g_poscfg->ProfileSet(szFile, a_szSection, a_szKey, a_szValue) == OS_STS_SUCCESS;
  }
  void Delete(const char* a_szSection, const char* a_szKey) {
    blOk = blOk && g_poscfg->ProfileDelete(szFile, a_szSection, a_szKey) == OS_STS_SUCCESS;
  }
  EOSSTS Flush() {
    blOk = blOk && g_poscfg->ProfileFlush(szFile) == OS_STS_SUCCESS;
    return blOk ? OS_STS_SUCCESS : OS_STS_FAIL;
  }
};

}  // namespace

// A facility found on: the first gives the record its values, a later one
// must agree with them.
void CDevDataXml::TakeFacility(DevDataDebugInfo* a_pdebug, unsigned int a_u32Bit, unsigned int a_u32Level,
                               bool a_blFromScanner, bool a_blToApplication) {
  // Example: a first facility with level 3 and both flags off fills the record. A second with
  // level 5 raises the mismatch, and its bit is left out, so u32Types holds only facilities that
  // agree with the first.
  if (a_pdebug->blFirst) {
    a_pdebug->u32Level = a_u32Level;
    a_pdebug->blImagesFromScanner = a_blFromScanner;
    a_pdebug->blImagesToApplication = a_blToApplication;
    a_pdebug->blFirst = false;
  } else if (a_pdebug->u32Level != a_u32Level || a_pdebug->blImagesFromScanner != a_blFromScanner ||
             a_pdebug->blImagesToApplication != a_blToApplication) {
    a_pdebug->blMismatch = true;
    return;
  }
  a_pdebug->u32Types |= a_u32Bit;
}

// Runs one record through all components in a fixed order, writing or reading as a_blSet says. The
// order matters: RozuSetScanIni and WiaConnection build on what the const.ini steps for "rozu" and
// "wia" have just found or written.
EOSSTS CDevDataXml::SetGetDebug(bool a_blSet, DevDataDebugInfo* a_pdebug) {
  if (!a_pdebug || !g_poscfg) return OS_STS_FAIL;
  a_pdebug->blSet = a_blSet;
  // For a read the types are a result and start empty. For a write they are the request and must
  // be left alone.
  if (!a_blSet) {
    a_pdebug->u32Types = 0;
    a_pdebug->blMismatch = false;
    a_pdebug->blFirst = true;
  }
  // On a read, a pair of facilities shown to the host as one word must be on together. If only one
  // of the two is found, both bits are cleared and the mismatch is reported.
  auto halves = [a_pdebug](unsigned int a_u32Both) {
    unsigned int found = a_pdebug->u32Types & a_u32Both;
    if (!a_pdebug->blSet && found && found != a_u32Both) {
      a_pdebug->u32Types &= ~a_u32Both;
      a_pdebug->blMismatch = true;
    }
  };
  // The chain relies on OS_STS_SUCCESS being zero: the first failing step ends it. What earlier
  // steps wrote stays written.
  if (ConstIni(DEV_DEBUG_TWAIN, true, "twain", a_pdebug) || ConstIni(DEV_DEBUG_WIA, true, "wia", a_pdebug) ||
      ConstIni(DEV_DEBUG_ROZU, true, "rozu", a_pdebug) || RozuSetScanIni(a_pdebug, nullptr, 0) ||
      RozuConfigSettings(a_pdebug) || ConstIni(DEV_DEBUG_DRIVER, true, "driver", a_pdebug) ||
      ConstIni(DEV_DEBUG_DEVICEEVENT, true, "deviceevent", a_pdebug))
    return OS_STS_FAIL;
  halves(DEV_DEBUG_DRIVER | DEV_DEBUG_DEVICEEVENT);
  if (ConstIni(DEV_DEBUG_SCANNERSERVICE, false, "vsscannerservice", a_pdebug) || WiaConnection(a_pdebug))
    return OS_STS_FAIL;
  halves(DEV_DEBUG_WIACONNECTION | DEV_DEBUG_SCANNERSERVICE);
  return OS_STS_SUCCESS;
}

// Builds the folder of a component's const.ini. At model level it is the model path plus the name;
// otherwise it is the root path with the name twice, such as
// root/vsscannerservice/vsscannerservice. With a user name, that user's folder takes the place of
// the root.
bool CDevDataXml::ConstIniFolder(char* a_szFolder, unsigned long a_u32Size, bool a_blModelLevel, const char* a_szName,
                                 const char* a_szUserName) {
  if (a_szUserName && a_szUserName[0]) {
    if (!g_poscfg->GetUsersFolder(a_szUserName, a_szFolder, a_u32Size)) return false;
    if (a_blModelLevel) {
      // Only the last part of the model path is used below the user's folder: a path ending in
      // "/abc" adds "abc".
      const char* slash = strrchr(m_szModelPath, '/');
      COsFile::PathAppend(a_szFolder, a_u32Size, slash ? slash + 1 : m_szModelPath);
    }
  } else {
    COsFile::PathSet(a_szFolder, a_u32Size, a_blModelLevel ? m_szModelPath : m_szRootPath);
  }
  COsFile::PathAppend(a_szFolder, a_u32Size, a_szName);
  if (!a_blModelLevel) COsFile::PathAppend(a_szFolder, a_u32Size, a_szName);
  return true;
}

// Writes or reads one component's const.ini. A facility that is not requested is written too, with
// level 0 and both flags false, so that a former setting does not survive.
EOSSTS CDevDataXml::ConstIni(unsigned int a_u32Bit, bool a_blModelLevel, const char* a_szName,
                             DevDataDebugInfo* a_pdebug) {
  if (!a_szName || !a_szName[0] || !a_pdebug || !g_poscfg) return OS_STS_FAIL;
  char file[OS_PATH_SIZE];
  if (!ConstIniFolder(file, sizeof file, a_blModelLevel, a_szName, a_pdebug->szUserName)) return OS_STS_FAIL;
  // Only a write creates the folder; a read of a missing file gives empty values, which count as
  // off.
  if (a_pdebug->blSet && !MakeFolder(file, "cannot create directory for const.ini <%s>")) return OS_STS_FAIL;
  COsFile::PathAppend(file, sizeof file, "const.ini");
  bool wia = strcmp(a_szName, "wia") == 0;
  if (a_pdebug->blSet) {
    bool on = (a_pdebug->u32Types & a_u32Bit) != 0;
    char level[16];
    snprintf(level, sizeof level, "%u", on ? a_pdebug->u32Level : 0);
    ProfileSteps steps{file};
    steps.Set(kSection, "Debug", level);
    // Kept equal to Debug, because the read below takes a difference between the two as a
    // mismatch.
    if (wia) steps.Set(kSection, "DebugWiaBridge", level);
    // A filter left beside a level other than 0 would make the next read report a mismatch.
    steps.Delete(kSection, "DebugFilter");
    steps.Set("images", "devsave", on && a_pdebug->blImagesFromScanner ? "true" : "false");
    steps.Set("images", "appsave", on && a_pdebug->blImagesToApplication ? "true" : "false");
    return steps.Flush();
  }
  unsigned int level = (unsigned int)atoi(IniGet(file, kSection, "Debug").c_str());
  bool inconsistent = !IniGet(file, kSection, "DebugFilter").empty() && level != 0;
  bool connection = false;
  if (wia) {
    // WiaConnection writes "1" when logging is on for the connection alone. The level in this file
    // then belongs to the connection, and "wia" must not be reported as on.
    connection = IniGet(file, kSection, "DebugConnection") == "1";
    inconsistent = inconsistent || (unsigned int)atoi(IniGet(file, kSection, "DebugWiaBridge").c_str()) != level;
  }
  bool fromScanner = IsTrue(IniGet(file, "images", "devsave"));
  bool toApplication = IsTrue(IniGet(file, "images", "appsave"));
  if (inconsistent) a_pdebug->blMismatch = true;
  // Level 0 alone does not mean off: a facility that saves images at level 0 still counts as on
  // and is compared with the others.
  if (inconsistent || connection || (level == 0 && !fromScanner && !toApplication)) return OS_STS_SUCCESS;
  TakeFacility(a_pdebug, a_u32Bit, level, fromScanner, toApplication);
  return OS_STS_SUCCESS;
}

// Handles the connection's logging, which shares the const.ini of "wia". DebugConnection tells the
// cases apart: "3" for the connection together with wia, "1" for the connection alone, absent for
// neither.
EOSSTS CDevDataXml::WiaConnection(DevDataDebugInfo* a_pdebug) {
  if (!a_pdebug || !g_poscfg) return OS_STS_FAIL;
  char file[OS_PATH_SIZE];
  COsFile::PathSet(file, sizeof file, m_szModelPath);
  COsFile::PathAppend(file, sizeof file, "wia");
  if (a_pdebug->blSet && !MakeFolder(file, "cannot create directory for const.ini <%s>")) return OS_STS_FAIL;
  COsFile::PathAppend(file, sizeof file, "const.ini");
  if (a_pdebug->blSet) {
    ProfileSteps steps{file};
    if (!(a_pdebug->u32Types & DEV_DEBUG_WIACONNECTION)) {
      steps.Delete(kSection, "DebugConnection");
    } else if (a_pdebug->u32Types & DEV_DEBUG_WIA) {
      // ConstIni has already written the level for wia, so only the marker is added.
      steps.Set(kSection, "DebugConnection", "3");
    } else {
      char level[16];
      snprintf(level, sizeof level, "%u", a_pdebug->u32Level);
      // With wia itself not requested, ConstIni has just written level 0 here; the connection
      // needs the requested level put back.
      steps.Set(kSection, "Debug", level);
      steps.Set(kSection, "DebugWiaBridge", level);
      steps.Set(kSection, "DebugConnection", "1");
      steps.Delete(kSection, "DebugFilter");
    }
    return steps.Flush();
  }
  std::string connection = IniGet(file, kSection, "DebugConnection");
  if (connection != "1" && connection != "3") return OS_STS_SUCCESS;
  unsigned int level = (unsigned int)atoi(IniGet(file, kSection, "Debug").c_str());
  // A connection marked as on with no level to log at contradicts itself.
  if (level == 0) {
    a_pdebug->blMismatch = true;
    return OS_STS_SUCCESS;
  }
  // Only the level is compared, as the connection has no image flags of its own. SetGetDebug calls
  // this last, so no later facility is measured against flags that were not filled here.
  if (a_pdebug->blFirst) {
    a_pdebug->u32Level = level;
    a_pdebug->blFirst = false;
  } else if (a_pdebug->u32Level != level) {
    a_pdebug->blMismatch = true;
    return OS_STS_SUCCESS;
  }
  a_pdebug->u32Types |= DEV_DEBUG_WIACONNECTION;
  return OS_STS_SUCCESS;
}

// Brings setscan.ini in line with the record, or checks that it agrees. The optional a_szFile
// receives, on a read, the path of an active log file kept outside the model's folder; otherwise
// it is left empty.
EOSSTS CDevDataXml::RozuSetScanIni(DevDataDebugInfo* a_pdebug, char* a_szFile, unsigned long a_u32Size) {
  if (!a_pdebug || !g_poscfg) return OS_STS_FAIL;
  if (a_szFile && a_u32Size) a_szFile[0] = 0;
  char folder[OS_PATH_SIZE] = "";
  COsCfg::GetEnv("APPDATA", "", sizeof folder, folder);
  // Without the variable or the folder there is nothing to set or compare, which is not a failure.
  if (!folder[0]) return OS_STS_SUCCESS;
  COsFile::PathAppend(folder, sizeof folder, "ROZU Drivers");
  if (!COsFile::Exists(folder)) return OS_STS_SUCCESS;
  char file[OS_PATH_SIZE];
  COsFile::PathSet(file, sizeof file, folder);
  COsFile::PathAppend(file, sizeof file, "setscan.ini");
  const char* section = "Scanner";
  // On a read, the type bit and the level come from the const.ini steps that ran before, so this
  // is what setscan.ini ought to show.
  bool wanted = (a_pdebug->u32Types & DEV_DEBUG_ROZU) && a_pdebug->u32Level != 0;
  bool images = a_pdebug->blImagesFromScanner || a_pdebug->blImagesToApplication;
  if (a_pdebug->blSet) {
    ProfileSteps steps{file};
    if (wanted) {
      char log[OS_PATH_SIZE];
      COsFile::PathSet(log, sizeof log, m_szModelPath);
      COsFile::PathAppend(log, sizeof log, "rozu");
      COsFile::PathAppend(log, sizeof log, "dbg.log");
      steps.Set(section, "SDKDebug", "-1");
      steps.Set(section, "SDKDebugFile", log);
      steps.Set(section, "SDKDebugAppend", "1");
      if (images)
        steps.Set(section, "VSQDebug", "4");
      else
        steps.Delete(section, "VSQDebug");
    } else if (COsFile::Exists(file)) {
      for (const char* key : {"SDKDebug", "SDKDebugFile", "SDKDebugAppend", "VSQDebug"}) steps.Delete(section, key);
    } else {
      return OS_STS_SUCCESS;
    }
    return steps.Flush();
  }
  bool sdk = IniGet(file, section, "SDKDebug") == "-1";
  std::string debugFile = IniGet(file, section, "SDKDebugFile");
  std::string vsq = IniGet(file, section, "VSQDebug");
  bool vsqOff = vsq.empty() || vsq == "0";
  // Agreement covers all keys. With logging and images wanted, SDKDebug "-1", a log file and
  // SDKDebugAppend "1" still disagree if VSQDebug is absent, since it must then be "4".
  bool disagree = sdk != wanted;
  if (sdk)
    disagree = disagree || debugFile.empty() || IniGet(file, section, "SDKDebugAppend") != "1" ||
               (images ? vsq != "4" : !vsqOff);
  else
    disagree = disagree || !vsqOff;
  if (disagree) {
    a_pdebug->u32Types &= ~DEV_DEBUG_ROZU;
    a_pdebug->blMismatch = true;
  }
  // A path that contains the model's folder is the kind the write branch sets, so it is not handed
  // back.
  if (sdk && a_szFile && a_u32Size && debugFile.find(m_szModelPath) == std::string::npos)
    COsString::SStrCpy(a_szFile, a_u32Size, debugFile.c_str());
  return OS_STS_SUCCESS;
}

// Each missing piece, from the driver name to its folder, ends in success: there are no such
// settings to handle. Only with all of them present is the XML file passed on.
EOSSTS CDevDataXml::RozuConfigSettings(DevDataDebugInfo* a_pdebug) {
  char driver[32];
  if (GetRozuName(driver, sizeof driver) != OS_STS_SUCCESS) return OS_STS_SUCCESS;
  char file[OS_PATH_SIZE] = "";
  COsCfg::GetEnv("PROGRAMDATA", "", sizeof file, file);
  if (!file[0]) return OS_STS_SUCCESS;
  COsFile::PathAppend(file, sizeof file, "ROZU Drivers");
  if (!COsFile::Exists(file)) return OS_STS_SUCCESS;
  COsFile::PathAppend(file, sizeof file, driver);
  if (!COsFile::Exists(file)) return OS_STS_SUCCESS;
  COsFile::PathAppend(file, sizeof file, "configsettings.xml");
  return DevDataRozuConfigSettings(file, driver, a_pdebug);
}

// Writes each complete entry to its component's const.ini and stops at the first failure.
EOSSTS CDevDataXml::SetForce(DevDataForceInfo* a_pforce) {
  if (!a_pforce || !g_poscfg) return OS_STS_FAIL;
  for (int i = 0; i < DEV_FORCE_ENTRIES; i++) {
    // All slots are looked at, not just the first u32Count, so unused or incomplete ones must be
    // skipped here.
    if (!a_pforce->aszDll[i][0] || !a_pforce->aszSection[i][0] || !a_pforce->aszTag[i][0]) continue;
    // The component's name joins a path that is written: one plain folder
    // of a component the driver knows or one installed in the model.
    char file[OS_PATH_SIZE];
    // At this point file holds only the model path, which is what the component check expects; the
    // name is appended after it has passed.
    COsFile::PathSet(file, sizeof file, m_szModelPath);
    if (!IsKnownComponent(file, a_pforce->aszDll[i])) {
      OSLOG(OS_LOG_ERROR, "not a known component...<%s>", a_pforce->aszDll[i]);
      return OS_STS_FAIL;
    }
    COsFile::PathAppend(file, sizeof file, a_pforce->aszDll[i]);
    if (!MakeFolder(file, "cannot create directory of const.ini <%s>")) return OS_STS_FAIL;
    COsFile::PathAppend(file, sizeof file, "const.ini");
    ProfileSteps steps{file};
    if (a_pforce->ablHasText[i])
      steps.Set(a_pforce->aszSection[i], a_pforce->aszTag[i], a_pforce->aszText[i]);
    else
      steps.Delete(a_pforce->aszSection[i], a_pforce->aszTag[i]);
    // Each entry is flushed by itself, so two entries for the same component write its file twice,
    // and on the same key the later one wins.
    if (steps.Flush() != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "cannot write const.ini...<%s>", file);
      return OS_STS_FAIL;
    }
  }
  return OS_STS_SUCCESS;
}
