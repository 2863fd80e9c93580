// The read side of the image object: opening an image file, describing it
// as a <reportimage> text, handing out its header and image bytes, and
// saving it under another name.
#include <cstring>

#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

// Opens an image file by mapping its start, lets its first bytes choose a header reader, and turns
// the geometry found into a report text. The later calls depend on what that leaves behind: the
// view in m_pvRetained, the page start, and the header and image lengths. GetHeaderData and
// GetImageData both copy through ViewBytes, which moves the retained view, so no pointer into it
// may be kept across calls. Save is built on these two and writes their bytes to a new file.
const unsigned long kOpenView = 4096;
const unsigned long kSaveBuffer = 2097152;

// A pixel count back in 1/1200 inch; 0 at an unknown resolution.
unsigned int ToInches1200(unsigned int a_u32Pixels, unsigned int a_u32Resolution) {
  if (!a_u32Resolution) return 0;
  // Computed in floating point because pixels times 1200 can exceed 32 bits. 2550 pixels at 300
  // dpi give 10200; a result that does not fit becomes 0.
  double value = (double)a_u32Pixels * 1200.0 / a_u32Resolution;
  return value < 4294967296.0 ? (unsigned int)value : 0;
}

}  // namespace

// The format argument works both ways: OS_IMAGEFILEFORMAT_RAW on entry skips identification, and
// otherwise the detected format is stored there. A null pointer is accepted and means that the
// caller does not want it.
EOSSTS COsImageImpl::Open(const char* a_szFilename, char* a_szReportImage, unsigned long a_sizetReportImage,
                          EOSIMAGEFILEFORMAT* a_peosimagefileformat) {
  if (!NamesGiven(a_szFilename, a_szReportImage)) return OS_STS_FAIL;
  if (!a_sizetReportImage) {
    IMGLOG(OS_LOG_PROGRAM, "a_sizetReportImage is zero...");
    return OS_STS_FAIL;
  }
  // Kept because WriteReport puts this name into the report.
  COsString::SStrCpy(m_szOutputFile, sizeof m_szOutputFile, a_szFilename);
  m_blOutputRetained = false;
  m_eosimagefileformat = OS_IMAGEFILEFORMAT_UNKNOWN;
  m_u32PageStart = 0;
  ReleaseRetainedView();
  m_pvRetained = OsImageSharedAlloc(OS_SHAREDALLOC_OPEN, a_szFilename, 0, 0, kOpenView, OS_SHAREDLOCK_NONE,
                                    OS_IMAGE_INPUT_ACCESS);
  unsigned long long fileSize = 0, mapped = 0;
  if (!m_pvRetained || !ViewExtent(m_pvRetained, &fileSize, &mapped)) {
    ReleaseRetainedView();
    IMGLOG(OS_LOG_ERROR, "Unable to open file...<%s>", a_szFilename);
    return OS_STS_FAIL;
  }
  // Raw files have no header, so image offset 0 is the file's first byte. No report text is
  // written on this path, and the format member stays unknown, which makes Save refuse the image.
  if (a_peosimagefileformat && *a_peosimagefileformat == OS_IMAGEFILEFORMAT_RAW) {
    m_u32HeaderLength = 0;
    m_u32ImageSize = (unsigned int)fileSize;
    return OS_STS_SUCCESS;
  }
  EOSSTS sts = Identify(mapped, a_peosimagefileformat);
  if (sts != OS_STS_SUCCESS) return sts;
  // Failure is tolerated here: the old pointer stays in place, and each later read maps the range
  // it needs.
  void* head = OsImageSharedRemap(m_pvRetained, 0, kOpenView);
  if (head) m_pvRetained = head;
  return WriteReport(a_szReportImage, a_sizetReportImage);
}

