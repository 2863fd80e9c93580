// Text from outside written into our XML.  Markup characters can be put
// inside CDATA, but a character that XML 1.0 does not allow at all (a C0
// control other than tab, line feed and carriage return, U+FFFE, U+FFFF) or
// a byte sequence that is not UTF-8 cannot be written in any form a reader
// takes.  Each such character, and each maximal ill-formed piece of a byte
// sequence (the longest start of a well-formed sequence, or one byte),
// becomes one replacement character, U+FFFD, written in UTF-8 in three
// bytes: a text can grow, so a writer measures the text as it will be
// written before it checks for room.
#ifndef OS_COSXML_CHARS_H
#define OS_COSXML_CHARS_H

#include <cstddef>

#include "os/os_cosxml_cdata.h"

// U+FFFD in UTF-8.
extern const char g_szOsXmlReplacement[4];
const size_t kOsXmlReplacementLength = 3;

// What UTF-8 allows after a lead byte: the sequence's length and the
// bounds of its second byte (no overlong forms, no surrogates, nothing
// above U+10FFFF); false for a byte that cannot lead a sequence.
inline bool OsXmlUtf8Lead(unsigned char a_uLead, size_t* a_pu64Need, unsigned char* a_puLow, unsigned char* a_puHigh) {
  *a_puLow = 0x80;
  *a_puHigh = 0xBF;
  if (a_uLead >= 0xC2 && a_uLead <= 0xDF) {
    *a_pu64Need = 2;
  } else if (a_uLead >= 0xE0 && a_uLead <= 0xEF) {
    *a_pu64Need = 3;
    if (a_uLead == 0xE0) *a_puLow = 0xA0;
    if (a_uLead == 0xED) *a_puHigh = 0x9F;
  } else if (a_uLead >= 0xF0 && a_uLead <= 0xF4) {
    *a_pu64Need = 4;
    if (a_uLead == 0xF0) *a_puLow = 0x90;
    if (a_uLead == 0xF4) *a_puHigh = 0x8F;
  } else {
    return false;
  }
  return true;
}

// The length of the character at a_pText (1 to 4 bytes) when XML takes it
// as it is, else 0.  Reads no byte past a_u64Length, nor past a NUL.
inline size_t OsXmlCharLength(const char* a_pText, size_t a_u64Length) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(a_pText);
  const unsigned char lead = s[0];
  if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
  size_t need;
  unsigned char low, high;
  if (!OsXmlUtf8Lead(lead, &need, &low, &high)) return 0;
  if (a_u64Length < need || s[1] < low || s[1] > high) return 0;
  for (size_t i = 2; i < need; ++i)
    if ((s[i] & 0xC0) != 0x80) return 0;
  // U+FFFE and U+FFFF are well-formed but no XML characters.
  if (lead == 0xEF && s[1] == 0xBF && s[2] >= 0xBE) return 0;
  return need;
}

// How many bytes at the start of the text stand as they are.
size_t OsXmlCharsCleanLength(const char* a_pText, size_t a_u64Length);
// How many bytes one replacement character stands for at the start of a
// text whose first character XML does not take (at least 1).
size_t OsXmlCharsBadLength(const char* a_pText, size_t a_u64Length);
// The length of the text once written, replacements included.
size_t OsXmlCharsWrittenLength(const char* a_pText, size_t a_u64Length);

// Hands the text as written, in pieces, to a_emit(const char*, size_t).
template <class Emit>
void OsXmlCharsPieces(const char* a_pText, size_t a_u64Length, Emit a_emit) {
  while (a_u64Length) {
    const size_t clean = OsXmlCharsCleanLength(a_pText, a_u64Length);
    if (clean) a_emit(a_pText, clean);
    a_pText += clean;
    a_u64Length -= clean;
    if (!a_u64Length) return;
    const size_t bad = OsXmlCharsBadLength(a_pText, a_u64Length);
    a_emit(g_szOsXmlReplacement, kOsXmlReplacementLength);
    a_pText += bad;
    a_u64Length -= bad;
  }
}

// The text wrapped in CDATA, each "]]>" split and every character XML does
// not take replaced.  The pieces of the split end after "]]", so no
// character is cut between two of them.
template <class Emit>
void OsXmlCdataCharsPieces(const char* a_szText, Emit a_emit) {
  OsXmlCdataPieces(a_szText, [&](const char* a_pPiece, size_t a_u64Length) {
    OsXmlCharsPieces(a_pPiece, a_u64Length, a_emit);
  });
}

#endif
