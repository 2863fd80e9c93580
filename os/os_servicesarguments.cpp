// Composition of the services arguments that this process hands on.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"
#include "os/os_servicesplatform.h"

namespace {

// Builds, adopts and applies the one arguments text kept in s_szOsServicesArguments. Adopting
// copies a ready text there and feeds its log settings to the live configuration and log objects;
// updating changes those objects alone; composing writes a fresh text from the configuration, or
// from the caller's values when there is none. The small helpers skip their work while g_poscfg is
// null, so adoption can run before the configuration exists.
void SetLogDirectory(const char* a_szText) {
  if (g_poscfg) g_poscfg->SetLogDirectory(a_szText);
}

void SetModelDirectory(const char* a_szText) {
  if (g_poscfg) g_poscfg->SetModelName(a_szText);
}

// Free text inside CDATA: a "]]>" in it is split over two sections.
void CdataSafe(const char* a_szText, char* a_szOut, unsigned long a_u32Size) {
  // For "a]]>b" this gives "a]]]]><![CDATA[>b": inside the caller's CDATA wrapper the first
  // section then holds "a]]" and the second ">b", which read together as the original text.
  a_szOut[0] = 0;
  for (const char* p = a_szText; *p;) {
    const char* hit = strstr(p, "]]>");
    if (!hit) {
      COsString::SStrCat(a_szOut, a_u32Size, p);
      break;
    }
    COsString::SStrNcat(a_szOut, a_u32Size, p, (unsigned long)(hit - p));
    COsString::SStrCat(a_szOut, a_u32Size, "]]]]><![CDATA[>");
    p = hit + 3;
  }
}

}  // namespace

// The three flags choose which settings take effect; the text itself is kept in any case, cut to
// the buffer if longer. A chosen element that is absent, or too long for the 512 bytes, reads as
// empty, which sets an empty directory or model, or level 0.
void OsServicesAdoptArguments(const char* a_szArguments, bool a_blLogPath, bool a_blModel, bool a_blLevel) {
  snprintf(s_szOsServicesArguments, sizeof s_szOsServicesArguments, "%s", a_szArguments);
  // Empty arguments leave the current log settings alone.
  if (!s_szOsServicesArguments[0]) return;
  char text[512];
  OsServicesReadCleanElement(s_szOsServicesArguments, "logfile", text, sizeof text);
  if (a_blLogPath) SetLogDirectory(text);
  OsServicesReadCleanElement(s_szOsServicesArguments, "logmodel", text, sizeof text);
  if (a_blModel) SetModelDirectory(text);
  OsServicesReadCleanElement(s_szOsServicesArguments, "loglevel", text, sizeof text);
  if (a_blLevel && g_poslog) g_poslog->SetDebugLevel(atoi(text));
}

// A null argument leaves its setting as it is, while an empty one is applied. Without a
// configuration nothing changes, not even the level.
void OsServicesUpdateRunning(const char* a_szLogPath, const char* a_szModel, const char* a_szLevel) {
  if (!g_poscfg) return;
  if (a_szLogPath) SetLogDirectory(a_szLogPath);
  if (a_szModel) SetModelDirectory(a_szModel);
  if (a_szLevel && g_poslog) g_poslog->SetDebugLevel(atoi(a_szLevel));
}

void OsServicesComposeArguments(const char* a_szLogPath, const char* a_szModel, const char* a_szLevel,
                                const char* a_szRootPath, bool a_blFromInterfaceOpen, bool a_blForceSetAccess) {
  const bool layoutA = a_szModel && a_szModel[0];
  const char* program =
      g_poscfg ? OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_APPLICATION) : (layoutA ? "" : "(null oscfg)");
  // The running log's level wins over the caller's, which counts only while there is no log.
  int level = g_poslog ? g_poslog->GetDebugLevel() : (a_szLevel ? atoi(a_szLevel) : 0);

  const char *root, *legacyRoot, *logPath, *logModel;
  // With a configuration its own directories are written and the caller's paths are ignored.
  if (g_poscfg) {
    root = OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_ROOTPATH);
    legacyRoot = OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_LEGACYROOTPATH);
    logPath = OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_LOGDIRECTORY);
    logModel = OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_MODELDIRECTORY);
  } else {
    logPath = a_szLogPath ? a_szLogPath : "";
    logModel = a_szModel ? a_szModel : "";
    legacyRoot = a_szRootPath ? a_szRootPath : s_szWriteableRootPath;
    root = layoutA ? legacyRoot : (a_szRootPath ? a_szRootPath : "(null)");
  }

  char app[600];
  CdataSafe(program, app, sizeof app);
  char* out = s_szOsServicesArguments;
  const unsigned long size = sizeof s_szOsServicesArguments;
  out[0] = 0;
  // Truncation at the buffer's size is what this text has always done.
  snprintf(out, size, "<arguments>\n\t<rootpath>%s</rootpath>\n\t<legacyrootpath>%s</legacyrootpath>\n"
           "\t<logpath>%s</logpath>\n", root, legacyRoot, logPath);
  // Measured with strlen because snprintf returns the untruncated length; the offset thus stays
  // inside the buffer for the next append.
  size_t used = strlen(out);
  if (layoutA) used += snprintf(out + used, size - used, "\t<logmodel>%s</logmodel>\n", logModel);
  // The logmodel append adds its full length even when cut, so used may pass size; size - used
  // would then wrap to a huge value.
  if (used < size)
    snprintf(out + used, size - used,
             "\t<loglevel>%d</loglevel>\n\t<callersuniquename>%s</callersuniquename>\n"
             "\t<frominterfaceopen>%s</frominterfaceopen>\n\t<forcesetaccess>%s</forcesetaccess>\n"
             "\t<app><![CDATA[%s]]></app>\n</arguments>",
             level, s_szUniqueName, a_blFromInterfaceOpen ? "true" : "false", a_blForceSetAccess ? "true" : "false",
             app);
}
