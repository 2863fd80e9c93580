// The PDF/raster libraries: found and loaded when the image object is built,
// unloaded with it, and the output callback through which the writer library
// hands over the document's bytes.
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

// Finds the PDF/raster reader and writer libraries, loads them and resolves the functions named in
// two tables, then receives the bytes the writer library produces. LoadPdfraster decides by
// configuration whether to load at all and handles the two libraries independently. Each one ends
// up either complete or not loaded, with its function array zeroed. During writing,
// OutputWriterLaunchpad passes each block to OutputWriter, which appends it to a mapped block or a
// file and tracks the position in m_u64PdfWritten.
const char* const kWriterProcs[OS_PDFW_COUNT] = {
    "pdfr_encoder_get_digitalsignature",
    "pdfr_digitalsignature_set_contactinfo",
    "pdfr_digitalsignature_set_location",
    "pdfr_digitalsignature_set_name",
    "pdfr_digitalsignature_set_reason",
    "pdfr_encoder_create",
    "pdfr_signed_encoder_create",
    "pdfr_encoder_set_creator",
    "pdfr_encoder_set_resolution",
    "pdfr_encoder_set_pixelformat",
    "pdfr_encoder_set_compression",
    "pdfr_encoder_start_page",
    "pdfr_encoder_write_strip",
    "pdfr_encoder_write_page_xmp",
    "pdfr_encoder_end_page",
    "pdfr_encoder_end_document",
    "pdfr_encoder_destroy",
    "pdfr_encoder_set_AES256_encrypter",
    "pdfr_encoder_set_pubsec_encrypter",
    "pd_alloc_new_pool",
};

// As in the writer table, a name's place here is its index in the array of addresses, so moving an
// entry changes which function is called through that index.
const char* const kReaderProcs[OS_PDFR_COUNT] = {
    "pdfrasread_create",          "pdfrasread_page_width",        "pdfrasread_page_height",
    "pdfrasread_page_horizontal_dpi", "pdfrasread_page_format",   "pdfrasread_strip_compression",
    "pdfrasread_read_raw_strip",  "pdfrasread_destroy",
};

const unsigned long kTwainProtocolSize = 17;

// Where a library of the installation lies: beside this library first, then
// in the model's lib folder.  Only absolute paths count, so that a file of
// the same name in the working directory is never loaded.
bool FindLibrary(const char* a_szName, char* a_szPath, unsigned long a_u32Size) {
  const char* driver = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH) : nullptr;
  char folder[OS_PATH_SIZE];
  COsFile::PathSet(folder, sizeof folder, driver ? driver : "");
  // The last component of the driver path is cut off to get its folder. This candidate counts only
  // if the file exists.
  if (folder[0] == '/' && oscfgfiles::CutLastComponent(folder) && folder[0] &&
      OsFilePathJoin(a_szPath, a_u32Size, folder, a_szName) && COsFile::Exists(a_szPath))
    return true;
  const char* system = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY) : nullptr;
  const char* model = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY) : nullptr;
  // The fallback path is not probed. If nothing lies there the load fails, and the path is then
  // shown in the log message.
  COsFile::PathSet(a_szPath, a_u32Size, system ? system : "");
  COsFile::PathAppend(a_szPath, a_u32Size, model ? model : "");
  COsFile::PathAppend(a_szPath, a_u32Size, "lib");
  COsFile::PathAppend(a_szPath, a_u32Size, a_szName);
  return a_szPath[0] == '/';
}

}  // namespace

