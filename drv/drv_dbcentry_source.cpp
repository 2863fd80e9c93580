// Sources of the compiler: reading a source with its includes, merging the
// included files so that the first definition of a key wins, the growing
// heap texts, the bounded output text and the compile pass the three
// compilers share.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "drv/drv_dbcentry.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

// Skips a UTF-8 byte-order mark, which is never part of the text.
const char* SkipMark(const char* a_szText) {
  // strncmp stops at the terminator, so a text shorter than three bytes is not read past its end.
  return strncmp(a_szText, "\xEF\xBB\xBF", 3) == 0 ? a_szText + 3 : a_szText;
}

// A whole file as a tracked, terminated block.
EOSSTS ReadWhole(const char* a_szPath, char** a_pszText) {
  unsigned long size = 0;
  *a_pszText = nullptr;
  // On success the caller owns the block and frees it with OsMemFree.
  return COsFile::ReadFile(a_szPath, a_pszText, true, 0, &size, -1);
}

bool Join(char* a_szPath, const char* a_szDirectory, const char* a_szName) {
  // The size is fixed here, so the target buffer must hold DBC_PATH_SIZE bytes.
  return OsFilePathJoin(a_szPath, DBC_PATH_SIZE, a_szDirectory, a_szName);
}

}  // namespace

