/* The windows of the configuration, the pages they ask for and the
 * reports of the pages, for the stand-ins. */
#include "simpage.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The size of a page that has no configured size: A4, in 1/1200 inch. */
enum { SIM_PAGE_WIDTH = 9921, SIM_PAGE_HEIGHT = 14031, SIM_UNITS = 1200 };
/* The largest frame a window may ask, in 1/1200 inch: 200 inches. */
enum { SIM_FRAME_MAX = 240000 };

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
  if (strncmp(start, "<![CDATA[", 9) != 0) {
    if ((size_t)(end - start) >= a_size) return;
    memcpy(a_szValue, start, (size_t)(end - start));
    a_szValue[end - start] = 0;
    return;
  }
  /* CDATA sections in a row (a "]]>" split across two) are joined. */
  size_t length = 0;
  while (!strncmp(start, "<![CDATA[", 9)) {
    const char* data = start + 9;
    const char* close = strstr(data, "]]>");
    if (!close || close > end) break;
    if (length + (size_t)(close - data) >= a_size) {
      a_szValue[0] = 0;
      return;
    }
    memcpy(a_szValue + length, data, (size_t)(close - data));
    length += (size_t)(close - data);
    start = close + 3;
  }
  a_szValue[length] = 0;
}

/* A path as a component writes it: raw as it stands (the driver's reader
 * takes "&" and "]]>" in a text), but one that holds '<' could not be read
 * at all, so that one goes into CDATA, each "]]>" split. */
static void PathText(char* a_szOut, size_t a_size, const char* a_szPath) {
  if (!strchr(a_szPath, '<')) {
    snprintf(a_szOut, a_size, "%s", a_szPath);
    return;
  }
  size_t used = (size_t)snprintf(a_szOut, a_size, "<![CDATA[");
  for (const char* at = a_szPath; *at && used + 16 < a_size; at++) {
    if (!strncmp(at, "]]>", 3)) {
      used += (size_t)snprintf(a_szOut + used, a_size - used, "]]]]><![CDATA[>");
      at += 2;
    } else {
      a_szOut[used++] = *at;
    }
  }
  snprintf(a_szOut + used, a_size - used, "]]>");
}

static int Number(const char* a_szTask, const char* a_szName, int a_iFallback) {
  char value[SIM_NAME];
  SimContent(a_szTask, a_szName, value, sizeof value);
  return value[0] ? atoi(value) : a_iFallback;
}

/* The JPEG quality of a quality word of the window; a scanner's own
 * scale. */
static int JpegQuality(const char* a_szWord) {
  static const struct {
    const char* szWord;
    int iQuality;
  } kQualities[] = {{"draft", 50}, {"good", 75}, {"better", 85}, {"best", 90}, {"superior", 95}};
  for (size_t i = 0; i < sizeof kQualities / sizeof kQualities[0]; i++)
    if (!strcmp(a_szWord, kQualities[i].szWord)) return kQualities[i].iQuality;
  return 75;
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
  /* A window that names no format has its type's: black and white for a
   * bitonal window, colour for a colour one. */
  SimContent(a_szTask, "imageformat", window->szFormat, sizeof window->szFormat);
  if (!window->szFormat[0])
    snprintf(window->szFormat, sizeof window->szFormat, "%s", strcmp(window->szType, "color") ? "bw" : "rgb_24");
  SimContent(a_szTask, "compressionmode", window->szCompression, sizeof window->szCompression);
  if (!window->szCompression[0]) snprintf(window->szCompression, sizeof window->szCompression, "none");
  char quality[SIM_NAME];
  SimContent(a_szTask, "compressionjpegquality", quality, sizeof quality);
  window->iJpegQuality = JpegQuality(quality);
  window->iDpi = Number(a_szTask, "imageresolutionx", 300);
  if (window->iDpi <= 0 || window->iDpi > 2400) window->iDpi = 300;
  /* The frame, in 1/1200 inch. */
  const int width = Number(a_szTask, "imagewidth", 0), height = Number(a_szTask, "imageheight", 0);
  window->iWidth = (int)((long)(width > 0 && width <= SIM_FRAME_MAX ? width : SIM_PAGE_WIDTH) * window->iDpi / SIM_UNITS);
  window->iHeight =
      (int)((long)(height > 0 && height <= SIM_FRAME_MAX ? height : SIM_PAGE_HEIGHT) * window->iDpi / SIM_UNITS);
  if (window->iWidth < 1) window->iWidth = 1;
  if (window->iHeight < 1) window->iHeight = 1;
}

