// A console prompt for host programs that talk to an operator: line editing
// and a history through libedit, loaded at run time, or a plain prompt and
// read when it cannot be had.
#include <dlfcn.h>
#include <histedit.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosstring.h"

namespace {

typedef EditLine* (*PfnElInit)(const char*, FILE*, FILE*, FILE*);
typedef void (*PfnElEnd)(EditLine*);
typedef const char* (*PfnElGets)(EditLine*, int*);
typedef int (*PfnElSet)(EditLine*, int, ...);
typedef History* (*PfnHistoryInit)();
typedef void (*PfnHistoryEnd)(History*);
typedef int (*PfnHistory)(History*, HistEvent*, int, ...);

const int kHistorySize = 800;

// The prompt that EditLinePrompt prints: libedit calls it without an
// argument of ours, so it is process-wide.
char s_szPrompt[64];
char s_szColor[32];
bool s_blPrompt;

void PrintPrompt() {
  if (!s_blPrompt) return;
  s_blPrompt = false;
  if (s_szColor[0])
    fprintf(stdout, "%s%s\033[0m ", s_szColor, s_szPrompt);
  else
    fputs(s_szPrompt, stdout);
}

}  // namespace

// The loaded libraries and the editor of one file object.
struct OsFileEditLine {
  void* pvTermcap;
  void* pvEdit;
  EditLine* peditline;
  History* phistory;
  HistEvent histevent;
  PfnElInit pfnElInit;
  PfnElEnd pfnElEnd;
  PfnElGets pfnElGets;
  PfnElSet pfnElSet;
  PfnHistoryInit pfnHistoryInit;
  PfnHistoryEnd pfnHistoryEnd;
  PfnHistory pfnHistory;
};

// Prints the prompt itself, colour codes and all, and hands libedit an
// invisible text of the same width so that it places the cursor right.
const char* EditLinePrompt(EditLine*) {
  static const char* const s_aszWidth[] = {"\033[00m",           "\033[000m",          "\033[0000m",
                                           "\033[00000m",        "\033[000000m",       "\033[0000000m",
                                           "\033[00000000m",     "\033[000000000m",    "\033[0000000000m",
                                           "\033[00000000000m",  "\033[000000000000m", "\033[0000000000000m"};
  PrintPrompt();
  size_t width = strlen(s_szPrompt) + (s_szColor[0] ? 1 : 0);
  if (width >= 5 && width <= 16) return s_aszWidth[width - 5];
  return "\033[0m";
}

namespace {

char* PromptForLibedit(EditLine* a_peditline) { return const_cast<char*>(EditLinePrompt(a_peditline)); }

template <typename T>
bool LookUp(void* a_pvLibrary, const char* a_szName, T* a_ppfn) {
  *a_ppfn = reinterpret_cast<T>(dlsym(a_pvLibrary, a_szName));
  return *a_ppfn != nullptr;
}

bool LookUpAll(OsFileEditLine* a_pe) {
  return LookUp(a_pe->pvEdit, "el_init", &a_pe->pfnElInit) && LookUp(a_pe->pvEdit, "el_end", &a_pe->pfnElEnd) &&
         LookUp(a_pe->pvEdit, "el_gets", &a_pe->pfnElGets) && LookUp(a_pe->pvEdit, "el_set", &a_pe->pfnElSet) &&
         LookUp(a_pe->pvEdit, "history_init", &a_pe->pfnHistoryInit) &&
         LookUp(a_pe->pvEdit, "history_end", &a_pe->pfnHistoryEnd) &&
         LookUp(a_pe->pvEdit, "history", &a_pe->pfnHistory);
}

}  // namespace

