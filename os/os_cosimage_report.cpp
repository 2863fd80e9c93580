// The image object's reading of a <reportimage> text and the choice of the
// writer in Create.
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

// sizeof counts the closing zero of this array, so the reader below takes one off to get the 9
// characters it compares and skips.
const char kCdataOpen[] = "<![CDATA[";
// Holds a whole tag with its closing zero. The longest name asked for here, iccprofilefilename,
// makes a closing tag of 21 characters.
const unsigned long kTagSize = 64;

// A decimal number of a report; text that is no number, or one that does
// not fit 32 bits, reads as 0 so that the writers refuse the report.
unsigned int ReportNumber(const char* a_szText) {
  // strtoull sets errno on overflow but does not clear it on success, so a value left by an
  // earlier call would turn a good number into 0.
  errno = 0;
  char* end = nullptr;
  unsigned long long value = strtoull(a_szText, &end, 10);
  // strtoull accepts a minus sign and wraps the result, so "-18446744073709551615" would come back
  // as 1. A minus anywhere in the text therefore gives 0, even behind the digits.
  if (errno || end == a_szText || value > UINT_MAX || strchr(a_szText, '-')) return 0;
  return (unsigned int)value;
}

// Inches in 1/1200 to pixels at the resolution; 0 when it does not fit.
unsigned int ToPixels(unsigned int a_u32Value, unsigned int a_u32Resolution) {
  // A width of 10200 at a resolution of 300 gives 2550 pixels. The cast below drops a fraction:
  // 1201 gives 300.25 and so 300.
  double pixels = (double)a_u32Value * (double)a_u32Resolution / 1200.0;
  // Converting a double beyond the range of the target type is undefined in C++, so the limit is
  // tested before the cast.
  return pixels < 4294967296.0 ? (unsigned int)pixels : 0;
}

EOSIMAGECOMPRESSION CompressionOf(const char* a_szValue) {
  if (!strcmp(a_szValue, "none")) return OS_IMAGECOMPRESSION_NONE;
  if (!strcmp(a_szValue, "group4")) return OS_IMAGECOMPRESSION_GROUP4;
  // Only the first four characters count here, so text that goes on after "jpeg" matches too. The
  // other names must match whole and in lower case.
  if (!strncmp(a_szValue, "jpeg", 4)) return OS_IMAGECOMPRESSION_JPEG;
  return OS_IMAGECOMPRESSION_UNKNOWN;
}

// An unknown name is not an error at this point. ParseReportImage refuses it only for an
// uncompressed image, where it needs the format for the row size.
EOSIMAGEFORMAT FormatOf(const char* a_szValue) {
  if (!strcmp(a_szValue, "bw")) return OS_IMAGEFORMAT_BITONAL;
  if (!strcmp(a_szValue, "gray_8")) return OS_IMAGEFORMAT_GRAY;
  if (!strcmp(a_szValue, "rgb_24")) return OS_IMAGEFORMAT_COLOR;
  return OS_IMAGEFORMAT_UNKNOWN;
}

// The file format an output name's extension asks for; 0 for none.
EOSIMAGEFILEFORMAT FormatOfExtension(const char* a_szFilename) {
  char name[OS_PATH_SIZE];
  COsString::SStrCpy(name, sizeof name, a_szFilename);
  unsigned long folderLength = 0;
  char* file = nullptr;
  COsFile::PathSplit(name, &folderLength, &file);
  // The last dot decides, looked for in the file part when PathSplit sets one, so a dot in a
  // folder name is not taken for an extension.
  const char* dot = strrchr(file ? file : name, '.');
  if (!dot) return OS_IMAGEFILEFORMAT_UNKNOWN;
  static const struct {
    const char* szExtension;
    EOSIMAGEFILEFORMAT eFormat;
  } kExtensions[] = {{".tif", OS_IMAGEFILEFORMAT_TIFF},  {".tiff", OS_IMAGEFILEFORMAT_TIFF},
                     {".jpg", OS_IMAGEFILEFORMAT_JFIF},  {".jpeg", OS_IMAGEFILEFORMAT_JFIF},
                     {".bmp", OS_IMAGEFILEFORMAT_BMP},   {".dib", OS_IMAGEFILEFORMAT_DIB},
                     {".rawbmp", OS_IMAGEFILEFORMAT_RAWBMP}, {".pdf", OS_IMAGEFILEFORMAT_PDFRASTER}};
  // The comparison includes the dot and ignores case, so ".TIF" finds the TIFF entry. Multi-page
  // and device-order formats have no extension here and must be asked for by the caller.
  for (const auto& entry : kExtensions)
    if (!strcasecmp(dot, entry.szExtension)) return entry.eFormat;
  return OS_IMAGEFILEFORMAT_UNKNOWN;
}

}  // namespace