// Appends at most a_u64Count characters by building a new block; *a_pszText may be null for a text
// not yet begun. On failure the old text is left as it was and stays with the caller. The whole
// text is copied on each call, and pointers into the old block are invalid afterwards.
EOSSTS AddString(char** a_pszText, const char* a_szAddition, unsigned long a_u64Count) {
  const size_t addition = strnlen(a_szAddition, a_u64Count);
  const size_t old = *a_pszText ? strlen(*a_pszText) : 0;
  char* text = static_cast<char*>(OsMemAlloc(old + a_u64Count + 1));
  if (!text) return OS_STS_BUFFER_TOO_SMALL;
  if (old) memcpy(text, *a_pszText, old);
  memcpy(text + old, a_szAddition, addition);
  text[old + addition] = 0;
  OsMemFree(*a_pszText);
  *a_pszText = text;
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::Out(const char* a_szText) {
  const size_t length = strlen(a_szText);
  // The >= keeps one byte for the terminator, so the longest text is DBC_OUTPUT_SIZE - 1
  // characters. A piece that does not fit is refused whole. The null test also refuses output
  // outside a compile pass, when no buffer exists.
  if (!m_szOutput || m_u64OutputLength + length >= DBC_OUTPUT_SIZE) {
    OSLOG(OS_LOG_PROGRAM, "output text is full...");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  memcpy(m_szOutput + m_u64OutputLength, a_szText, length + 1);
  m_u64OutputLength += length;
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::Outf(const char* a_szFormat, ...) {
  char piece[256];
  va_list args;
  va_start(args, a_szFormat);
  const int length = vsnprintf(piece, sizeof piece, a_szFormat, args);
  va_end(args);
  // vsnprintf returns the length the text needed, so 256 or more means that it was cut. Nothing is
  // appended then; a cut element would damage the output.
  if (length < 0 || (size_t)length >= sizeof piece) return OS_STS_BUFFER_TOO_SMALL;
  return Out(piece);
}

// The three six-digit numbers of a LOOKUP or DATABASE header, written over
// their placeholders once the text is complete.
EOSSTS CDbc::OutPatchPlaceholders(int a_iRecords, int a_iEnums) {
  // Two characters are enough to find a mark. The header stands first in the text, so strstr meets
  // its marks before any like them in the content.
  const char* const marks[3] = {"@1", "@2", "@3"};
  const unsigned int values[3] = {(unsigned int)m_u64OutputLength, (unsigned int)a_iRecords,
                                  (unsigned int)a_iEnums};
  for (int i = 0; i < 3; ++i) {
    char* at = strstr(m_szOutput, marks[i]);
    if (!at) {
      OSLOG(OS_LOG_PROGRAM, "OsStrStr failed...%s", m_szOutput);
      return OS_STS_FAIL;
    }
    char digits[16];
    // The numbers are hexadecimal: 4660 becomes "001234". A count still at -1 prints as
    // "ffffffff", of which the first six digits are used.
    snprintf(digits, sizeof digits, "%0*x", 6, values[i]);
    // Six characters are copied without the terminator, which would end the text in the middle of
    // the header. The length stays the same, so the byte count written remains true.
    memcpy(at, digits, 6);
  }
  return OS_STS_SUCCESS;
}

// Reads a source and, by recursion, the files it includes. Two results build up in members:
// m_szIncludeList names the included files, and m_szSourceText receives the text of the main file.
// Included texts are only checked here; MergeSource reads them again.
EOSSTS CDbc::OpenSource(const char* a_szPath, bool a_blMain) {
  OSLOGDBG(OS_LOG_INFO, "CDbc::OpenSource <%s> %d", a_szPath, (int)a_blMain);
  // A file met again in its own chain of includes would recurse without end.
  for (int i = 0; i < m_iIncludeDepth; ++i) {
    // Only the files now open are compared, so a file reached through two separate branches is
    // accepted. Case is ignored, so names that differ only in case count as the same file.
    if (strcasecmp(m_aszIncludeChain[i], a_szPath) == 0) {
      OSLOG(OS_LOG_PROGRAM, "File Includes Itself");
      return OS_STS_FAIL;
    }
  }
  // The test comes before the path is stored, since m_iIncludeDepth is the index of the next slot
  // in the chain.
  if (m_iIncludeDepth >= (int)DBC_INCLUDE_DEPTH) {
    OSLOG(OS_LOG_PROGRAM, "includes nest too deep...<%s>", a_szPath);
    return OS_STS_FAIL;
  }
  char* file = nullptr;
  if (ReadWhole(a_szPath, &file) != OS_STS_SUCCESS || !file) {
    OSLOG(OS_LOG_PROGRAM, "OsMemSharedAllocReadonly failed...");
    return OS_STS_FAIL;
  }
  COsString::SStrCpy(m_aszIncludeChain[m_iIncludeDepth], DBC_PATH_SIZE, a_szPath);
  // From here on there is no early return: failures are kept in sts, so that the chain entry is
  // removed and the file freed at the end.
  ++m_iIncludeDepth;
  // text may point three bytes into the block, so it is file, not text, that must be freed.
  const char* text = SkipMark(file);
  EOSSTS sts = OS_STS_SUCCESS;
  COsXml xml;
  char include[8192] = "";
  if (xml.DocumentLoad(text) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "DocumentLoad failed...");
    sts = OS_STS_FAIL;
  } else if (xml.NodeRewind() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "NodeRewind failed...");
    sts = OS_STS_FAIL;
  } else if (xml.NodeGetProperty("include", include, sizeof include) == OS_STS_SUCCESS && include[0]) {
    char directory[DBC_PATH_SIZE];
    // The path is copied because the copy is cut to its folder below. Included names are joined to
    // the folder of the file that includes them.
    COsString::SStrCpy(directory, sizeof directory, a_szPath);
    unsigned long folderLength = 0;
    char* name = nullptr;
    COsFile::PathSplit(directory, &folderLength, &name);
    if (folderLength < 1 || folderLength > 510) {
      OSLOG(OS_LOG_PROGRAM, "OsFilePathSplit failed...%s", a_szPath);
      sts = OS_STS_FAIL;
    } else {
      directory[folderLength] = 0;
    }
    char list[8192];
    // strtok_r writes terminators into the list it splits, and the uncut include is still needed
    // for m_szIncludeList.
    COsString::SStrCpy(list, sizeof list, include);
    char* save = nullptr;
    // Empty names are skipped, so "a,,b" gives a and b, but blanks are kept: "a, b" gives "a" and
    // " b". The first failure ends the loop.
    for (char* item = strtok_r(list, ",", &save); item && sts == OS_STS_SUCCESS; item = strtok_r(nullptr, ",", &save)) {
      char path[DBC_PATH_SIZE];
      if (!Join(path, directory, item)) {
        OSLOG(OS_LOG_PROGRAM, "OpenSource Failed to Open Included File");
        sts = OS_STS_FAIL;
        break;
      }
      OSLOGDBG(OS_LOG_INFO, "CDbc::OpenSource include <%s>", path);
      if (strcasecmp(path, a_szPath) == 0) {
        OSLOG(OS_LOG_PROGRAM, "File Includes Itself");
        sts = OS_STS_FAIL;
      } else if (OpenSource(path, false) != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_PROGRAM, "OpenSource Failed to Open Included File");
        sts = OS_STS_FAIL;
      }
    }
    // The nested files have already added their lists during the recursion. If the main file
    // includes "a,b" and a includes "c", the list becomes "c,a,b". MergeSource depends on this
    // order.
    if (sts == OS_STS_SUCCESS && m_szIncludeList) sts = AddString(&m_szIncludeList, ",", 1);
    if (sts == OS_STS_SUCCESS) sts = AddString(&m_szIncludeList, include, strlen(include));
    if (sts == OS_STS_BUFFER_TOO_SMALL) OSLOG(OS_LOG_PROGRAM, "AddString failed...");
  }
  if (sts == OS_STS_SUCCESS && a_blMain) {
    sts = AddString(&m_szSourceText, text, strlen(text));
    if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "AddString failed...");
  }
  --m_iIncludeDepth;
  OsMemFree(file);
  return sts;
}

