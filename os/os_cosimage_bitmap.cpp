// The bitmap writer: a raw (or decompressed) image as a Windows BMP, with or
// without its file header, rows padded to four bytes, bottom-up when asked,
// colour samples in the bitmap's blue, green, red order.
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

// Turns the reported image into a bitmap file in place. CreateBitmap settles the length of one
// input row, calling Decompress first when the input is compressed. WriteBitmap then allocates the
// output at its final padded size, writes the headers and copies the pixel bytes tightly behind
// them. RowPasses reworks those bytes where they lie: padding, then row order, then colour order.
// The steps share m_u32HeaderLength, which must be set before headers are written or rows
// addressed, and m_u32ImageSize, which means the input's size until the passes have succeeded.
const unsigned int kFileHeader = 14;
const unsigned int kInfoHeader = 40;
// Below this image size the row passes use one view of the whole output;
// above it each row is mapped on its own.
const unsigned int kWholeViewLimit = 0x7FFFFFF;
const unsigned long long kLargestView = 0x7FFFFFFF;

// Rounds up to the next multiple of four: 319 gives 320, while 320 stays 320.
unsigned long long Pad4(unsigned long long a_u) { return (a_u + 3) / 4 * 4; }

// An inch count per metre times the resolution, with 0.5 added so that the cast rounds instead of
// cutting: 300 gives 11811.03 and so 11811.
unsigned int PixelsPerMetre(unsigned int a_u32Resolution) {
  return (unsigned int)((double)a_u32Resolution * 39.3701 + 0.5);
}

}  // namespace

// The count covers everything in front of the pixels. With the file header that is 14 + 40 + 8 =
// 62 for bitonal, 1078 for gray and 54 for colour; without it, 14 less. Zero means an unknown
// pixel format, and WriteBitmap stops on it before it maps or creates anything.
unsigned int COsImageImpl::BitmapHeaderLength(bool a_blNoFileHeader) const {
  unsigned int palette;
  switch (m_eosimageformat) {
    case OS_IMAGEFORMAT_BITONAL: palette = 2 * 4; break;
    case OS_IMAGEFORMAT_GRAY: palette = 256 * 4; break;
    case OS_IMAGEFORMAT_COLOR: palette = 0; break;
    default:
      IMGLOG(OS_LOG_PROGRAM, "unrecognized m_eosimageformat...");
      return 0;
  }
  return (a_blNoFileHeader ? 0 : kFileHeader) + kInfoHeader + palette;
}

// Needs m_u32HeaderLength already set for this output, because the file header stores it as the
// offset of the pixels. The default case can stand for colour since BitmapHeaderLength has refused
// unknown formats by then.
void COsImageImpl::WriteBitmapHeaders(unsigned char* a_pu8Out, bool a_blNoFileHeader, unsigned int a_u32Padded) const {
  using osimage::PutLe16;
  using osimage::PutLe32;
  unsigned char* info = a_pu8Out + (a_blNoFileHeader ? 0 : kFileHeader);
  // A 32-bit product is enough here: WriteBitmap has already compared the size with kLargestView.
  const unsigned int pixelBytes = m_u32Height * a_u32Padded;
  unsigned int bits, colours, widthBit, width = m_u32Width;
  // Each format has its own bit in m_u32BitmapWidth. With its bit set, a bitonal row of 2550
  // pixels, padded to 320 bytes, is declared 2560 wide, and a gray row of 1001 becomes 1004. For
  // colour the division drops padding that makes no whole pixel: 1001 pixels take 3003 bytes,
  // padded to 3004, and 3004 / 3 is still 1001.
  switch (m_eosimageformat) {
    case OS_IMAGEFORMAT_BITONAL: bits = 1, colours = 2, widthBit = 1; break;
    case OS_IMAGEFORMAT_GRAY: bits = 8, colours = 256, widthBit = 2; break;
    default: bits = 24, colours = 0, widthBit = 4; break;
  }
  // The configured bit asks for the padded row as the width.
  if (m_u32BitmapWidth & widthBit) width = bits == 1 ? a_u32Padded * 8 : bits == 8 ? a_u32Padded : a_u32Padded / 3;
  PutLe32(info, kInfoHeader);
  PutLe32(info + 4, width);
  PutLe32(info + 8, m_u32Height);
  PutLe16(info + 12, 1);
  PutLe16(info + 14, bits);
  PutLe32(info + 16, 0);
  PutLe32(info + 20, pixelBytes);
  PutLe32(info + 24, PixelsPerMetre(m_u32Resolution));
  PutLe32(info + 28, PixelsPerMetre(m_u32Resolution));
  PutLe32(info + 32, colours);
  PutLe32(info + 36, 0);
  unsigned char* palette = info + kInfoHeader;
  // Entry 0 is black and entry 1 white, so a clear bit in the rows shows as black.
  if (colours == 2) {
    memset(palette, 0, 4);
    memset(palette + 4, 255, 4);
  }
  // A gray ramp in which entry i holds i in each of its bytes, so a sample value is its own
  // brightness. The loop body does not run for the other formats.
  for (unsigned int i = 0; colours == 256 && i < 256; ++i) memset(palette + 4 * i, (int)i, 4);
  if (a_blNoFileHeader) return;
  a_pu8Out[0] = 'B';
  a_pu8Out[1] = 'M';
  PutLe32(a_pu8Out + 2, m_u32HeaderLength + pixelBytes);
  PutLe32(a_pu8Out + 6, 0);
  PutLe32(a_pu8Out + 10, m_u32HeaderLength);
}

