// The resource compiler's entry: one task per call, with the platform
// services started and stopped around it; the task's parse, validation and
// the fixed order of the compiles.  Calls from more than one thread run one
// at a time, each thread with its own copy of its reply.  The build tools
// call it alone: its hold is outside the other entries' count.  Beside
// services that run already (another entry's, a host's) it only joins
// them, keeping their description, and its release stops nothing that
// another still holds.
#include "drv/drv_dbcentry.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "drv/driverentry_shared.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"

namespace {

const char kArguments[] =
    "<arguments>\n"
    "\t<uniquename>driver</uniquename>\n"
    "\t<entity>driver</entity>\n"
    "\t<loglevel>0</loglevel>\n"
    "</arguments>";
const char kSuccess[] = "<status>success</status>";
const char kFail[] = "<status>fail</status>";

// One buffer for all threads, overwritten by each task that gets a CDbc; s_mutexDbc must be held
// from writing it until the thread's copy is taken.
char s_szReply[256];
std::mutex s_mutexDbc;
thread_local std::string t_szReply;

// Stores one task element's content in its member; a content that does not
// fit is refused by the bounded copy and the member keeps its value.
void StoreTaskElement(CDbc* a_pdbc, const char* a_szName, const char* a_szContent) {
  // Elements with other names fall through without an error. A repeated element replaces the
  // earlier value if it fits.
  if (strcmp(a_szName, "include") == 0)
    COsString::SStrCpy(a_pdbc->m_szInclude, sizeof a_pdbc->m_szInclude, a_szContent);
  else if (strcmp(a_szName, "source") == 0)
    COsString::SStrCpy(a_pdbc->m_szSource, sizeof a_pdbc->m_szSource, a_szContent);
  else if (strcmp(a_szName, "destination") == 0)
    COsString::SStrCpy(a_pdbc->m_szDestination, sizeof a_pdbc->m_szDestination, a_szContent);
  else if (strcmp(a_szName, "target") == 0)
    COsString::SStrCpy(a_pdbc->m_szTarget, sizeof a_pdbc->m_szTarget, a_szContent);
}

// Leaves the joined path in a_szPath whether or not the file exists, so that Validate can name it
// in its log.
bool SourceExists(const char* a_szDirectory, const char* a_szName, char* a_szPath, unsigned long a_u32Size) {
  COsFile::PathSet(a_szPath, a_u32Size, a_szDirectory);
  COsFile::PathAppend(a_szPath, a_u32Size, a_szName);
  return COsFile::Exists(a_szPath);
}

// Opens the resource merely to learn whether it is there; the object is closed and deleted on both
// outcomes.
bool LibraryHasResource(const char* a_szName) {
  COsResource* resource = OsMemNew(COsResource);
  if (!resource) return false;
  const bool found = resource->Open("OsResourceGetLocal", a_szName, OS_RESOURCETYPE_FILE) == OS_STS_SUCCESS;
  resource->Close();
  delete resource;
  return found;
}

// Each task gets a new CDbc, so no path, flag or text carries over from the previous one. The
// reply goes to the static buffer, which outlives the deleted object.
const char* DbcEntryOneAtATime(const char* a_szTask) {
  if (!a_szTask) {
    OSLOG(OS_LOG_PROGRAM, "a_szTask is null");
    return kFail;
  }
  CDbc* dbc = OsMemNew(CDbc);
  if (!dbc) return kFail;
  COsString::SStrCpy(s_szReply, sizeof s_szReply, dbc->DbcEntry(a_szTask));
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)dbc);
  delete dbc;
  return s_szReply;
}

}  // namespace

// The lock is taken first and dropped last, so the services' hold and release, the task and the
// copying of the shared reply form one turn. The reply is copied while the lock is still held;
// otherwise the next call could overwrite it first.
OS_EXTERN_C const char* DbcEntry(const char* a_szTask) {
  std::lock_guard<std::mutex> turn(s_mutexDbc);
  DrvDbcServicesHold(kArguments);
  const char* reply = DbcEntryOneAtATime(a_szTask);
  DrvDbcServicesRelease();
  return DrvThreadReply(&t_szReply, reply);
}

