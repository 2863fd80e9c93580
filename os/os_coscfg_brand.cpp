// Facts about the installed product and the platform: the version text, the
// brand record, the TLS level, the report of the optional osrunner library,
// and the change of a file's permission bits.
#include <strings.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

// The product family named whenever the brand names its company.
const char kProductFamily[] = "Orbis Capture";
const unsigned long kReportSize = 2048;

// Takes a task as XML text and returns the answer as text; a null answer is allowed for.
typedef const char* (*OsrunnerEntryFunction)(const char*);

// One element's text of the brand record (CDATA unwrapped, up to 254
// characters); false when it is missing or empty.
bool BrandElement(const char* a_szXml, const char* a_szName, char* a_szText) {
  std::string open = std::string("<") + a_szName + ">", close = std::string("</") + a_szName + ">";
  // The size is fixed here and not passed in, so every caller must bring a buffer of at least 255
  // bytes.
  const unsigned long size = 255;
  if (!COsXml::GetContent(a_szXml, open.c_str(), close.c_str(), a_szText, size, true)) a_szText[0] = 0;
  return a_szText[0] != 0;
}

// The brand resource appended to this library, as text; false when there is none.
bool ReadBrandResource(std::string* a_pText) {
  COsResource resource;
  if (resource.Open("OsResourceGetLocal", "BRAND", 1) != OS_STS_SUCCESS) return false;
  const char* bytes = static_cast<const char*>(resource.GetPointer());
  unsigned long size = resource.GetSize();
  // Copied before Close, so that the text does not depend on memory belonging to the resource.
  if (bytes) a_pText->assign(bytes, size);
  resource.Close();
  return bytes != nullptr;
}

// A missing configuration or value counts as 0, which GetVersion treats as a part that is not set.
int CfgNumber(unsigned int a_u32Tag) {
  const char* text = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, a_u32Tag) : nullptr;
  return text ? (int)COsCfgImpl::VersionFieldNumber(text) : 0;
}

// The osrunner library of a folder, loaded by its absolute path (never
// from the working directory); null when there is none.
COsFile* LoadOsrunner(const char* a_szFolder) {
  // An empty, relative or null folder is refused before a path is built from it.
  if (!a_szFolder || a_szFolder[0] != '/') return nullptr;
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, a_szFolder);
  COsFile::PathAppend(path, sizeof path, "osrunner.so");
  if (!COsFile::Exists(path)) return nullptr;
  COsFile* library = OsMemNew(COsFile);
  if (library && library->SharedLibraryLoad(path, OS_FILEOPEN_CREATE, nullptr, 0) != OS_STS_SUCCESS)
    OsMemDelete(library);
  return library;
}

}  // namespace

// --- Brand --------------------------------------------------------------

void COsCfgImpl::GetBrand() {
  // The variable is read straight into the root directory field, so an override names the root
  // folder and both company names at once. The brand resource is then not read, and neither the
  // product family nor the service name is set on this path.
  if (COsCfg::GetEnv("VSQ_COMPANYNAMESHORT", nullptr, sizeof m_szRootDirectory, m_szRootDirectory) ==
          OS_STS_SUCCESS &&
      m_szRootDirectory[0]) {
    OsCfgCopyCut(m_szCompanyName, sizeof m_szCompanyName, m_szRootDirectory);
    OsCfgCopyCut(m_szCompanyNameShort, sizeof m_szCompanyNameShort, m_szRootDirectory);
    Set(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAME, m_szCompanyName);
    Set(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAMESHORT, m_szCompanyNameShort);
    return;
  }
  // The default has to be in place before ApplyBrand, which replaces it only when the brand has a
  // short company name. It also overwrites whatever the failed read of the variable left in the
  // field.
  OsCfgCopyCut(m_szRootDirectory, sizeof m_szRootDirectory, "velmora");
  std::string text;
  if (!ReadBrandResource(&text)) return;
  if (text.size() > sizeof m_szBrand - 1) {
    OSLOG(OS_LOG_PROGRAM, "m_szBrand too small...");
    text.resize(sizeof m_szBrand - 1);
  }
  // The text was cut to one byte less than the field, so size() + 1 takes the terminator along and
  // still fits.
  memcpy(m_szBrand, text.c_str(), text.size() + 1);
  ApplyBrand(m_szBrand);
}