// Returns the object that keeps the library loaded, which the caller then holds, or null. Null is
// logged as information when a library is absent or incomplete, as the image object can do without
// it.
COsFile* COsImageImpl::LoadPdfrasLibrary(const char* a_szName, const char* const* a_aszProcs, int a_iCount,
                                         void** a_apvProcs) {
  const bool writer = a_aszProcs == kWriterProcs;
  char path[OS_PATH_SIZE];
  COsFile* library = OsMemNew(COsFile);
  if (!library) {
    IMGLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return nullptr;
  }
  if (!FindLibrary(a_szName, path, sizeof path) ||
      library->SharedLibraryLoad(path, OS_FILEOPEN_CREATE, nullptr, 0) != OS_STS_SUCCESS) {
    IMGLOGDBG(OS_LOG_INFO, writer ? "pdfras_writer not found...<%s>" : "pdfras_reader not found...<%s>", path);
    OsMemDelete(library);
    return nullptr;
  }
  bool all = true;
  // Goes on after a missing name, so that the writer's listing below can show the result for every
  // function.
  for (int i = 0; i < a_iCount; ++i) {
    a_apvProcs[i] = library->SharedLibraryGetProc(a_aszProcs[i], OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE);
    all = all && a_apvProcs[i];
  }
  if (all) return library;
  IMGLOGDBG(OS_LOG_INFO, writer ? "failed to load all PDF/raster writer functions..."
                                : "failed to load all PDF/raster reader functions...");
  if (writer) {
    for (int i = 0; i < a_iCount; ++i) {
      char dotted[41];
      // Dots fill each name up to the 40 characters the buffer holds, so the addresses line up in
      // the log.
      COsString::SStrPrintf(dotted, sizeof dotted, "%s........................................", a_aszProcs[i]);
      IMGLOGDBG(OS_LOG_INFO, "%s%p", dotted, a_apvProcs[i]);
    }
  }
  // Addresses from a library that is about to be given up must not stay behind, and a partial set
  // would look usable.
  memset(a_apvProcs, 0, sizeof(void*) * (size_t)a_iCount);
  OsMemDelete(library);
  return nullptr;
}

// A setting of 1 loads both libraries, 2 does so only when the environment variable is not empty,
// and any other value, including the default 0, loads neither.
void COsImageImpl::LoadPdfraster() {
  const unsigned long supported = osimage::ConfigNumber(OS_CFGTAG_FORCE_PDFRASTERSUPPORTED, 0);
  if (supported == 2) {
    char protocol[kTwainProtocolSize] = "";
    COsCfg::GetEnv("VSQ_TWAINPROTOCOL", "", sizeof protocol, protocol);
    if (!protocol[0]) return;
  } else if (supported != 1) {
    return;
  }
  m_posfilePdfReader = LoadPdfrasLibrary("libpdfras_reader.so", kReaderProcs, OS_PDFR_COUNT, m_apvPdfReader);
  m_posfilePdfWriter = LoadPdfrasLibrary("libpdfras_writer.so", kWriterProcs, OS_PDFW_COUNT, m_apvPdfWriter);
}

// Bridges the library's plain C callback to the object, which travels in the cookie. An empty
// block or a missing pointer is answered with 0 bytes taken.
extern "C" unsigned int OutputWriterLaunchpad(const unsigned char* a_pu8Data, unsigned int a_u32Offset,
                                              unsigned int a_u32Length, void* a_pvCookie) {
  if (!a_pu8Data || !a_u32Length || !a_pvCookie) return 0;
  return static_cast<COsImageImpl*>(a_pvCookie)->OutputWriter(a_pu8Data, a_u32Offset, a_u32Length);
}

// a_u32Offset is the start within the data handed over, not a place in the output; output is
// strictly appended. The result is the number of bytes accepted, and 0 together with
// m_blPdfOutputFailed reports a failure.
unsigned int COsImageImpl::OutputWriter(const unsigned char* a_pu8Data, unsigned int a_u32Offset,
                                        unsigned int a_u32Length) {
  if (m_pvPdfOutput) {
    // The block was sized when it was made; a view past its end would fault.
    unsigned long long blockSize = 0;
    void* view = ViewExtent(m_pvPdfOutput, &blockSize, nullptr) && m_u64PdfWritten + a_u32Length <= blockSize
                     ? OsImageSharedRemap(m_pvPdfOutput, m_u64PdfWritten, a_u32Length)
                     : nullptr;
    if (!view) {
      IMGLOG(OS_LOG_PROGRAM, "OsMemSharedRemap failed...");
      m_blPdfOutputFailed = true;
      return 0;
    }
    m_pvPdfOutput = view;
    memcpy(view, a_pu8Data + a_u32Offset, a_u32Length);
  } else if (m_posfilePdfOutput) {
    unsigned long written = 0;
    if (m_posfilePdfOutput->Write(a_pu8Data + a_u32Offset, a_u32Length, &written) != OS_STS_SUCCESS ||
        written != a_u32Length) {
      m_blPdfOutputFailed = true;
      return 0;
    }
  } else {
    // With no target set, the bytes are reported as taken but dropped, and the position does not
    // move.
    return a_u32Length;
  }
  // Advances only after a complete write: blocks of 9 and 100 bytes leave the next one starting at
  // 109.
  m_u64PdfWritten += a_u32Length;
  return a_u32Length;
}
