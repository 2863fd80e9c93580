/* Pages asked of a simulated device by a request text. */
#include "simpage_command.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "simpage.h"

static const char s_szWord[] = "simpage ";

int SimPageCommand(char* a_szCommand, size_t a_size, int a_iSheet, int a_blRear, int a_iWidth, int a_iHeight,
                   int a_iDpi, const char* a_szType) {
  const int n = snprintf(a_szCommand, a_size, "%s%d %d %d %d %d %.16s", s_szWord, a_iSheet, a_blRear ? 1 : 0,
                         a_iWidth, a_iHeight, a_iDpi, a_szType);
  return n < 0 || (size_t)n >= a_size ? -1 : n + 1;
}

int SimIsPageCommand(const void* a_pv, size_t a_size) {
  return a_pv && a_size > sizeof s_szWord - 1 && !memcmp(a_pv, s_szWord, sizeof s_szWord - 1);
}

/* The request's fields; false when they are not all there or out of the
 * range a page can have. */
static int ParseCommand(const void* a_pv, size_t a_size, int* a_piField, char* a_szType) {
  char text[SIM_PAGE_COMMAND];
  if (!SimIsPageCommand(a_pv, a_size)) return 0;
  const size_t n = a_size < sizeof text - 1 ? a_size : sizeof text - 1;
  memcpy(text, a_pv, n);
  text[n] = 0;
  if (sscanf(text + sizeof s_szWord - 1, "%d %d %d %d %d %15s", &a_piField[0], &a_piField[1], &a_piField[2],
             &a_piField[3], &a_piField[4], a_szType) != 6)
    return 0;
  if (strcmp(a_szType, "bitonal") && strcmp(a_szType, "gray") && strcmp(a_szType, "color")) return 0;
  for (int i = 2; i < 5; i++)
    if (a_piField[i] <= 0 || a_piField[i] > 20000) return 0;
  return a_piField[0] >= 0;
}

long SimPageAnswer(const void* a_pvCommand, size_t a_size, unsigned char** a_ppbAnswer) {
  int field[5];
  char type[16];
  *a_ppbAnswer = NULL;
  if (!ParseCommand(a_pvCommand, a_size, field, type)) return -1;
  /* The device holds the page in its memory and sends it from there. */
  const long size =
      SimWritePageMemory(SIM_PAGE_HEADER, a_ppbAnswer, field[2], field[3], field[4], type, 0, field[0], field[1]);
  if (size < 0 || size > 0x7FFFFFFF) {
    free(*a_ppbAnswer);
    *a_ppbAnswer = NULL;
    return -1;
  }
  for (int i = 0; i < SIM_PAGE_HEADER; i++) (*a_ppbAnswer)[i] = (unsigned char)((unsigned long)size >> (8 * i));
  return size + SIM_PAGE_HEADER;
}
