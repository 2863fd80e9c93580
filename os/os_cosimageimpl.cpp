// The image object's body: construction, closing, the metadata and the
// decompression function, and the piecewise copies every writer uses.
#include "os/os_cosimageimpl.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {

const int kTruncateStepMs = 10;
const int kTruncateLimitMs = 5000;

// Cuts a file that a kept-mapped write may still hold open elsewhere: the
// open is retried for a while before giving up.
void TruncateOutput(COsFile* a_posfile, const char* a_szName, unsigned int a_u32Length) {
  int waited = 0;
  while (a_posfile->Open(a_szName, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE) !=
         OS_STS_SUCCESS) {
    if (waited >= kTruncateLimitMs) {
      IMGLOG(OS_LOG_ERROR, "COsImageImpl::Close: Failed to truncate file...");
      return;
    }
    COsTime::Sleep(kTruncateStepMs);
    waited += kTruncateStepMs;
  }
  a_posfile->SetFilePointer64(OS_FILEPOINTER_BEGIN, a_u32Length);
  a_posfile->SetEndOfFile();
  a_posfile->Close();
  if (waited) IMGLOGDBG(OS_LOG_TASK, "COsImageImpl::Close: Had to wait to truncate file...%dms", waited);
}

// A write from a fresh view would fault the view in page by page; asking
// for all its pages at once costs a fraction (kernels without the request
// just fault as before).
void PopulateForRead(const void* a_pvView, unsigned long a_u64Length) {
#ifdef MADV_POPULATE_READ
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  const uintptr_t start = (uintptr_t)a_pvView & ~(page - 1);
  madvise((void*)start, (uintptr_t)a_pvView - start + a_u64Length, MADV_POPULATE_READ);
#else
  (void)a_pvView, (void)a_u64Length;
#endif
}

}  // namespace

unsigned long osimage::ConfigNumber(unsigned int a_u32Tag, unsigned long a_u64Default) {
  const char* text = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, a_u32Tag) : nullptr;
  if (!text || !text[0]) return a_u64Default;
  errno = 0;
  char* end = nullptr;
  unsigned long value = strtoul(text, &end, 0);
  return errno || end == text ? a_u64Default : value;
}

COsImageImpl::COsImageImpl()
    : m_posfile(nullptr),
      m_pvRetained(nullptr),
      m_u32HeaderLength(0),
      m_u32Width(0),
      m_u32Height(0),
      m_u32ImageSize(0),
      m_u32Resolution(0),
      m_u32EndOfFile(0),
      m_u32PageStart(0),
      m_u32ChunkSize(0),
      m_u32BitmapWidth(0),
      m_szIccProfile(),
      m_eosimageformat(OS_IMAGEFORMAT_UNKNOWN),
      m_eosimagecompression(OS_IMAGECOMPRESSION_UNKNOWN),
      m_szImageFile(),
      m_szOutputFile(),
      m_pfnDecompress(nullptr),
      m_pvDecompressContext(nullptr),
      m_blOutputRetained(false),
      m_blCallbackLookup(false),
      m_eosimagefileformat(OS_IMAGEFILEFORMAT_UNKNOWN),
      m_szMetadata(nullptr) {
  // A chunk of 0 would keep every copy loop from advancing, and a view of
  // 2 GiB or more cannot be mapped: both fall back to the default.
  unsigned long chunk = osimage::ConfigNumber(OS_CFGTAG_FORCE_FILECHUNKSIZE, OS_IMAGE_CHUNK_DEFAULT);
  m_u32ChunkSize = chunk && chunk < 0x80000000UL ? (unsigned int)chunk : (unsigned int)OS_IMAGE_CHUNK_DEFAULT;
  m_u32BitmapWidth = (unsigned int)osimage::ConfigNumber(OS_CFGTAG_FORCE_BITMAPWIDTH, 0);
  m_posfile = OsMemNew(COsFile);
}

COsImageImpl::~COsImageImpl() {
  ReleaseRetainedView();
  if (m_szMetadata && g_posmem) g_posmem->Free(m_szMetadata, __FILE__, __LINE__, OS_LOG_MEM);
  m_szMetadata = nullptr;
  OsMemDelete(m_posfile);
}

