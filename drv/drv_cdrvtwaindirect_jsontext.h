// Texts between a TWAIN Direct task and its reply: the task's strings come
// out of the JSON reader with their escapes as written, and every text the
// reply echoes goes back escaped, so that the reply is JSON whatever the
// task held.
#ifndef DRV_CDRVTWAINDIRECT_JSONTEXT_H
#define DRV_CDRVTWAINDIRECT_JSONTEXT_H

#include <cstddef>

// Replaces the escapes of a JSON string's content by the characters they
// stand for (UTF-8), in place: the text never grows.  A lone surrogate
// becomes U+FFFD.
void SwordJsonUnescape(char* a_szText);

// The length of the text once escaped as RFC 8259 asks (quote, backslash
// and the control characters).
size_t SwordJsonEscapedLength(const char* a_szText);

// Writes the escaped text (without quotes or terminator) and returns the
// end of what it wrote; the room must be SwordJsonEscapedLength bytes.
char* SwordJsonEscape(char* a_pOut, const char* a_szText);

#endif
