// The TIFF writers: a one-page file, or one page of a growing multi-page
// file, made of a built-in header and the device's image bytes as one strip.
#include <cstring>
#include <vector>

#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"

namespace {

// Headers are built in memory: the largest template, with room to spare
// beside the profile.
const unsigned long kHeaderRoom = 8192;

}  // namespace

// Picks a template, builds the complete header in memory and passes it with a view of the image to
// WriteThroughFile or WriteMapped. Both take the same header, so the choice changes how the bytes
// are written and not what they are.
EOSSTS COsImageImpl::CreateTiff(const char* a_szFilename, bool a_blTemporary, bool a_blKeepMapped, bool a_blUseFile,
                                bool a_blEmbedIcc, unsigned long a_u64Offset) {
  if (!ReportComplete()) return OS_STS_FAIL;
  // The file path leaves no mapped view behind and has no temporary mode, so it cannot be combined
  // with either flag.
  if (a_blUseFile && (a_blTemporary || a_blKeepMapped)) {
    IMGLOG(OS_LOG_PROGRAM, "Flag error...");
    return OS_STS_FAIL;
  }
  // TiffPatch adds the page start to the strip offset, so a value left by an earlier multi-page
  // file would shift it.
  m_u32PageStart = 0;

  // The profile is embedded only when asked for and named by the report.
  void* profile = nullptr;
  unsigned long long profileLength = 0;
  if (a_blEmbedIcc && m_szIccProfile[0]) {
    profile = OsImageSharedAlloc(OS_SHAREDALLOC_OPEN, m_szIccProfile, 0, 0, (unsigned long)-1, OS_SHAREDLOCK_NONE,
                                 OS_SHAREDACCESS_READONLY);
    // A profile of length 0 is refused like a missing one.
    if (!profile || !ViewExtent(profile, &profileLength, nullptr) || !profileLength) {
      ReleaseView(profile);
      IMGLOG(OS_LOG_PROGRAM, "icc profile not found...<%s>", m_szIccProfile);
      return OS_STS_FAIL;
    }
  }
  osimage::TiffLayout layout;
  if (!osimage::TiffChoose(m_eosimageformat, m_eosimagecompression, profile != nullptr, &layout)) {
    ReleaseView(profile);
    return OS_STS_FAIL;
  }
  // The profile follows the template and the sum is rounded up to a multiple of 4. A grey template
  // with its profile at 210 and a profile of 3144 bytes gives 3354, so the image begins at 3356.
  m_u32HeaderLength = profile ? (unsigned int)((layout.u32DataOrProfile + profileLength + 3) / 4 * 4)
                              : layout.u32DataOrProfile;

  // The header: template, patches, profile; zeros up to the data.
  std::vector<unsigned char> header(profileLength + kHeaderRoom, 0);
  memcpy(header.data(), layout.pu8Bytes, profile ? layout.u32DataOrProfile : m_u32HeaderLength);
  // Must come after the page start and header length are set, because the strip offset is their
  // sum. The rebase is 0 as this header stands at the start of the file.
  osimage::TiffPatch(header.data(), *this, 0);
  if (profile) {
    // The template carries a count of 1 for the profile, since its length is known only now.
    osimage::TiffSetCount(header.data(), 34675, (unsigned int)profileLength);
    memcpy(header.data() + layout.u32DataOrProfile, profile, profileLength);
  }
  ReleaseView(profile);

  void* input = MapInput(a_u64Offset, m_u32ImageSize, OS_IMAGE_VIEW_SIZE);
  if (!input) return OS_STS_FAIL;
  // The mapped path gets a view larger by the profile length, because WriteMapped copies the whole
  // header through the first view in one go.
  EOSSTS sts = a_blUseFile ? WriteThroughFile(a_szFilename, header.data(), m_u32HeaderLength, input, a_u64Offset)
                           : WriteMapped(a_szFilename, a_blTemporary, a_blKeepMapped, header.data(), input,
                                         a_u64Offset, profileLength + OS_IMAGE_VIEW_SIZE);
  // Both writers take the input by reference, so this releases whatever view they have left in it.
  ReleaseView(input);
  return sts;
}

