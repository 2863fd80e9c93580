// The body of the image-file object and the helpers its sources share.
// Internal to the os_cosimage sources.
#ifndef OS_COSIMAGEIMPL_H
#define OS_COSIMAGEIMPL_H

#include "os/os_cosfile.h"
#include "os/os_cosimage.h"
#include "os/os_coslog.h"

// Every line of the image object carries one source name, whichever of its
// sources writes it.
#define IMGLOG(flag, ...) OSLOG_AS("os_cosimage.cpp", flag, __VA_ARGS__)
#define IMGLOGDBG(flag, ...) OSLOGDBG_AS("os_cosimage.cpp", flag, __VA_ARGS__)

enum : unsigned long {
  OS_IMAGE_REPORT_VALUE_SIZE = 1024,
  OS_IMAGE_CHUNK_DEFAULT = 16777216,
  OS_IMAGE_VIEW_SIZE = 2048,
};

// How image files are mapped for reading: read-only (the 0x100 bit has no
// effect on this platform).
enum : int { OS_IMAGE_INPUT_ACCESS = 0x110 };

// The rows of a bitmap being written: input row length, padded row length,
// the bytes of pixels in a row, and whether red and blue change places.
struct OsImageBitmapRows {
  unsigned long long u64Unpadded;
  unsigned long long u64Padded;
  unsigned long long u64PixelBytes;
  bool blSwapColour;
};

// How the bitmap's row passes reach the rows: one view of the whole output,
// or one remapped view per row.
struct OsImageRowView {
  void* pvView;
  unsigned long long u64Base;
  bool blPerRow;
};

class COsImageImpl {
 public:
  COsImageImpl();
  ~COsImageImpl();
  COsImageImpl(const COsImageImpl&) = delete;
  COsImageImpl& operator=(const COsImageImpl&) = delete;

  EOSSTS Create(const char* a_szFilename, const char* a_szReportImage, bool a_blTemporary, bool a_blKeepMapped,
                EOSIMAGEFILEFORMAT a_eosimagefileformat, EOSIMAGEMULTIPAGE a_eosimagemultipage, bool a_blUseFile,
                bool a_blEmbedIcc, unsigned long a_u64Offset, const char* a_szPfxFile, const char* a_szPfxPassword,
                const char* a_szEncryptionProfile, bool a_blSign);
  EOSSTS Open(const char* a_szFilename, char* a_szReportImage, unsigned long a_sizetReportImage,
              EOSIMAGEFILEFORMAT* a_peosimagefileformat);
  EOSSTS GetHeaderData(void* a_pvHeader, unsigned long a_sizetHeader, unsigned long* a_pvTransferred);
  EOSSTS GetImageData(void* a_pvHeader, unsigned long a_sizetOffset, unsigned long a_sizetBytes,
                      unsigned long* a_pvTransferred);
  EOSSTS Save(const char* a_szFilename);
  void Close(bool a_blDeleteInput, bool a_blDeleteOutput, bool a_blPdfrasterOnly);
  void SetMetadata(const char* a_szMetadata);
  void RegisterDecompressionFunction(void* a_pvContext, OsImageDecompressFunction a_pfnDecompress);

  // The file name and report (or report buffer) that Create and Open need;
  // false (logged) when one is missing.
  static bool NamesGiven(const char* a_szFilename, const void* a_pvReportImage);
  // Whether header or image bytes can be handed out: a retained view, a
  // buffer and a count; 1 (logged) when not.
  EOSSTS TransferReady(const void* a_pvBuffer, const unsigned long* a_pCount) const;

  // Reading a report.
  static EOSSTS GetXmlValue(const char* a_szText, const char* a_szName, char* a_szValue, unsigned long a_u32Size);
  EOSSTS ParseReportImage(const char* a_szReportImage);
  // Format 1 without a known extension: the input's first bytes decide, and
  // the output name gets the matching extension.
  EOSSTS ChooseByFirstBytes(EOSIMAGEFILEFORMAT* a_peFormat);

  // The writers.
  EOSSTS CreateTiff(const char* a_szFilename, bool a_blTemporary, bool a_blKeepMapped, bool a_blUseFile,
                    bool a_blEmbedIcc, unsigned long a_u64Offset);
  EOSSTS CreateTiffMultiPage(const char* a_szFilename, EOSIMAGEMULTIPAGE a_eosimagemultipage, unsigned int a_u32Unused,
                             bool a_blTemporary, bool a_blKeepMapped, bool a_blUnused);
  EOSSTS CreateJfif(const char* a_szFilename, bool a_blTemporary, bool a_blKeepMapped, bool a_blUseFile,
                    unsigned long a_u64Offset);
  EOSSTS CreateBitmap(const char* a_szFilename, bool a_blBottomUp, bool a_blTemporary, bool a_blKeepMapped,
                      bool a_blNoFileHeader, bool a_blUnused);
  EOSSTS CreatePdfraster(const char* a_szFilename, bool a_blTemporary, bool a_blKeepMapped, bool a_blUseFile,
                         unsigned long a_u64Offset, const char* a_szPfxFile, const char* a_szPfxPassword,
                         const char* a_szEncryptionProfile, bool a_blSign);

