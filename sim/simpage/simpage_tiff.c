/* The page images of the stand-ins as TIFF files, through libtiff (and
 * libjpeg behind it for JPEG compression): a synthetic page drawn anew, or
 * a scanner's image read and written again in another format. */
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include "simpage.h"

/* The layout of a page's rows. */
struct Layout {
  int blBitonal, blColor;
  uint16_t u16Samples, u16Bits;
  size_t rowBytes;
};

static struct Layout LayoutOf(const struct SimPage* a_ppage) {
  struct Layout layout;
  layout.blBitonal = !strcmp(a_ppage->szFormat, "bw");
  layout.blColor = !strcmp(a_ppage->szFormat, "rgb_24");
  layout.u16Samples = layout.blColor ? 3 : 1;
  layout.u16Bits = layout.blBitonal ? 1 : 8;
  layout.rowBytes = layout.blBitonal ? (size_t)(a_ppage->iWidth + 7) / 8 : (size_t)a_ppage->iWidth * layout.u16Samples;
  return layout;
}

/* The tags of the page: size, format, compression and resolution, one
 * strip.  Grey pages are min-is-black, black and white min-is-white, as
 * scanners write them. */
static int SetTags(TIFF* a_ptiff, const struct SimPage* a_ppage, const struct Layout* a_playout) {
  const int group4 = a_playout->blBitonal && !strcmp(a_ppage->szCompression, "group4");
  const int jpeg = !a_playout->blBitonal && !strcmp(a_ppage->szCompression, "jpeg");
  const uint16_t photometric =
      a_playout->blColor ? PHOTOMETRIC_RGB : a_playout->blBitonal ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
  int ok = TIFFSetField(a_ptiff, TIFFTAG_IMAGEWIDTH, (uint32_t)a_ppage->iWidth) &&
           TIFFSetField(a_ptiff, TIFFTAG_IMAGELENGTH, (uint32_t)a_ppage->iHeight) &&
           TIFFSetField(a_ptiff, TIFFTAG_BITSPERSAMPLE, a_playout->u16Bits) &&
           TIFFSetField(a_ptiff, TIFFTAG_SAMPLESPERPIXEL, a_playout->u16Samples) &&
           TIFFSetField(a_ptiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
           TIFFSetField(a_ptiff, TIFFTAG_PHOTOMETRIC, photometric) &&
           TIFFSetField(a_ptiff, TIFFTAG_COMPRESSION,
                        group4 ? COMPRESSION_CCITTFAX4 : jpeg ? COMPRESSION_JPEG : COMPRESSION_NONE) &&
           TIFFSetField(a_ptiff, TIFFTAG_XRESOLUTION, (float)a_ppage->iDpi) &&
           TIFFSetField(a_ptiff, TIFFTAG_YRESOLUTION, (float)a_ppage->iDpi) &&
           TIFFSetField(a_ptiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
           TIFFSetField(a_ptiff, TIFFTAG_ROWSPERSTRIP, (uint32_t)a_ppage->iHeight);
  /* The quality is a setting of the codec, set once it is chosen. */
  if (ok && jpeg) ok = TIFFSetField(a_ptiff, TIFFTAG_JPEGQUALITY, a_ppage->iJpegQuality);
  return ok;
}

/* Fills row y of the page in its layout. */
typedef void (*RowMaker)(void* a_pvContext, int a_iRow, unsigned char* a_pbRow);

/* Writes the page's rows into the TIFF opened for writing and closes it
 * (a null TIFF is a failure).  Whether the page was written whole. */
static int WritePage(TIFF* a_ptiff, const struct SimPage* a_ppage, RowMaker a_pfnRow, void* a_pvContext) {
  if (!a_ptiff) return 0;
  const struct Layout layout = LayoutOf(a_ppage);
  unsigned char* row = malloc(layout.rowBytes ? layout.rowBytes : 1);
  int ok = row && a_ppage->iWidth > 0 && a_ppage->iHeight > 0 && SetTags(a_ptiff, a_ppage, &layout);
  for (int y = 0; ok && y < a_ppage->iHeight; y++) {
    a_pfnRow(a_pvContext, y, row);
    ok = TIFFWriteScanline(a_ptiff, row, (uint32_t)y, 0) == 1;
  }
  free(row);
  /* A codec that buffers (JPEG) finishes its strip here. */
  if (ok) ok = TIFFFlush(a_ptiff) == 1;
  TIFFClose(a_ptiff);
  return ok;
}

/* Opens a new file of the name for the page, replacing any file there
 * whole: a new file rather than the old one truncated in place, which the
 * file system would first flush to disk, and never written through a link
 * left at the name.  The descriptor, and the TIFF on a copy of it (libtiff
 * closes the descriptor it is given); -1 and null on failure. */
static int OpenNew(const char* a_szPath, TIFF** a_pptiff) {
  *a_pptiff = NULL;
  if (unlink(a_szPath) != 0 && errno != ENOENT) return -1;
  const int fd = open(a_szPath, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  *a_pptiff = own < 0 ? NULL : TIFFFdOpen(own, a_szPath, "w");
  if (!*a_pptiff && own >= 0) close(own);
  return fd;
}

/* Writes the page into a new file; its size, or -1. */
static long WriteFile(const char* a_szPath, const struct SimPage* a_ppage, RowMaker a_pfnRow, void* a_pvContext) {
  TIFF* tiff = NULL;
  const int fd = OpenNew(a_szPath, &tiff);
  if (fd < 0) return -1;
  struct stat st;
  long size = -1;
  if (WritePage(tiff, a_ppage, a_pfnRow, a_pvContext) && fstat(fd, &st) == 0) size = (long)st.st_size;
  return close(fd) == 0 ? size : -1;
}

/* ---------------------------------------------------------------------
 * The synthetic page. */

/* 3x5 glyphs of the digits and of F and R, one row a byte (bits 2..0). */
static const unsigned char s_aau8Glyph[12][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {7, 4, 6, 4, 4}, {6, 5, 6, 5, 5},
};

/* The page has seven kinds of row: the border rows, a plain row and the
 * five rows of the glyphs; each is drawn once. */
enum { ROW_BORDER, ROW_PLAIN, ROW_GLYPH, ROW_KINDS = ROW_GLYPH + 5 };

struct Drawing {
  const struct SimPage* ppage;
  unsigned char* pbRows; /* ROW_KINDS rows */
  size_t rowBytes;
  int iBorder, iTop, iCell;
};

/* Whether the pixel is ink: a frame, then the glyphs of the label. */
static int Ink(int x, int y, int a_iWidth, int a_iHeight, const int* a_aiGlyph, int a_iGlyphs, int a_iCell) {
  const int border = a_iWidth / 50 + 1;
  if (x < border || y < border || x >= a_iWidth - border || y >= a_iHeight - border) return 1;
  const int left = a_iWidth / 10, top = a_iHeight / 10;
  if (y < top || y >= top + 5 * a_iCell || x < left) return 0;
  const int column = (x - left) / a_iCell, row = (y - top) / a_iCell;
  const int glyph = column / 4, bit = column % 4;
  if (glyph >= a_iGlyphs || bit == 3) return 0;
  return (s_aau8Glyph[a_aiGlyph[glyph]][row] >> (2 - bit)) & 1;
}

/* Draws the kinds of row: white paper (no bit set in black and white)
 * with black ink, in colour red ink. */
static int DrawRows(struct Drawing* a_pdrawing) {
  const struct SimPage* page = a_pdrawing->ppage;
  const struct Layout layout = LayoutOf(page);
  int glyphs[16], count = 0;
  char digits[16];
  snprintf(digits, sizeof digits, "%d", page->iSheet);
  for (const char* d = digits; *d && count < 14; d++) glyphs[count++] = *d - '0';
  glyphs[count++] = page->blRear ? 11 : 10;
  a_pdrawing->iCell = page->iWidth / 40 + 1;
  a_pdrawing->iBorder = page->iWidth / 50 + 1;
  a_pdrawing->iTop = page->iHeight / 10;
  a_pdrawing->rowBytes = layout.rowBytes;
  a_pdrawing->pbRows = malloc(ROW_KINDS * (layout.rowBytes ? layout.rowBytes : 1));
  if (!a_pdrawing->pbRows) return 0;
  memset(a_pdrawing->pbRows, layout.blBitonal ? 0x00 : 0xFF, ROW_KINDS * layout.rowBytes);
  const int cell = a_pdrawing->iCell, top = a_pdrawing->iTop;
  const int sample[ROW_KINDS] = {0, page->iHeight / 2, top, top + cell, top + 2 * cell, top + 3 * cell, top + 4 * cell};
  for (int kind = 0; kind < ROW_KINDS; kind++) {
    unsigned char* row = a_pdrawing->pbRows + (size_t)kind * layout.rowBytes;
    for (int x = 0; x < page->iWidth; x++) {
      if (!Ink(x, sample[kind], page->iWidth, page->iHeight, glyphs, count, cell)) continue;
      if (layout.blBitonal) {
        row[x / 8] |= (unsigned char)(0x80 >> (x % 8));
      } else if (layout.blColor) {
        row[(size_t)x * 3 + 1] = row[(size_t)x * 3 + 2] = 0x00; /* red */
      } else {
        row[x] = 0x00;
      }
    }
  }
  return 1;
}

static void DrawnRow(void* a_pvContext, int y, unsigned char* a_pbRow) {
  const struct Drawing* drawing = a_pvContext;
  const int height = drawing->ppage->iHeight, top = drawing->iTop, cell = drawing->iCell;
  int kind = ROW_PLAIN;
  if (y < drawing->iBorder || y >= height - drawing->iBorder)
    kind = ROW_BORDER;
  else if (y >= top && y < top + 5 * cell)
    kind = ROW_GLYPH + (y - top) / cell;
  memcpy(a_pbRow, drawing->pbRows + (size_t)kind * drawing->rowBytes, drawing->rowBytes);
}

long SimWritePage(const char* a_szPath, const struct SimPage* a_ppage) {
  struct Drawing drawing = {a_ppage, NULL, 0, 0, 0, 0};
  if (!DrawRows(&drawing)) return -1;
  const long size = WriteFile(a_szPath, a_ppage, DrawnRow, &drawing);
  free(drawing.pbRows);
  return size;
}

/* A TIFF written into a growing block, after the room asked for in front. */
struct Sink {
  unsigned char* pb;
  size_t header, size, capacity, at;
};

static int SinkRoom(struct Sink* a_psink, size_t a_end) {
  if (a_end <= a_psink->capacity) return 1;
  size_t capacity = a_psink->capacity ? a_psink->capacity : 1 << 16;
  while (capacity < a_end) capacity *= 2;
  unsigned char* pb = realloc(a_psink->pb, a_psink->header + capacity);
  if (!pb) return 0;
  a_psink->pb = pb;
  a_psink->capacity = capacity;
  return 1;
}

static tmsize_t SinkWrite(thandle_t a_h, void* a_pv, tmsize_t a_n) {
  struct Sink* sink = (struct Sink*)a_h;
  if (a_n < 0 || !SinkRoom(sink, sink->at + (size_t)a_n)) return -1;
  /* A seek past the end leaves a gap that reads as zeros. */
  if (sink->at > sink->size) memset(sink->pb + sink->header + sink->size, 0, sink->at - sink->size);
  memcpy(sink->pb + sink->header + sink->at, a_pv, (size_t)a_n);
  sink->at += (size_t)a_n;
  if (sink->at > sink->size) sink->size = sink->at;
  return a_n;
}

static tmsize_t SinkRead(thandle_t a_h, void* a_pv, tmsize_t a_n) {
  struct Sink* sink = (struct Sink*)a_h;
  const size_t left = sink->at < sink->size ? sink->size - sink->at : 0;
  const size_t n = a_n < 0 ? 0 : (size_t)a_n < left ? (size_t)a_n : left;
  if (n) memcpy(a_pv, sink->pb + sink->header + sink->at, n);
  sink->at += n;
  return (tmsize_t)n;
}

static toff_t SinkSeek(thandle_t a_h, toff_t a_off, int a_iWhence) {
  struct Sink* sink = (struct Sink*)a_h;
  const toff_t base = a_iWhence == SEEK_CUR ? sink->at : a_iWhence == SEEK_END ? sink->size : 0;
  if (a_off > (toff_t)SIZE_MAX - base) return (toff_t)-1;
  sink->at = (size_t)(base + a_off);
  return sink->at;
}

static int SinkClose(thandle_t a_h) {
  (void)a_h;
  return 0;
}

static toff_t SinkSize(thandle_t a_h) { return ((struct Sink*)a_h)->size; }

static int SinkMap(thandle_t a_h, void** a_ppv, toff_t* a_psize) {
  (void)a_h, (void)a_ppv, (void)a_psize;
  return 0;
}

static void SinkUnmap(thandle_t a_h, void* a_pv, toff_t a_size) { (void)a_h, (void)a_pv, (void)a_size; }

long SimWritePageMemory(size_t a_header, unsigned char** a_ppb, const struct SimPage* a_ppage) {
  struct Sink sink = {NULL, a_header, 0, 0, 0};
  struct Drawing drawing = {a_ppage, NULL, 0, 0, 0, 0};
  *a_ppb = NULL;
  TIFF* tiff = DrawRows(&drawing) && SinkRoom(&sink, 1)
                   ? TIFFClientOpen("simpage", "wm", (thandle_t)&sink, SinkRead, SinkWrite, SinkSeek, SinkClose,
                                    SinkSize, SinkMap, SinkUnmap)
                   : NULL;
  const int ok = WritePage(tiff, a_ppage, DrawnRow, &drawing);
  free(drawing.pbRows);
  if (!ok || sink.size > 0x7FFFFFFF) {
    free(sink.pb);
    return -1;
  }
  *a_ppb = sink.pb;
  return (long)sink.size;
}

/* ---------------------------------------------------------------------
 * A scanner's image written again. */

/* The input's pixels, top row first, as libtiff's RGBA reader gives them. */
struct Source {
  uint32_t* pu32Pixels;
  uint32_t u32Width, u32Height;
  const struct SimPage* ppage;
  struct Layout layout;
};

static int ReadSource(const char* a_szInput, struct Source* a_psource) {
  TIFF* tiff = TIFFOpen(a_szInput, "r");
  if (!tiff) return 0;
  int ok = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &a_psource->u32Width) == 1 &&
           TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &a_psource->u32Height) == 1 && a_psource->u32Width > 0 &&
           a_psource->u32Height > 0 && (uint64_t)a_psource->u32Width * a_psource->u32Height <= (1u << 28);
  if (ok) {
    a_psource->pu32Pixels = malloc((size_t)a_psource->u32Width * a_psource->u32Height * sizeof(uint32_t));
    ok = a_psource->pu32Pixels &&
         TIFFReadRGBAImageOriented(tiff, a_psource->u32Width, a_psource->u32Height, a_psource->pu32Pixels,
                                   ORIENTATION_TOPLEFT, 0) == 1;
  }
  TIFFClose(tiff);
  return ok;
}

/* Row y of the output: the nearest input pixels, as grey (luma), black
 * and white (dark below half) or colour. */
static void ConvertedRow(void* a_pvContext, int y, unsigned char* a_pbRow) {
  const struct Source* source = a_pvContext;
  const struct SimPage* page = source->ppage;
  const uint32_t* in = source->pu32Pixels + (size_t)((uint64_t)y * source->u32Height / (uint64_t)page->iHeight) *
                                                source->u32Width;
  if (source->layout.blBitonal) memset(a_pbRow, 0, source->layout.rowBytes);
  for (int x = 0; x < page->iWidth; x++) {
    const uint32_t pixel = in[(uint64_t)x * source->u32Width / (uint64_t)page->iWidth];
    const unsigned r = TIFFGetR(pixel), g = TIFFGetG(pixel), b = TIFFGetB(pixel);
    const unsigned luma = (299 * r + 587 * g + 114 * b) / 1000;
    if (source->layout.blBitonal) {
      if (luma < 128) a_pbRow[x / 8] |= (unsigned char)(0x80 >> (x % 8));
    } else if (source->layout.blColor) {
      a_pbRow[(size_t)x * 3] = (unsigned char)r;
      a_pbRow[(size_t)x * 3 + 1] = (unsigned char)g;
      a_pbRow[(size_t)x * 3 + 2] = (unsigned char)b;
    } else {
      a_pbRow[x] = (unsigned char)luma;
    }
  }
}

long SimConvertPage(const char* a_szInput, const char* a_szPath, const struct SimPage* a_ppage) {
  struct Source source = {NULL, 0, 0, a_ppage, LayoutOf(a_ppage)};
  long size = -1;
  if (ReadSource(a_szInput, &source)) size = WriteFile(a_szPath, a_ppage, ConvertedRow, &source);
  free(source.pu32Pixels);
  return size;
}
