/* Stand-in for the optional sibling library osrunner.  Its entry answers
 * the interfaceopen task with a report naming OsImageDecompress, which turns
 * a group-4 or JPEG image file into raw rows:
 *   - bitonal rows of (width + 7) / 8 bytes, 1 for white, as a raw bitonal
 *     image from the device has them;
 *   - grey rows of width bytes;
 *   - colour rows of 3 x width bytes in blue, green, red order, which is
 *     what a bitmap stores (the bitmap writer keeps decompressed rows as
 *     they come). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
/* jpeglib.h needs stdio.h first. */
#include <jpeglib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

/* The values of the image object's enumerations this library sees. */
enum { kSuccess = 0, kFail = 1 };
enum { kCompressionGroup4 = 2, kCompressionJpeg = 3 };
enum { kFormatBitonal = 1, kFormatGray = 2, kFormatColor = 3 };

static const char kReport[] =
    "<task><reportstatus><status>success</status></reportstatus><reportfunctions>"
    "<function><functionname>OsImageDecompress</functionname></function>"
    "</reportfunctions></task>";
static const char kStatusSuccess[] = "<task><reportstatus><status>success</status></reportstatus></task>";

EXPORT const char* OsrunnerEntry(const char* a_szTask) {
  if (a_szTask && strstr(a_szTask, "<interfaceopen")) return kReport;
  return kStatusSuccess;
}

/* The whole input file, or null. */
static unsigned char* ReadInput(const char* a_szName, unsigned int a_u32Size) {
  FILE* f = fopen(a_szName, "rbe");
  if (!f) return NULL;
  unsigned char* data = malloc(a_u32Size ? a_u32Size : 1);
  if (data && fread(data, 1, a_u32Size, f) != a_u32Size) {
    free(data);
    data = NULL;
  }
  fclose(f);
  return data;
}

/* The output file exists already (its maker reserved the name): it is
 * opened without creating and without following a link. */
static int WriteOutput(const char* a_szName, const unsigned char* a_pu8Data, size_t a_size) {
  int fd = open(a_szName, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < a_size) {
    ssize_t put = write(fd, a_pu8Data + done, a_size - done);
    if (put <= 0) break;
    done += (size_t)put;
  }
  return close(fd) == 0 && done == a_size;
}

static void QuietTiff(const char* a_szModule, const char* a_szFormat, va_list a_args) {
  (void)a_szModule, (void)a_szFormat, (void)a_args;
}

/* Wraps the group-4 stream in a one-strip TIFF in memory and lets libtiff
 * decode it. */
static unsigned char* DecodeGroup4(const unsigned char* a_pu8Data, unsigned int a_u32Size, unsigned int a_u32Width,
                                   unsigned int a_u32Height, size_t* a_pSize) {
  const size_t row = (a_u32Width + 7) / 8, size = row * a_u32Height;
  int fd = memfd_create("osrunner-g4", MFD_CLOEXEC);
  if (fd < 0) return NULL;
  TIFFSetErrorHandler(QuietTiff);
  TIFFSetWarningHandler(QuietTiff);
  unsigned char* rows = NULL;
  TIFF* out = TIFFFdOpen(dup(fd), "g4", "w");
  if (out) {
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, a_u32Width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, a_u32Height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, a_u32Height);
    int ok = TIFFWriteRawStrip(out, 0, (void*)a_pu8Data, a_u32Size) == (tmsize_t)a_u32Size;
    TIFFClose(out);
    lseek(fd, 0, SEEK_SET);
    TIFF* in = ok ? TIFFFdOpen(dup(fd), "g4", "r") : NULL;
    rows = in ? malloc(size) : NULL;
    if (rows && TIFFReadEncodedStrip(in, 0, rows, (tmsize_t)size) != (tmsize_t)size) {
      free(rows);
      rows = NULL;
    }
    if (in) TIFFClose(in);
  }
  close(fd);
  /* White is 0 in the stream's photometric, 1 in the device's raw rows. */
  for (size_t i = 0; rows && i < size; ++i) rows[i] = (unsigned char)~rows[i];
  *a_pSize = size;
  return rows;
}

struct JpegError {
  struct jpeg_error_mgr mgr;
  jmp_buf jump;
};

static void JpegFail(j_common_ptr a_pcinfo) { longjmp(((struct JpegError*)a_pcinfo->err)->jump, 1); }

static unsigned char* DecodeJpeg(const unsigned char* a_pu8Data, unsigned int a_u32Size, int a_iFormat,
                                 size_t* a_pSize) {
  struct jpeg_decompress_struct cinfo;
  struct JpegError error;
  unsigned char* volatile rows = NULL;
  cinfo.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = JpegFail;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    free(rows);
    return NULL;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, a_pu8Data, a_u32Size);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = a_iFormat == kFormatColor ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_start_decompress(&cinfo);
  const size_t row = (size_t)cinfo.output_width * (size_t)cinfo.output_components;
  rows = malloc(row * cinfo.output_height + 1);
  while (rows && cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW line = rows + row * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &line, 1);
  }
  *a_pSize = row * cinfo.output_height;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return rows;
}

EXPORT int OsImageDecompress(void* a_pvContext, const char* a_szInput, unsigned int a_u32ImageSize,
                             int a_eCompression, int a_eFormat, unsigned int a_u32Width, unsigned int a_u32Height,
                             const char* a_szOutput, unsigned int* a_pu32Size) {
  (void)a_pvContext;
  if (!a_szInput || !a_szOutput || !a_pu32Size || !a_u32Width || !a_u32Height) return kFail;
  unsigned char* data = ReadInput(a_szInput, a_u32ImageSize);
  if (!data) return kFail;
  unsigned char* rows = NULL;
  size_t size = 0;
  if (a_eCompression == kCompressionGroup4 && a_eFormat == kFormatBitonal)
    rows = DecodeGroup4(data, a_u32ImageSize, a_u32Width, a_u32Height, &size);
  else if (a_eCompression == kCompressionJpeg && (a_eFormat == kFormatGray || a_eFormat == kFormatColor))
    rows = DecodeJpeg(data, a_u32ImageSize, a_eFormat, &size);
  free(data);
  int ok = rows && size <= 0xFFFFFFFFu && WriteOutput(a_szOutput, rows, size);
  free(rows);
  if (!ok) return kFail;
  *a_pu32Size = (unsigned int)size;
  return kSuccess;
}