// An element that is missing or empty leaves its field and configuration value as they were. The
// one scratch text serves all elements in turn, so each value is copied to its field before the
// next is read.
void COsCfgImpl::ApplyBrand(const char* a_szBrandXml) {
  char text[255];
  if (BrandElement(a_szBrandXml, "companyname", text)) {
    OsCfgCopyCut(m_szCompanyName, sizeof m_szCompanyName, text);
    Set(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAME, m_szCompanyName);
    OsCfgCopyCut(m_szProductFamily, sizeof m_szProductFamily, kProductFamily);
    Set(OS_CFGSECTION_BRAND, OS_CFGTAG_PRODUCTFAMILY, m_szProductFamily);
  }
  if (BrandElement(a_szBrandXml, "companynameshort", text)) {
    OsCfgCopyCut(m_szCompanyNameShort, sizeof m_szCompanyNameShort, text);
    Set(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAMESHORT, m_szCompanyNameShort);
    // Folder names are case-sensitive here, so any spelling of the default name is brought to the
    // lower-case one; other names keep their case.
    OsCfgCopyCut(m_szRootDirectory, sizeof m_szRootDirectory, strcasecmp(text, "velmora") == 0 ? "velmora" : text);
  }
  const struct {
    const char* element;
    char* field;
    unsigned long size;
    unsigned int tag;
  } texts[] = {
      {"copyright", m_szCopyright, sizeof m_szCopyright, OS_CFGTAG_COPYRIGHT},
      {"productname", m_szProductName, sizeof m_szProductName, OS_CFGTAG_PRODUCTNAME},
      {"urlcompany", m_szUrlCompany, sizeof m_szUrlCompany, OS_CFGTAG_URLCOMPANY},
      {"urlsupport", m_szUrlSupport, sizeof m_szUrlSupport, OS_CFGTAG_URLSUPPORT},
      {"urlsupportmodel", m_szUrlSupportModel, sizeof m_szUrlSupportModel, OS_CFGTAG_URLSUPPORTMODEL},
      {"macmfgidentity", m_szMacMfgIdentity, sizeof m_szMacMfgIdentity, OS_CFGTAG_MACMFGIDENTITY},
  };
  for (const auto& t : texts) {
    if (!BrandElement(a_szBrandXml, t.element, text)) continue;
    OsCfgCopyCut(t.field, t.size, text);
    Set(OS_CFGSECTION_BRAND, t.tag, t.field);
  }
  // The service is named after the company: "Acme, Inc." gives acmeincscanner.
  std::string service;
  // Must follow the company name element, since it reads the field filled there.
  for (const char* p = m_szCompanyName; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '.' && *p != ',') service += (char)tolower((unsigned char)*p);
  // With an empty company name the service is called just "scanner".
  service += "scanner";
  OsCfgCopyCut(m_szServiceName, sizeof m_szServiceName, service.c_str());
  Set(OS_CFGSECTION_BRAND, OS_CFGTAG_SERVICENAME, m_szServiceName);
}

// Without an indent the caller gets the stored text itself. With one it gets a static buffer that
// the next such call overwrites, in any thread, so the text has to be used or copied before then.
const char* COsCfg::GetBrandXml(unsigned int a_u32Indent) {
  if (!m_poscfgimpl) {
    OSLOG(OS_LOG_PROGRAM, OSLOGTXT_NULL_IMPL_PTR);
    return "";
  }
  if (!a_u32Indent) return m_poscfgimpl->m_szBrand;
  static char s_szIndented[2048];
  COsCfgImpl::IndentLines(m_poscfgimpl->m_szBrand, a_u32Indent, s_szIndented, sizeof s_szIndented);
  return s_szIndented;
}

// Up to four tabs, blanks in front of them for a larger indent.
void COsCfgImpl::IndentLines(const char* a_szText, unsigned int a_u32Indent, char* a_szOut, unsigned long a_u32Size) {
  a_szOut[0] = 0;
  std::string text = a_szText ? a_szText : "";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start)
      COsString::SStrCatf(a_szOut, a_u32Size, "%*.*s%s\n", (int)a_u32Indent, (int)a_u32Indent, "\t\t\t\t",
                          text.substr(start, end - start).c_str());
    // After the last piece this lies beyond the end of the text, which ends the loop.
    start = end + 1;
  }
}

// --- Version ------------------------------------------------------------