// Merges in two passes that share one template and its callbacks. With m_blMergeCopy set, the
// callbacks gather the units of all sources in m_szMergeCopy, the main source first. With it
// cleared, they go through that copy and keep the first unit of each key in m_szMergeKeep, which
// then replaces m_szSourceText. The include list must not be null or empty; CompilePass checks
// this.
EOSSTS CDbc::MergeSource(const char* a_szDirectory, const char* a_szTemplate, const char* a_szRoot) {
  if (!a_szDirectory) return OS_STS_BAD_ARGUMENT;
  memset(m_aszMergeFile, 0, sizeof m_aszMergeFile);
  int files = 0;
  char* save = nullptr;
  // This cuts m_szIncludeList in place: afterwards it reads as its first name only and cannot be
  // split again.
  for (char* item = strtok_r(m_szIncludeList, ",", &save); item; item = strtok_r(nullptr, ",", &save)) {
    if (files >= (int)DBC_MERGE_FILES) {
      OSLOG(OS_LOG_ERROR, "too many files to merge...");
      return OS_STS_FAIL;
    }
    if (!Join(m_aszMergeFile[files], a_szDirectory, item)) {
      OSLOG(OS_LOG_ERROR, "merge path does not fit...<%s>", item);
      return OS_STS_FAIL;
    }
    ++files;
  }
  m_blMergeCopy = true;
  char text[256];
  // One root element around the gathered units turns several documents into a single one that can
  // be loaded in the second pass.
  snprintf(text, sizeof text, "<%s>\r\n", a_szRoot);
  EOSSTS sts = AddString(&m_szMergeCopy, text, strlen(text));
  if (sts != OS_STS_SUCCESS) return sts;
  COsXml xml;
  // The "this." in the template's callback names refers to the object registered under this name.
  sts = xml.DispatchAddObject("this", "CDbc", this);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "DispatchAddObject failed on merge");
    return sts;
  }
  sts = xml.DispatchLoad(a_szTemplate);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchLoad failed...");
    return sts;
  }
  sts = xml.DocumentLoadAndDispatch(m_szSourceText, nullptr);
  // The order decides which definition wins. For the list "c,a,b" the units are gathered from the
  // main source, then b, a and c. The main source thus overrides all its includes, a later name
  // overrides an earlier one, and a file overrides what it includes itself.
  for (int i = files - 1; i >= 0 && sts == OS_STS_SUCCESS; --i) {
    char* file = nullptr;
    sts = ReadWhole(m_aszMergeFile[i], &file);
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Read failed...");
      return sts;
    }
    sts = xml.DocumentLoadAndDispatch(SkipMark(file), nullptr);
    OsMemFree(file);
  }
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DocumentLoadAndDispatch failed...");
    return sts;
  }
  snprintf(text, sizeof text, "</%s>\r\n", a_szRoot);
  sts = AddString(&m_szMergeCopy, text, strlen(text));
  if (sts != OS_STS_SUCCESS) return sts;
  // The same callbacks now filter by key instead of copying, starting with no key kept.
  m_blMergeCopy = false;
  m_lMergeKeyCount = 0;
  if (xml.DocumentLoadAndDispatch(m_szMergeCopy, nullptr) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DocumentLoadAndDispatch failed...");
    return OS_STS_FAIL;
  }
  OsMemFree(m_szSourceText);
  // AddString appends to what it finds, so the pointer must be null for the new text to start
  // empty.
  m_szSourceText = nullptr;
  snprintf(text, sizeof text, "<%s>\r\n", a_szRoot);
  sts = AddString(&m_szSourceText, text, strlen(text));
  // m_szMergeKeep is still null when the sources held no unit; the result is then an empty root
  // element.
  if (sts == OS_STS_SUCCESS && m_szMergeKeep) sts = AddString(&m_szSourceText, m_szMergeKeep, strlen(m_szMergeKeep));
  snprintf(text, sizeof text, "\r\n</%s>\r\n", a_szRoot);
  if (sts == OS_STS_SUCCESS) sts = AddString(&m_szSourceText, text, strlen(text));
  // The keys are blocks owned by the table. Pointers and count are cleared together, because
  // KeyKept reads as many keys as the count says.
  for (unsigned long i = 0; i < DBC_MERGE_KEYS; ++i) {
    OsMemFree(m_aszMergeKey[i]);
    m_aszMergeKey[i] = nullptr;
  }
  m_lMergeKeyCount = 0;
  OsMemFree(m_szMergeCopy);
  OsMemFree(m_szMergeKeep);
  m_szMergeCopy = m_szMergeKeep = nullptr;
  return sts;
}