  // The header readers: they work on the retained view.
  EOSSTS ParseTiffHeader();
  EOSSTS ParseJfifHeader();
  EOSSTS ParsePdfrasterHeader();
  EOSSTS ParseBmpHeader();

  // The decompression function for a compressed input, or null after
  // logging why there is none.
  OsImageDecompressFunction GetDecompressionFunction();

  // Shared by the writers.
  bool ReportComplete() const;
  void ReleaseView(void*& a_pvView);
  void ReleaseRetainedView() { ReleaseView(m_pvRetained); }
  // The view offset and length the caller of a mapping asked for, as the
  // memory table records it; false for an address it does not know.
  static bool ViewExtent(void* a_pvView, unsigned long long* a_pu64FileSize, unsigned long long* a_pu64Mapped);
  // Copies a_u64Count bytes from the input view (from a_u64From on) into
  // the output file just mapped (from a_u64To on) in pieces of the chunk
  // size; the input view moves and is updated.
  EOSSTS CopyPieces(void*& a_pvInput, unsigned long a_u64From, const char* a_szOutput, unsigned long a_u64To,
                    unsigned long a_u64Count);
  // Moves a_u64Count bytes between a view (from a_u64ViewFrom on; it moves
  // along and is updated) and an open file at its file pointer: into the
  // file, or out of it into the view.
  EOSSTS FilePieces(void*& a_pvView, unsigned long a_u64ViewFrom, COsFile* a_posfile, unsigned long a_u64Count,
                    bool a_blToFile, const char* a_szFailure);
  // Writes the header and the image into a new mapped output file, then
  // keeps its first bytes mapped or releases it.
  EOSSTS WriteMapped(const char* a_szFilename, bool a_blTemporary, bool a_blKeepMapped,
                     const unsigned char* a_pu8Header, void*& a_pvInput, unsigned long a_u64Offset,
                     unsigned long a_u64View);
  // With keep-mapped the output view becomes the retained view, moved to
  // a_u64At; without it the flag is cleared.  Any earlier retained view goes.
  void KeepOrRelease(void*& a_pvOutput, bool a_blKeepMapped, unsigned long a_u64At);
  // Writes the header (when it has a length) and the image through a file.
  EOSSTS WriteThroughFile(const char* a_szFilename, const unsigned char* a_pu8Header, unsigned int a_u32HeaderLength,
                          void*& a_pvInput, unsigned long a_u64Offset);
  // The bitmap writer's steps.
  unsigned int BitmapHeaderLength(bool a_blNoFileHeader) const;
  void WriteBitmapHeaders(unsigned char* a_pu8Out, bool a_blNoFileHeader, unsigned int a_u32Padded) const;
  EOSSTS Decompress(COsFile* a_posfile, char* a_szName, unsigned long a_u32Size);
  EOSSTS WriteBitmap(const char* a_szFilename, bool a_blBottomUp, bool a_blTemporary, bool a_blKeepMapped,
                     bool a_blNoFileHeader, const OsImageBitmapRows& a_rows, COsFile* a_posfileInput);
  EOSSTS RowPasses(void*& a_pvOutput, const OsImageBitmapRows& a_rows, bool a_blBottomUp);
  static EOSSTS RowAccess(OsImageRowView& a_view, unsigned long long a_u64At, unsigned char* a_pu8Row,
                          unsigned long long a_u64Length, bool a_blWrite);
  // The read side's steps.
  EOSSTS Identify(unsigned long long a_u64Mapped, EOSIMAGEFILEFORMAT* a_peFormat);
  EOSSTS WriteReport(char* a_szReport, unsigned long a_u32Size);
  // Copies bytes of the current file through the retained view; fails for
  // bytes the file does not hold.
  EOSSTS ViewBytes(unsigned long long a_u64At, unsigned long long a_u64Count, void* a_pvDst);
  EOSSTS SaveBytes();
  EOSSTS SaveWrite(const void* a_pvData, unsigned long a_u64Count);
  // The retained view moved to the file's first bytes, with how many are
  // mapped and the file's size; null (logged) when it cannot be moved.
  const unsigned char* RetainedHead(unsigned long a_u64View, unsigned long long* a_pu64Mapped,
                                    unsigned long long* a_pu64FileSize);
  EOSSTS ReadPdfrasterMetadata(const char* a_szFrom, unsigned long a_u32Length);
  EOSSTS ReadPdfrasterFields(const char* a_szMetadata);
  // The size of an existing file, 0 when it cannot be opened.
  static unsigned int MeasureFile(const char* a_szFilename);
  EOSSTS CutToEndOfFile(const char* a_szFilename);
  // Maps the input image file read-only for the given bytes; null (logged)
  // when it cannot be mapped or is shorter than the report says.
  void* MapInput(unsigned long a_u64Offset, unsigned long a_u64Needed, unsigned long a_u64View);

