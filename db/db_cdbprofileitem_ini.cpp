// Legacy INI profiles into XML profile files: the header from the INI's
// Header section (a named profile) or from the time and the model (a
// profile of all settings), the database part from its capability
// sections, written into the user profile folder under the INI file's name
// with the INI file's time, so that a later load sees it is up to date.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbconfig.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "db/db_dbprofileini.h"
#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosxml_cdata.h"

namespace {

// The converted text is held to the size of the working buffer it was
// always written in.
const size_t kLargestConverted = 65536;

// The INI file converted in place stays beside under its name with this.
const char kBackup[] = ".bck";

// The Header keys and their places.
const unsigned long kHeaderSize = 64;
const unsigned long kNameSize = 128;

void HeaderKey(const char* a_szPath, const char* a_szKey, char* a_szValue, unsigned long a_u32Size) {
  if (!g_poscfg || g_poscfg->ProfileGet(a_szPath, "Header", a_szKey, a_szValue, a_u32Size, true) != OS_STS_SUCCESS)
    a_szValue[0] = 0;
}

void AddCdata(std::string* a_ptext, const char* a_szTag, const char* a_szValue) {
  *a_ptext += "\t\t<";
  *a_ptext += a_szTag;
  *a_ptext += ">";
  OsXmlCdataPieces(a_szValue, [a_ptext](const char* a_pPiece, size_t a_length) { a_ptext->append(a_pPiece, a_length); });
  *a_ptext += "</";
  *a_ptext += a_szTag;
  *a_ptext += ">\n";
}

void AddPlain(std::string* a_ptext, const char* a_szTag, const char* a_szValue) {
  *a_ptext += "\t\t<";
  *a_ptext += a_szTag;
  *a_ptext += ">";
  DbProfileIniAppendValue(a_ptext, a_szValue);
  *a_ptext += "</";
  *a_ptext += a_szTag;
  *a_ptext += ">\n";
}

const char* GroupOf(const char* a_szGroup) {
  switch (strtol(a_szGroup, nullptr, 10)) {
    case 1:
      return "profileiaprinter";
    case 2:
      return "profilenoiaprinter";
    default:
      return "profilenormalsave";
  }
}

// The family of a model name: the family word it begins with, else the
// partner family whose model number it holds.
const char* FamilyOf(const char* a_szModel) {
  for (const char* family : {"wistro", "yarv", "rask"})
    if (strncasecmp(a_szModel, family, strlen(family)) == 0) return family;
  for (const char* family : {"ferun_hale", "ferun_dorn"})
    if (strcasestr(a_szModel, strchr(family, '_') + 1)) return family;
  return "???";
}

bool SameTime(const struct stat& a_a, const struct stat& a_b) {
  return a_a.st_mtim.tv_sec == a_b.st_mtim.tv_sec && a_a.st_mtim.tv_nsec == a_b.st_mtim.tv_nsec;
}

// The INI file's ".bck" name becomes a second name of the INI file (an
// older ".bck" file goes first), or, where the file system refuses a link,
// a whole copy with its permission bits.
bool KeepIniBeside(const char* a_szPath) {
  const std::string backup = std::string(a_szPath) + kBackup;
  if (unlink(backup.c_str()) != 0 && errno != ENOENT) {
    OSLOG(OS_LOG_ERROR, "OsFileDelete failed...<%s>", backup.c_str());
    return false;
  }
  // A test stands in for a file system that refuses links by letting this
  // one-byte step write nothing.
  const bool linkAsked = OsFileStep("ini: link", 1) == 1;
  bool kept = linkAsked && link(a_szPath, backup.c_str()) == 0;
  if (!kept &&
      (!linkAsked || errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == EXDEV || errno == ENOSYS)) {
    struct stat st;
    DbProfileText ini;
    kept = stat(a_szPath, &st) == 0 && ini.Read(a_szPath, 0) == DB_STS_SUCCESS &&
           oscfgfiles::WriteWholeFile(backup.c_str(), ini.Text(), ini.Size(), st.st_mode & 0777, oscfgfiles::FolderSync::kYes) ==
               oscfgfiles::kWritten;
  }
  if (!kept) {
    OSLOG(OS_LOG_ERROR, "OsFileMove failed...<%s> to <%s>", a_szPath, backup.c_str());
    return false;
  }
  OsFileStep("ini: kept beside");
  return true;
}

}  // namespace