long COsCfgImpl::VersionFieldNumber(const char* a_szText) {
  if (!a_szText) return 0;
  const char* p = a_szText;
  while (*p == ' ' || *p == '\t') ++p;
  // Base 0 would read a leading zero as octal, turning "08" into 0 and "010" into 8. A text made
  // up of digits only is therefore read as decimal, giving 8 and 10, while "0x1F" keeps base 0 and
  // gives 31.
  bool leadingZeroDecimal = p[0] == '0' && isdigit((unsigned char)p[1]);
  for (const char* q = p; leadingZeroDecimal && *q; ++q) leadingZeroDecimal = isdigit((unsigned char)*q);
  return strtol(p, COsCfg::GetThrowAwayPointer(), leadingZeroDecimal ? 10 : 0);
}

// The result is a static buffer, rewritten by each call. The version resource comes first unless
// the version was overridden; the configured numbers are used when it is overridden or the
// resource cannot be read.
const char* COsCfg::GetVersion() {
  static char s_szVersion[32];
  s_szVersion[0] = 0;
  bool overridden = m_poscfgimpl && m_poscfgimpl->m_blVersionOverridden;
  if (!overridden &&
      COsResource::GetVersion("OsResourceGetLocal", s_szVersion, sizeof s_szVersion, "VERSION", true) ==
          OS_STS_SUCCESS)
    return s_szVersion;
  // Dotted: the build when not 0, else the patch when not 0.
  COsString::StrConvertVersionFromFields(s_szVersion, sizeof s_szVersion, true, CfgNumber(OS_CFGTAG_VERSION_MAJORNUM),
                                         CfgNumber(OS_CFGTAG_VERSION_MINORNUM), CfgNumber(OS_CFGTAG_VERSION_PATCHNUM),
                                         CfgNumber(OS_CFGTAG_VERSION_BUILDNUM));
  return s_szVersion;
}

// --- TLS level ----------------------------------------------------------

// The key is seen only after a line feed: on the file's first line it is not.
int COsCfgImpl::TlsSecurityLevelFromText(const char* a_szText) {
  std::string text = a_szText ? a_szText : "";
  for (char& c : text) c = (char)tolower((unsigned char)c);
  // The levels are tried in rising order, so when the text holds several the lowest wins, not the
  // first one written. Without a match the level is 1. Blanks around the equals sign prevent a
  // match.
  for (int level = 0; level <= 2; ++level)
    if (text.find("\ntlssecuritylevel=" + std::to_string(level)) != std::string::npos) return level;
  return 1;
}

// The level is worked out once per process and then kept, so a later change of const.ini or of the
// system directory has no effect. Two threads arriving together may both work it out; each stores
// its own result.
int COsCfg::TlsSecurityLevel() {
  // -1 marks a level not yet worked out, as the real ones run from 0 to 2.
  static std::atomic<int> s_iLevel{-1};
  int level = s_iLevel.load();
  if (level >= 0) return level;
  char company[64] = "velmora";
  std::string brand;
  if (ReadBrandResource(&brand)) {
    char element[255];
    BrandElement(brand.c_str(), "companynameshort", element);
    // The precision limits the name to the 63 characters the buffer holds beside its terminator.
    COsString::SStrPrintf(company, sizeof company, "%.63s", element);
    if (strcasecmp(company, "velmora") == 0) OsCfgCopyCut(company, sizeof company, "velmora");
  }
  // The installation folder is /opt/<company>; a layout rooted elsewhere
  // (an override root, a test's private folder) names it as SystemDirectory.
  char path[OS_PATH_SIZE] = "/opt";
  const char* installation = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY) : nullptr;
  // A configured system directory replaces the whole path, company folder included; only without
  // one is the company name appended to /opt.
  if (installation && installation[0])
    COsFile::PathSet(path, sizeof path, installation);
  else
    COsFile::PathAppend(path, sizeof path, company);
  COsFile::PathAppend(path, sizeof path, "common");
  COsFile::PathAppend(path, sizeof path, "const.ini");
  std::string text;
  level = 1;
  if (COsFile::Exists(path) && oscfgfiles::ReadWholeFile(path, &text) && !text.empty()) {
    // Only the first 1023 characters count; a key further down is not seen and the level stays 1.
    if (text.size() > 1023) text.resize(1023);
    level = COsCfgImpl::TlsSecurityLevelFromText(text.c_str());
  }
  s_iLevel.store(level);
  return level;
}

// --- The optional osrunner library --------------------------------------

