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
  char szType[SIM_NAME];   /* "bitonal", "gray" or "color" */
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
/* Whether a window of the configuration uses the camera, and whether one
 * of them is in colour. */
int SimCameraEnabled(const struct SimWindows* a_pwindows, const char* a_szCamera, int* a_pblColor);

/* Writes a synthetic page (a frame and the sheet number and side drawn in
 * large blocks) as a TIFF: bitonal pages 1 bit per pixel, group-4
 * compressed when asked, else uncompressed; grey 8 bits; colour 24 bits.
 * The page replaces any file of that name with a new one.  Returns the
 * file size, or -1. */
long SimWritePage(const char* a_szPath, int a_iWidth, int a_iHeight, int a_iDpi, const char* a_szType, int a_blGroup4,
                  int a_iSheet, int a_blRear);

/* The same page made in memory: a malloc'd block of a_header bytes of
 * room, then the file's bytes, into *a_ppb.  Returns the file size, or -1
 * (and a null block). */
long SimWritePageMemory(size_t a_header, unsigned char** a_ppb, int a_iWidth, int a_iHeight, int a_iDpi,
                        const char* a_szType, int a_blGroup4, int a_iSheet, int a_blRear);

/* The reportimage of a page SimWritePage wrote, in the words of the report
 * grammar: sizes in 1/1200 inch, the format as "bw", "gray_8" or
 * "rgb_24", the compression as "group4" or "none".  Returns the length
 * written into a_szOut (truncated to its size). */
int SimReportImage(char* a_szOut, size_t a_size, const char* a_szPath, const char* a_szId, const struct SimWindow* a_pwindow,
                   const char* a_szCamera, int a_blGroup4, long a_lBytes, const char* a_szEndOfSheet);

#ifdef __cplusplus
}
#endif

#endif
