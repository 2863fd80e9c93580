// Codecs, checksums and bit operations: stateless byte-buffer utilities
// offered by the memory manager.  They touch neither its body nor its table.
#include <cstdint>
#include <cstring>
#include <string>

#include "os/os_cosmem.h"

namespace {

// Index i holds the character for the 6-bit value i; the two alphabets differ only at 62 and 63.
// Base64Value must mirror this order, or encoded data will not decode back.
const char kBase64Standard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kBase64UrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The value of a Base64 character in either alphabet, or -1.
int Base64Value(unsigned char a_c) {
  // Both alphabets are accepted at once, so the decoder needs no flag to say which one the encoder
  // used. The padding character '=' gives -1 here, which is why ConvertFromBase64 tests for it
  // before calling.
  if (a_c >= 'A' && a_c <= 'Z') return a_c - 'A';
  if (a_c >= 'a' && a_c <= 'z') return a_c - 'a' + 26;
  if (a_c >= '0' && a_c <= '9') return a_c - '0' + 52;
  if (a_c == '+' || a_c == '-') return 62;
  if (a_c == '/' || a_c == '_') return 63;
  return -1;
}

// Plain range comparisons keep the answer independent of the C locale, unlike isalnum, so bytes
// above 127 are not counted as letters.
bool IsAsciiAlnum(unsigned char a_c) {
  return (a_c >= 'A' && a_c <= 'Z') || (a_c >= 'a' && a_c <= 'z') || (a_c >= '0' && a_c <= '9');
}

int HexValue(unsigned char a_c) {
  if (a_c >= '0' && a_c <= '9') return a_c - '0';
  if (a_c >= 'A' && a_c <= 'F') return a_c - 'A' + 10;
  if (a_c >= 'a' && a_c <= 'f') return a_c - 'a' + 10;
  return -1;
}

// Bit offset 0 is the most significant bit of the first byte.
bool GetBit(const unsigned char* a_pu8, unsigned long a_u64Bit) {
  // Bit 10, for example, lies in byte 1 and is shifted down by 7 - 2 = 5 places, so it is the 0x20
  // bit of that byte.
  return (a_pu8[a_u64Bit / 8] >> (7 - a_u64Bit % 8)) & 1;
}

// Changes a single bit and keeps the other seven of the byte, which lets CpyBits and SetBits start
// or end a field in the middle of a byte.
void PutBit(unsigned char* a_pu8, unsigned long a_u64Bit, bool a_blValue) {
  unsigned char mask = (unsigned char)(0x80 >> (a_u64Bit % 8));
  if (a_blValue)
    a_pu8[a_u64Bit / 8] |= mask;
  else
    a_pu8[a_u64Bit / 8] &= (unsigned char)~mask;
}

// Whether a field of count bits from offset lies inside a buffer of size bytes.
bool FieldFits(unsigned long a_u64Size, unsigned long a_u64Offset, unsigned long a_u64Count) {
  // Subtracting the offset from the total, once it is known not to exceed it, avoids the
  // wrap-around that offset + count could have. With size 2 there are 16 bits: offset 12 with
  // count 4 fits, with count 5 it does not.
  unsigned long long bits = (unsigned long long)a_u64Size * 8;
  return a_u64Offset <= bits && a_u64Count <= bits - a_u64Offset;
}

}  // namespace

