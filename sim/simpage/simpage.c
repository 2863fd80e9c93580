/* Page images and configuration windows for the stand-ins. */
#include "simpage.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

/* The size of a page that has no configured size: A4, in 1/1200 inch. */
enum { SIM_PAGE_WIDTH = 9921, SIM_PAGE_HEIGHT = 14031, SIM_UNITS = 1200 };

void SimContent(const char* a_szTask, const char* a_szName, char* a_szValue, size_t a_size) {
  char open[SIM_NAME + 3], close[SIM_NAME + 4];
  snprintf(open, sizeof open, "<%s>", a_szName);
  snprintf(close, sizeof close, "</%s>", a_szName);
  a_szValue[0] = 0;
  const char* start = strstr(a_szTask, open);
  if (!start) return;
  start += strlen(open);
  const char* end = strstr(start, close);
  if (!end) return;
  if (!strncmp(start, "<![CDATA[", 9) && end - start >= 12 && !strncmp(end - 3, "]]>", 3)) {
    start += 9;
    end -= 3;
  }
  if ((size_t)(end - start) >= a_size) return;
  memcpy(a_szValue, start, (size_t)(end - start));
  a_szValue[end - start] = 0;
}

static int Number(const char* a_szTask, const char* a_szName, int a_iFallback) {
  char value[SIM_NAME];
  SimContent(a_szTask, a_szName, value, sizeof value);
  return value[0] ? atoi(value) : a_iFallback;
}

void SimWindowsTake(struct SimWindows* a_pwindows, const char* a_szTask, const char* a_szCommand) {
  if (strcmp(a_szCommand, "windowadd") != 0) {
    a_pwindows->blAdding = 0;
    return;
  }
  if (!a_pwindows->blAdding) a_pwindows->iCount = 0;
  a_pwindows->blAdding = 1;
  if (a_pwindows->iCount >= SIM_WINDOWS) return;
  struct SimWindow* window = &a_pwindows->aWindow[a_pwindows->iCount++];
  SimContent(a_szTask, "windowid", window->szId, sizeof window->szId);
  SimContent(a_szTask, "cameraid", window->szCamera, sizeof window->szCamera);
  SimContent(a_szTask, "windowtype", window->szType, sizeof window->szType);
  window->iDpi = Number(a_szTask, "imageresolutionx", 300);
  if (window->iDpi <= 0) window->iDpi = 300;
  const int width = Number(a_szTask, "framewidth", 0), height = Number(a_szTask, "frameheight", 0);
  window->iWidth = (int)((long)(width > 0 ? width : SIM_PAGE_WIDTH) * window->iDpi / SIM_UNITS);
  window->iHeight = (int)((long)(height > 0 ? height : SIM_PAGE_HEIGHT) * window->iDpi / SIM_UNITS);
}

int SimCameraEnabled(const struct SimWindows* a_pwindows, const char* a_szCamera, int* a_pblColor) {
  int enabled = 0;
  if (a_pblColor) *a_pblColor = 0;
  for (int i = 0; i < a_pwindows->iCount; i++) {
    if (strcmp(a_pwindows->aWindow[i].szCamera, a_szCamera) != 0) continue;
    enabled = 1;
    if (a_pblColor && strcmp(a_pwindows->aWindow[i].szType, "bitonal") != 0) *a_pblColor = 1;
  }
  return enabled;
}

/* 3x5 glyphs of the digits and of F and R, one row a byte (bits 2..0). */
static const unsigned char s_aau8Glyph[12][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {7, 4, 6, 4, 4}, {6, 5, 6, 5, 5},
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

/* Draws the page into the TIFF opened for writing and closes it (a null
 * TIFF is a failure).  Whether the page was written whole. */
static int DrawPage(TIFF* tiff, int a_iWidth, int a_iHeight, int a_iDpi, const char* a_szType, int a_blGroup4,
                    int a_iSheet, int a_blRear) {
  if (!tiff) return 0;
  int glyphs[16], count = 0;
  char digits[16];
  snprintf(digits, sizeof digits, "%d", a_iSheet);
  for (const char* d = digits; *d && count < 14; d++) glyphs[count++] = *d - '0';
  glyphs[count++] = a_blRear ? 11 : 10;
  const int cell = a_iWidth / 40 + 1;
  const int bitonal = !strcmp(a_szType, "bitonal"), color = !strcmp(a_szType, "color");
  const int samples = color ? 3 : 1, bits = bitonal ? 1 : 8;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, (uint32_t)a_iWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, (uint32_t)a_iHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, (uint16_t)bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, (uint16_t)samples);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, color ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, bitonal && a_blGroup4 ? COMPRESSION_CCITTFAX4 : COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, (float)a_iDpi);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, (float)a_iDpi);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, (uint32_t)a_iHeight);
  const size_t rowBytes = bitonal ? (size_t)(a_iWidth + 7) / 8 : (size_t)a_iWidth * samples;
  /* The page has seven kinds of row: the border rows, a plain row and the
   * five rows of the glyphs; each is drawn once. */
  enum { ROW_BORDER, ROW_PLAIN, ROW_GLYPH, ROW_KINDS = ROW_GLYPH + 5 };
  unsigned char* rows = calloc(ROW_KINDS, rowBytes);
  const int border = a_iWidth / 50 + 1, top = a_iHeight / 10;
  const int sample[ROW_KINDS] = {0, a_iHeight / 2, top, top + cell, top + 2 * cell, top + 3 * cell, top + 4 * cell};
  for (int kind = 0; rows && kind < ROW_KINDS; kind++) {
    unsigned char* row = rows + (size_t)kind * rowBytes;
    for (int x = 0; x < a_iWidth; x++) {
      if (!Ink(x, sample[kind], a_iWidth, a_iHeight, glyphs, count, cell)) continue;
      if (bitonal)
        row[x / 8] |= (unsigned char)(0x80 >> (x % 8));
      else if (color)
        row[(size_t)x * 3] = 0xFF; /* red ink */
      else
        row[x] = 0xFF;
    }
  }
  int ok = rows != NULL;
  for (int y = 0; ok && y < a_iHeight; y++) {
    int kind = ROW_PLAIN;
    if (y < border || y >= a_iHeight - border)
      kind = ROW_BORDER;
    else if (y >= top && y < top + 5 * cell)
      kind = ROW_GLYPH + (y - top) / cell;
    ok = TIFFWriteScanline(tiff, rows + (size_t)kind * rowBytes, (uint32_t)y, 0) == 1;
  }
  unsigned char* row = rows;
  free(row);
  TIFFClose(tiff);
  return ok;
}

