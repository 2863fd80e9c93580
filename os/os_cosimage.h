// The image-file object: writes an image that the device delivered (named
// in a <reportimage> text) as a TIFF, JPEG, BMP or PDF/raster file, and
// opens image files of those kinds to describe them and hand out their
// header and pixel bytes.
#ifndef OS_COSIMAGE_H
#define OS_COSIMAGE_H

#include "os/os_types.h"

// The file format of an image file.
enum EOSIMAGEFILEFORMAT : int {
  OS_IMAGEFILEFORMAT_UNKNOWN = 0,
  OS_IMAGEFILEFORMAT_AUTO = 1,          // from the output name, else the input's first bytes
  OS_IMAGEFILEFORMAT_TIFF = 2,
  OS_IMAGEFILEFORMAT_TIFFMULTIPAGE = 3,
  OS_IMAGEFILEFORMAT_JFIF = 4,
  OS_IMAGEFILEFORMAT_BMP = 5,           // file header, rows bottom-up
  OS_IMAGEFILEFORMAT_BMPDEVICEORDER = 6,
  OS_IMAGEFILEFORMAT_DIB = 7,           // no file header, rows bottom-up
  OS_IMAGEFILEFORMAT_DIBDEVICEORDER = 8,
  OS_IMAGEFILEFORMAT_RAWBMP = 9,        // written as 8
  OS_IMAGEFILEFORMAT_PDFRASTER = 10,
  OS_IMAGEFILEFORMAT_RAW = 11,          // Open only: the whole file is data
};

// The page kind of a multi-page TIFF.
enum EOSIMAGEMULTIPAGE : int {
  OS_IMAGEMULTIPAGE_NONE = 1,
  OS_IMAGEMULTIPAGE_FIRST = 2,
  OS_IMAGEMULTIPAGE_MIDDLE = 3,
  OS_IMAGEMULTIPAGE_LAST = 4,
};

// The pixel layout.
enum EOSIMAGEFORMAT : int {
  OS_IMAGEFORMAT_UNKNOWN = 0,
  OS_IMAGEFORMAT_BITONAL = 1,
  OS_IMAGEFORMAT_GRAY = 2,
  OS_IMAGEFORMAT_COLOR = 3,
};

enum EOSIMAGECOMPRESSION : int {
  OS_IMAGECOMPRESSION_UNKNOWN = 0,
  OS_IMAGECOMPRESSION_NONE = 1,
  OS_IMAGECOMPRESSION_GROUP4 = 2,
  OS_IMAGECOMPRESSION_JPEG = 3,
};

// Turns a compressed image file into raw rows of equal length written to
// the output file name, and stores their size through the last argument;
// 0 on success.
typedef EOSSTS (*OsImageDecompressFunction)(void* a_pvContext, const char* a_szInput, unsigned int a_u32ImageSize,
                                            EOSIMAGECOMPRESSION a_eCompression, EOSIMAGEFORMAT a_eFormat,
                                            unsigned int a_u32Width, unsigned int a_u32Height,
                                            const char* a_szOutput, unsigned int* a_pu32Size);

class COsImageImpl;

class COsImage {
 public:
  COsImage();
  ~COsImage();
  COsImage(const COsImage&) = delete;
  COsImage& operator=(const COsImage&) = delete;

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
  // The text must come from tracked memory of kind 0x100: the object owns it.
  void SetMetadata(const char* a_szMetadata);
  void RegisterDecompressionFunction(void* a_pvContext, OsImageDecompressFunction a_pfnDecompress);

 private:
  COsImageImpl* m_posimageimpl;
};

#endif
