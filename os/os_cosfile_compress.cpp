// The block compressor of the package files: a piece of a file becomes a
// VSQCMP01 stream of independent blocks of at most 65,536 bytes, each coded
// with the Burrows-Wheeler transform, move-to-front and a run-length code
// (method 2) or with the run-length code alone (method 3); stored blocks
// (method 0) are read but never written.
#include <cstring>
#include <deque>
#include <vector>

#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosmem.h"

namespace {

const unsigned int kBlockSize = 65536;
const unsigned int kStreamHeaderSize = 24;
const unsigned int kBlockHeaderSize = 16;
const unsigned int kWorkKind = OS_LOG_MEM_SHARED;
const char kStreamTag[] = "VSQCMP01";

// ---------------------------------------------------------------------------
// Suffix sorting by induced sorting (SA-IS), linear in the length.  The
// rotations of a block are sorted as the suffixes of the block written
// twice: the first n bytes of suffix i of that text are rotation i, so the
// suffix order is an order of the rotations, and rotations that are equal
// over all n bytes (periodic blocks only) may come in either order, which
// changes neither the transform's bytes nor its decoding.  A cyclic
// comparison sort costs up to n bytes per comparison on long repetitions;
// this costs the same for every block.

// The scratch of one level of the recursion.  It is kept per thread and
// reused from block to block: fresh large allocations would cost a page
// fault per page on every block.
struct SortLevel {
  std::vector<unsigned char> isS;  // true for S (smaller than the suffix after it), false for L
  std::vector<int> sumL, sumS, bucket, lmsIndex, lms, sortedLms, reduced, reducedSa;
};

// A deque: growing it for a deeper level leaves the shallower levels, which
// are in use, where they are.
SortLevel& LevelAt(unsigned int a_u32Depth) {
  static thread_local std::deque<SortLevel> s_levels;
  if (s_levels.size() <= a_u32Depth) s_levels.resize(a_u32Depth + 1);
  return s_levels[a_u32Depth];
}

void Induce(const int* a_s, int a_n, SortLevel& a_level, const std::vector<int>& a_lms, int* a_sa) {
  std::fill(a_sa, a_sa + a_n, -1);
  std::vector<int>& bucket = a_level.bucket;
  bucket = a_level.sumS;
  for (int d : a_lms)
    if (d != a_n) a_sa[bucket[a_s[d]]++] = d;
  bucket = a_level.sumL;
  a_sa[bucket[a_s[a_n - 1]]++] = a_n - 1;
  const unsigned char* isS = a_level.isS.data();
  for (int i = 0; i < a_n; ++i) {
    int v = a_sa[i];
    if (v >= 1 && !isS[v - 1]) a_sa[bucket[a_s[v - 1]]++] = v - 1;
  }
  bucket = a_level.sumL;
  for (int i = a_n - 1; i >= 0; --i) {
    int v = a_sa[i];
    if (v >= 1 && isS[v - 1]) a_sa[--bucket[a_s[v - 1] + 1]] = v - 1;
  }
}

// Whether the LMS substrings starting at a and b (ending at their next LMS
// positions) are equal.
bool SameLmsSubstring(const int* a_s, int a_n, int a_a, int a_endA, int a_b, int a_endB) {
  if (a_endA - a_a != a_endB - a_b) return false;
  while (a_a < a_endA) {
    if (a_s[a_a] != a_s[a_b]) return false;
    ++a_a;
    ++a_b;
  }
  return a_a != a_n && a_s[a_a] == a_s[a_b];
}

void SuffixSort(const int* a_s, int a_n, int a_upper, int* a_sa, unsigned int a_u32Depth = 0) {
  if (a_n == 0) return;
  if (a_n == 1) {
    a_sa[0] = 0;
    return;
  }
  if (a_n == 2) {
    a_sa[0] = a_s[0] < a_s[1] ? 0 : 1;
    a_sa[1] = 1 - a_sa[0];
    return;
  }
  SortLevel& level = LevelAt(a_u32Depth);
  std::vector<unsigned char>& isS = level.isS;
  isS.assign(a_n, 0);
  for (int i = a_n - 2; i >= 0; --i) isS[i] = a_s[i] == a_s[i + 1] ? isS[i + 1] : a_s[i] < a_s[i + 1];
  // Bucket starts: L suffixes of a value come before its S suffixes.
  std::vector<int>& sumL = level.sumL;
  std::vector<int>& sumS = level.sumS;
  sumL.assign(a_upper + 1, 0);
  sumS.assign(a_upper + 1, 0);
  for (int i = 0; i < a_n; ++i) {
    if (!isS[i]) sumS[a_s[i]]++;
    else sumL[a_s[i] + 1]++;
  }
  for (int i = 0; i <= a_upper; ++i) {
    sumS[i] += sumL[i];
    if (i < a_upper) sumL[i + 1] += sumS[i];
  }
  std::vector<int>& lmsIndex = level.lmsIndex;
  std::vector<int>& lms = level.lms;
  lmsIndex.assign(a_n + 1, -1);
  lms.clear();
  for (int i = 1; i < a_n; ++i) {
    if (!isS[i - 1] && isS[i]) {
      lmsIndex[i] = (int)lms.size();
      lms.push_back(i);
    }
  }
  int m = (int)lms.size();
  Induce(a_s, a_n, level, lms, a_sa);
  if (!m) return;

  // Name the LMS substrings in their sorted order and sort them for good
  // through the reduced text.
  std::vector<int>& sortedLms = level.sortedLms;
  sortedLms.clear();
  for (int i = 0; i < a_n; ++i)
    if (lmsIndex[a_sa[i]] != -1) sortedLms.push_back(a_sa[i]);
  std::vector<int>& reduced = level.reduced;
  reduced.assign(m, 0);
  int upper = 0;
  for (int i = 1; i < m; ++i) {
    int l = sortedLms[i - 1], r = sortedLms[i];
    int endL = lmsIndex[l] + 1 < m ? lms[lmsIndex[l] + 1] : a_n;
    int endR = lmsIndex[r] + 1 < m ? lms[lmsIndex[r] + 1] : a_n;
    if (!SameLmsSubstring(a_s, a_n, l, endL, r, endR)) ++upper;
    reduced[lmsIndex[r]] = upper;
  }
  std::vector<int>& reducedSa = level.reducedSa;
  reducedSa.assign(m, 0);
  SuffixSort(reduced.data(), m, upper, reducedSa.data(), a_u32Depth + 1);
  for (int i = 0; i < m; ++i) sortedLms[i] = lms[reducedSa[i]];
  Induce(a_s, a_n, level, sortedLms, a_sa);
}

// The list of byte values of move-to-front, first position first.
struct ByteList {
  unsigned char au8[256];
  ByteList() {
    for (int i = 0; i < 256; ++i) au8[i] = (unsigned char)i;
  }
  void ToFront(unsigned int a_u32Position) {
    unsigned char value = au8[a_u32Position];
    memmove(au8 + 1, au8, a_u32Position);
    au8[0] = value;
  }
};

// ---------------------------------------------------------------------------
// Reading a stream: fields past the end of a short header read as 0.

unsigned int FieldU32(const unsigned char* a_pu8, unsigned int a_u32Have, unsigned int a_u32Offset) {
  if (a_u32Offset + 4 > a_u32Have) return 0;
  return osfile::GetU32(a_pu8 + a_u32Offset);
}

struct BlockHeader {
  unsigned int u32Method;
  unsigned int u32Index;
  unsigned int u32Length;
  unsigned int u32Packed;
};

// Decodes one method 2 or 3 block into the output; false for a corrupt one.
bool DecodeBlock(const BlockHeader& a_header, const unsigned char* a_pu8Data, unsigned char* a_pu8Output,
                 unsigned int a_u32Room, unsigned char* a_pu8Work) {
  if (a_header.u32Length == 0 || a_header.u32Length > kBlockSize || a_header.u32Length > a_u32Room) {
    FILELOG(OS_LOG_ERROR, "PackBits failed: error unpacking...");
    return false;
  }
  unsigned int unpacked = 0;
  // The run-length code may not produce more than the block holds.
  if (COsFileImpl::UnpackBits(a_pu8Output, a_header.u32Length, a_pu8Data, a_header.u32Packed, &unpacked) !=
      OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "PackBits failed...");
    return false;
  }
  if (unpacked != a_header.u32Length) {
    FILELOG(OS_LOG_ERROR, "PackBits failed: error unpacking...");
    return false;
  }
  if (a_header.u32Method == OS_FILECOMPRESSION_RLE) return true;
  if (COsFileImpl::UnmoveToFront(a_pu8Work, kBlockSize, a_pu8Output, unpacked) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "UnmoveToFront failed...");
    return false;
  }
  if (COsFileImpl::BWTUntransform(a_pu8Output, a_header.u32Length, a_pu8Work, unpacked, a_header.u32Index) !=
      OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "BWTUntransform failed...");
    return false;
  }
  return true;
}