// On success the object itself is switched over: name, size and compression now describe the raw
// rows, and the caller has to delete a_szName and close a_posfile. On failure those members keep
// their old values and the temporary file is already gone.
EOSSTS COsImageImpl::Decompress(COsFile* a_posfile, char* a_szName, unsigned long a_u32Size) {
  OsImageDecompressFunction decompress = GetDecompressionFunction();
  if (!decompress) return OS_STS_FAIL;
  // The rows land in a file made for them alone (0600, a fresh name) and are
  // read back through the descriptor it was made with.
  const char* folder = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : nullptr;
  if (!folder || folder[0] != '/' ||
      a_posfile->OpenTemp(folder, OS_FILE_DECOMPRESSED_IMAGE, a_szName, a_u32Size) != OS_STS_SUCCESS) {
    IMGLOG(OS_LOG_PROGRAM, "decompression function failed...");
    return OS_STS_FAIL;
  }
  unsigned int size = m_u32ImageSize;
  EOSSTS sts = decompress(m_pvDecompressContext, m_szImageFile, m_u32ImageSize, m_eosimagecompression,
                          m_eosimageformat, m_u32Width, m_u32Height, a_szName, &size);
  unsigned long onDisk = 0;
  // The size the function reports is checked against the file itself. An empty result or one
  // larger than the file would give a wrong row length or a copy that runs out of input.
  if (sts == OS_STS_SUCCESS && (a_posfile->Size64(&onDisk) != OS_STS_SUCCESS || onDisk < size || !size))
    sts = OS_STS_FAIL;
  if (sts != OS_STS_SUCCESS) {
    IMGLOG(OS_LOG_PROGRAM, "decompression function failed...");
    // Removed while its file object still holds it.
    COsFile::Delete(a_szName, OS_FILETYPE_FILE, false, false);
    a_posfile->Close();
    return sts;
  }
  m_u32ImageSize = size;
  COsString::SStrCpy(m_szImageFile, sizeof m_szImageFile, a_szName);
  m_eosimagecompression = OS_IMAGECOMPRESSION_NONE;
  return OS_STS_SUCCESS;
}

EOSSTS COsImageImpl::CreateBitmap(const char* a_szFilename, bool a_blBottomUp, bool a_blTemporary,
                                  bool a_blKeepMapped, bool a_blNoFileHeader, bool a_blUnused) {
  if (!ReportComplete()) return OS_STS_FAIL;
  m_u32PageStart = 0;
  OsImageBitmapRows rows = {};
  COsFile decompressed;
  // An empty name doubles as the sign that no decompression took place; the clean-up below depends
  // on it.
  char decompressedName[OS_PATH_SIZE] = "";
  if (m_eosimagecompression == OS_IMAGECOMPRESSION_NONE) {
    // Bitonal rows round up to whole bytes, so 2550 pixels need 319. The 64-bit constants keep a
    // large width from wrapping.
    switch (m_eosimageformat) {
      case OS_IMAGEFORMAT_BITONAL: rows.u64Unpadded = (m_u32Width + 7ULL) / 8; break;
      case OS_IMAGEFORMAT_GRAY: rows.u64Unpadded = m_u32Width; break;
      case OS_IMAGEFORMAT_COLOR:
        rows.u64Unpadded = 3ULL * m_u32Width;
        // Set for uncompressed input only. Decompressed colour rows keep the sample order in which
        // the function wrote them.
        rows.blSwapColour = true;
        break;
      default:
        IMGLOG(OS_LOG_PROGRAM, "Unrecognized pod.m_eosimageformat...%d", (int)m_eosimageformat);
        return OS_STS_FAIL;
    }
    // Rows the device already padded to four bytes are taken as they are.
    const unsigned long long q = m_u32ImageSize / m_u32Height;
    if (q != rows.u64Unpadded && q == Pad4(rows.u64Unpadded)) rows.u64Unpadded = q;
  } else {
    EOSSTS sts = Decompress(&decompressed, decompressedName, sizeof decompressedName);
    if (sts != OS_STS_SUCCESS) return sts;
    // Decompressed rows are all equally long, so the size divided by the height gives the row
    // length without looking at the format.
    rows.u64Unpadded = m_u32ImageSize / m_u32Height;
  }
  rows.u64Padded = Pad4(rows.u64Unpadded);
  // The colour swap must stop at the last real sample: with 1001 pixels it covers 3003 bytes of a
  // 3004-byte row. The cap below keeps it inside the row if the rows are shorter than the width
  // suggests.
  rows.u64PixelBytes = m_eosimageformat == OS_IMAGEFORMAT_COLOR ? 3ULL * m_u32Width : rows.u64Unpadded;
  if (rows.u64PixelBytes > rows.u64Unpadded) rows.u64PixelBytes = rows.u64Unpadded;
  EOSSTS sts = WriteBitmap(a_szFilename, a_blBottomUp, a_blTemporary, a_blKeepMapped, a_blNoFileHeader, rows,
                           decompressedName[0] ? &decompressed : nullptr);
  if (decompressedName[0]) {
    // The rows' file goes while it is still held: a sweep of the log folder
    // takes only what a killed writer left.
    COsFile::Delete(decompressedName, OS_FILETYPE_FILE, false, false);
    decompressed.Close();
  }
  return sts;
}

