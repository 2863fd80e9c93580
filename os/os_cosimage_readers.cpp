// The header readers of the image object.  They read this system's own
// files: the TIFF reader knows the fixed positions of the built-in headers,
// the others look for what their format puts first.  Every position is
// checked against what the file holds, since an opened file may be anything.
#include <cstdlib>
#include <cstring>

#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

// These sizes limit how far each reader can look. A smaller file maps less, so the readers compare
// positions with the mapped length and not with these constants.
const unsigned long kTiffView = 2048;
const unsigned long kJfifView = 16392;
// Used for both the head and the end view of a document, and for the text buffers of
// ReadPdfrasterMetadata, which depend on no view being larger.
const unsigned long kPdfView = 4096;
const unsigned long kBmpView = 2048;
const unsigned long kPdfFieldSize = 64;
// The furthest fixed TIFF position read before the resolution's (the
// bitonal image size at 150).
const unsigned long long kTiffNeeded = 154;

using osimage::GetBe16;
using osimage::GetLe16;
using osimage::GetLe32;

bool IsPdfSpace(unsigned char a_u8) { return a_u8 == ' ' || a_u8 == '\r' || a_u8 == '\n' || a_u8 == '\t'; }

// The length that the image stream's dictionary gives, when it gives a
// plain number: the dictionary ends where the stream keyword (at
// a_lStream) begins, and starts behind its object's "obj".  -1 when there
// is none, or only a reference to another object.
long long PdfStreamLength(const unsigned char* a_pu8Head, long a_lStream) {
  static const char kLength[] = "/Length";
  const long keyLength = (long)sizeof kLength - 1;
  // The search runs backwards from the stream keyword, so the nearest length key wins. Reaching
  // "obj" first means the dictionary has been left, and a length found beyond it would belong to
  // another object.
  for (long at = a_lStream - keyLength; at >= 0; --at) {
    if (at + 3 <= a_lStream && !memcmp(a_pu8Head + at, "obj", 3)) return -1;
    if (memcmp(a_pu8Head + at, kLength, (size_t)keyLength)) continue;
    const unsigned char* p = a_pu8Head + at + keyLength;
    const unsigned char* end = a_pu8Head + a_lStream;
    while (p < end && IsPdfSpace(*p)) ++p;
    long long value = 0;
    int digits = 0;
    // At most 12 digits are taken, which cannot overflow long long. A number with 13 digits leaves
    // a digit behind, and the test below then returns -1 instead of a shortened value.
    for (; p < end && *p >= '0' && *p <= '9' && digits < 12; ++p, ++digits) value = value * 10 + (*p - '0');
    while (p < end && IsPdfSpace(*p)) ++p;
    // "/Length 5 0 R" names the object that holds the length.
    return digits && !(p < end && *p >= '0' && *p <= '9') ? value : -1;
  }
  return -1;
}

}  // namespace

// Moves the retained view to the start of the file and reports how much is really mapped. The file
// size is wanted only by some callers, so its pointer may be null. The returned pointer is the
// retained view itself and must not be used after the next remap.
const unsigned char* COsImageImpl::RetainedHead(unsigned long a_u64View, unsigned long long* a_pu64Mapped,
                                                unsigned long long* a_pu64FileSize) {
  void* view = OsImageSharedRemap(m_pvRetained, 0, a_u64View);
  if (!view || !ViewExtent(view, a_pu64FileSize, a_pu64Mapped)) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedRemap failed...");
    return nullptr;
  }
  m_pvRetained = view;
  return static_cast<const unsigned char*>(view);
}

