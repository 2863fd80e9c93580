/* A small PDF/raster reader for the documents the stand-in writer makes: it
 * finds the first image XObject and its page box by searching the file's
 * first bytes, and hands out the image stream as it is stored. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "os/os_pdfras.h"

/* Copies the start of a document into memory once, through the caller's read callback, and answers
   the page queries by text search in that copy. Creation fills the copy and later calls leave it
   unchanged, so queries can come in any order until the reader is destroyed. Only the strip read
   goes back to the source, at an offset worked out from the copy. */
#define EXPORT __attribute__((visibility("default")))

enum { HEAD_SIZE = 8192 };

struct t_pdfrasreader {
  pdfras_read_fn read;
  pdfras_size_fn size;
  pdfras_close_fn close;
  void* source;
  char head[HEAD_SIZE + 1];
  size_t headlength;
};

EXPORT t_pdfrasreader* pdfrasread_create(int api, pdfras_read_fn read, pdfras_size_fn size, pdfras_close_fn close,
                                         void* source) {
  (void)api;
  /* A null return never calls close, so the source stays with the caller. */
  if (!read || !size) return NULL;
  t_pdfrasreader* r = calloc(1, sizeof *r);
  if (!r) return NULL;
  r->read = read, r->size = size, r->close = close, r->source = source;
  r->headlength = read(source, 0, HEAD_SIZE, r->head);
  if (r->headlength > HEAD_SIZE) r->headlength = HEAD_SIZE;
  r->head[r->headlength] = 0;
  /* A zero byte would end strstr early, so each becomes a blank. Positions don't shift: an index
     in head is still a file offset. */
  for (size_t i = 0; i < r->headlength; ++i)
    if (!r->head[i]) r->head[i] = ' ';
  return r;
}

/* The number after a key in the first bytes; -1 when there is none. */
static double number_after(const t_pdfrasreader* r, const char* key, int skip) {
  const char* at = r ? strstr(r->head, key) : NULL;
  if (!at) return -1;
  at += strlen(key);
  char* end = NULL;
  double value = 0;
  /* Passes over skip numbers and keeps the next: for "/MediaBox [0 0 612 792]" a skip of 2 gives
     612. */
  for (int i = 0; i <= skip; ++i) {
    value = strtod(at, &end);
    if (end == at) return -1;
    at = end;
  }
  return value;
}

EXPORT int pdfrasread_page_width(t_pdfrasreader* r, int page) {
  return page == 0 ? (int)number_after(r, "/Width", 0) : -1;
}

EXPORT int pdfrasread_page_height(t_pdfrasreader* r, int page) {
  return page == 0 ? (int)number_after(r, "/Height", 0) : -1;
}

EXPORT double pdfrasread_page_horizontal_dpi(t_pdfrasreader* r, int page) {
  double width = pdfrasread_page_width(r, page), points = number_after(r, "/MediaBox [", 2);
  /* A point is 1/72 inch: 1700 pixels across 612 points give 200 dpi. */
  return width > 0 && points > 0 ? width * 72.0 / points : -1;
}

EXPORT int pdfrasread_page_format(t_pdfrasreader* r, int page) {
  if (page != 0 || !r || !strstr(r->head, "/ColorSpace")) return -1;
  if (strstr(r->head, "/DeviceRGB")) return PDFRAS_RGB24;
  return number_after(r, "/BitsPerComponent", 0) == 1 ? PDFRAS_BITONAL : PDFRAS_GRAY8;
}

EXPORT int pdfrasread_strip_compression(t_pdfrasreader* r, int page) {
  if (page != 0 || !r || !strstr(r->head, "/ColorSpace")) return -1;
  if (strstr(r->head, "/DCTDecode")) return PDFRAS_JPEG;
  if (strstr(r->head, "/CCITTFaxDecode")) return PDFRAS_CCITTG4;
  return PDFRAS_UNCOMPRESSED;
}

EXPORT size_t pdfrasread_read_raw_strip(t_pdfrasreader* r, int page, int strip, char* buffer, size_t length) {
  if (page != 0 || strip != 0 || !r || !buffer) return 0;
  const char* space = strstr(r->head, "/ColorSpace");
  /* Searching from the image's colour space passes over any stream stored before it. */
  const char* stream = space ? strstr(space, "\r\nstream\r\n") : NULL;
  double size = number_after(r, "/Length", 0);
  if (!stream || size < 0) return 0;
  size_t n = (size_t)size < length ? (size_t)size : length;
  /* The 10 is the length of the matched "\r\nstream\r\n", so reading starts at the first data
     byte. */
  return r->read(r->source, (unsigned long)(stream - r->head) + 10, n, buffer);
}

EXPORT void pdfrasread_destroy(t_pdfrasreader* r) {
  if (!r) return;
  if (r->close) r->close(r->source);
  free(r);
}