// Encodes three bytes at a time into four characters and pads the last group with '='. The
// destination is cleared before the source is read, so the two buffers must not overlap. The
// reported length leaves out the terminating zero.
EOSSTS COsMem::ConvertToBase64(unsigned char* a_pu8Dst, int a_iDstSize, int* a_piDstLength,
                               const unsigned char* a_pu8Src, int a_iSrc, bool a_blUrlSafe) {
  if (!a_pu8Dst || a_iDstSize <= 0 || !a_piDstLength || !a_pu8Src || a_iSrc < 0) {
    OSLOG(OS_LOG_ERROR, "bad argument...");
    return OS_STS_FAIL;
  }
  memset(a_pu8Dst, 0, (size_t)a_iDstSize);
  *a_piDstLength = 0;
  if (a_iSrc == 0) return OS_STS_SUCCESS;
  // Each started group of three bytes takes four characters, plus one byte for a terminating zero:
  // 5 source bytes need 4 * 2 + 1 = 9. The sum is done in long long because the result can exceed
  // an int for large inputs.
  long long needed = 4LL * ((a_iSrc + 2LL) / 3) + 1;
  if (a_iDstSize < needed) {
    OSLOG(OS_LOG_ERROR, "destination overflow...%d %d", a_iDstSize, a_iSrc);
    return OS_STS_FAIL;
  }
  const char* alphabet = a_blUrlSafe ? kBase64UrlSafe : kBase64Standard;
  unsigned char* out = a_pu8Dst;
  int i = 0;
  for (; i + 3 <= a_iSrc; i += 3) {
    // The first byte goes on top, so the four 6-bit slices come out in text order: "Man" is
    // 0x4D616E, which gives 19, 22, 5, 46 and thus "TWFu".
    uint32_t v = (uint32_t)a_pu8Src[i] << 16 | (uint32_t)a_pu8Src[i + 1] << 8 | a_pu8Src[i + 2];
    out[0] = alphabet[v >> 18];
    out[1] = alphabet[(v >> 12) & 63];
    out[2] = alphabet[(v >> 6) & 63];
    out[3] = alphabet[v & 63];
    out += 4;
  }
  int rest = a_iSrc - i;
  if (rest) {
    // The bits that the missing bytes would supply are zero.
    uint32_t v = (uint32_t)a_pu8Src[i] << 16 | (rest == 2 ? (uint32_t)a_pu8Src[i + 1] << 8 : 0);
    // One leftover byte fills two characters and two leftover bytes fill three: "M" becomes "TQ=="
    // and "Ma" becomes "TWE=".
    out[0] = alphabet[v >> 18];
    out[1] = alphabet[(v >> 12) & 63];
    out[2] = rest == 2 ? alphabet[(v >> 6) & 63] : '=';
    out[3] = '=';
    out += 4;
  }
  *a_piDstLength = (int)(out - a_pu8Dst);
  return OS_STS_SUCCESS;
}

// Accepts both alphabets but no line breaks or blanks, and the source length must be a multiple of
// four. The length is updated after every stored byte, so a return from inside the loop, at '=' or
// on an error, leaves the count of bytes decoded so far. The buffers must not overlap, as the
// destination is cleared first.
EOSSTS COsMem::ConvertFromBase64(unsigned char* a_pu8Dst, int a_iDstSize, int* a_piDstLength,
                                 const unsigned char* a_pu8Src, int a_iSrc) {
  if (!a_pu8Dst || a_iDstSize <= 0 || !a_piDstLength || !a_pu8Src || a_iSrc < 0) {
    OSLOG(OS_LOG_ERROR, "bad argument...%p %d %p %p", (void*)a_pu8Dst, a_iDstSize, (void*)a_piDstLength,
          (const void*)a_pu8Src);
    return OS_STS_FAIL;
  }
  if (a_iSrc % 4) {
    OSLOG(OS_LOG_ERROR, "a_iSrc is not a multiple of 3...%d", a_iSrc);
    return OS_STS_FAIL;
  }
  memset(a_pu8Dst, 0, (size_t)a_iDstSize);
  *a_piDstLength = 0;
  int written = 0;
  for (int group = 0; group < a_iSrc; group += 4) {
    uint32_t bits = 0;
    for (int k = 0; k < 4; k++) {
      unsigned char c = a_pu8Src[group + k];
      if (c == '=') return OS_STS_SUCCESS;  // the data ends here
      int v = Base64Value(c);
      if (v < 0) {
        OSLOG(OS_LOG_ERROR, "illegal character...Base64-%d", (int)c);
        return OS_STS_FAIL;
      }
      bits = bits << 6 | (uint32_t)v;
      // The first character brings only 6 bits, too few for a byte.
      if (k == 0) continue;
      // Characters 2, 3 and 4 of a group each complete one byte.
      if (written >= a_iDstSize) {
        OSLOG(OS_LOG_ERROR, "destination overflow...%d %d", a_iDstSize, a_iSrc);
        return OS_STS_FAIL;
      }
      // For k = 1, 2, 3 this gives 4, 2 and 0. In "TWFu", 'T' and 'W' make 0x4D6: shifting by 4
      // stores 0x4D, and the remaining 6 is kept for the next character.
      int spare = 2 * (3 - k);  // bits of the group not yet part of a byte
      a_pu8Dst[written++] = (unsigned char)(bits >> spare);
      bits &= (1u << spare) - 1;
      *a_piDstLength = written;
    }
  }
  return OS_STS_SUCCESS;
}