// Input comes either from the mapped image file or, when a_posfileInput is given, through that
// descriptor. The output is sized for padded rows from the start, so RowPasses can spread the
// tightly copied rows without growing the file.
EOSSTS COsImageImpl::WriteBitmap(const char* a_szFilename, bool a_blBottomUp, bool a_blTemporary, bool a_blKeepMapped,
                                 bool a_blNoFileHeader, const OsImageBitmapRows& a_rows, COsFile* a_posfileInput) {
  const unsigned int headerLength = BitmapHeaderLength(a_blNoFileHeader);
  if (!headerLength) return OS_STS_FAIL;
  const unsigned long long pixelBytes = a_rows.u64Padded * m_u32Height;
  if (pixelBytes + headerLength > kLargestView) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedAlloc failed...");
    return OS_STS_FAIL;
  }
  // The copy never runs past the rows the output holds.
  const unsigned long copy = m_u32ImageSize < pixelBytes ? m_u32ImageSize : (unsigned long)pixelBytes;
  // A null input is an error only when there is no descriptor to read from.
  void* input = a_posfileInput ? nullptr : MapInput(0, m_u32ImageSize, OS_IMAGE_VIEW_SIZE);
  if (!a_posfileInput && !input) return OS_STS_FAIL;
  void* output = OsImageSharedAlloc(a_blTemporary ? OS_SHAREDALLOC_CREATETEMPORARY : OS_SHAREDALLOC_CREATE,
                                    a_szFilename, (unsigned long)(pixelBytes + headerLength), 0, OS_IMAGE_VIEW_SIZE,
                                    OS_SHAREDLOCK_NONE, a_blKeepMapped ? 0 : OS_SHAREDACCESS_RESTORESIZE);
  if (!output) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedAlloc failed...");
    ReleaseView(input);
    return OS_STS_FAIL;
  }
  // Must come before the headers and the row passes, since both take the pixel offset from this
  // member.
  m_u32HeaderLength = headerLength;
  WriteBitmapHeaders(static_cast<unsigned char*>(output), a_blNoFileHeader, (unsigned int)a_rows.u64Padded);
  EOSSTS sts = OS_STS_SUCCESS;
  if (!a_posfileInput)
    sts = CopyPieces(input, 0, a_szFilename, headerLength, copy);
  else if (a_posfileInput->SetFilePointer64(OS_FILEPOINTER_BEGIN, 0) != OS_STS_SUCCESS)
    sts = OS_STS_FAIL;
  else
    sts = FilePieces(output, headerLength, a_posfileInput, copy, false, "decompression function failed...");
  ReleaseView(input);
  if (sts == OS_STS_SUCCESS) sts = RowPasses(output, a_rows, a_blBottomUp);
  if (sts == OS_STS_SUCCESS) {
    KeepOrRelease(output, a_blKeepMapped, 0);
    // From here on the size counts the padded rows, without the headers. It changes last because
    // RowPasses still chooses its mapping by the old value.
    m_u32ImageSize = (unsigned int)pixelBytes;
  }
  ReleaseView(output);
  return sts;
}