// Works on the bytes already mapped; the caller passes their number, so that a file shorter than
// four bytes matches nothing and is not read past its end. The chosen reader then fills the
// geometry members that WriteReport needs.
EOSSTS COsImageImpl::Identify(unsigned long long a_u64Mapped, EOSIMAGEFILEFORMAT* a_peFormat) {
  const unsigned char* bytes = static_cast<const unsigned char*>(m_pvRetained);
  // All four bytes must match, so a JPEG stream whose second marker is not FF E0 is not
  // recognized.
  static const unsigned char kJfif[] = {0xFF, 0xD8, 0xFF, 0xE0};
  EOSIMAGEFILEFORMAT format = OS_IMAGEFILEFORMAT_UNKNOWN;
  // Stays null when no signature matches. The signatures differ in their first byte, so the order
  // of the tests does not matter.
  EOSSTS (COsImageImpl::*reader)() = nullptr;
  const char* failure = nullptr;
  if (a_u64Mapped >= 4 && bytes[0] == 'I' && bytes[1] == 'I') {
    format = OS_IMAGEFILEFORMAT_TIFF, reader = &COsImageImpl::ParseTiffHeader, failure = "ParseTiffHeader failed...";
  } else if (a_u64Mapped >= 4 && !memcmp(bytes, kJfif, 4)) {
    format = OS_IMAGEFILEFORMAT_JFIF, reader = &COsImageImpl::ParseJfifHeader, failure = "ParseJfifHeader failed...";
  } else if (a_u64Mapped >= 4 && !memcmp(bytes, "%PDF", 4)) {
    format = OS_IMAGEFILEFORMAT_PDFRASTER, reader = &COsImageImpl::ParsePdfrasterHeader;
    failure = "ParsePdfrasterHeader failed...";
  } else if (a_u64Mapped >= 4 && bytes[0] == 'B' && bytes[1] == 'M') {
    format = OS_IMAGEFILEFORMAT_BMP, reader = &COsImageImpl::ParseBmpHeader, failure = "ParseBmpHeader failed...";
  }
  if (!reader) {
    IMGLOG(OS_LOG_ERROR, "We can't auto-identify this image...");
    ReleaseRetainedView();
    if (a_peFormat) *a_peFormat = OS_IMAGEFILEFORMAT_UNKNOWN;
    return OS_STS_FAIL;
  }
  // Save chooses by m_eosimagefileformat, and that member is set only when the caller asked for
  // the format.
  if (a_peFormat) {
    m_eosimagefileformat = format;
    *a_peFormat = format;
  }
  if ((this->*reader)() != OS_STS_SUCCESS) {
    IMGLOG(OS_LOG_PROGRAM, "%s", failure);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// Builds the text piece by piece in the caller's buffer from the members a header reader has set.
// Unknown compression or pixel format is refused before the buffer is touched.
EOSSTS COsImageImpl::WriteReport(char* a_szReport, unsigned long a_u32Size) {
  const char* compression = m_eosimagecompression == OS_IMAGECOMPRESSION_GROUP4 ? "group4"
                            : m_eosimagecompression == OS_IMAGECOMPRESSION_JPEG ? "jpeg"
                            : m_eosimagecompression == OS_IMAGECOMPRESSION_NONE ? "none"
                                                                                : nullptr;
  const char* format = m_eosimageformat == OS_IMAGEFORMAT_GRAY      ? "gray_8"
                       : m_eosimageformat == OS_IMAGEFORMAT_COLOR   ? "rgb_24"
                       : m_eosimageformat == OS_IMAGEFORMAT_BITONAL ? "bw"
                                                                    : nullptr;
  if (!compression || !format) {
    IMGLOG(OS_LOG_ERROR, "unrecognized m_eosimageformat...");
    ReleaseRetainedView();
    return OS_STS_FAIL;
  }
  a_szReport[0] = 0;
  COsString::SStrCpy(a_szReport, a_u32Size, "\t<reportimage>\n");
  COsString::SStrCatf(a_szReport, a_u32Size, "\t\t<compressionmode>%s</compressionmode>\n", compression);
  // A name that would read as markup goes in a CDATA section; one that
  // would end that section cannot be written at all.
  if (strstr(m_szOutputFile, "]]>")) {
    // At this point the text already holds its first elements, so a caller must go by the status
    // and not by whether the buffer is empty.
    IMGLOG(OS_LOG_ERROR, "file name cannot go into the report...<%s>", m_szOutputFile);
    ReleaseRetainedView();
    return OS_STS_FAIL;
  }
  const bool cdata = strpbrk(m_szOutputFile, "<>&") != nullptr;
  COsString::SStrCatf(a_szReport, a_u32Size, "\t\t<imagefilename>%s%s%s</imagefilename>\n", cdata ? "<![CDATA[" : "",
                      m_szOutputFile, cdata ? "]]>" : "");
  COsString::SStrCatf(a_szReport, a_u32Size, "\t\t<imageformat>%s</imageformat>\n", format);
  // Width and height are reported in 1/1200 inch, not in pixels, and are 0 when the resolution is
  // unknown.
  COsString::SStrCatf(a_szReport, a_u32Size, "\t\t<imagewidth>%u</imagewidth>\n",
                      ToInches1200(m_u32Width, m_u32Resolution));
  COsString::SStrCatf(a_szReport, a_u32Size, "\t\t<imageheight>%u</imageheight>\n",
                      ToInches1200(m_u32Height, m_u32Resolution));
  COsString::SStrCatf(a_szReport, a_u32Size, "\t\t<imagesize>%d</imagesize>\n", (int)m_u32ImageSize);
  COsString::SStrCatf(a_szReport, a_u32Size, "\t\t<imageresolutionx>%d_dpi</imageresolutionx>\n",
                      (int)m_u32Resolution);
  COsString::SStrCat(a_szReport, a_u32Size, "\t</reportimage>");
  return OS_STS_SUCCESS;
}

// Positions count from the start of the file. The copy is all or nothing: a range that ends
// exactly at the file's end is accepted, one byte more is refused. An empty range succeeds without
// moving the view.
EOSSTS COsImageImpl::ViewBytes(unsigned long long a_u64At, unsigned long long a_u64Count, void* a_pvDst) {
  // The bytes a header promises may lie past the file's end: only what the
  // file holds is mapped and copied.
  unsigned long long fileSize = 0;
  if (!ViewExtent(m_pvRetained, &fileSize, nullptr) || a_u64At + a_u64Count > fileSize) return OS_STS_FAIL;
  if (!a_u64Count) return OS_STS_SUCCESS;
  void* view = OsImageSharedRemap(m_pvRetained, a_u64At, a_u64Count);
  if (!view) return OS_STS_FAIL;
  // The new pointer has to replace the old one at once, because the next remap or release starts
  // from this member.
  m_pvRetained = view;
  memcpy(a_pvDst, view, a_u64Count);
  return OS_STS_SUCCESS;
}

// Tests in a fixed order and logs only the first refusal. With no retained view the other two
// arguments do not matter, which lets the callers pass nulls just to get that message logged.
EOSSTS COsImageImpl::TransferReady(const void* a_pvBuffer, const unsigned long* a_pCount) const {
  const char* refusal = !m_pvRetained ? "must Create/Open before GetHeaderData..."
                        : !a_pvBuffer ? "a_pvHeader is NULL..."
                        : !a_pCount   ? "a_pvTransferred is NULL..."
                                      : nullptr;
  if (!refusal) return OS_STS_SUCCESS;
  IMGLOG(OS_LOG_PROGRAM, "%s", refusal);
  return OS_STS_FAIL;
}

// Meant to be called twice: a null buffer with size 0 returns the length needed, and the second
// call fetches the bytes. A buffer that is too small gets the needed length together with
// OS_STS_BUFFER_TOO_SMALL. If the mapping fails, the count is left unchanged.
EOSSTS COsImageImpl::GetHeaderData(void* a_pvHeader, unsigned long a_sizetHeader, unsigned long* a_pvTransferred) {
  if (!m_pvRetained) return TransferReady(nullptr, nullptr);
  if (!a_pvHeader && !a_sizetHeader && a_pvTransferred) {
    *a_pvTransferred = m_u32HeaderLength;
    return OS_STS_SUCCESS;
  }
  if (TransferReady(a_pvHeader, a_pvTransferred) != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (a_sizetHeader < m_u32HeaderLength) {
    IMGLOG(OS_LOG_PROGRAM, "a_sizetHeader is too small...");
    *a_pvTransferred = m_u32HeaderLength;
    return OS_STS_BUFFER_TOO_SMALL;
  }
  if (ViewBytes(m_u32PageStart, m_u32HeaderLength, a_pvHeader) != OS_STS_SUCCESS) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedRemap failed...");
    return OS_STS_FAIL;
  }
  *a_pvTransferred = m_u32HeaderLength;
  return OS_STS_SUCCESS;
}

// The offset counts from the first image byte, behind the header. Null, 0 and 0 ask for the total
// size; a byte count of 0 in any other combination is answered with OS_STS_BUFFER_TOO_SMALL and
// the total.
EOSSTS COsImageImpl::GetImageData(void* a_pvHeader, unsigned long a_sizetOffset, unsigned long a_sizetBytes,
                                  unsigned long* a_pvTransferred) {
  if (!m_pvRetained) return TransferReady(nullptr, nullptr);
  if (!a_pvHeader && !a_sizetOffset && !a_sizetBytes && a_pvTransferred) {
    *a_pvTransferred = m_u32ImageSize;
    return OS_STS_SUCCESS;
  }
  if (TransferReady(a_pvHeader, a_pvTransferred) != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (!a_sizetBytes) {
    IMGLOG(OS_LOG_PROGRAM, "a_sizetBytes is zero...");
    *a_pvTransferred = m_u32ImageSize;
    return OS_STS_BUFFER_TOO_SMALL;
  }
  // An offset equal to the size is let through and yields success with 0 bytes; only one beyond it
  // is refused.
  if (a_sizetOffset > m_u32ImageSize) {
    IMGLOG(OS_LOG_PROGRAM, "a_sizetOffset goes beyond end of image...");
    *a_pvTransferred = m_u32ImageSize;
    return OS_STS_BUFFER_TOO_SMALL;
  }
  // The last piece is cut to what remains: with 1000 image bytes, asking for 500 at offset 900
  // transfers 100.
  unsigned long n = m_u32ImageSize - a_sizetOffset;
  if (a_sizetBytes < n) n = a_sizetBytes;
  // Widening the first term makes the whole sum 64-bit; the two 32-bit members could wrap if added
  // by themselves.
  if (ViewBytes((unsigned long long)m_u32PageStart + m_u32HeaderLength + a_sizetOffset, n, a_pvHeader) !=
      OS_STS_SUCCESS) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedRemap failed...");
    return OS_STS_FAIL;
  }
  *a_pvTransferred = n;
  return OS_STS_SUCCESS;
}

// Needs a view kept by an earlier call, since the bytes come from GetHeaderData and GetImageData.
// Formats not listed are refused before the target is created.
EOSSTS COsImageImpl::Save(const char* a_szFilename) {
  switch (m_eosimagefileformat) {
    case OS_IMAGEFILEFORMAT_TIFF:
    case OS_IMAGEFILEFORMAT_JFIF:
    case OS_IMAGEFILEFORMAT_BMP:
    case OS_IMAGEFILEFORMAT_BMPDEVICEORDER:
    case OS_IMAGEFILEFORMAT_DIB:
    case OS_IMAGEFILEFORMAT_DIBDEVICEORDER:
    case OS_IMAGEFILEFORMAT_PDFRASTER: break;
    default:
      IMGLOG(OS_LOG_PROGRAM, "Unsupported a_eosimagefileformat...%d", (int)m_eosimagefileformat);
      return OS_STS_FAIL;
  }
  if (!m_posfile || !a_szFilename) return OS_STS_FAIL;
  EOSSTS sts = m_posfile->Open(a_szFilename, OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_EXCLUSIVE);
  if (sts != OS_STS_SUCCESS) {
    IMGLOG(OS_LOG_PROGRAM, "Failed to Open file...%d", (int)sts);
    return OS_STS_FAIL;
  }
  sts = SaveBytes();
  m_posfile->Close();
  // A partly written target is removed, after its descriptor has been closed.
  if (sts != OS_STS_SUCCESS) COsFile::Delete(a_szFilename, OS_FILETYPE_FILE, false, false);
  return sts;
}

EOSSTS COsImageImpl::SaveWrite(const void* a_pvData, unsigned long a_u64Count) {
  unsigned long written = 0;
  EOSSTS sts = m_posfile->Write(a_pvData, a_u64Count, &written);
  if (sts == OS_STS_SUCCESS && written == a_u64Count) return OS_STS_SUCCESS;
  // A short write can come with a success status; it is logged as an I/O error, so that the
  // message does not show 0.
  IMGLOG(OS_LOG_PROGRAM, "Failed to Write file...%d", (int)(sts ? sts : OS_STS_IO_ERROR));
  return OS_STS_FAIL;
}

EOSSTS COsImageImpl::SaveBytes() {
  if (m_eosimagefileformat == OS_IMAGEFILEFORMAT_DIB || m_eosimagefileformat == OS_IMAGEFILEFORMAT_DIBDEVICEORDER) {
    // The DIB kinds lack a file header, so one is put in front and the saved file is a complete
    // bitmap. For a bitonal image the 48 header bytes plus 14 place the pixels at 62. The bytes
    // not set here are zero through the initializer.
    unsigned char fileHeader[14] = {'B', 'M'};
    osimage::PutLe32(fileHeader + 2, m_u32HeaderLength + m_u32ImageSize + 14);
    osimage::PutLe32(fileHeader + 10, m_u32HeaderLength + 14);
    if (SaveWrite(fileHeader, sizeof fileHeader) != OS_STS_SUCCESS) return OS_STS_FAIL;
  }
  unsigned char* buffer = static_cast<unsigned char*>(OsMemAlloc(kSaveBuffer));
  if (!buffer) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  EOSSTS sts = OS_STS_SUCCESS;
  unsigned long got = 0;
  if (m_u32HeaderLength) {
    if (m_u32HeaderLength > kSaveBuffer || GetHeaderData(buffer, kSaveBuffer, &got) != OS_STS_SUCCESS) {
      IMGLOG(OS_LOG_ERROR, "Failed to get header data...");
      sts = OS_STS_FAIL;
    } else {
      sts = SaveWrite(buffer, got);
    }
  }
  // The loop advances by what was delivered: 5000000 bytes go out as 2097152, 2097152 and 805696.
  // A transfer of 0 bytes counts as failure, as the loop would otherwise never end.
  for (unsigned long at = 0; sts == OS_STS_SUCCESS && at < m_u32ImageSize; at += got) {
    if (GetImageData(buffer, at, kSaveBuffer, &got) != OS_STS_SUCCESS || !got) {
      IMGLOG(OS_LOG_ERROR, "Failed to get image data...");
      sts = OS_STS_FAIL;
    } else {
      sts = SaveWrite(buffer, got);
    }
  }
  OsMemFree(buffer);
  return sts;
}