// The header may be null; its space is then still part of the file size and the image still starts
// behind it, but nothing is written there.
EOSSTS COsImageImpl::WriteMapped(const char* a_szFilename, bool a_blTemporary, bool a_blKeepMapped,
                                 const unsigned char* a_pu8Header, void*& a_pvInput, unsigned long a_u64Offset,
                                 unsigned long a_u64View) {
  // When header and image fill the whole file, an older file of the name is
  // overwritten in place rather than emptied and filled again.
  const int whole = a_pu8Header || !m_u32HeaderLength ? OS_SHAREDACCESS_OVERWRITE : 0;
  void* output = OsImageSharedAlloc(a_blTemporary ? OS_SHAREDALLOC_CREATETEMPORARY : OS_SHAREDALLOC_CREATE,
                                    a_szFilename, (unsigned long)m_u32ImageSize + m_u32HeaderLength, 0, a_u64View,
                                    OS_SHAREDLOCK_NONE, whole | (a_blKeepMapped ? 0 : OS_SHAREDACCESS_RESTORESIZE));
  if (!output) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedAlloc failed...");
    return OS_STS_FAIL;
  }
  if (a_pu8Header) memcpy(output, a_pu8Header, m_u32HeaderLength);
  EOSSTS sts = CopyPieces(a_pvInput, a_u64Offset, a_szFilename, m_u32HeaderLength, m_u32ImageSize);
  // When the view is kept, this sets output to null, so the release that follows does not touch
  // the kept one.
  if (sts == OS_STS_SUCCESS) KeepOrRelease(output, a_blKeepMapped, 0);
  ReleaseView(output);
  return sts;
}

// Replaces the view kept by the object with the one just written, moved to the offset given. On
// success ownership passes to m_pvRetained and the caller's pointer becomes null.
void COsImageImpl::KeepOrRelease(void*& a_pvOutput, bool a_blKeepMapped, unsigned long a_u64At) {
  // A view kept from an earlier file would describe the wrong bytes.
  ReleaseRetainedView();
  m_blOutputRetained = a_blKeepMapped;
  if (!a_blKeepMapped) return;
  void* head = OsImageSharedRemap(a_pvOutput, a_u64At, OS_IMAGE_VIEW_SIZE);
  if (!head) return;  // the caller releases the entry that stays behind
  m_pvRetained = head;
  a_pvOutput = nullptr;
}

// Writes header and image one after the other through a file handle. The result stays a failure
// until the image pieces are written, and a header length of 0 skips the first step.
EOSSTS COsImageImpl::WriteThroughFile(const char* a_szFilename, const unsigned char* a_pu8Header,
                                      unsigned int a_u32HeaderLength, void*& a_pvInput, unsigned long a_u64Offset) {
  COsFile* file = OsMemNew(COsFile);
  if (!file) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemNew failed...<%s>", a_szFilename);
    return OS_STS_FAIL;
  }
  EOSSTS sts = OS_STS_FAIL;
  // A write can report success and still be short, so the count is compared with the header length
  // as well.
  unsigned long written = 0;
  if (file->Open(a_szFilename, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE) !=
      OS_STS_SUCCESS) {
    IMGLOG(OS_LOG_PROGRAM, "Open failed...<%s>", a_szFilename);
  } else if (a_u32HeaderLength && (file->Write(a_pu8Header, a_u32HeaderLength, &written) != OS_STS_SUCCESS ||
                                    written != a_u32HeaderLength)) {
    IMGLOG(OS_LOG_PROGRAM, "Write header failed...");
  } else {
    sts = FilePieces(a_pvInput, a_u64Offset, file, m_u32ImageSize, true, "Write image failed...");
    // An older, longer file of the same name keeps no tail behind the image.
    if (sts == OS_STS_SUCCESS) file->SetEndOfFile();
  }
  m_blOutputRetained = false;
  file->Close();
  OsMemDelete(file);
  return sts;
}