// Every transform first checks that its whole output fits.
bool OutputFits(unsigned int a_u32OutputSize, unsigned int a_u32Length) {
  if (a_u32OutputSize >= a_u32Length) return true;
  FILELOG(OS_LOG_PROGRAM, "Output buffer is too small...");
  return false;
}

// Codes one block at the data position; the packed length on success.
EOSSTS CodeBlock(unsigned char* a_pu8Data, unsigned int a_u32Room, const unsigned char* a_pu8Block,
                 unsigned int a_u32Length, EOSFILECOMPRESSION a_eMethod, unsigned char* a_pu8Work,
                 unsigned int* a_pu32WorkCount, unsigned int** a_ppu32Template, unsigned int** a_ppu32Sort,
                 unsigned int* a_pu32Index, unsigned int* a_pu32Packed) {
  *a_pu32Index = 0;
  if (a_eMethod == OS_FILECOMPRESSION_RLE) {
    if (COsFileImpl::PackBits(a_pu8Data, a_u32Room, a_pu8Block, a_u32Length, a_pu32Packed) != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "PackBits failed...");
      return OS_STS_FAIL;
    }
    return OS_STS_SUCCESS;
  }
  if (a_eMethod != OS_FILECOMPRESSION_BWT) {
    FILELOG(OS_LOG_PROGRAM, "Looks like we need to add a new compression handler...");
    return OS_STS_FAIL;
  }
  // The output at the data position is scratch space for the transform.
  if (COsFileImpl::BWTTransform(a_pu8Data, a_u32Room, a_pu8Block, a_u32Length, a_pu32Index, a_pu32WorkCount,
                                a_ppu32Template, a_ppu32Sort) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "BWTTransform failed...");
    return OS_STS_FAIL;
  }
  if (COsFileImpl::MoveToFront(a_pu8Work, kBlockSize, a_pu8Data, a_u32Length) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "MoveToFront failed...");
    return OS_STS_FAIL;
  }
  if (COsFileImpl::PackBits(a_pu8Data, a_u32Room, a_pu8Work, a_u32Length, a_pu32Packed) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "PackBits failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// Takes the reported share of a finished block and tells the callback.
EOSSTS ReportBlock(unsigned int a_u32Length, OsFilePackageCallback a_pfnCallback, OsFilePackageProgress* a_pprogress,
                   unsigned long* a_pu64ToReport) {
  if (!a_pfnCallback) return OS_STS_SUCCESS;
  unsigned long share = 0;
  if (a_pu64ToReport) {
    share = a_u32Length < *a_pu64ToReport ? a_u32Length : *a_pu64ToReport;
    *a_pu64ToReport -= share;
  }
  if (a_pprogress) a_pprogress->u64BytesDone += share;
  return a_pfnCallback(a_pprogress);
}

}  // namespace