// Relies on the directory standing at offset 8: a 2-byte entry count, then entries of 12 bytes
// with the value 8 bytes into each. The value of entry n, counted from 0, is thus at 18 + 12n,
// which gives 42 for entry 2 and 54 for entry 3.
EOSSTS COsImageImpl::ParseTiffHeader() {
  unsigned long long mapped = 0;
  const unsigned char* t = RetainedHead(kTiffView, &mapped, nullptr);
  if (!t || mapped < kTiffNeeded) return OS_STS_FAIL;
  m_u32Width = GetLe32(t + 42);
  m_u32Height = GetLe32(t + 54);
  const unsigned int compression = GetLe32(t + 78);
  // With a count of 1 the bit depth is stored in the entry itself. Three 16-bit depths do not fit
  // into its 4 bytes, so the field then holds an offset, and the colour branch is chosen by the
  // count without comparing bits.
  const unsigned int bitsCount = GetLe32(t + 62), bits = GetLe32(t + 66);
  // A header with a profile has one entry more, which moves the
  // uncompressed resolutions (the JPEG headers never carry a profile).
  const bool icc = GetLe16(t + 8) == 15 && compression == 1;
  // Zero means that no known layout matched. Each branch sets a position only for the compressions
  // it accepts, and the test after them refuses the rest.
  unsigned int resolutionAt = 0;
  m_u32HeaderLength = GetLe32(t + 102);
  m_u32ImageSize = GetLe32(t + 138);
  if (bitsCount == 1 && bits == 8) {
    m_eosimageformat = OS_IMAGEFORMAT_GRAY;
    if (compression == 6) resolutionAt = 206;
    else if (compression == 7) resolutionAt = 194;
    else if (compression == 1) resolutionAt = icc ? 194 : 182;
  } else if (bitsCount == 1 && bits == 1) {
    m_eosimageformat = OS_IMAGEFORMAT_BITONAL;
    // The bitonal layout has one entry more before these two, so both positions are 12 bytes
    // further on than the ones read above: 102 becomes 114 and 138 becomes 150.
    m_u32HeaderLength = GetLe32(t + 114);
    m_u32ImageSize = GetLe32(t + 150);
    if (compression == 1 || compression == 4) resolutionAt = 206;
  } else if (bitsCount == 1 && bits != 24) {
    IMGLOG(OS_LOG_PROGRAM, "unrecognized tiff header bitdepth...%u", bits);
    return OS_STS_FAIL;
  } else {
    m_eosimageformat = OS_IMAGEFORMAT_COLOR;
    if (compression == 6) resolutionAt = 224;
    else if (compression == 7) resolutionAt = 212;
    else if (compression == 1) resolutionAt = icc ? 200 : 188;
  }
  if (!resolutionAt) {
    IMGLOG(OS_LOG_PROGRAM, "unrecognized colors-used...%d", (int)compression);
    return OS_STS_FAIL;
  }
  // The first check covers only 154 bytes, while the resolution may lie further on. At position
  // 224 it needs 228 mapped bytes.
  if (resolutionAt + 4ULL > mapped) return OS_STS_FAIL;
  // Only compressions 1, 4, 6 and 7 get past the position test, so whatever is neither 1 nor 4 is
  // one of the two JPEG codes.
  m_eosimagecompression = compression == 1   ? OS_IMAGECOMPRESSION_NONE
                          : compression == 4 ? OS_IMAGECOMPRESSION_GROUP4
                                             : OS_IMAGECOMPRESSION_JPEG;
  m_u32Resolution = GetLe32(t + resolutionAt);
  return OS_STS_SUCCESS;
}