const char* CDbProfileItem::LookupIni(const char* a_szName, const char* const* a_pszTable) {
  for (int i = 0; a_szName && a_pszTable && a_pszTable[i] && a_pszTable[i][0]; i += 2)
    if (strcmp(a_pszTable[i], a_szName) == 0) return a_pszTable[i + 1];
  return "???";
}

EDBSTS CDbProfileItem::ConvertIni2Xml(const char* a_szFilename, bool a_blReplace, char* a_szXmlFilename,
                                      unsigned int a_u32XmlFilenameSize) {
  if (a_szXmlFilename && a_u32XmlFilenameSize) memset(a_szXmlFilename, 0, a_u32XmlFilenameSize);
  if (!m_pbody || !a_szFilename) return DB_STS_FAIL;
  char target[DB_PROFILE_PATH_SIZE];
  EDBSTS placed = ConvertedPath(a_szFilename, target);
  if (placed != DB_STS_SUCCESS) return placed;
  if (a_blReplace && IsIniConverted(a_szFilename, target)) return DB_STS_SUCCESS;
  std::string text;
  EDBSTS sts = ConvertIniText(a_szFilename, &text);
  if (sts != DB_STS_SUCCESS) return sts;
  return WriteConverted(a_szFilename, target, text, a_szXmlFilename, a_u32XmlFilenameSize);
}

// The XML text of the INI file at the path.
EDBSTS CDbProfileItem::ConvertIniText(const char* a_szPath, std::string* a_ptext) {
  std::string& text = *a_ptext;
  try {
    text.reserve(kLargestConverted);
    text = "<profile>\n\t<header>\n";
    IniHeader(a_szPath, &text);
    text += "\t</header>\n";
    DbProfileIniDatabase(a_szPath, &text);
    text += "</profile>";
  } catch (...) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return DB_STS_FAIL;
  }
  if (text.size() > kLargestConverted) {
    OSLOG(OS_LOG_ERROR, "converted profile does not fit...%u <%s>", (unsigned)text.size(), a_szPath);
    return DB_STS_FAIL;
  }
  return DB_STS_SUCCESS;
}

// The converted file takes the INI file's own name in the user profile
// folder.  That name was found in a folder, and only one that the path
// joiner appends as it is written is taken: another ("Q:mine.profile",
// "..\x.profile") would name another file, a user's own profile or one
// outside the folder.  Such a file is left as it is, with one line; the
// list's load goes on without it (14, which the list does not log again).
EDBSTS CDbProfileItem::ConvertedPath(const char* a_szPath, char* a_szTarget) {
  const char* name = DbProfileFileName(a_szPath);
  if (!name[0]) {
    OSLOG(OS_LOG_ERROR, "converted profile has no place...<%s>", a_szPath);
    return DB_STS_FAIL;
  }
  if (!OsFileIsSafeComponent(name)) {
    OSLOG(OS_LOG_ERROR, "legacy profile left as it is, its name is not one file name...<%s>",
          OsFileLogName(a_szPath).c_str());
    return DB_STS_NOTAVAILABLE;
  }
  if (!OsFilePathJoin(a_szTarget, DB_PROFILE_PATH_SIZE, m_pbody->szUserDir, name)) {
    OSLOG(OS_LOG_ERROR, "converted profile has no place...<%s>", a_szPath);
    return DB_STS_FAIL;
  }
  // Converted in place, the INI text is kept under the name with ".bck",
  // which a name of the longest length leaves no room for.
  if (strcmp(a_szTarget, a_szPath) == 0 && !OsFileIsSafeComponent((std::string(name) + kBackup).c_str())) {
    OSLOG(OS_LOG_ERROR, "legacy profile left as it is, its name leaves no room for its backup...<%s>",
          OsFileLogName(a_szPath).c_str());
    return DB_STS_NOTAVAILABLE;
  }
  return DB_STS_SUCCESS;
}

// A copy in the user profile folder that bears the INI file's time was
// converted from this very file.
bool CDbProfileItem::IsIniConverted(const char* a_szPath, const char* a_szTarget) {
  struct stat ini;
  struct stat converted;
  if (stat(a_szPath, &ini) != 0 || strcmp(a_szTarget, a_szPath) == 0 || stat(a_szTarget, &converted) != 0 ||
      !SameTime(ini, converted))
    return false;
  OSLOGDBG(OS_LOG_INFO, "profile: already converted...<%s>", a_szTarget);
  return true;
}

