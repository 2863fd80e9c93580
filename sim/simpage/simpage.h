/* What the device-manager and image-processing stand-ins share: the page
 * images they write and the windows of the device configuration they
 * received.  Stand-ins only; never part of the driver. */
#ifndef SIMPAGE_H
#define SIMPAGE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { SIM_WINDOWS = 16, SIM_NAME = 64 };

/* One window of the device configuration (a windowadd task). */
struct SimWindow {
  char szId[SIM_NAME];
  char szCamera[SIM_NAME]; /* "front" or "rear" */
  char szType[SIM_NAME];   /* "bitonal" or "color" */
  char szFormat[SIM_NAME];      /* "bw", "gray_8" or "rgb_24" */
  char szCompression[SIM_NAME]; /* "none", "group4" or "jpeg" */
  int iJpegQuality;             /* 1 to 100 */
  int iDpi;
  int iWidth;  /* pixels */
  int iHeight; /* pixels */
};

struct SimWindows {
  int iCount;
  struct SimWindow aWindow[SIM_WINDOWS];
  int blAdding; /* the last configuration task taken was a windowadd */
};

/* The element's text of a task (CDATA removed), empty when missing or too
 * long. */
void SimContent(const char* a_szTask, const char* a_szName, char* a_szValue, size_t a_size);
/* Takes a task: the first windowadd after any other task starts a new set
 * of windows, each windowadd adds its window; a setconfig of a single
 * device value leaves the windows as they are. */
void SimWindowsTake(struct SimWindows* a_pwindows, const char* a_szTask, const char* a_szCommand);
/* The window whose image a camera captures for all of its windows: the
 * one of the richest format (colour, then grey, then black and white), of
 * those the one of the highest resolution; null when the camera has none. */
const struct SimWindow* SimCaptureWindow(const struct SimWindows* a_pwindows, const char* a_szCamera);

/* One page image: its pixels, format and compression, and what is drawn
 * on it (a frame and the sheet number and side in large blocks). */
struct SimPage {
  int iWidth, iHeight, iDpi;
  char szFormat[SIM_NAME];      /* "bw", "gray_8" or "rgb_24" */
  char szCompression[SIM_NAME]; /* "none", "group4" (bw only) or "jpeg" (grey and colour only) */
  int iJpegQuality;
  int iSheet;
  int blRear;
};

/* The page a window asks for: its size, resolution and format, and its
 * compression where the format can have it (else none). */
void SimPageOfWindow(struct SimPage* a_ppage, const struct SimWindow* a_pwindow, int a_iSheet, int a_blRear);

/* Writes the page as a TIFF of its format: black and white 1 bit per
 * pixel, min-is-white, uncompressed or CCITT group 4; grey 8 bits,
 * min-is-black; colour three 8-bit samples, RGB; grey and colour
 * uncompressed or JPEG (libjpeg through libtiff).  The page replaces any
 * file of that name with a new one.  Returns the file size, or -1. */
long SimWritePage(const char* a_szPath, const struct SimPage* a_ppage);

/* The same page made in memory: a malloc'd block of a_header bytes of
 * room, then the file's bytes, into *a_ppb.  Returns the file size, or -1
 * (and a null block). */
long SimWritePageMemory(size_t a_header, unsigned char** a_ppb, const struct SimPage* a_ppage);

/* Reads the image of a TIFF file (any format and compression libtiff
 * decodes) and writes it again as the page describes, scaled to its size:
 * what an image-processing component makes of a scanner's image.  The
 * drawing fields of the page are not used.  Returns the new file's size,
 * or -1 when the input cannot be read or the output written. */
long SimConvertPage(const char* a_szInput, const char* a_szPath, const struct SimPage* a_ppage);

/* The reportimage of a page, in the words of the report grammar: sizes in
 * 1/1200 inch, the format and compression of the page.  Returns the
 * length written into a_szOut (truncated to its size). */
int SimReportImage(char* a_szOut, size_t a_size, const char* a_szPath, const char* a_szId, const char* a_szWindowId,
                   const char* a_szCamera, const struct SimPage* a_ppage, long a_lBytes, const char* a_szEndOfSheet);

#ifdef __cplusplus
}
#endif

#endif