// The passes run in a fixed order: padding comes first because the other two find row i at i times
// the padded length. The output pointer is passed by reference since remapping can move it, and
// the caller must release the view that is current at the end.
EOSSTS COsImageImpl::RowPasses(void*& a_pvOutput, const OsImageBitmapRows& a_rows, bool a_blBottomUp) {
  const bool pad = a_rows.u64Padded > a_rows.u64Unpadded;
  const bool reverse = a_blBottomUp && m_u32Height > 1;
  if (!pad && !reverse && !a_rows.blSwapColour) return OS_STS_SUCCESS;
  unsigned char* a = static_cast<unsigned char*>(OsMemAlloc(a_rows.u64Padded));
  unsigned char* b = static_cast<unsigned char*>(OsMemAlloc(a_rows.u64Padded));
  EOSSTS sts = a && b ? OS_STS_SUCCESS : OS_STS_FAIL;
  if (sts != OS_STS_SUCCESS) IMGLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
  OsImageRowView view = {a_pvOutput, m_u32HeaderLength, m_u32ImageSize > kWholeViewLimit};
  // The view made at allocation covers only OS_IMAGE_VIEW_SIZE, so direct access to the rows first
  // needs one view over headers and pixels together.
  if (sts == OS_STS_SUCCESS && !view.blPerRow) {
    void* whole = OsImageSharedRemap(a_pvOutput, 0, m_u32HeaderLength + a_rows.u64Padded * m_u32Height);
    if (whole) a_pvOutput = view.pvView = whole;
    else sts = OS_STS_FAIL;
  }
  const unsigned long long unpadded = a_rows.u64Unpadded, padded = a_rows.u64Padded;
  // Padding first, from the last row back, so that no row is overwritten
  // before it has moved.
  for (unsigned int i = m_u32Height; sts == OS_STS_SUCCESS && pad && i-- > 0;) {
    // Going from 319 to 320 bytes with 3300 rows, the last row moves from 1052381 to 1055680. Each
    // row passes through the buffer, so its old and new places may overlap.
    sts = RowAccess(view, i * unpadded, a, unpadded, false);
    memset(a + unpadded, 0, padded - unpadded);
    if (sts == OS_STS_SUCCESS) sts = RowAccess(view, i * padded, a, padded, true);
  }
  for (unsigned int i = 0; sts == OS_STS_SUCCESS && reverse && i < m_u32Height / 2; ++i) {
    // Rows are exchanged in pairs from the outside in: with five rows, 0 with 4 and 1 with 3,
    // while the middle row stays. Both must be read before either is written, hence the second
    // buffer.
    const unsigned long long j = m_u32Height - 1ULL - i;
    sts = RowAccess(view, i * padded, a, padded, false);
    if (sts == OS_STS_SUCCESS) sts = RowAccess(view, j * padded, b, padded, false);
    if (sts == OS_STS_SUCCESS) sts = RowAccess(view, j * padded, a, padded, true);
    if (sts == OS_STS_SUCCESS) sts = RowAccess(view, i * padded, b, padded, true);
  }
  for (unsigned int i = 0; sts == OS_STS_SUCCESS && a_rows.blSwapColour && i < m_u32Height; ++i) {
    sts = RowAccess(view, i * padded, a, padded, false);
    // Exchanges the first and third sample of each whole pixel; padding and an incomplete last
    // triple stay untouched.
    for (unsigned long long x = 0; x + 2 < a_rows.u64PixelBytes; x += 3) {
      unsigned char red = a[x];
      a[x] = a[x + 2];
      a[x + 2] = red;
    }
    if (sts == OS_STS_SUCCESS) sts = RowAccess(view, i * padded, a, padded, true);
  }
  a_pvOutput = view.pvView;
  OsMemFree(a);
  OsMemFree(b);
  // A failed allocation has been logged above, so this message is left for mapping failures.
  if (sts != OS_STS_SUCCESS && (a && b)) IMGLOG(OS_LOG_PROGRAM, "OsMemSharedRemap failed...");
  return sts;
}

// Offsets count from the first pixel byte, and u64Base adds the headers. In per-row mode the sum
// is a file offset to map; otherwise it is an offset into the one large view.
EOSSTS COsImageImpl::RowAccess(OsImageRowView& a_view, unsigned long long a_u64At, unsigned char* a_pu8Row,
                               unsigned long long a_u64Length, bool a_blWrite) {
  unsigned char* at;
  if (a_view.blPerRow) {
    // One remap per row: quiet, or the log would get a line for every row.
    void* moved = g_posmem ? g_posmem->SharedRemap(a_view.pvView, a_view.u64Base + a_u64At, a_u64Length, __FILE__,
                                                   __LINE__, true, 0, true)
                           : nullptr;
    if (!moved) return OS_STS_FAIL;
    a_view.pvView = moved;
    at = static_cast<unsigned char*>(moved);
  } else {
    at = static_cast<unsigned char*>(a_view.pvView) + a_view.u64Base + a_u64At;
  }
  if (a_blWrite)
    memcpy(at, a_pu8Row, a_u64Length);
  else
    memcpy(a_pu8Row, at, a_u64Length);
  return OS_STS_SUCCESS;
}
