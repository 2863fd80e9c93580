/* Pages asked of a simulated device by a request text. */
#include "simpage_command.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char s_szWord[] = "simpage ";

int SimPageCommand(char* a_szCommand, size_t a_size, const struct SimPage* a_ppage) {
  /* The kind of page comes first, as every device of the stand-ins reads
   * it; the compression and its quality follow. */
  const char* kind = !strcmp(a_ppage->szFormat, "rgb_24") ? "color" : !strcmp(a_ppage->szFormat, "gray_8") ? "gray" : "bitonal";
  const int n = snprintf(a_szCommand, a_size, "%s%d %d %d %d %d %s %.16s %d", s_szWord, a_ppage->iSheet,
                         a_ppage->blRear ? 1 : 0, a_ppage->iWidth, a_ppage->iHeight, a_ppage->iDpi, kind,
                         a_ppage->szCompression, a_ppage->iJpegQuality);
  return n < 0 || (size_t)n >= a_size ? -1 : n + 1;
}

int SimIsPageCommand(const void* a_pv, size_t a_size) {
  return a_pv && a_size > sizeof s_szWord - 1 && !memcmp(a_pv, s_szWord, sizeof s_szWord - 1);
}

/* The format a word of the request names: a format of the report grammar,
 * or the kind of page older requests give; null for any other word. */
static const char* FormatOf(const char* a_szWord) {
  static const char* const kWords[][2] = {{"bw", "bw"},         {"gray_8", "gray_8"}, {"rgb_24", "rgb_24"},
                                          {"bitonal", "bw"},    {"gray", "gray_8"},   {"color", "rgb_24"}};
  for (size_t i = 0; i < sizeof kWords / sizeof kWords[0]; i++)
    if (!strcmp(a_szWord, kWords[i][0])) return kWords[i][1];
  return NULL;
}

/* The request's page; false when its fields are not all there or out of
 * the range a page can have. */
static int ParseCommand(const void* a_pv, size_t a_size, struct SimPage* a_ppage) {
  char text[SIM_PAGE_COMMAND], type[16], compression[16] = "none";
  int field[5], quality = 75;
  if (!SimIsPageCommand(a_pv, a_size)) return 0;
  const size_t n = a_size < sizeof text - 1 ? a_size : sizeof text - 1;
  memcpy(text, a_pv, n);
  text[n] = 0;
  const int count = sscanf(text + sizeof s_szWord - 1, "%d %d %d %d %d %15s %15s %d", &field[0], &field[1], &field[2],
                           &field[3], &field[4], type, compression, &quality);
  const char* format = count >= 6 ? FormatOf(type) : NULL;
  if (!format || field[0] < 0 || quality < 1 || quality > 100) return 0;
  for (int i = 2; i < 5; i++)
    if (field[i] <= 0 || field[i] > 20000) return 0;
  if (strcmp(compression, "none") && strcmp(compression, "group4") && strcmp(compression, "jpeg")) return 0;
  memset(a_ppage, 0, sizeof *a_ppage);
  a_ppage->iSheet = field[0];
  a_ppage->blRear = field[1] != 0;
  a_ppage->iWidth = field[2];
  a_ppage->iHeight = field[3];
  a_ppage->iDpi = field[4];
  snprintf(a_ppage->szFormat, sizeof a_ppage->szFormat, "%s", format);
  snprintf(a_ppage->szCompression, sizeof a_ppage->szCompression, "%s", compression);
  a_ppage->iJpegQuality = quality;
  return 1;
}

long SimPageAnswer(const void* a_pvCommand, size_t a_size, unsigned char** a_ppbAnswer) {
  struct SimPage page;
  *a_ppbAnswer = NULL;
  if (!ParseCommand(a_pvCommand, a_size, &page)) return -1;
  /* The device holds the page in its memory and sends it from there. */
  const long size = SimWritePageMemory(SIM_PAGE_HEADER, a_ppbAnswer, &page);
  if (size < 0 || size > 0x7FFFFFFF) {
    free(*a_ppbAnswer);
    *a_ppbAnswer = NULL;
    return -1;
  }
  for (int i = 0; i < SIM_PAGE_HEADER; i++) (*a_ppbAnswer)[i] = (unsigned char)((unsigned long)size >> (8 * i));
  return size + SIM_PAGE_HEADER;
}