void COsImageImpl::ReleaseView(void*& a_pvView) {
  if (a_pvView && g_posmem) g_posmem->Free(a_pvView, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  a_pvView = nullptr;
}

bool COsImageImpl::ViewExtent(void* a_pvView, unsigned long long* a_pu64FileSize, unsigned long long* a_pu64Mapped) {
  OsMemSettings settings;
  if (!a_pvView || !g_posmem || g_posmem->GetSettings(a_pvView, &settings, 0) != OS_STS_SUCCESS) return false;
  if (a_pu64FileSize) *a_pu64FileSize = settings.u64Size;
  if (a_pu64Mapped) *a_pu64Mapped = settings.u64Mapped;
  return true;
}

void COsImageImpl::Close(bool a_blDeleteInput, bool a_blDeleteOutput, bool a_blPdfrasterOnly) {
  // Without a PDF/raster output file object there is nothing to close on
  // its own, so the third argument leaves the whole close to go on.
  (void)a_blPdfrasterOnly;
  ReleaseRetainedView();
  if (a_blDeleteInput && m_szImageFile[0]) COsFile::Delete(m_szImageFile, OS_FILETYPE_FILE, false, false);
  if (a_blDeleteOutput && m_szOutputFile[0]) COsFile::Delete(m_szOutputFile, OS_FILETYPE_FILE, false, false);
  if (m_blOutputRetained && m_u32EndOfFile && !a_blDeleteOutput && m_posfile && m_szOutputFile[0])
    TruncateOutput(m_posfile, m_szOutputFile, m_u32EndOfFile);
  m_blOutputRetained = false;
  m_u32Width = m_u32Height = m_u32ImageSize = m_u32Resolution = 0;
  m_u32EndOfFile = m_u32PageStart = 0;
  m_eosimagefileformat = OS_IMAGEFILEFORMAT_UNKNOWN;
  m_eosimagecompression = OS_IMAGECOMPRESSION_UNKNOWN;
  m_szImageFile[0] = 0;
  m_szOutputFile[0] = 0;
}

void COsImageImpl::SetMetadata(const char* a_szMetadata) {
  if (m_szMetadata && g_posmem) g_posmem->Free(m_szMetadata, __FILE__, __LINE__, OS_LOG_MEM);
  m_szMetadata = const_cast<char*>(a_szMetadata);
}

void COsImageImpl::RegisterDecompressionFunction(void* a_pvContext, OsImageDecompressFunction a_pfnDecompress) {
  m_pvDecompressContext = a_pvContext;
  m_pfnDecompress = a_pfnDecompress;
}

OsImageDecompressFunction COsImageImpl::GetDecompressionFunction() {
  if (!m_pfnDecompress && !m_blCallbackLookup) {
    m_blCallbackLookup = true;
    // The sibling library names the functions it offers in its report; the
    // function itself is looked up by that name in the loaded library, never
    // taken from an address written in the text.
    const char* report = g_poscfg ? g_poscfg->OsrunnerGetReportFunctions() : nullptr;
    if (report && strstr(report, "<functionname>OsImageDecompress</functionname>"))
      m_pfnDecompress = reinterpret_cast<OsImageDecompressFunction>(g_poscfg->OsrunnerGetProc("OsImageDecompress"));
  }
  if (!m_pfnDecompress) IMGLOG(OS_LOG_PROGRAM, "no compression function registered...");
  return m_pfnDecompress;
}

bool COsImageImpl::ReportComplete() const {
  if (m_u32Width && m_u32Height && m_u32ImageSize && m_u32Resolution && m_eosimageformat != OS_IMAGEFORMAT_UNKNOWN &&
      m_eosimagecompression != OS_IMAGECOMPRESSION_UNKNOWN && m_szImageFile[0])
    return true;
  IMGLOG(OS_LOG_PROGRAM, "Parse data has a problem, something is missing from <reportimage>...");
  return false;
}

void* COsImageImpl::MapInput(unsigned long a_u64Offset, unsigned long a_u64Needed, unsigned long a_u64View) {
  // A mapping past the end of the file would fault on the first read, so a
  // report that promises more bytes than the file holds is refused here.
  struct stat st;
  if (stat(m_szImageFile, &st) != 0 || !S_ISREG(st.st_mode) ||
      (unsigned long long)st.st_size < (unsigned long long)a_u64Offset + a_u64Needed) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedAlloc failed...");
    return nullptr;
  }
  void* view = OsImageSharedAlloc(OS_SHAREDALLOC_OPEN, m_szImageFile, a_u64Offset + a_u64Needed, 0, a_u64View,
                                  OS_SHAREDLOCK_NONE, OS_IMAGE_INPUT_ACCESS);
  if (!view) IMGLOG(OS_LOG_PROGRAM, "OsMemSharedAlloc failed...");
  return view;
}

EOSSTS COsImageImpl::CopyPieces(void*& a_pvInput, unsigned long a_u64From, const char* a_szOutput,
                                unsigned long a_u64To, unsigned long a_u64Count) {
  // The bytes reach the mapped output through a plain write of the same
  // file: the page cache is one, so the output's views see them, and a
  // write costs a fraction of the page faults that filling a fresh shared
  // mapping takes.
  COsFile* file = OsMemNew(COsFile);
  if (!file) return OS_STS_FAIL;
  EOSSTS sts = file->Open(a_szOutput, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE);
  if (sts != OS_STS_SUCCESS) IMGLOG(OS_LOG_PROGRAM, "Open failed...<%s>", a_szOutput);
  if (sts == OS_STS_SUCCESS) sts = file->SetFilePointer64(OS_FILEPOINTER_BEGIN, a_u64To);
  if (sts == OS_STS_SUCCESS) sts = FilePieces(a_pvInput, a_u64From, file, a_u64Count, true, "Write image failed...");
  if (file->IsOpen() && file->Close() != OS_STS_SUCCESS) sts = OS_STS_FAIL;
  OsMemDelete(file);
  return sts;
}

EOSSTS COsImageImpl::FilePieces(void*& a_pvView, unsigned long a_u64ViewFrom, COsFile* a_posfile,
                                unsigned long a_u64Count, bool a_blToFile, const char* a_szFailure) {
  for (unsigned long done = 0; done < a_u64Count;) {
    unsigned long piece = a_u64Count - done < m_u32ChunkSize ? a_u64Count - done : m_u32ChunkSize;
    void* view = OsImageSharedRemap(a_pvView, a_u64ViewFrom + done, piece);
    if (!view) {
      IMGLOG(OS_LOG_PROGRAM, "OsMemSharedRemap failed...");
      return OS_STS_FAIL;
    }
    a_pvView = view;
    if (a_blToFile) PopulateForRead(view, piece);
    unsigned long moved = 0;
    EOSSTS sts = a_blToFile ? a_posfile->Write(view, piece, &moved) : a_posfile->Read(view, piece, &moved);
    if (sts != OS_STS_SUCCESS || moved != piece) {
      if (a_szFailure) IMGLOG(OS_LOG_PROGRAM, "%s", a_szFailure);
      return OS_STS_FAIL;
    }
    done += piece;
  }
  return OS_STS_SUCCESS;
}