// Zeroing gives empty paths, null text pointers and false flags, on which ParseTask, Validate and
// the destructor rely. It covers the whole object, so a member with a constructor of its own, such
// as std::string, must not be added.
CDbc::CDbc() { memset(static_cast<void*>(this), 0, sizeof *this); }

CDbc::~CDbc() {
  // Texts left by a compile that failed half-way.
  OsMemFree(m_szSourceText);
  OsMemFree(m_szMergeCopy);
  OsMemFree(m_szMergeKeep);
  OsMemFree(m_szIncludeList);
  OsMemFree(m_szOutput);
  // Every key slot is visited, not just those filled; the unused ones are still null from the
  // constructor.
  for (unsigned long i = 0; i < DBC_MERGE_KEYS; ++i) OsMemFree(m_aszMergeKey[i]);
}

// Runs the steps in order and stops at the first failure: the paths must be known before Validate
// can look for files, and its flags before Compile can choose. Validate logs its own reasons, so
// its failure adds no message here.
const char* CDbc::DbcEntry(const char* a_szTask) {
  OSLOGDBG(OS_LOG_INFO, "CDbc::DbcEntry <%s>", a_szTask);
  if (ParseTask(a_szTask) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "ParseTask failed...<%s>", a_szTask);
    return kFail;
  }
  if (Validate() != OS_STS_SUCCESS) return kFail;
  if (LoadLookupTable() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Lookup failed...<%s>", a_szTask);
    return kFail;
  }
  if (Compile() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Compile failed...<%s>", a_szTask);
    return kFail;
  }
  OSLOGDBG(OS_LOG_INFO, "CDbc::DbcEntry success");
  return kSuccess;
}

EOSSTS CDbc::ParseTask(const char* a_szTask) {
  COsXml xml;
  if (xml.DocumentLoad(a_szTask) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "DocumentLoad failed...<%s>", a_szTask);
    return OS_STS_FAIL;
  }
  // Walks the children of the root, one per setting. A root without children skips the loop and is
  // refused by the check for missing members below.
  if (xml.NodeRewind() == OS_STS_SUCCESS && xml.NodeChild() == OS_STS_SUCCESS) {
    do {
      char name[64];
      char content[1024];
      if (xml.NodeGetName(name, sizeof name) != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_PROGRAM, "NodeGetName failed...<%s>", a_szTask);
        return OS_STS_FAIL;
      }
      if (xml.NodeGetContent(content, sizeof content) != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_PROGRAM, "NodeGetContent failed...<%s>", a_szTask);
        return OS_STS_FAIL;
      }
      StoreTaskElement(this, name, content);
    } while (xml.NodeSibling() == OS_STS_SUCCESS);
  }
  xml.DocumentFree();
  // A content that StoreTaskElement could not fit also ends here, since the member is then still
  // empty unless an earlier element filled it.
  if (!m_szSource[0] || !m_szDestination[0] || !m_szTarget[0]) {
    OSLOG(OS_LOG_PROGRAM, "Source, destination or target missing...<%s>", a_szTask);
    return OS_STS_FAIL;
  }
  // The include directory is optional and defaults to the source directory; this must follow the
  // check that the source is present.
  if (!m_szInclude[0]) COsString::SStrCpy(m_szInclude, sizeof m_szInclude, m_szSource);
  return OS_STS_SUCCESS;
}