// Searches the text for the literal tags instead of parsing XML: the first opening and the first
// closing tag of the name count, and a tag with attributes is not found. When either is missing
// the value buffer keeps its old content.
EOSSTS COsImageImpl::GetXmlValue(const char* a_szText, const char* a_szName, char* a_szValue,
                                 unsigned long a_u32Size) {
  char open[kTagSize], close[kTagSize];
  COsString::SStrPrintf(open, sizeof open, "<%s>", a_szName);
  COsString::SStrPrintf(close, sizeof close, "</%s>", a_szName);
  const char* begin = strstr(a_szText, open);
  const char* end = strstr(a_szText, close);
  if (!begin || !end) {
    IMGLOG(OS_LOG_PROGRAM, "id not found...<%s> <%s>", a_szName, a_szText);
    return OS_STS_FAIL;
  }
  begin += strlen(open);
  // For <![CDATA[a.tif]]> the start moves 9 characters on and the end 3 back over "]]>", which
  // leaves a.tif.
  if (!strncmp(begin, kCdataOpen, sizeof kCdataOpen - 1)) {
    begin += sizeof kCdataOpen - 1;
    end -= 3;
  }
  // An empty element succeeds with an empty value, because the buffer is cleared before the length
  // is looked at.
  memset(a_szValue, 0, a_u32Size);
  // The difference is cast to an unsigned type, so without this test an end before the start would
  // become a huge length.
  if (end > begin) COsString::SStrNcpy(a_szValue, a_u32Size, begin, (unsigned long)(end - begin));
  return OS_STS_SUCCESS;
}