void CDbProfileItem::IniHeader(const char* a_szPath, std::string* a_ptext) {
  char name[kNameSize];
  HeaderKey(a_szPath, "l_en_usa", name, sizeof name);
  if (name[0]) {
    char family[kHeaderSize], id[kHeaderSize], readonly[kHeaderSize], group[kHeaderSize];
    HeaderKey(a_szPath, "family", family, sizeof family);
    HeaderKey(a_szPath, "id", id, sizeof id);
    HeaderKey(a_szPath, "readonly", readonly, sizeof readonly);
    HeaderKey(a_szPath, "group", group, sizeof group);
    char front[DB_INI_CAMERA_SIZE], rear[DB_INI_CAMERA_SIZE];
    IniReadColorCamera(a_szPath, "CAP_CAMERAENABLE", front, rear, DB_INI_CAMERA_SIZE);
    const bool color = strcasecmp(front, "true") == 0 || strcasecmp(rear, "true") == 0;
    AddCdata(a_ptext, "id", name);
    AddPlain(a_ptext, "driverversion", m_pbody->szVersion);
    AddPlain(a_ptext, "family", family);
    AddPlain(a_ptext, "group", GroupOf(group));
    AddPlain(a_ptext, "readonly", strtol(readonly, nullptr, 10) != 0 ? "true" : "false");
    AddPlain(a_ptext, "hidden", "false");
    AddPlain(a_ptext, "profileid", id);
    AddCdata(a_ptext, "graphicfilename", color ? "colordocument.png" : "bitonaldocument.png");
    return;
  }
  OsTimeRecord now = {};
  char stamp[32] = "";
  COsTime::GetSystemTime(&now, nullptr);
  COsTime::GetStringTime(&now, stamp, sizeof stamp);
  CDatabase* database = m_pbody->pdatabase;
  const char* model = database && database->ConfigExists("model", DB_CONFIG_TARGET_ADF)
                          ? database->ConfigGetString("model", DB_CONFIG_TARGET_ADF)
                          : nullptr;
  AddCdata(a_ptext, "id", (std::string("profileall-") + stamp).c_str());
  AddPlain(a_ptext, "driverversion", m_pbody->szVersion);
  AddPlain(a_ptext, "family", FamilyOf(model ? model : "???"));
  AddPlain(a_ptext, "group", "profileall");
  AddPlain(a_ptext, "readonly", "false");
  AddPlain(a_ptext, "hidden", "false");
  AddPlain(a_ptext, "profileid", stamp);
  AddCdata(a_ptext, "graphicfilename", "default.png");
}

// The converted text replaces the target whole, with the INI file's time
// when it comes from elsewhere (the up-to-date test compares the two).  An
// INI file of the user profile folder itself is kept beside under its name
// with ".bck": linked there once the XML text is written and before that
// text is renamed over the name, so that the name holds the INI text or
// the XML text at every instant, and the ".bck" copy is there before the
// INI text leaves the name.
EDBSTS CDbProfileItem::WriteConverted(const char* a_szPath, const char* a_szTarget, const std::string& a_text,
                                      char* a_szXmlFilename, unsigned int a_u32XmlFilenameSize) {
  const bool inPlace = strcmp(a_szTarget, a_szPath) == 0;
  struct stat source;
  const bool timed = !inPlace && stat(a_szPath, &source) == 0;
  const oscfgfiles::WriteResult written = oscfgfiles::ReplaceWholeFile(
      a_szTarget, 0644,
      [&](int a_fd) {
        if (!OsFileWriteAll(a_fd, a_text.data(), a_text.size())) return false;
        if (timed) {
          const struct timespec times[2] = {source.st_mtim, source.st_mtim};
          futimens(a_fd, times);
        }
        return !inPlace || KeepIniBeside(a_szPath);
      },
      oscfgfiles::FolderSync::kYes);
  if (written != oscfgfiles::kWritten) {
    OSLOG(OS_LOG_ERROR, "Write failed...<%s>", a_szTarget);
    return DB_STS_FAIL;
  }
  if (a_szXmlFilename) {
    if (strlen(a_szTarget) >= a_u32XmlFilenameSize) {
      OSLOG(OS_LOG_ERROR, "converted profile's name does not fit...<%s>", a_szTarget);
      return DB_STS_FAIL;
    }
    COsString::SStrCpy(a_szXmlFilename, a_u32XmlFilenameSize, a_szTarget);
  }
  return DB_STS_SUCCESS;
}