// The whole file is the image, so the header length is 0 and the image size is the file size.
// Resolution comes from the JFIF segment at the start, dimensions and format from the baseline
// frame header.
EOSSTS COsImageImpl::ParseJfifHeader() {
  unsigned long long mapped = 0, fileSize = 0;
  const unsigned char* j = RetainedHead(kJfifView, &mapped, &fileSize);
  if (!j) return OS_STS_FAIL;
  m_u32HeaderLength = 0;
  m_eosimagecompression = OS_IMAGECOMPRESSION_JPEG;
  m_u32ImageSize = (unsigned int)fileSize;
  if (mapped < 16) {
    IMGLOG(OS_LOG_ERROR, "failed to find SOF marker...");
    return OS_STS_FAIL;
  }
  // The byte at 13 gives the density unit. Unit 0 states only an aspect ratio, so 1 is stored;
  // unit 2 is dots per centimetre, where 118 becomes 299 after 299.72 is cut to a whole number.
  switch (j[13]) {
    case 0: m_u32Resolution = 1; break;
    case 1: m_u32Resolution = GetBe16(j + 14); break;
    case 2: m_u32Resolution = (unsigned int)(GetBe16(j + 14) * 2.54); break;
    default:
      IMGLOG(OS_LOG_PROGRAM, "unrecognized units...%d", (int)j[13]);
      return OS_STS_FAIL;
  }
  static const unsigned char kSof0[] = {0xFF, 0xC0};
  // The segment length at 4 counts its own two bytes but not the four before it. A length of 16
  // gives 20, the next marker, so bytes inside the first segment cannot be taken for the frame
  // header.
  const long start = 4 + (long)GetBe16(j + 4);
  const long marker = COsMem::Find(j, start, (long)mapped, kSof0, sizeof kSof0);
  // The last byte read is the component count at marker + 9, so ten bytes from the marker on must
  // be mapped.
  if (marker < 0 || (unsigned long long)marker + 10 > mapped) {
    IMGLOG(OS_LOG_ERROR, "failed to find SOF marker...");
    return OS_STS_FAIL;
  }
  m_u32Height = GetBe16(j + marker + 5);
  m_u32Width = GetBe16(j + marker + 7);
  const int components = j[marker + 9];
  if (components == 1) {
    m_eosimageformat = OS_IMAGEFORMAT_GRAY;
  } else if (components == 3) {
    m_eosimageformat = OS_IMAGEFORMAT_COLOR;
  } else {
    IMGLOG(OS_LOG_ERROR, "unrecognized id...%d", components);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// Works with two views: the head gives the start of the image stream, and a second view near its
// end gives the stream's size and the metadata behind it. Both replace m_pvRetained.
EOSSTS COsImageImpl::ParsePdfrasterHeader() {
  unsigned long long mapped = 0, fileSize = 0;
  const unsigned char* head = RetainedHead(kPdfView, &mapped, &fileSize);
  if (!head) return OS_STS_FAIL;
  static const char kColorSpace[] = "/ColorSpace", kStream[] = "\r\nstream\r\n", kEnd[] = "\r\nendstream\r\n";
  const long headSize = (long)mapped;
  // The stream keyword is searched only after a colour space entry, which passes over streams that
  // come before the image dictionary.
  long at = COsMem::Find(head, 0, headSize, (const unsigned char*)kColorSpace, sizeof kColorSpace - 1);
  at = at < 0 ? -1 : COsMem::Find(head, at, headSize, (const unsigned char*)kStream, sizeof kStream - 1);
  if (at < 0) {
    IMGLOG(OS_LOG_ERROR, "Couldn't find the stream...");
    return OS_STS_FAIL;
  }
  // The keyword with its line ends is 10 bytes long, so a match at 700 puts the first image byte
  // at 710.
  m_u32HeaderLength = (unsigned int)at + 10;
  // The end of the image stream is where its own length says, whatever
  // follows it (the metadata may be long); a stream without a plain length
  // is looked for in the last bytes of the file.
  const long long length = PdfStreamLength(head, at);
  // With a header of 710 and a length of 100000 the view starts at 100710. A length that points
  // past the file is ignored; a file of 120000 bytes is then searched from 115904, and one smaller
  // than the view from 0.
  const unsigned long long from = length >= 0 && m_u32HeaderLength + (unsigned long long)length < fileSize
                                      ? m_u32HeaderLength + (unsigned long long)length
                                  : fileSize < kPdfView ? 0
                                                        : fileSize - kPdfView;
  const unsigned long long viewSize = fileSize - from < kPdfView ? fileSize - from : kPdfView;
  void* endView = OsImageSharedRemap(m_pvRetained, from, viewSize);
  if (!endView) {
    IMGLOG(OS_LOG_ERROR, "OsMemSharedRemap failed...");
    return OS_STS_FAIL;
  }
  m_pvRetained = endView;
  const unsigned char* view = static_cast<const unsigned char*>(endView);
  // When the stream's length is exact, the end keyword is found at position 0 of this view.
  const long end = COsMem::Find(view, 0, (long)viewSize, (const unsigned char*)kEnd, sizeof kEnd - 1);
  static const char kMetadata[] = "<twaindirect:";
  const long meta = end < 0 ? -1
                            : COsMem::Find(view, end, (long)viewSize, (const unsigned char*)kMetadata,
                                           sizeof kMetadata - 1);
  // An end keyword found before the image data would make the unsigned size below wrap to a huge
  // number. A negative end cannot reach that addition, since meta is then negative too.
  if (meta < 0 || from + end < m_u32HeaderLength) {
    IMGLOG(OS_LOG_ERROR, "Couldn't find the metadata...");
    return OS_STS_FAIL;
  }
  // For a view at 100710 with end 0 and a header of 710 this gives 100000, the bytes between the
  // two keywords.
  m_u32ImageSize = (unsigned int)(from + end - m_u32HeaderLength);
  return ReadPdfrasterMetadata(reinterpret_cast<const char*>(view) + meta, (unsigned long)(viewSize - meta));
}

EOSSTS COsImageImpl::ReadPdfrasterMetadata(const char* a_szFrom, unsigned long a_u32Length) {
  // The view holds no terminating zero: the element is searched in a
  // terminated copy of what is left of the view.
  char* text = static_cast<char*>(OsMemAlloc(kPdfView + 1));
  char* content = static_cast<char*>(OsMemAlloc(kPdfView));
  if (!text || !content) {
    OsMemFree(text);
    OsMemFree(content);
    IMGLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  // The length is what remains of a view of at most kPdfView bytes, so it fits and leaves one byte
  // for the zero.
  memcpy(text, a_szFrom, a_u32Length);
  text[a_u32Length] = 0;
  EOSSTS sts = OS_STS_FAIL;
  // An empty element is treated like a missing one. The closing tag must lie within the copied
  // part as well.
  if (!COsXml::GetContent(text, "<twaindirect:twaindirect>", "</twaindirect:twaindirect>", content, kPdfView, true) ||
      !content[0]) {
    IMGLOG(OS_LOG_ERROR, "Grabbing the metadata failed...");
  } else {
    sts = ReadPdfrasterFields(content);
  }
  OsMemFree(text);
  OsMemFree(content);
  return sts;
}

EOSSTS COsImageImpl::ReadPdfrasterFields(const char* a_szMetadata) {
  char field[kPdfFieldSize];
  // Every call returns the same buffer, so a value must be used before the next call overwrites
  // it. A missing element gives an empty string, which matches no name and turns into 0 for the
  // numbers.
  auto get = [&](const char* a_szOpen, const char* a_szClose) {
    if (!COsXml::GetContent(a_szMetadata, a_szOpen, a_szClose, field, sizeof field, true)) field[0] = 0;
    return field;
  };
  const char* compression = get("<s:compression>", "</s:compression>");
  if (!strcmp(compression, "none")) m_eosimagecompression = OS_IMAGECOMPRESSION_NONE;
  else if (!strcmp(compression, "group4")) m_eosimagecompression = OS_IMAGECOMPRESSION_GROUP4;
  else if (!strcmp(compression, "jpeg")) m_eosimagecompression = OS_IMAGECOMPRESSION_JPEG;
  else {
    IMGLOG(OS_LOG_ERROR, "unrecognized pixelFormat: <%s>", compression);
    return OS_STS_FAIL;
  }
  m_u32Resolution = (unsigned int)strtoul(get("<n:resolution>", "</n:resolution>"), nullptr, 10);
  m_u32Width = (unsigned int)strtoul(get("<n:pixelWidth>", "</n:pixelWidth>"), nullptr, 10);
  m_u32Height = (unsigned int)strtoul(get("<n:pixelHeight>", "</n:pixelHeight>"), nullptr, 10);
  const char* pixelFormat = get("<s:pixelFormat>", "</s:pixelFormat>");
  if (!strcmp(pixelFormat, "bw1")) m_eosimageformat = OS_IMAGEFORMAT_BITONAL;
  else if (!strcmp(pixelFormat, "gray8")) m_eosimageformat = OS_IMAGEFORMAT_GRAY;
  else if (!strcmp(pixelFormat, "rgb24")) m_eosimageformat = OS_IMAGEFORMAT_COLOR;
  else {
    IMGLOG(OS_LOG_ERROR, "unrecognized pixelFormat: <%s>", pixelFormat);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// Accepts a bitmap with or without the 14-byte file header, so all info fields are read relative
// to info. The colour count selects the format: 2 is bitonal, 256 is gray and 0 is colour.
EOSSTS COsImageImpl::ParseBmpHeader() {
  unsigned long long mapped = 0;
  const unsigned char* b = RetainedHead(kBmpView, &mapped, nullptr);
  if (!b) return OS_STS_FAIL;
  const bool fileHeader = mapped >= 2 && b[0] == 'B' && b[1] == 'M';
  const unsigned char* info = b + (fileHeader ? 14 : 0);
  // The info header has 40 bytes, so 54 must be mapped with a file header and 40 without.
  if (mapped < (fileHeader ? 14u : 0u) + 40u) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedRemap failed...");
    return OS_STS_FAIL;
  }
  const unsigned int colours = GetLe32(info + 32);
  if (colours != 2 && colours != 256 && colours != 0) {
    IMGLOG(OS_LOG_PROGRAM, "unrecognized colors-used...%d", (int)colours);
    return OS_STS_FAIL;
  }
  // The file header states where the pixels begin. Without it, the palette of 4 bytes per colour
  // follows the info header: 256 colours and a header of 40 bytes give 1064.
  m_u32HeaderLength = fileHeader ? GetLe32(b + 10) : colours * 4 + GetLe32(info);
  m_eosimagecompression = OS_IMAGECOMPRESSION_NONE;
  m_u32Width = GetLe32(info + 4);
  m_u32Height = GetLe32(info + 8);
  m_u32ImageSize = GetLe32(info + 20);
  // Pixels per metre are converted to dots per inch and rounded: 11811 gives about 300.5, stored
  // as 300.
  const double resolution = (int)GetLe32(info + 24) / 39.3701 + 0.5;
  // Converting a negative or too large double to unsigned int is undefined, so such a resolution
  // is stored as 0.
  m_u32Resolution = resolution > 0 && resolution < 4294967296.0 ? (unsigned int)resolution : 0;
  m_eosimageformat = colours == 2 ? OS_IMAGEFORMAT_BITONAL : colours == 256 ? OS_IMAGEFORMAT_GRAY : OS_IMAGEFORMAT_COLOR;
  return OS_STS_SUCCESS;
}