  // The body's state.
  COsFile* m_posfile;
  void* m_pvRetained;
  unsigned int m_u32HeaderLength;
  unsigned int m_u32Width;
  unsigned int m_u32Height;
  unsigned int m_u32ImageSize;
  unsigned int m_u32Resolution;
  unsigned int m_u32EndOfFile;
  unsigned int m_u32PageStart;
  unsigned int m_u32ChunkSize;
  unsigned int m_u32BitmapWidth;
  char m_szIccProfile[OS_PATH_SIZE];
  EOSIMAGEFORMAT m_eosimageformat;
  EOSIMAGECOMPRESSION m_eosimagecompression;
  char m_szImageFile[OS_PATH_SIZE];
  char m_szOutputFile[OS_PATH_SIZE];
  OsImageDecompressFunction m_pfnDecompress;
  void* m_pvDecompressContext;
  bool m_blOutputRetained;
  bool m_blCallbackLookup;
  EOSIMAGEFILEFORMAT m_eosimagefileformat;
  char* m_szMetadata;
};

// The tracked-memory helpers of the image sources: mappings of files, and
// their release.
#define OsImageSharedAlloc(kind, path, size, offset, view, lock, access) \
  (g_posmem ? g_posmem->SharedAlloc((kind), (path), (size), (offset), (view), (lock), (access), __FILE__, __LINE__) \
            : nullptr)
#define OsImageSharedRemap(mem, offset, view) \
  (g_posmem ? g_posmem->SharedRemap((mem), (offset), (view), __FILE__, __LINE__, true) : nullptr)

// Little-endian and big-endian fields of the image formats.
namespace osimage {

inline unsigned int GetLe32(const unsigned char* a_p) {
  return (unsigned int)a_p[0] | (unsigned int)a_p[1] << 8 | (unsigned int)a_p[2] << 16 | (unsigned int)a_p[3] << 24;
}
inline unsigned int GetLe16(const unsigned char* a_p) { return (unsigned int)a_p[0] | (unsigned int)a_p[1] << 8; }
inline unsigned int GetBe16(const unsigned char* a_p) { return (unsigned int)a_p[0] << 8 | (unsigned int)a_p[1]; }
inline void PutLe32(unsigned char* a_p, unsigned int a_u) {
  a_p[0] = (unsigned char)a_u;
  a_p[1] = (unsigned char)(a_u >> 8);
  a_p[2] = (unsigned char)(a_u >> 16);
  a_p[3] = (unsigned char)(a_u >> 24);
}
inline void PutLe16(unsigned char* a_p, unsigned int a_u) {
  a_p[0] = (unsigned char)a_u;
  a_p[1] = (unsigned char)(a_u >> 8);
}

// A configuration number of the main section (any base); the default when
// it is unset or no number.
unsigned long ConfigNumber(unsigned int a_u32Tag, unsigned long a_u64Default);

// One built-in TIFF header: its bytes and size, and the header length (the
// image data's offset, or for a template with profile the profile's offset).
struct TiffLayout {
  const unsigned char* pu8Bytes;
  unsigned int u32Size;
  unsigned int u32DataOrProfile;
};
// The template for a pixel layout and compression; false (logged) when
// there is none.
bool TiffChoose(EOSIMAGEFORMAT a_eFormat, EOSIMAGECOMPRESSION a_eCompression, bool a_blIcc, TiffLayout* a_playout);
// Where the next-IFD offset of the IFD at a_pu8Base + 8 lies.
unsigned char* TiffNextIfdField(unsigned char* a_pu8Base);
// Patches a template copied to a_pu8Base (its IFD at a_pu8Base + 8) for one
// page: the image's geometry, size, resolution and compression, and every
// offset the IFD holds moved by a_i64Rebase.
void TiffPatch(unsigned char* a_pu8Base, const COsImageImpl& a_image, long long a_i64Rebase);
// Sets the value, or the count, of one IFD entry; false when the IFD has no
// such tag.
bool TiffSetTag(unsigned char* a_pu8Base, unsigned int a_u32Tag, unsigned int a_u32Value);
bool TiffSetCount(unsigned char* a_pu8Base, unsigned int a_u32Tag, unsigned int a_u32Count);

}  // namespace osimage

#endif