// Escapes every byte except ASCII letters and digits, so '-', '.', '/' and '_' also become %XX,
// and a space becomes %20. The length pointer may be null. The buffers must not overlap.
EOSSTS COsMem::ConvertToUri(unsigned char* a_pu8Dst, int a_iDstSize, int* a_piDstLength,
                            const unsigned char* a_pu8Src, int a_iSrc) {
  if (!a_pu8Dst || !a_pu8Src || a_iSrc < 0) {
    OSLOG(OS_LOG_ERROR, "bad argument...");
    return OS_STS_FAIL;
  }
  // The worst case is three characters for each byte plus a terminating zero. The test also turns
  // away a zero or negative destination size, so the memset below gets a positive count.
  if (a_iDstSize < 3LL * a_iSrc + 1) {
    OSLOG(OS_LOG_ERROR, "destination is too small...%d %d", a_iDstSize, a_iSrc);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  static const char hex[] = "0123456789ABCDEF";
  memset(a_pu8Dst, 0, (size_t)a_iDstSize);
  if (a_piDstLength) *a_piDstLength = 0;
  int n = 0;
  for (int i = 0; i < a_iSrc; i++) {
    unsigned char c = a_pu8Src[i];
    if (IsAsciiAlnum(c)) {
      a_pu8Dst[n++] = c;
    } else {
      a_pu8Dst[n++] = '%';
      a_pu8Dst[n++] = (unsigned char)hex[c >> 4];
      a_pu8Dst[n++] = (unsigned char)hex[c & 15];
    }
  }
  if (a_piDstLength) *a_piDstLength = n;
  return OS_STS_SUCCESS;
}

// Reverses %XX escapes in either hex case; a '+' stays a '+'. The buffers must not overlap,
// because the destination is cleared before the source is read.
EOSSTS COsMem::ConvertFromUri(unsigned char* a_pu8Dst, int a_iDstSize, int* a_piDstLength,
                              const unsigned char* a_pu8Src, int a_iSrc) {
  if (!a_pu8Dst || !a_pu8Src || a_iSrc < 0) {
    OSLOG(OS_LOG_ERROR, "bad argument...");
    return OS_STS_FAIL;
  }
  // Decoding never lengthens the data, so the source length is enough. With exactly that size and
  // no escapes there is no room for a terminating zero, so callers should rely on the returned
  // length.
  if (a_iDstSize < a_iSrc) {
    OSLOG(OS_LOG_ERROR, "destination is too small...%d %d", a_iDstSize, a_iSrc);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  if (a_iDstSize > 0) memset(a_pu8Dst, 0, (size_t)a_iDstSize);
  if (a_piDstLength) *a_piDstLength = 0;
  int n = 0;
  int i = 0;
  // Three bytes must remain for the look-ahead at i + 1 and i + 2 to stay inside the source. A '%'
  // without two hex digits is copied as it stands: "%41%4" gives "A%4", its last two bytes passing
  // through the tail loop.
  while (a_iSrc - i >= 3) {
    int hi = HexValue(a_pu8Src[i + 1]);
    int lo = HexValue(a_pu8Src[i + 2]);
    if (a_pu8Src[i] == '%' && hi >= 0 && lo >= 0) {
      a_pu8Dst[n++] = (unsigned char)(hi << 4 | lo);
      i += 3;
    } else {
      a_pu8Dst[n++] = a_pu8Src[i++];
    }
  }
  while (i < a_iSrc) a_pu8Dst[n++] = a_pu8Src[i++];
  if (a_piDstLength) *a_piDstLength = n;
  return OS_STS_SUCCESS;
}

// Adds up the bytes on top of the value in a_piSum and stores the unfolded total back, so a long
// buffer can be summed in pieces by passing the same variable again. A null buffer adds nothing
// and just folds the running sum.
unsigned short COsMem::Checksum32(unsigned char* a_pu8Buffer, unsigned long a_u32Length, int* a_piSum) {
  uint32_t sum = a_piSum ? (uint32_t)*a_piSum : 0;
  if (a_pu8Buffer)
    for (unsigned long i = 0; i < a_u32Length; i++) sum += a_pu8Buffer[i];
  if (a_piSum) *a_piSum = (int32_t)sum;
  // Folded as a signed number: the shifts carry the sign.
  int32_t s = (int32_t)sum;
  // The first fold can itself carry into bit 16, so a second follows: 0x0001FFFF gives 0x10000,
  // then 1. The sign matters: a sum of 0xFFFFFFFF is -1 here and folds to 0xFFFE, where an
  // unsigned fold would give 0xFFFF.
  int32_t t = (s >> 16) + (s & 0xFFFF);
  t = (t >> 16) + (t & 0xFFFF);
  return (unsigned short)t;
}

// The ones' complement Internet checksum. Words are read in the machine's own byte order, so the
// result must be stored back the same way, as a 16-bit value, without swapping. Null or empty
// input gives 0.
unsigned short COsMem::ChecksumInternet(const void* a_pvBuffer, int a_iLength) {
  if (!a_pvBuffer || a_iLength < 1) return 0;
  const unsigned char* p = (const unsigned char*)a_pvBuffer;
  // The device lists are summed whole on every write: eight bytes at a time,
  // each carry out of the top added back in, folds to the same 16-bit sum as
  // the words one by one.
  uint64_t wide = 0;
  int i = 0;
  for (; i + 8 <= a_iLength; i += 8) {
    uint64_t word;
    memcpy(&word, p + i, 8);  // in memory order
    wide += word;
    // A sum smaller than its addend means that the addition wrapped. The lost 2^64 leaves
    // remainder 1 when divided by 65535, so adding 1 keeps the folded result right.
    if (wide < word) ++wide;
  }
  // Halving the width leaves headroom in the 64-bit sum, so the few words added below cannot
  // overflow it.
  uint64_t sum = (wide >> 32) + (wide & 0xFFFFFFFF);
  for (; i + 2 <= a_iLength; i += 2) {
    uint16_t word;
    memcpy(&word, p + i, 2);
    sum += word;
  }
  if (i < a_iLength) {
    // An odd last byte is paired with a zero after it in memory, so it keeps its place in the word
    // on either byte order.
    unsigned char last[2] = {p[i], 0};
    uint16_t word;
    memcpy(&word, last, 2);
    sum += word;
  }
  while (sum >> 16) sum = (sum >> 16) + (sum & 0xFFFF);
  return (unsigned short)(~sum & 0xFFFF);
}

// Both a_lSize and the returned index count from the beginning of the buffer, not from a_lStart.
// An empty pattern, or one longer than the remaining bytes, gives -1.
long COsMem::Find(const unsigned char* a_pu8Buffer, long a_lStart, long a_lSize, const unsigned char* a_pu8Pattern,
                  long a_lPattern) {
  if (!a_pu8Buffer || !a_pu8Pattern || a_lStart < 0 || a_lStart >= a_lSize || a_lPattern <= 0 ||
      a_lPattern > a_lSize - a_lStart)
    return -1;
  for (long i = a_lStart; i <= a_lSize - a_lPattern; i++)
    if (a_pu8Buffer[i] == a_pu8Pattern[0] && memcmp(a_pu8Buffer + i, a_pu8Pattern, (size_t)a_lPattern) == 0) return i;
  return -1;
}

void COsMem::Swab(void* a_pvDst, void* a_pvSrc, int a_iCount) {
  if (!a_pvDst || !a_pvSrc || a_iCount <= 0) return;
  unsigned char* d = (unsigned char*)a_pvDst;
  const unsigned char* s = (const unsigned char*)a_pvSrc;
  int k = 0;
  for (; k + 1 < a_iCount; k += 2) {
    // Saving the first byte of the pair allows source and destination to be the same buffer. Five
    // bytes ABCDE become BADCE.
    unsigned char first = s[k];
    d[k] = s[k + 1];
    d[k + 1] = first;
  }
  if (k < a_iCount) d[k] = s[k];  // an odd last byte has no partner
}

EOSSTS COsMem::CpyBits(const void* a_pvDst, unsigned long a_u32DstSize, unsigned long a_u32DstOffset,
                       const void* a_pvSrc, unsigned long a_u32SrcSize, unsigned long a_u32SrcOffset,
                       unsigned long a_u32Count) {
  if (!a_pvDst || !a_pvSrc || !a_u32DstSize || !a_u32SrcSize || !a_u32Count ||
      !FieldFits(a_u32DstSize, a_u32DstOffset, a_u32Count) || !FieldFits(a_u32SrcSize, a_u32SrcOffset, a_u32Count)) {
    OSLOG(OS_LOG_PROGRAM, "OsMemCpyBits failed...%p %d %d %p %d %d %d", a_pvDst, (int)a_u32DstSize,
          (int)a_u32DstOffset, a_pvSrc, (int)a_u32SrcSize, (int)a_u32SrcOffset, (int)a_u32Count);
    return OS_STS_FAIL;
  }
  // The destination is written despite its const parameter type, so it must point to writable
  // memory.
  unsigned char* dst = (unsigned char*)const_cast<void*>(a_pvDst);
  const unsigned char* src = (const unsigned char*)a_pvSrc;
  // When both offsets and the count fall on byte boundaries whole bytes can be moved, and memmove
  // permits the two fields to overlap.
  if (a_u32DstOffset % 8 == 0 && a_u32SrcOffset % 8 == 0 && a_u32Count % 8 == 0) {
    memmove(dst + a_u32DstOffset / 8, src + a_u32SrcOffset / 8, a_u32Count / 8);
    return OS_STS_SUCCESS;
  }
  for (unsigned long i = 0; i < a_u32Count; i++) PutBit(dst, a_u32DstOffset + i, GetBit(src, a_u32SrcOffset + i));
  return OS_STS_SUCCESS;
}

EOSSTS COsMem::SetBits(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long a_u32Offset,
                       unsigned long a_u32Count, bool a_blValue) {
  if (!a_pvBuffer || !a_u32Size || !a_u32Count || !FieldFits(a_u32Size, a_u32Offset, a_u32Count)) {
    OSLOG(OS_LOG_PROGRAM, "OsMemCpyBits failed...%p %d %d %d %d", a_pvBuffer, (int)a_u32Size, (int)a_u32Offset,
          (int)a_u32Count, (int)a_blValue);
    return OS_STS_FAIL;
  }
  unsigned char* buf = (unsigned char*)const_cast<void*>(a_pvBuffer);
  // Only whole bytes may go through memset; a field that starts or ends inside a byte takes the
  // bit loop, which keeps the neighbouring bits.
  if (a_u32Offset % 8 == 0 && a_u32Count % 8 == 0) {
    memset(buf + a_u32Offset / 8, a_blValue ? 0xFF : 0, a_u32Count / 8);
    return OS_STS_SUCCESS;
  }
  for (unsigned long i = 0; i < a_u32Count; i++) PutBit(buf, a_u32Offset + i, a_blValue);
  return OS_STS_SUCCESS;
}

namespace {

const size_t kDisplayRow = 1023;

// One row of DisplayBits: a blank after each group of eight columns, cut at
// the row size.
class BitRow {
 public:
  BitRow() : m_text("dspbits>>> ") {}
  void Add(char a_c) {
    // The prefix counts towards the limit, so a row holds at most 900 columns. Header and data
    // rows share the prefix and spacing, so they are cut at the same column and stay aligned.
    if (m_text.size() >= kDisplayRow) return;
    m_text += a_c;
    // m_columns counts only the characters passed in, not the prefix or the blanks, so the groups
    // of eight stay regular.
    if (++m_columns % 8 == 0 && m_text.size() < kDisplayRow) m_text += ' ';
  }
  void Log() {
    if (g_poslog) g_poslog->Message(__FILE__, __LINE__, OS_LOG_ERROR, "%s", m_text.c_str());
  }

 private:
  std::string m_text;
  unsigned long m_columns = 0;
};

}  // namespace

EOSSTS COsMem::DisplayBits(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long a_u32Offset,
                           unsigned long a_u32Count, bool a_blHeader) {
  unsigned long count = a_u32Count;
  // A count of zero means everything from the offset to the end: 4 bytes with offset 10 show 22
  // bits. An offset at or past the end leaves the count at zero and fails below.
  if (a_pvBuffer && a_u32Size && count == 0 && a_u32Offset < a_u32Size * 8) count = a_u32Size * 8 - a_u32Offset;
  if (!a_pvBuffer || !a_u32Size || !count || !FieldFits(a_u32Size, a_u32Offset, count)) {
    OSLOG(OS_LOG_PROGRAM, "OsMemDisplayBits failed...%p %d %d %d", a_pvBuffer, (int)a_u32Size, (int)a_u32Offset,
          (int)a_u32Count);
    return OS_STS_FAIL;
  }
  const unsigned char* buf = (const unsigned char*)a_pvBuffer;
  if (a_blHeader) {
    const unsigned long divisors[] = {100, 10, 1};
    // The hundreds row appears only above 99 columns and the tens row only above 9. Column numbers
    // are read downwards and start at 0 at the field's first bit, not at the start of the buffer:
    // column 123 shows 1, 2, 3.
    const unsigned long shownAbove[] = {99, 9, 0};
    for (int r = 0; r < 3; r++) {
      if (count <= shownAbove[r]) continue;
      BitRow row;
      for (unsigned long i = 0; i < count; i++) row.Add((char)('0' + (i / divisors[r]) % 10));
      row.Log();
    }
    BitRow rule;
    for (unsigned long i = 0; i < count; i++) rule.Add('~');
    rule.Log();
  }
  BitRow bits;
  for (unsigned long i = 0; i < count; i++) bits.Add(GetBit(buf, a_u32Offset + i) ? '1' : '0');
  bits.Log();
  return OS_STS_SUCCESS;
}

// The scrambled form is: key, every text byte combined with the key, key,
// zero.  The key is a value that does not occur in the text, so no combined
// byte is zero and none equals the key.
void COsMem::HashString(unsigned char* a_pu8Text) {
  // Works in place and grows the text by two bytes, so the buffer must hold the string length plus
  // 3.
  if (!a_pu8Text) return;
  size_t length = strlen((const char*)a_pu8Text);
  bool present[256] = {};
  for (size_t i = 0; i < length; i++) present[a_pu8Text[i]] = true;
  int key = -1;
  for (int k = 0; k < 256 && key < 0; k++) {
    // The search starts at a value derived from the length and wraps through all 256 values,
    // skipping zero. For "AB" it starts at 0xA5 + 14 = 0xB3, which is free, and the result is B3
    // F2 F1 B3 00.
    int candidate = (int)((0xA5 + length * 7 + (size_t)k) & 0xFF);
    if (candidate && !present[candidate]) key = candidate;
  }
  if (key < 0) return;  // every byte value occurs: left as it is
  memmove(a_pu8Text + 1, a_pu8Text, length);
  a_pu8Text[0] = (unsigned char)key;
  for (size_t i = 1; i <= length; i++) a_pu8Text[i] ^= (unsigned char)key;
  a_pu8Text[length + 1] = (unsigned char)key;
  a_pu8Text[length + 2] = 0;
}

// Reads the key from the first byte and moves each decoded byte down one place, so B3 F2 F1 B3 00
// becomes "AB" followed by zeros. The text must have come from HashString, since the first byte of
// any other string would be taken for a key.
void COsMem::UnhashString(unsigned char* a_pu8Text) {
  if (!a_pu8Text || !a_pu8Text[0]) return;
  unsigned char key = a_pu8Text[0];
  size_t i = 1;
  // The closing key ends the text; the test for zero stops the loop at the terminator if no
  // closing key turns up.
  for (; a_pu8Text[i] && a_pu8Text[i] != key; i++) a_pu8Text[i - 1] = a_pu8Text[i] ^ key;
  // Give the two spare bytes back as zeros.
  a_pu8Text[i - 1] = 0;
  if (a_pu8Text[i] == key) a_pu8Text[i] = 0;
}