// Clears the fields of the previous report, then reads seven required elements and an optional
// profile name. The first missing element ends the reading, and the fields set up to then keep
// their new values.
EOSSTS COsImageImpl::ParseReportImage(const char* a_szReportImage) {
  m_u32Width = m_u32Height = m_u32ImageSize = m_u32Resolution = 0;
  m_szIccProfile[0] = 0;
  m_eosimageformat = OS_IMAGEFORMAT_UNKNOWN;
  m_eosimagecompression = OS_IMAGECOMPRESSION_UNKNOWN;
  m_szImageFile[0] = 0;

  char value[OS_IMAGE_REPORT_VALUE_SIZE];
  // Each call overwrites the one shared buffer, so a value has to be converted or copied before
  // the next read.
  auto read = [&](const char* a_szName, const char* a_szMissing) {
    if (GetXmlValue(a_szReportImage, a_szName, value, sizeof value) == OS_STS_SUCCESS) return true;
    IMGLOG(OS_LOG_PROGRAM, "%s", a_szMissing);
    return false;
  };
  if (!read("compressionmode", "Get compressionmode failed...")) return OS_STS_FAIL;
  m_eosimagecompression = CompressionOf(value);
  if (!read("imagefilename", "Get imagefilename failed...")) return OS_STS_FAIL;
  COsString::SStrCpy(m_szImageFile, sizeof m_szImageFile, value);
  if (!read("imageformat", "Get imageformat failed...")) return OS_STS_FAIL;
  m_eosimageformat = FormatOf(value);
  if (!read("imagewidth", "Get imagewidth failed...")) return OS_STS_FAIL;
  // Kept in a local variable because the conversion to pixels needs the resolution, which is read
  // further down.
  unsigned int width = ReportNumber(value);
  if (!read("imageheight", "Get imageheight failed...")) return OS_STS_FAIL;
  unsigned int height = ReportNumber(value);
  if (!read("imagesize", "Get imagesize failed...")) return OS_STS_FAIL;
  m_u32ImageSize = ReportNumber(value);
  if (!read("imageresolutionx", "Get imageresolutionx failed...")) return OS_STS_FAIL;
  // The number ends at the first non-digit: "300_dpi" is 300.
  m_u32Resolution = ReportNumber(value);
  // The profile is optional. Looking for the tag first keeps GetXmlValue from logging a missing
  // element for a report that has none.
  if (strstr(a_szReportImage, "<iccprofilefilename>") &&
      GetXmlValue(a_szReportImage, "iccprofilefilename", value, sizeof value) == OS_STS_SUCCESS)
    COsString::SStrCpy(m_szIccProfile, sizeof m_szIccProfile, value);

  m_u32Width = ToPixels(width, m_u32Resolution);
  m_u32Height = ToPixels(height, m_u32Resolution);
  // The byte count of a compressed image does not follow from its dimensions, so the row check is
  // for uncompressed data only.
  if (m_eosimagecompression != OS_IMAGECOMPRESSION_NONE) return OS_STS_SUCCESS;

  // Bytes of one row: at 2550 pixels that is 319 for bitonal, 2550 for grey and 7650 for colour.
  // The 64-bit type keeps three times the width from wrapping.
  unsigned long long row;
  switch (m_eosimageformat) {
    case OS_IMAGEFORMAT_BITONAL: row = (m_u32Width + 7ULL) / 8; break;
    case OS_IMAGEFORMAT_GRAY: row = m_u32Width; break;
    case OS_IMAGEFORMAT_COLOR: row = 3ULL * m_u32Width; break;
    default:
      IMGLOG(OS_LOG_PROGRAM, "unrecognized m_eosimageformat...%d", (int)m_eosimageformat);
      return OS_STS_FAIL;
  }
  // Only a log line: the writers decide what a disagreeing size means.  A
  // height of 0 pixels has no rows to check (the writers refuse it).
  if (m_u32Height) {
    unsigned long long q = m_u32ImageSize / m_u32Height;
    if (row != q && row != (q + 3) / 4 * 4) IMGLOG(OS_LOG_ERROR, "Error in report image...<%s>", a_szReportImage);
  }
  return OS_STS_SUCCESS;
}

bool COsImageImpl::NamesGiven(const char* a_szFilename, const void* a_pvReportImage) {
  if (!a_szFilename) IMGLOG(OS_LOG_PROGRAM, "a_szFilename is null...");
  else if (!a_pvReportImage) IMGLOG(OS_LOG_PROGRAM, "a_szReportImage is null...");
  return a_szFilename && a_pvReportImage;
}

