/* A page asked of a simulated device in one short text, and the bytes the
 * device sends back: a 4-byte little-endian length, then the page file
 * (the same bytes SimWritePage writes).  The text is "simpage", then the
 * sheet, 1 for the rear, width, height, resolution, the kind of page
 * ("bitonal", "gray" or "color", or the format of the report grammar),
 * and optionally the compression and the JPEG quality.  The device-manager stand-in sends
 * the text on a bulk-out pipe and reads the answer on a bulk-in pipe; the
 * OpenUSB and network-scanner stand-ins answer it.  Stand-ins only. */
#ifndef SIMPAGE_COMMAND_H
#define SIMPAGE_COMMAND_H

#include <stddef.h>

#include "simpage.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { SIM_PAGE_COMMAND = 128, SIM_PAGE_HEADER = 4 };

/* Writes the request text (NUL included in the returned length); -1 when
 * it does not fit. */
int SimPageCommand(char* a_szCommand, size_t a_size, const struct SimPage* a_ppage);

/* Whether the bytes are a request text. */
int SimIsPageCommand(const void* a_pv, size_t a_size);

/* The answer to a request: a malloc'd block of the header and the page
 * file; its size, or -1 when the request is not one or the page cannot be
 * made. */
long SimPageAnswer(const void* a_pvCommand, size_t a_size, unsigned char** a_ppbAnswer);

#ifdef __cplusplus
}
#endif

#endif