namespace {

// True when a kept key equals the key (case-insensitively).
bool KeyKept(char* const* a_aszKeys, unsigned long a_u64Count, const char* a_szKey) {
  // The first definition wins here even when a later one differs only in case, whereas LookupFind
  // compares names exactly.
  for (unsigned long i = 0; i < a_u64Count; ++i)
    if (strcasecmp(a_aszKeys[i], a_szKey) == 0) return true;
  return false;
}

}  // namespace

// Keeps a key; the merge has room for a fixed number of them, and a source
// with more is refused.
static EOSSTS KeepKey(CDbc* a_pdbc, const char* a_szKey) {
  if (a_pdbc->m_lMergeKeyCount >= DBC_MERGE_KEYS) {
    OSLOG(OS_LOG_ERROR, "too many units to merge...");
    return OS_STS_FAIL;
  }
  // AddString on a null pointer serves as a tracked copy; the key table owns it until MergeSource
  // ends.
  char* copy = nullptr;
  if (AddString(&copy, a_szKey, strlen(a_szKey)) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Out of Memory");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  a_pdbc->m_aszMergeKey[a_pdbc->m_lMergeKeyCount++] = copy;
  return OS_STS_SUCCESS;
}

// Rebuilds the unit from its name, up to three properties and its content; other properties are
// dropped. A unit named u with id 5 and content x becomes "<u id='5'>x</u>" and a line end.
EOSSTS CDbc::MergeDbEnterDbId(OsXmlCallback* a_p) {
  m_szMergeId[0] = m_szMergePiece[0] = m_szMergeElement[0] = 0;
  COsXml* xml = a_p->posxml;
  char value[256];
  int length = snprintf(m_szMergeElement, sizeof m_szMergeElement, "<%s", a_p->szName);
  const char* const attributes[3] = {"id", "type", "device"};
  for (const char* attribute : attributes) {
    if (xml->NodeGetProperty(attribute, value, sizeof value) != OS_STS_SUCCESS) continue;
    if (strcmp(attribute, "id") == 0) COsString::SStrCpy(m_szMergeId, sizeof m_szMergeId, value);
    // snprintf returns the length needed, not the length written, so a total at or above the
    // buffer size shows that the unit was cut.
    length += snprintf(m_szMergeElement + length, sizeof m_szMergeElement - length, " %s='%s'", attribute, value);
    if (length >= (int)sizeof m_szMergeElement) break;
  }
  if (length < (int)sizeof m_szMergeElement)
    length += snprintf(m_szMergeElement + length, sizeof m_szMergeElement - length, ">%s</%s>\r\n", a_p->szContent,
                       a_p->szName);
  // A unit that does not fit the element buffer is refused, never cut.
  if (length >= (int)sizeof m_szMergeElement) {
    OSLOG(OS_LOG_ERROR, "unit too long to merge...<%s>", m_szMergeId);
    return OS_STS_FAIL;
  }
  // While copying, a unit without an id is let through; the filtering pass refuses it below.
  if (m_blMergeCopy) return AddString(&m_szMergeCopy, m_szMergeElement, length);
  if (!m_szMergeId[0]) {
    OSLOG(OS_LOG_ERROR, "Unable to get id property.");
    return OS_STS_FAIL;
  }
  // A repeated key is the normal case of an override, so the unit is dropped and the dispatch goes
  // on.
  if (KeyKept(m_aszMergeKey, m_lMergeKeyCount, m_szMergeId)) return OS_STS_SUCCESS;
  EOSSTS sts = KeepKey(this, m_szMergeId);
  return sts != OS_STS_SUCCESS ? sts : AddString(&m_szMergeKeep, m_szMergeElement, length);
}

// Works as MergeDbEnterDbId does, but the key is the content of the item's first child instead of
// an id property.
EOSSTS CDbc::MergeLanguageEnterItem(OsXmlCallback* a_p) {
  m_szMergeItem[0] = 0;
  const int length = snprintf(m_szMergeItem, sizeof m_szMergeItem, "<%s>%s</%s>\r\n", a_p->szName, a_p->szContent,
                              a_p->szName);
  if (length >= (int)sizeof m_szMergeItem) {
    OSLOG(OS_LOG_ERROR, "unit too long to merge...");
    return OS_STS_FAIL;
  }
  if (m_blMergeCopy) return AddString(&m_szMergeCopy, m_szMergeItem, length);
  COsXml* xml = a_p->posxml;
  // NodeChild moves the position in the document that is being dispatched. The push and pop bring
  // it back to the item, also when there is no child.
  EOSSTS sts = xml->NodePush();
  if (sts != OS_STS_SUCCESS) return sts;
  char key[256] = "";
  sts = xml->NodeChild();
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Unable to get <item> child");
    xml->NodePop();
    return sts;
  }
  xml->NodeGetContent(key, sizeof key);
  sts = xml->NodePop();
  if (sts != OS_STS_SUCCESS) return sts;
  if (KeyKept(m_aszMergeKey, m_lMergeKeyCount, key)) return OS_STS_SUCCESS;
  sts = KeepKey(this, key);
  return sts != OS_STS_SUCCESS ? sts : AddString(&m_szMergeKeep, m_szMergeItem, length);
}