long SimWritePage(const char* a_szPath, int a_iWidth, int a_iHeight, int a_iDpi, const char* a_szType, int a_blGroup4,
                  int a_iSheet, int a_blRear) {
  /* A page replaces any file of its name whole: a new file rather than the
   * old one truncated in place, which the file system would first flush to
   * disk, and never written through a link left at the name. */
  if (unlink(a_szPath) != 0 && errno != ENOENT) return -1;
  const int fd = open(a_szPath, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  /* libtiff closes the descriptor it is given: it gets its own copy. */
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  TIFF* tiff = own < 0 ? NULL : TIFFFdOpen(own, a_szPath, "w");
  if (!tiff && own >= 0) close(own);
  struct stat st;
  long size = -1;
  if (DrawPage(tiff, a_iWidth, a_iHeight, a_iDpi, a_szType, a_blGroup4, a_iSheet, a_blRear) && fstat(fd, &st) == 0)
    size = (long)st.st_size;
  return close(fd) == 0 ? size : -1;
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

long SimWritePageMemory(size_t a_header, unsigned char** a_ppb, int a_iWidth, int a_iHeight, int a_iDpi,
                        const char* a_szType, int a_blGroup4, int a_iSheet, int a_blRear) {
  struct Sink sink = {NULL, a_header, 0, 0, 0};
  *a_ppb = NULL;
  TIFF* tiff = SinkRoom(&sink, 1) ? TIFFClientOpen("simpage", "wm", (thandle_t)&sink, SinkRead, SinkWrite, SinkSeek,
                                                   SinkClose, SinkSize, SinkMap, SinkUnmap)
                                  : NULL;
  if (!DrawPage(tiff, a_iWidth, a_iHeight, a_iDpi, a_szType, a_blGroup4, a_iSheet, a_blRear) ||
      sink.size > 0x7FFFFFFF) {
    free(sink.pb);
    return -1;
  }
  *a_ppb = sink.pb;
  return (long)sink.size;
}

int SimReportImage(char* a_szOut, size_t a_size, const char* a_szPath, const char* a_szId, const struct SimWindow* a_pwindow,
                   const char* a_szCamera, int a_blGroup4, long a_lBytes, const char* a_szEndOfSheet) {
  const int bitonal = !strcmp(a_pwindow->szType, "bitonal") || !a_pwindow->szType[0];
  const char* format = bitonal ? "bw" : !strcmp(a_pwindow->szType, "color") ? "rgb_24" : "gray_8";
  const int dpi = a_pwindow->iDpi > 0 ? a_pwindow->iDpi : 300;
  const int n = snprintf(
      a_szOut, a_size,
      "\t<reportimage>\n\t\t<imagefilename>%s</imagefilename>\n\t\t<imageid>%s</imageid>\n"
      "\t\t<windowid>%s</windowid>\n\t\t<cameratype>%s</cameratype>\n\t\t<cameraid>%s</cameraid>\n"
      "\t\t<imageformat>%s</imageformat>\n\t\t<compressionmode>%s</compressionmode>\n"
      "\t\t<imagesize>%ld</imagesize>\n\t\t<imagewidth>%ld</imagewidth>\n\t\t<imageheight>%ld</imageheight>\n"
      "\t\t<imageresolutionx>%d</imageresolutionx>\n\t\t<endofsheet>%s</endofsheet>\n\t</reportimage>\n",
      a_szPath, a_szId, a_pwindow->szId, a_szCamera, a_szCamera, format, bitonal && a_blGroup4 ? "group4" : "none",
      a_lBytes, (long)a_pwindow->iWidth * SIM_UNITS / dpi, (long)a_pwindow->iHeight * SIM_UNITS / dpi, dpi,
      a_szEndOfSheet);
  return n < 0 ? 0 : (size_t)n >= a_size ? (int)a_size - 1 : n;
}