void COsFile::EditLineInit() {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_PROGRAM, "m_posfileimpl is null...");
    return;
  }
  OsFileState* st = m_posfileimpl->m_pstate;
  if (st->peditline) return;
  OsFileEditLine* pe = new (std::nothrow) OsFileEditLine();
  if (!pe) return;
  st->peditline = pe;
  // libedit brings its own terminal library; where "libtermcap.so" is only
  // a linker script (as on Debian) it cannot be loaded, and that is no
  // reason to go without the editor.
  pe->pvTermcap = dlopen("libtermcap.so", RTLD_LAZY | RTLD_GLOBAL);
  if (!pe->pvTermcap) FILELOGDBG(OS_LOG_INFO, "dlopen failed...<libtermcap.so>");
  pe->pvEdit = dlopen("libedit.so", RTLD_NOW);
  if (!pe->pvEdit) {
    FILELOG(OS_LOG_ERROR, "dlopen failed...");
    EditLineCleanup();
    return;
  }
  if (!LookUpAll(pe)) {
    FILELOG(OS_LOG_ERROR, "dlsym failed...");
    EditLineCleanup();
    return;
  }
  const char* program = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION) : nullptr;
  pe->peditline = pe->pfnElInit(program && *program ? program : "console", stdin, stdout, stderr);
  if (!pe->peditline) {
    FILELOG(OS_LOG_ERROR, "el_init failed...");
    EditLineCleanup();
    return;
  }
  pe->pfnElSet(pe->peditline, EL_PROMPT, PromptForLibedit);
  pe->pfnElSet(pe->peditline, EL_EDITOR, "emacs");
  pe->phistory = pe->pfnHistoryInit();
  if (!pe->phistory) {
    FILELOG(OS_LOG_ERROR, "history_init failed...");
    EditLineCleanup();
    return;
  }
  pe->pfnHistory(pe->phistory, &pe->histevent, H_SETSIZE, kHistorySize);
  pe->pfnHistory(pe->phistory, &pe->histevent, H_SETUNIQUE, 1);
  pe->pfnElSet(pe->peditline, EL_HIST, pe->pfnHistory, pe->phistory);
}

const char* COsFile::EditLineRead(const char* a_szColor, const char* a_szPrompt, char* a_szBuffer,
                                  unsigned long a_u32Size) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_PROGRAM, "m_posfileimpl is null...");
    return nullptr;
  }
  if (!a_szBuffer || !a_u32Size) return nullptr;
  OsFileEditLine* pe = m_posfileimpl->m_pstate->peditline;
  s_blPrompt = true;
  COsString::SStrNcpy(s_szColor, sizeof s_szColor, a_szColor ? a_szColor : "", sizeof s_szColor - 1);
  COsString::SStrNcpy(s_szPrompt, sizeof s_szPrompt, a_szPrompt ? a_szPrompt : "", sizeof s_szPrompt - 1);
  memset(a_szBuffer, 0, a_u32Size);
  if (pe && pe->peditline) {
    int count = 0;
    const char* line = pe->pfnElGets(pe->peditline, &count);
    if (line && strlen(line) > 1) {
      pe->pfnHistory(pe->phistory, &pe->histevent, H_ENTER, line);
      COsString::SStrNcpy(a_szBuffer, a_u32Size, line, a_u32Size - 1);
    }
    return line;
  }
  PrintPrompt();
  fflush(stdout);
  return fgets(a_szBuffer, (int)a_u32Size, stdin);
}

void COsFile::EditLineDisplay(const char* a_szText) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_PROGRAM, "m_posfileimpl is null...");
    return;
  }
  if (!a_szText) return;
  fwrite(a_szText, 1, strlen(a_szText), stdout);
  fflush(stdout);
}

void COsFile::EditLineCleanup() {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_PROGRAM, "m_posfileimpl is null...");
    return;
  }
  OsFileState* st = m_posfileimpl->m_pstate;
  OsFileEditLine* pe = st->peditline;
  if (!pe) return;
  if (pe->phistory && pe->pfnHistoryEnd) pe->pfnHistoryEnd(pe->phistory);
  if (pe->peditline && pe->pfnElEnd) pe->pfnElEnd(pe->peditline);
  if (pe->pvEdit) dlclose(pe->pvEdit);
  if (pe->pvTermcap) dlclose(pe->pvTermcap);
  delete pe;
  st->peditline = nullptr;
}