// Checks that the inputs exist and sets the flags that steer Compile. Target "component" needs
// both labels.dbc and lookup.dbc as files and leaves m_blDatabase false, so no database is
// compiled.
EOSSTS CDbc::Validate() {
  char path[DBC_PATH_SIZE];
  if (strcmp(m_szTarget, "component") == 0) {
    if (!SourceExists(m_szSource, "labels.dbc", path, sizeof path)) {
      OSLOG(OS_LOG_PROGRAM, "labels.dbc is missing...<%s>", path);
      return OS_STS_FAIL;
    }
    if (!SourceExists(m_szSource, "lookup.dbc", path, sizeof path)) {
      OSLOG(OS_LOG_PROGRAM, "lookup.dbc is missing...");
      return OS_STS_FAIL;
    }
    m_blLabels = m_blLookup = true;
    return OS_STS_SUCCESS;
  }
  if (strcmp(m_szTarget, "product") != 0) {
    OSLOG(OS_LOG_PROGRAM, "Unrecognized target...<%s>", m_szTarget);
    return OS_STS_FAIL;
  }
  // For a product the flag records a file in the source directory only. If just the LABELS
  // resource exists, validation passes with the flag false and Compile skips the language step;
  // lookup.dbc and LOOKUP work the same way.
  m_blLabels = SourceExists(m_szSource, "labels.dbc", path, sizeof path);
  if (!m_blLabels && !LibraryHasResource("LABELS")) {
    OSLOG(OS_LOG_PROGRAM, "labels.dbc and LABELS resource is missing...<%s>", path);
    return OS_STS_FAIL;
  }
  m_blLookup = SourceExists(m_szSource, "lookup.dbc", path, sizeof path);
  if (!m_blLookup && !LibraryHasResource("LOOKUP")) {
    OSLOG(OS_LOG_PROGRAM, "lookup.dbc is missing...");
    return OS_STS_FAIL;
  }
  // Unlike the other two inputs, the database has no resource to fall back on, so a product
  // without this file is refused.
  m_blDatabase = SourceExists(m_szSource, "database.dbc", path, sizeof path);
  if (!m_blDatabase) {
    OSLOG(OS_LOG_PROGRAM, "database.dbc is missing...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// The order is database, language, lookup, and a failure skips the steps after it. A product with
// only database.dbc in its source directory runs CompileDatabase alone; a component runs the last
// two.
EOSSTS CDbc::Compile() {
  EOSSTS sts = OS_STS_SUCCESS;
  if (m_blDatabase) sts = CompileDatabase();
  if (sts == OS_STS_SUCCESS && m_blLabels) sts = CompileLanguage();
  if (sts == OS_STS_SUCCESS && m_blLookup) sts = CompileLookup();
  return sts;
}

// The exported entries the dispatcher finds by name: each calls its member
// on the object the template registered as "this".
#define DBC_HANDLER(name) \
  EOSSTS CDbc::CDbc_##name(OsXmlCallback* a_p) { return static_cast<CDbc*>(a_p->pvObject)->name(a_p); }
// This line defines CDbc::CDbc_MergeDbEnterDbId, which calls MergeDbEnterDbId on the CDbc in
// pvObject and returns its status. As the entries are found by name, renaming a member here also
// means renaming it in the templates that mention it.
DBC_HANDLER(MergeDbEnterDbId)
DBC_HANDLER(MergeLanguageEnterItem)
DBC_HANDLER(EnterLookup)
DBC_HANDLER(ExitLookup)
DBC_HANDLER(EnterLookupItem)
DBC_HANDLER(ExitLookupItem)
DBC_HANDLER(EnterDbId)
DBC_HANDLER(EnterLexiconId)
DBC_HANDLER(EnterTwainGroup)
DBC_HANDLER(EnterTwainLexicon)
DBC_HANDLER(EnterEnum)
DBC_HANDLER(ExitEnum)
DBC_HANDLER(EnterDbIdEnum)
DBC_HANDLER(EnterLexiconIdEnum)
DBC_HANDLER(DbEnterDb)
DBC_HANDLER(DbExitDb)
DBC_HANDLER(DbExitHeader)
DBC_HANDLER(DbEnterContainer)
DBC_HANDLER(DbEnterBin)
DBC_HANDLER(DbEnterAccess)
DBC_HANDLER(DbEnterDefault)
DBC_HANDLER(DbEnterDefaultenum)
DBC_HANDLER(DbEnterCurrentenum)
DBC_HANDLER(DbEnterDefaultnum)
DBC_HANDLER(DbEnterMin)
DBC_HANDLER(DbEnterMax)
DBC_HANDLER(DbEnterStep)
DBC_HANDLER(DbEnterMaxstringsize)
DBC_HANDLER(DbEnterDefaultString)
DBC_HANDLER(DbExitEnum)
DBC_HANDLER(DbExitRange)
DBC_HANDLER(DbExitString)
DBC_HANDLER(EnterLabelLabels)
DBC_HANDLER(ExitLabelLabels)
DBC_HANDLER(EnterLabelLabel)
DBC_HANDLER(EnterLabelComment)
DBC_HANDLER(EnterLabelText)
DBC_HANDLER(ExitLabelItem)