// Copies the name, parses the report, settles the format and hands over to one writer. The offset,
// page position, profile and signing arguments reach only the writers that take them; the bitmap
// and multi-page writers, for instance, get no offset.
EOSSTS COsImageImpl::Create(const char* a_szFilename, const char* a_szReportImage, bool a_blTemporary,
                            bool a_blKeepMapped, EOSIMAGEFILEFORMAT a_eosimagefileformat,
                            EOSIMAGEMULTIPAGE a_eosimagemultipage, bool a_blUseFile, bool a_blEmbedIcc,
                            unsigned long a_u64Offset, const char* a_szPfxFile, const char* a_szPfxPassword,
                            const char* a_szEncryptionProfile, bool a_blSign) {
  if (!NamesGiven(a_szFilename, a_szReportImage)) return OS_STS_FAIL;
  COsString::SStrCpy(m_szOutputFile, sizeof m_szOutputFile, a_szFilename);
  m_eosimagefileformat = OS_IMAGEFILEFORMAT_UNKNOWN;
  EOSSTS sts = ParseReportImage(a_szReportImage);
  if (sts != OS_STS_SUCCESS) return sts;

  EOSIMAGEFILEFORMAT format = a_eosimagefileformat;
  // For automatic choice the extension of the output name comes first: "scan.pdf" gives PDF/raster
  // whatever the input holds. Only a name without a known extension makes the code look at the
  // image bytes.
  if (format == OS_IMAGEFILEFORMAT_AUTO) {
    format = FormatOfExtension(m_szOutputFile);
    if (format == OS_IMAGEFILEFORMAT_UNKNOWN) {
      sts = ChooseByFirstBytes(&format);
      if (sts != OS_STS_SUCCESS) return sts;
    }
  }
  m_eosimagefileformat = format;
  // Points into the member, not at the caller's string, so that an extension added by
  // ChooseByFirstBytes is part of the name the writer gets.
  const char* name = m_szOutputFile;
  switch (format) {
    case OS_IMAGEFILEFORMAT_TIFF:
      return CreateTiff(name, a_blTemporary, a_blKeepMapped, a_blUseFile, a_blEmbedIcc, a_u64Offset);
    case OS_IMAGEFILEFORMAT_TIFFMULTIPAGE:
      return CreateTiffMultiPage(name, a_eosimagemultipage, 0, a_blTemporary, a_blKeepMapped, a_blUseFile);
    case OS_IMAGEFILEFORMAT_JFIF:
      return CreateJfif(name, a_blTemporary, a_blKeepMapped, a_blUseFile, a_u64Offset);
    case OS_IMAGEFILEFORMAT_BMP:
      // The bitmap kinds differ in two flags only: the second argument is false for the
      // device-order and raw kinds, the fifth is true for the DIB and raw kinds.
      return CreateBitmap(name, true, a_blTemporary, a_blKeepMapped, false, a_blUseFile);
    case OS_IMAGEFILEFORMAT_BMPDEVICEORDER:
      return CreateBitmap(name, false, a_blTemporary, a_blKeepMapped, false, a_blUseFile);
    case OS_IMAGEFILEFORMAT_DIB:
      return CreateBitmap(name, true, a_blTemporary, a_blKeepMapped, true, a_blUseFile);
    case OS_IMAGEFILEFORMAT_DIBDEVICEORDER:
    case OS_IMAGEFILEFORMAT_RAWBMP:
      return CreateBitmap(name, false, a_blTemporary, a_blKeepMapped, true, a_blUseFile);
    case OS_IMAGEFILEFORMAT_PDFRASTER:
      return CreatePdfraster(name, a_blTemporary, a_blKeepMapped, a_blUseFile, a_u64Offset, a_szPfxFile,
                             a_szPfxPassword, a_szEncryptionProfile, a_blSign);
    default:
      IMGLOG(OS_LOG_PROGRAM, "unrecognized a_eosimagefileformat...%d", (int)format);
      return OS_STS_FAIL;
  }
}

// Besides setting the format this changes m_szOutputFile, so Create must have copied the name
// before and must use the member afterwards.
EOSSTS COsImageImpl::ChooseByFirstBytes(EOSIMAGEFILEFORMAT* a_peFormat) {
  void* view = MapInput(0, 4, 4);
  if (!view) {
    IMGLOG(OS_LOG_PROGRAM, "failed to open input image file...");
    return OS_STS_FAIL;
  }
  const unsigned char* bytes = static_cast<const unsigned char*>(view);
  static const unsigned char kJfif[] = {0xFF, 0xD8, 0xFF, 0xE0};
  const char* extension;
  if (!memcmp(bytes, kJfif, sizeof kJfif)) {
    *a_peFormat = OS_IMAGEFILEFORMAT_JFIF;
    extension = ".jpg";
  } else if (bytes[0] == 'B' && bytes[1] == 'M') {
    *a_peFormat = OS_IMAGEFILEFORMAT_BMP;
    extension = ".bmp";
  } else {
    // This test decides only about the log line. Whatever is neither JFIF nor BMP is treated as
    // TIFF, with or without the "II".
    if (bytes[0] != 'I' || bytes[1] != 'I') IMGLOGDBG(OS_LOG_INFO, "unspecified image file format, assuming TIFF...");
    *a_peFormat = OS_IMAGEFILEFORMAT_TIFF;
    extension = ".tif";
  }
  ReleaseView(view);
  COsString::SStrCat(m_szOutputFile, sizeof m_szOutputFile, extension);
  return OS_STS_SUCCESS;
}