// ---------------------------------------------------------------------------
// Streams

EOSSTS COsFileImpl::CompressChunk(unsigned char* a_pu8Output, unsigned int* a_pu32OutputLength,
                                  const unsigned char* a_pu8Input, unsigned int a_u32InputLength,
                                  EOSFILECOMPRESSION a_eMethod, unsigned char* a_pu8Work,
                                  unsigned int* a_pu32WorkCount, unsigned int** a_ppu32Template,
                                  unsigned int** a_ppu32Sort, OsFilePackageCallback a_pfnCallback,
                                  OsFilePackageProgress* a_pprogress, unsigned long* a_pu64ToReport) {
  if (a_u32InputLength == 0 || !a_pu8Output || !a_pu32OutputLength || !a_pu8Input || !a_pu8Work) {
    FILELOG(OS_LOG_PROGRAM, "Programmer goofed...");
    return OS_STS_FAIL;
  }
  const unsigned long capacity = *a_pu32OutputLength;
  unsigned long dataPos = kStreamHeaderSize + kBlockHeaderSize;
  for (unsigned int offset = 0; offset < a_u32InputLength; offset += kBlockSize) {
    unsigned int length = a_u32InputLength - offset < kBlockSize ? a_u32InputLength - offset : kBlockSize;
    // Room for the block's data and the 16 zero bytes after it.
    if (dataPos + kBlockHeaderSize > capacity) {
      FILELOG(OS_LOG_PROGRAM, "Output buffer is too small...");
      return OS_STS_FAIL;
    }
    unsigned int room = (unsigned int)(capacity - dataPos - kBlockHeaderSize);
    unsigned int index = 0, packed = 0;
    EOSSTS sts = CodeBlock(a_pu8Output + dataPos, room, a_pu8Input + offset, length, a_eMethod, a_pu8Work,
                           a_pu32WorkCount, a_ppu32Template, a_ppu32Sort, &index, &packed);
    if (sts != OS_STS_SUCCESS) return sts;
    if (offset == 0) {
      memcpy(a_pu8Output, kStreamTag, 8);
      osfile::PutU32(a_pu8Output + 8, kStreamHeaderSize);
      osfile::PutU32(a_pu8Output + 12, kBlockHeaderSize);
      osfile::PutU64(a_pu8Output + 16, a_u32InputLength);
    }
    unsigned char* header = a_pu8Output + dataPos - kBlockHeaderSize;
    osfile::PutU32(header, (unsigned int)a_eMethod);
    osfile::PutU32(header + 4, index);
    osfile::PutU32(header + 8, length);
    osfile::PutU32(header + 12, packed);
    memset(a_pu8Output + dataPos + packed, 0, kBlockHeaderSize);
    dataPos += packed;
    sts = ReportBlock(length, a_pfnCallback, a_pprogress, a_pu64ToReport);
    if (sts != OS_STS_SUCCESS) {
      FILELOGDBG(OS_LOG_INFO, "Cancel requested...");
      *a_pu32OutputLength = (unsigned int)dataPos;
      return sts;
    }
    dataPos += kBlockHeaderSize;
  }
  *a_pu32OutputLength = (unsigned int)(dataPos - kBlockHeaderSize);
  return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::Decompress(unsigned char* a_pu8Output, unsigned int* a_pu32OutputLength,
                               const unsigned char* a_pu8Input, unsigned int a_u32InputLength,
                               unsigned char* a_pu8Work) {
  if (a_u32InputLength == 0 || !a_pu8Output || !a_pu32OutputLength || !a_pu8Input || !a_pu8Work) {
    FILELOG(OS_LOG_PROGRAM, "Programmer goofed...");
    return OS_STS_FAIL;
  }
  const unsigned int capacity = *a_pu32OutputLength;
  *a_pu32OutputLength = 0;
  if (a_u32InputLength < 8 || memcmp(a_pu8Input, kStreamTag, 8) != 0) {
    FILELOG(OS_LOG_ERROR, "Not a compression file...");
    return OS_STS_FAIL;
  }
  unsigned int headerSize = FieldU32(a_pu8Input, a_u32InputLength, 8);
  unsigned int have = headerSize < kStreamHeaderSize ? headerSize : kStreamHeaderSize;
  if (have > a_u32InputLength) have = a_u32InputLength;
  unsigned int blockHeaderSize = FieldU32(a_pu8Input, have, 12);
  unsigned long long original = have >= 24 ? osfile::GetU64(a_pu8Input + 16) : 0;
  if (original == 0) return OS_STS_SUCCESS;

  unsigned long long pos = headerSize;
  unsigned int produced = 0;
  while (pos < a_u32InputLength) {
    unsigned long long left = a_u32InputLength - pos;
    unsigned int take = blockHeaderSize < kBlockHeaderSize ? blockHeaderSize : kBlockHeaderSize;
    if (take > left) take = (unsigned int)left;
    const unsigned char* raw = a_pu8Input + pos;
    BlockHeader header = {FieldU32(raw, take, 0), FieldU32(raw, take, 4), FieldU32(raw, take, 8),
                          FieldU32(raw, take, 12)};
    unsigned long long dataPos = pos + blockHeaderSize;
    // The data must lie inside the input, and every block must move on, so
    // a damaged stream can neither read past its end nor loop.
    if (dataPos > a_u32InputLength || header.u32Packed > a_u32InputLength - dataPos ||
        dataPos + header.u32Packed <= pos) {
      FILELOG(OS_LOG_ERROR, "Error reading chunk...");
      return OS_STS_FAIL;
    }
    const unsigned char* data = a_pu8Input + dataPos;
    unsigned int room = capacity - produced;
    unsigned int length = header.u32Length;
    switch (header.u32Method) {
      case 0:
        length = header.u32Packed;
        if (length > room) {
          FILELOG(OS_LOG_ERROR, "Error reading chunk...");
          return OS_STS_FAIL;
        }
        memcpy(a_pu8Output + produced, data, length);
        break;
      case OS_FILECOMPRESSION_BWT:
      case OS_FILECOMPRESSION_RLE:
        if (!DecodeBlock(header, data, a_pu8Output + produced, room, a_pu8Work)) return OS_STS_FAIL;
        break;
      default:
        FILELOG(OS_LOG_PROGRAM, "Looks like we need to add a new decompression handler...%d", (int)header.u32Method);
        return OS_STS_FAIL;
    }
    produced += length;
    pos = dataPos + header.u32Packed;
  }
  *a_pu32OutputLength = produced;
  return OS_STS_SUCCESS;
}

void COsFileImpl::FreeWorkArrays(unsigned int** a_ppu32Template, unsigned int** a_ppu32Sort) {
  for (unsigned int** pp : {a_ppu32Template, a_ppu32Sort}) {
    if (pp && *pp) {
      if (g_posmem) g_posmem->Free(*pp, __FILE__, __LINE__, kWorkKind);
      *pp = nullptr;
    }
  }
}

// ---------------------------------------------------------------------------
// Transforms

// The work arrays of a file: the block written twice and the order of its
// suffixes (2n entries each), made for the first block, which is the
// file's largest.
EOSSTS COsFileImpl::BWTTransform(unsigned char* a_pu8Output, unsigned int a_u32OutputSize,
                                 const unsigned char* a_pu8Input, unsigned int a_u32Length,
                                 unsigned int* a_pu32Index, unsigned int* a_pu32WorkCount,
                                 unsigned int** a_ppu32Template, unsigned int** a_ppu32Sort) {
  if (a_u32OutputSize < a_u32Length) {
    FILELOG(OS_LOG_PROGRAM, "a_szOutput buffer is too small...");
    return OS_STS_FAIL;
  }
  const unsigned int n = a_u32Length;
  if (n == 0) {
    *a_pu32Index = 0;
    return OS_STS_SUCCESS;
  }
  if (n == 1) {
    a_pu8Output[0] = a_pu8Input[0];
    *a_pu32Index = 1;
    return OS_STS_SUCCESS;
  }
  if (n > kBlockSize || !a_pu32WorkCount || !a_ppu32Template || !a_ppu32Sort) {
    FILELOG(OS_LOG_PROGRAM, "Programmer goofed...");
    return OS_STS_FAIL;
  }
  if (!*a_ppu32Template || !*a_ppu32Sort || n > *a_pu32WorkCount) {
    FreeWorkArrays(a_ppu32Template, a_ppu32Sort);
    *a_pu32WorkCount = n;
    if (g_posmem) {
      *a_ppu32Template = (unsigned int*)g_posmem->Alloc(8UL * (n + 1), __FILE__, __LINE__, kWorkKind);
      *a_ppu32Sort = (unsigned int*)g_posmem->Alloc(8UL * (n + 1), __FILE__, __LINE__, kWorkKind);
    }
    if (!*a_ppu32Template || !*a_ppu32Sort) {
      FILELOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
      FreeWorkArrays(a_ppu32Template, a_ppu32Sort);
      return OS_STS_FAIL;
    }
  }
  int* twice = reinterpret_cast<int*>(*a_ppu32Template);
  for (unsigned int i = 0; i < n; ++i) twice[i] = twice[i + n] = a_pu8Input[i];
  int* order = reinterpret_cast<int*>(*a_ppu32Sort);
  SuffixSort(twice, (int)(2 * n), 255, order);
  // The rotation starts keep their order, packed to the front in place.
  unsigned int* starts = *a_ppu32Sort;
  unsigned int k = 0;
  for (unsigned int i = 0; i < 2 * n; ++i)
    if ((unsigned int)order[i] < n) starts[k++] = (unsigned int)order[i];
  for (k = 0; k < n; ++k) {
    unsigned int s = starts[k];
    a_pu8Output[k] = a_pu8Input[(s + n - 1) % n];
    if (s == 0) *a_pu32Index = k;
  }
  return OS_STS_SUCCESS;
}

// Decodes through the successor vector: row k of the sorted rotations
// starts with the k-th byte of the sorted last column, and the row that
// follows it in the text is the one whose last byte is that same
// occurrence; equal bytes keep their order.
EOSSTS COsFileImpl::BWTUntransform(unsigned char* a_pu8Output, unsigned int a_u32OutputSize,
                                   const unsigned char* a_pu8Input, unsigned int a_u32Length,
                                   unsigned int a_u32Index) {
  const unsigned int n = a_u32Length;
  if (!OutputFits(a_u32OutputSize, n)) return OS_STS_FAIL;
  if (n == 0) return OS_STS_SUCCESS;
  if (a_u32Index > n) return OS_STS_FAIL;
  std::vector<unsigned int> next(n + 1, 0);
  unsigned int start[256] = {};
  for (unsigned int i = 0; i < n; ++i) start[a_pu8Input[i]]++;
  for (unsigned int c = 0, sum = 0; c < 256; ++c) {
    unsigned int count = start[c];
    start[c] = sum;
    sum += count;
  }
  for (unsigned int j = 0; j < n; ++j) next[start[a_pu8Input[j]]++] = j;
  unsigned int j = next[a_u32Index];
  for (unsigned int i = 0; i < n; ++i) {
    a_pu8Output[i] = a_pu8Input[j];
    j = next[j];
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::MoveToFront(unsigned char* a_pu8Output, unsigned int a_u32OutputSize,
                                const unsigned char* a_pu8Input, unsigned int a_u32Length) {
  if (!OutputFits(a_u32OutputSize, a_u32Length)) return OS_STS_FAIL;
  ByteList list;
  for (unsigned int i = 0; i < a_u32Length; ++i) {
    const void* found = memchr(list.au8, a_pu8Input[i], sizeof list.au8);
    unsigned int position = (unsigned int)(static_cast<const unsigned char*>(found) - list.au8);
    a_pu8Output[i] = (unsigned char)position;
    if (position) list.ToFront(position);
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::UnmoveToFront(unsigned char* a_pu8Output, unsigned int a_u32OutputSize,
                                  const unsigned char* a_pu8Input, unsigned int a_u32Length) {
  if (!OutputFits(a_u32OutputSize, a_u32Length)) return OS_STS_FAIL;
  ByteList list;
  for (unsigned int i = 0; i < a_u32Length; ++i) {
    unsigned int position = a_pu8Input[i];
    a_pu8Output[i] = list.au8[position];
    if (position) list.ToFront(position);
  }
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The run-length code: control bytes 1 to 127 lead that many literal bytes,
// 129 to 255 lead one byte repeated (control - 128) times.

namespace {

// The coder's output with its capacity; a write past it sets the overflow
// mark and is dropped.
struct PackWriter {
  unsigned char* pu8;
  unsigned int u32Size;
  unsigned int u32Pos;
  unsigned int u32Control;
  bool blOverflow;
  void Put(unsigned char a_u8) {
    if (u32Pos >= u32Size) {
      blOverflow = true;
      return;
    }
    pu8[u32Pos++] = a_u8;
  }
  void NewControl() {
    u32Control = u32Pos;
    Put(0);
  }
  unsigned char& Control() { return pu8[u32Control]; }
};

// A repeat group from position i; returns where coding goes on.  The byte
// there is the group's byte again, coded anew: the written form depends on
// it.
unsigned int PackRun(PackWriter& a_w, const unsigned char* a_pu8Input, unsigned int a_u32Length, unsigned int a_i) {
  if (a_w.Control() != 0) a_w.NewControl();
  if (a_w.blOverflow) return a_u32Length;
  a_w.Control() = 129;
  a_w.Put(a_pu8Input[a_i]);
  unsigned int k = a_i + 2;
  for (;;) {
    if (a_w.blOverflow) return a_u32Length;
    a_w.Control()++;
    if (a_w.Control() == 255 || k == a_u32Length - 1 || a_pu8Input[k] != a_pu8Input[k + 1]) break;
    ++k;
  }
  a_w.NewControl();
  return k;
}

}  // namespace

EOSSTS COsFileImpl::PackBits(unsigned char* a_pu8Output, unsigned int a_u32OutputSize, const unsigned char* a_pu8Input,
                             unsigned int a_u32Length, unsigned int* a_pu32OutputLength) {
  if (a_pu32OutputLength) *a_pu32OutputLength = 0;
  if (a_u32Length == 0) return OS_STS_SUCCESS;
  PackWriter w = {a_pu8Output, a_u32OutputSize, 0, 0, false};
  w.NewControl();
  unsigned int i = 0;
  while (i < a_u32Length && !w.blOverflow) {
    if (a_u32Length - i >= 3 && a_pu8Input[i] == a_pu8Input[i + 1] && a_pu8Input[i] == a_pu8Input[i + 2]) {
      i = PackRun(w, a_pu8Input, a_u32Length, i);
      continue;
    }
    w.Put(a_pu8Input[i++]);
    if (w.blOverflow) break;
    if (++w.Control() == 127) w.NewControl();
  }
  if (w.blOverflow) {
    FILELOG(OS_LOG_PROGRAM, "Output buffer is too small...");
    return OS_STS_FAIL;
  }
  unsigned int length = w.u32Pos;
  if (w.Control() == 0) --length;
  if (a_pu32OutputLength) *a_pu32OutputLength = length;
  return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::UnpackBits(unsigned char* a_pu8Output, unsigned int a_u32OutputSize,
                               const unsigned char* a_pu8Input, unsigned int a_u32Length,
                               unsigned int* a_pu32OutputLength) {
  if (a_pu32OutputLength) *a_pu32OutputLength = 0;
  unsigned int out = 0;
  unsigned int i = 0;
  while (i + 1 < a_u32Length) {
    unsigned int control = a_pu8Input[i++];
    if (control == 0) continue;
    unsigned int count = control < 128 ? control : control - 128;
    if (count > a_u32OutputSize - out) return OS_STS_FAIL;
    if (control < 128) {
      // A literal group cut off by the end of the input is damage.
      if (count > a_u32Length - i) return OS_STS_FAIL;
      memcpy(a_pu8Output + out, a_pu8Input + i, count);
      i += count;
    } else {
      memset(a_pu8Output + out, a_pu8Input[i++], count);
    }
    out += count;
  }
  if (a_pu32OutputLength) *a_pu32OutputLength = out;
  return OS_STS_SUCCESS;
}