/* How much a format holds: black and white, grey, colour. */
static int FormatRank(const char* a_szFormat) {
  return !strcmp(a_szFormat, "rgb_24") ? 2 : !strcmp(a_szFormat, "gray_8") ? 1 : 0;
}

const struct SimWindow* SimCaptureWindow(const struct SimWindows* a_pwindows, const char* a_szCamera) {
  const struct SimWindow* chosen = NULL;
  for (int i = 0; i < a_pwindows->iCount; i++) {
    const struct SimWindow* window = &a_pwindows->aWindow[i];
    if (strcmp(window->szCamera, a_szCamera) != 0) continue;
    const int rank = FormatRank(window->szFormat), chosenRank = chosen ? FormatRank(chosen->szFormat) : -1;
    if (rank > chosenRank || (rank == chosenRank && window->iDpi > chosen->iDpi)) chosen = window;
  }
  return chosen;
}

void SimPageOfWindow(struct SimPage* a_ppage, const struct SimWindow* a_pwindow, int a_iSheet, int a_blRear) {
  memset(a_ppage, 0, sizeof *a_ppage);
  a_ppage->iWidth = a_pwindow->iWidth;
  a_ppage->iHeight = a_pwindow->iHeight;
  a_ppage->iDpi = a_pwindow->iDpi;
  const int rank = FormatRank(a_pwindow->szFormat);
  snprintf(a_ppage->szFormat, sizeof a_ppage->szFormat, "%s", rank == 2 ? "rgb_24" : rank == 1 ? "gray_8" : "bw");
  /* Group 4 codes only black and white, JPEG only grey and colour. */
  const int possible = rank == 0 ? !strcmp(a_pwindow->szCompression, "group4") : !strcmp(a_pwindow->szCompression, "jpeg");
  snprintf(a_ppage->szCompression, sizeof a_ppage->szCompression, "%s", possible ? a_pwindow->szCompression : "none");
  a_ppage->iJpegQuality = a_pwindow->iJpegQuality > 0 ? a_pwindow->iJpegQuality : 75;
  a_ppage->iSheet = a_iSheet;
  a_ppage->blRear = a_blRear;
}

int SimReportImage(char* a_szOut, size_t a_size, const char* a_szPath, const char* a_szId, const char* a_szWindowId,
                   const char* a_szCamera, const struct SimPage* a_ppage, long a_lBytes, const char* a_szEndOfSheet) {
  const int dpi = a_ppage->iDpi > 0 ? a_ppage->iDpi : 300;
  char path[4096];
  PathText(path, sizeof path, a_szPath);
  const int n = snprintf(
      a_szOut, a_size,
      "\t<reportimage>\n\t\t<imagefilename>%s</imagefilename>\n\t\t<imageid>%s</imageid>\n"
      "\t\t<windowid>%s</windowid>\n\t\t<cameratype>%s</cameratype>\n\t\t<cameraid>%s</cameraid>\n"
      "\t\t<imageformat>%s</imageformat>\n\t\t<compressionmode>%s</compressionmode>\n"
      "\t\t<imagesize>%ld</imagesize>\n\t\t<imagewidth>%ld</imagewidth>\n\t\t<imageheight>%ld</imageheight>\n"
      "\t\t<imageresolutionx>%d</imageresolutionx>\n\t\t<endofsheet>%s</endofsheet>\n\t</reportimage>\n",
      path, a_szId, a_szWindowId, a_szCamera, a_szCamera, a_ppage->szFormat, a_ppage->szCompression, a_lBytes,
      (long)a_ppage->iWidth * SIM_UNITS / dpi, (long)a_ppage->iHeight * SIM_UNITS / dpi, dpi, a_szEndOfSheet);
  return n < 0 ? 0 : (size_t)n >= a_size ? (int)a_size - 1 : n;
}
