// Bounded access to the process environment.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

// Reads and changes environment variables for the configuration code, and takes a snapshot of all
// of them. GetEnv is the common reader: it checks its arguments, then copies the variable or the
// default into the caller's buffer, and the integer and boolean readers convert the text it
// delivers. GetEnvList copies environ into two blocks held by the object; they last until
// FreeEnvList runs, so a list must not be used after the next GetEnvList call.
extern char** environ;

namespace {

// Copies as much of a text as fits, terminated; true when all of it fitted.
bool CopyFits(char* a_szDst, unsigned int a_u32Size, const char* a_szSrc) {
  size_t length = strlen(a_szSrc);
  // One byte is kept for the terminator: with size 4, "abc" is copied whole and gives true, while
  // "abcd" leaves "abc" and gives false. The size must be at least 1, or the subtraction wraps;
  // GetEnv rejects anything below 2.
  size_t copy = length < a_u32Size ? length : a_u32Size - 1;
  memcpy(a_szDst, a_szSrc, copy);
  a_szDst[copy] = 0;
  return length < a_u32Size;
}

}  // namespace

// A value that does not fit with its terminator is an error (2) and is left
// cut; it is never reported as read.
EOSSTS COsCfg::GetEnv(const char* a_szName, const char* a_szDefault, unsigned long a_u32Size, char* a_szValue,
                      bool) {
  const unsigned int size = (unsigned int)a_u32Size;
  if (!a_szName) {
    OSLOG(OS_LOG_ERROR, "a_szEnvName is null");
    return OS_STS_BAD_ARGUMENT;
  }
  if (!a_szName[0]) {
    OSLOG(OS_LOG_ERROR, "a_szEnvName is empty");
    return OS_STS_BAD_ARGUMENT;
  }
  if (!a_szValue) {
    OSLOG(OS_LOG_ERROR, "a_szValue is null...<%s>", a_szName);
    return OS_STS_BAD_ARGUMENT;
  }
  if (size <= 1) {
    OSLOG(OS_LOG_ERROR, "a_sizetBytes <= 1...<%s> %d", a_szName, (int)size);
    return OS_STS_BAD_ARGUMENT;
  }
  const char* env = getenv(a_szName);
  // A variable that is set but empty counts as unset here, so the default applies.
  if (env && env[0]) {
    if (CopyFits(a_szValue, size, env)) return OS_STS_SUCCESS;
    OSLOG(OS_LOG_ERROR, "GetEnv error...<%s> %d %d", a_szName, (int)strlen(env), (int)size);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  // Without a default the result is empty text and success, so a caller that must notice a missing
  // variable has to test the text, as GetEnvBool does.
  if (!a_szDefault) {
    a_szValue[0] = 0;
    return OS_STS_SUCCESS;
  }
  if (CopyFits(a_szValue, size, a_szDefault)) return OS_STS_SUCCESS;
  OSLOG(OS_LOG_ERROR, "GetEnv error...<%s> <%s> %d", a_szName, a_szDefault, (int)size);
  return OS_STS_BUFFER_TOO_SMALL;
}

int COsCfg::GetEnvLong(const char* a_szName, int a_iDefault) {
  if (!a_szName) {
    OSLOG(OS_LOG_PROGRAM, "a_szEnvName is null...");
    return 0;
  }
  char defaultText[32];
  snprintf(defaultText, sizeof defaultText, "%d", a_iDefault);
  char text[32];
  // The default travels as text through GetEnv; a value of 32 or more characters fails there and
  // gives the default too.
  if (GetEnv(a_szName, defaultText, sizeof text, text) != OS_STS_SUCCESS) return a_iDefault;
  return atoi(text);
}

bool COsCfg::GetEnvBool(const char* a_szName, bool a_blDefault) {
  if (!a_szName) {
    OSLOG(OS_LOG_PROGRAM, "a_szEnvName is null...");
    return false;
  }
  char text[17];
  // Up to 16 characters fit; a longer value gives the default, as does an unset or empty one.
  if (GetEnv(a_szName, nullptr, sizeof text, text) != OS_STS_SUCCESS || !text[0]) return a_blDefault;
  if (strcasecmp(text, "false") == 0 || strcmp(text, "0") == 0) return false;
  if (strcasecmp(text, "true") == 0 || strcmp(text, "1") == 0) return true;
  OSLOG(OS_LOG_PROGRAM, "unrecognized value...<%s>, returning default...%d", text, (int)a_blDefault);
  return a_blDefault;
}

EOSSTS COsCfg::ExistEnv(const char* a_szName) {
  if (!a_szName) {
    OSLOG(OS_LOG_PROGRAM, "a_szEnvName is null...");
    return OS_STS_FAIL;
  }
  // An empty variable exists for this test, although GetEnv would replace it by the default.
  return getenv(a_szName) ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS COsCfg::SetEnv(const char* a_szName, const char* a_szValue) {
  if (!a_szName || !a_szName[0]) {
    OSLOG(OS_LOG_ERROR, "SetEnv bad arg...");
    return OS_STS_BAD_ARGUMENT;
  }
  // A null value removes the variable, while an empty one keeps it with empty text; the 1 lets
  // setenv overwrite an existing value.
  int result = a_szValue ? setenv(a_szName, a_szValue, 1) : unsetenv(a_szName);
  if (result != 0) {
    OSLOG(OS_LOG_ERROR, "SetEnv error...<%s> <%s>", a_szName, a_szValue ? a_szValue : "");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  return OS_STS_SUCCESS;
}

// Texts are 8-bit here: the "Unicode" copy is the same text.
EOSSTS COsCfg::SetEnvUtf8ToUnicode(const char* a_szName, const char* a_szValue) {
  return SetEnv(a_szName, a_szValue);
}

void COsCfgImpl::FreeEnvList() {
  if (g_posmem) {
    if (m_posenvList) g_posmem->Free(m_posenvList, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
    if (m_szEnvText) g_posmem->Free(m_szEnvText, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  }
  m_posenvList = nullptr;
  m_szEnvText = nullptr;
}

// One copy of the whole environment, split at each first "=".  Another
// thread may change the environment meanwhile: the copy stays within what
// was counted.
const OsCfgEnv* COsCfgImpl::GetEnvList() {
  FreeEnvList();
  size_t count = 0, bytes = 0;
  for (char** variable = environ; variable && *variable; ++variable) {
    ++count;
    bytes += strlen(*variable) + 1;
  }
  if (!count) return nullptr;
  char* text = g_posmem ? (char*)g_posmem->Alloc(bytes + 1, __FILE__, __LINE__, OS_LOG_MEM_SHARED) : nullptr;
  OsCfgEnv* list =
      g_posmem ? (OsCfgEnv*)g_posmem->Alloc((count + 1) * sizeof(OsCfgEnv), __FILE__, __LINE__, OS_LOG_MEM_SHARED)
               : nullptr;
  // Both pointers are stored before the check so that FreeEnvList can release the one that was
  // allocated when the other was not.
  m_szEnvText = text;
  m_posenvList = list;
  if (!text || !list) {
    OSLOG(OS_LOG_PROGRAM, OSLOGTXT_ALLOC_FAILED);
    FreeEnvList();
    return nullptr;
  }
  size_t used = 0, entries = 0;
  for (char** variable = environ; variable && *variable && entries < count; ++variable) {
    size_t length = strlen(*variable);
    if (used + length + 1 > bytes) break;
    char* copy = text + used;
    memcpy(copy, *variable, length + 1);
    used += length + 1;
    // Entries without a name are left out of the list; their bytes in the text block stay used.
    if (!copy[0] || copy[0] == '=') continue;
    char* equals = strchr(copy, '=');
    if (equals) *equals = 0;
    list[entries].szName = copy;
    // "A=b=c" becomes name "A" and value "b=c"; an entry without "=" gets the terminator of its
    // own copy as an empty value.
    list[entries].szValue = equals ? equals + 1 : copy + length;
    ++entries;
  }
  // A null name ends the list; the extra element allocated beyond count leaves room for it.
  list[entries].szName = nullptr;
  list[entries].szValue = nullptr;
  return list;
}