const char* COsCfg::OsrunnerGetReportFunctions() {
  if (!m_poscfgimpl) return nullptr;
  COsCfgImpl* body = m_poscfgimpl;
  if (body->m_szReport) return body->m_szReport;
  body->m_szReport = g_posmem ? (char*)g_posmem->Alloc(kReportSize, __FILE__, __LINE__, OS_LOG_MEM) : nullptr;
  if (!body->m_szReport) {
    OSLOG(OS_LOG_PROGRAM, OSLOGTXT_ALLOC_FAILED);
    return nullptr;
  }
  // The zeroes make the test for an empty report further down valid when no library was found.
  memset(body->m_szReport, 0, kReportSize);

  char folder[OS_PATH_SIZE];
  COsFile::PathSet(folder, sizeof folder, body->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH));
  // The driver path names a file, so its last component is cut off to get the folder.
  COsFile* library = oscfgfiles::CutLastComponent(folder) && folder[0] ? LoadOsrunner(folder) : nullptr;
  if (!library) {
    COsFile::PathSet(folder, sizeof folder, body->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY));
    COsFile::PathAppend(folder, sizeof folder, body->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY));
    COsFile::PathAppend(folder, sizeof folder, "lib");
    library = LoadOsrunner(folder);
  }
  if (library) {
    // Stored before the entry point is looked up, so that ReleaseReportLibrary can unload the
    // library whichever way this method returns.
    body->m_posfileReportLibrary = library;
    auto entry = reinterpret_cast<OsrunnerEntryFunction>(
        library->SharedLibraryGetProc("OsrunnerEntry", OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE));
    if (!entry) {
      OSLOG(OS_LOG_PROGRAM, "SharedLibraryGetProc failed...");
      return nullptr;
    }
    body->m_pfnReportEntry = entry;
    COsXmlTask* task = OsMemNew(COsXmlTask, nullptr, 65536u);
    if (!task) return nullptr;
    task->StartTask(1, 0, nullptr);
    task->StartCommand("interfaceopen", 1);
    task->FinalizeCommand("interfaceopen");
    task->FinalizeTask();
    const char* answer = entry(task->GetTaskBuffer());
    // The answer is copied into the body's buffer, cut if it is too long; a null answer becomes an
    // empty text.
    COsString::SStrPrintf(body->m_szReport, kReportSize - 1, "%s", answer ? answer : "");
    OsMemDelete(task);
  }
  // A library that answered nothing is reported like one that is not there, as a success.
  if (!body->m_szReport[0]) OsCfgCopyCut(body->m_szReport, kReportSize, COsXmlTask::ReportStatusSuccess());
  return body->m_szReport;
}

// Finds something only after OsrunnerGetReportFunctions has loaded the library. A pointer obtained
// here must not be called once ReleaseReportLibrary has unloaded it.
void* COsCfg::OsrunnerGetProc(const char* a_szName) {
  if (!m_poscfgimpl || !m_poscfgimpl->m_posfileReportLibrary || !a_szName) return nullptr;
  return m_poscfgimpl->m_posfileReportLibrary->SharedLibraryGetProc(a_szName, OS_FILE_THIS_LIBRARY,
                                                                    OS_FILE_MANGLE_NONE);
}

// The library hears its interfaceclose before it is unloaded.
void COsCfgImpl::ReleaseReportLibrary() {
  if (m_posfileReportLibrary) {
    // The entry is null when the library was loaded but has no OsrunnerEntry; it is then unloaded
    // without the call.
    if (m_pfnReportEntry) m_pfnReportEntry("<task><interfaceclose></interfaceclose></task>");
    m_posfileReportLibrary->SharedLibraryFree();
    OsMemDelete(m_posfileReportLibrary);
    m_pfnReportEntry = nullptr;
  }
  // The report came from g_posmem and goes back to it, so this has to run while that memory
  // manager still exists; otherwise only the pointer is dropped.
  if (m_szReport && g_posmem) g_posmem->Free(m_szReport, __FILE__, __LINE__, OS_LOG_MEM);
  m_szReport = nullptr;
}

// --- Permission bits ----------------------------------------------------

// One change of permission bits for the whole layer: the file layer's
// (owner's and group's bits only; the umask stays untouched).
EOSSTS COsCfg::SetAccess(const char* a_szFile, EOSFILEACCESS a_eAccess) {
  return COsFile::SetAccess(a_szFile, a_eAccess);
}