// Writes one page per call; m_u32EndOfFile carries the place of the next page between calls. With
// a grey template of 198 bytes and images of 1000, page one ends at 1198. Page two starts there
// with a header of 190, has its data at 1388 and ends at 2388.
EOSSTS COsImageImpl::CreateTiffMultiPage(const char* a_szFilename, EOSIMAGEMULTIPAGE a_eosimagemultipage,
                                         unsigned int a_u32Unused, bool a_blTemporary, bool a_blKeepMapped,
                                         bool a_blUnused) {
  if (!ReportComplete()) return OS_STS_FAIL;
  osimage::TiffLayout layout;
  if (!osimage::TiffChoose(m_eosimageformat, m_eosimagecompression, false, &layout)) return OS_STS_FAIL;
  const unsigned int size = layout.u32DataOrProfile;
  void* input = MapInput(0, m_u32ImageSize, OS_IMAGE_VIEW_SIZE);
  if (!input) return OS_STS_FAIL;

  // A last page with no page before it starts a new file, which makes a document of one page.
  bool newFile = a_eosimagemultipage == OS_IMAGEMULTIPAGE_FIRST ||
                 (a_eosimagemultipage == OS_IMAGEMULTIPAGE_LAST && !m_u32EndOfFile);
  if (!newFile) {
    m_u32PageStart = m_u32EndOfFile;
    // With no end remembered, the size of the existing file tells where to append, so another
    // object can carry on a file.
    if (!m_u32PageStart) m_u32PageStart = MeasureFile(a_szFilename);
  }
  if (a_eosimagemultipage < OS_IMAGEMULTIPAGE_FIRST || a_eosimagemultipage > OS_IMAGEMULTIPAGE_LAST) {
    IMGLOG(OS_LOG_PROGRAM, "Unrecognized a_eosimagemultipage...%d", (int)a_eosimagemultipage);
    ReleaseView(input);
    return OS_STS_FAIL;
  }
  // An appended page needs no file header: its view begins 8 bytes before
  // the page, so every template offset t lies at page start - 8 + t.
  void* output;
  if (newFile) {
    m_u32PageStart = 0;
    m_u32HeaderLength = size;
    output = OsImageSharedAlloc(a_blTemporary ? OS_SHAREDALLOC_CREATETEMPORARY : OS_SHAREDALLOC_CREATE, a_szFilename,
                                (unsigned long)m_u32ImageSize + size, 0, OS_IMAGE_VIEW_SIZE, OS_SHAREDLOCK_NONE, 8);
  } else {
    // The 8 bytes of the file header exist once per file, so a later page is that much shorter.
    m_u32HeaderLength = size - 8;
    // The view has to start 8 bytes before the page. A start below 8, such as the 0 that
    // MeasureFile returns on failure, therefore ends in the error below.
    output = m_u32PageStart >= 8 ? OsImageSharedAlloc(OS_SHAREDALLOC_OPEN, a_szFilename,
                                                      (unsigned long)m_u32PageStart + size - 8 + m_u32ImageSize,
                                                      m_u32PageStart - 8, OS_IMAGE_VIEW_SIZE, OS_SHAREDLOCK_NONE,
                                                      OS_SHAREDACCESS_RESIZE)
                                 : nullptr;
    if (output) ReleaseRetainedView();
  }
  if (!output) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedAlloc failed...");
    ReleaseView(input);
    return OS_STS_FAIL;
  }
  m_u32EndOfFile = m_u32PageStart + m_u32HeaderLength + m_u32ImageSize;
  unsigned char* base = static_cast<unsigned char*>(output);
  if (newFile)
    memcpy(base, layout.pu8Bytes, size);
  else
    memcpy(base + 8, layout.pu8Bytes + 8, size - 8);
  // Template offsets count from the start of the view, but a TIFF offset counts from the start of
  // the file. For a page at 1198 the difference is 1190, so a resolution value at 182 is recorded
  // as 1372.
  const long long rebase = newFile ? 0 : (long long)m_u32PageStart - 8;
  osimage::TiffPatch(base, *this, rebase);
  // In TIFF, tag 254 with value 2 marks an image as one page of a multi-page document.
  osimage::TiffSetTag(base, 254, 2);
  // A page that is not the last points to the end of its own image, where the next page's IFD will
  // start. The last page keeps the template's 0, which ends the chain.
  if (a_eosimagemultipage != OS_IMAGEMULTIPAGE_LAST)
    osimage::PutLe32(osimage::TiffNextIfdField(base), m_u32PageStart + m_u32HeaderLength + m_u32ImageSize);

  EOSSTS sts =
      CopyPieces(input, 0, a_szFilename, (unsigned long)m_u32PageStart + m_u32HeaderLength, m_u32ImageSize);
  ReleaseView(input);
  if (sts == OS_STS_SUCCESS) KeepOrRelease(output, a_blKeepMapped, m_u32PageStart);
  ReleaseView(output);
  // A file whose view is kept is not cut here; otherwise the output view has been released by now.
  if (sts != OS_STS_SUCCESS || a_blKeepMapped) return sts;
  return CutToEndOfFile(a_szFilename);
}

// Returns 0 both when the file cannot be opened and when its size does not fit, as the page
// offsets are kept in 32 bits.
unsigned int COsImageImpl::MeasureFile(const char* a_szFilename) {
  COsFile file;
  unsigned long size = 0;
  if (file.Open(a_szFilename, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READWRITE) != OS_STS_SUCCESS)
    return 0;
  file.Size64(&size);
  file.Close();
  return size < 0xFFFFFFFFUL ? (unsigned int)size : 0;
}

// Cuts the file at m_u32EndOfFile, so it must run after that field is set for the page just
// written.
EOSSTS COsImageImpl::CutToEndOfFile(const char* a_szFilename) {
  COsFile* file = OsMemNew(COsFile);
  if (!file) return OS_STS_FAIL;
  EOSSTS sts = OS_STS_SUCCESS;
  if (file->Open(a_szFilename, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE) !=
      OS_STS_SUCCESS) {
    IMGLOG(OS_LOG_PROGRAM, "Failed to open file...");
    sts = OS_STS_FAIL;
  } else {
    file->SetFilePointer64(OS_FILEPOINTER_BEGIN, m_u32EndOfFile);
    file->SetEndOfFile();
    file->Close();
  }
  OsMemDelete(file);
  return sts;
}