// Runs one compilation: read the source, merge its includes, dispatch the text to the callbacks,
// write the output. The callbacks append to m_szOutput through Out and Outf, and the file is
// written only if all of them succeeded and no name was unrecognized.
EOSSTS CDbc::CompilePass(const char* a_szSource, const char* a_szOutput, const char* a_szMergeTemplate,
                         const char* a_szMergeRoot, const char* a_szTemplate, void* a_pvRecord,
                         bool a_blFromFirstTag) {
  char source[DBC_PATH_SIZE];
  char output[DBC_PATH_SIZE];
  if (!Join(source, m_szSource, a_szSource) || !Join(output, m_szDestination, a_szOutput)) {
    OSLOG(OS_LOG_PROGRAM, "path does not fit...<%s>", a_szSource);
    return OS_STS_FAIL;
  }
  EOSSTS sts = OpenSource(source, true);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "OpenSource failed...<%s>", source);
    return sts;
  }
  // Without includes the text is compiled as it was read, so duplicate keys within a single source
  // are not filtered.
  if (a_szMergeTemplate && m_szIncludeList && m_szIncludeList[0]) {
    sts = MergeSource(m_szSource, a_szMergeTemplate, a_szMergeRoot);
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_PROGRAM, "MergeDbSource failed...");
      return sts;
    }
  }
  COsXml xml;
  if (xml.DispatchAddObject("this", "CDbc", this) != OS_STS_SUCCESS || xml.DispatchLoad(a_szTemplate) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ParseLoad failed...");
    return OS_STS_FAIL;
  }
  xml.SetAtomIncrement(8192);
  const char* text = m_szSourceText ? m_szSourceText : "";
  // Skips whatever stands before the first tag; a text without any tag is passed on whole.
  if (a_blFromFirstTag && strchr(text, '<')) text = strchr(text, '<');
  if (xml.DocumentLoad(text) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DocumentLoad failed...");
    return OS_STS_FAIL;
  }
  // The buffer has a fixed size and does not grow; Out refuses what exceeds it. Its address also
  // goes into the first member of the record, which must therefore be a char pointer.
  m_szOutput = static_cast<char*>(OsMemAlloc(DBC_OUTPUT_SIZE));
  if (!m_szOutput) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  memset(m_szOutput, 0, DBC_OUTPUT_SIZE);
  m_u64OutputLength = 0;
  *static_cast<char**>(a_pvRecord) = m_szOutput;
  // Reset before the dispatch, since the callbacks add to it through Unrecognized.
  m_iUnrecognized = 0;
  if (xml.Dispatch(a_pvRecord) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Parse failed...");
    sts = OS_STS_FAIL;
  } else if (m_iUnrecognized) {
    // A name the headers do not define would leave a field empty or a value
    // out of a list: the resource would differ from its source.
    printf("\r\n");
    // Misses are counted rather than fatal, so one run prints all the unknown names it meets.
    OSLOG(OS_LOG_ERROR, "Unrecognized names in %s...%d", a_szSource, m_iUnrecognized);
    sts = OS_STS_FAIL;
  } else {
    // A whole new file renamed over the name: whatever stood there (a link
    // to another file included) is replaced, never written through, and a
    // short write leaves the old output as it was.
    const oscfgfiles::WriteResult result = oscfgfiles::WriteWholeFile(
        output, m_szOutput, (size_t)m_u64OutputLength, 0644);
    if (result == oscfgfiles::kNoTemporary) {
      OSLOG(OS_LOG_ERROR, "Open failed...<%s>", output);
      sts = OS_STS_FAIL;
    } else if (result != oscfgfiles::kWritten) {
      OSLOG(OS_LOG_ERROR, "Write failed...<%s>", output);
      sts = OS_STS_FAIL;
    }
  }
  // Reached after success and failure alike once the buffer exists. The null pointer makes a later
  // Out fail instead of writing to freed memory.
  OsMemFree(m_szOutput);
  m_szOutput = nullptr;
  OsMemFree(m_szSourceText);
  m_szSourceText = nullptr;
  return sts;
}

// The format must contain exactly one %s, for the name.
void CDbc::Unrecognized(const char* a_szFormat, const char* a_szName) {
  printf(a_szFormat, a_szName);
  ++m_iUnrecognized;
}
