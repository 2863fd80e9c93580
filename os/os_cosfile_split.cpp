// The split stream VSQSPL01: one file's content as pieces of up to 32 MiB,
// each a VSQCMP01 stream of the block compressor.  Files of 0 or 1 byte are
// held as their size and byte, uncompressed.
#include <cctype>
#include <cstring>

#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

using osfile::TemporaryFile;

const unsigned long kPieceSize = 33554432;
const unsigned long kReaderSlack = 1048576;
// The run-length code grows a block by up to a third (every run of exactly
// three bytes takes four), so a coded piece needs that much room, plus the
// block headers; the reader takes pieces of the same bound.
unsigned long CodedBound(unsigned long a_u64Piece) { return a_u64Piece + a_u64Piece / 3 + kReaderSlack; }
// For a full piece this is 33554432 + 11184810 + 1048576 = 45787818 bytes, which still fits the
// unsigned int that WritePieces hands to CompressChunk as the capacity.
const unsigned long kCodedSize = CodedBound(kPieceSize);
// Tag 8, header size 4, length field size 4, original size 8 and piece size 4 make 28 bytes;
// PutSplitHeader and ReadSplitHeader must agree on these offsets.
const unsigned int kSplitHeaderSize = 28;
const unsigned long kTextLimit = 134217728;
const unsigned int kBufferKind = OS_LOG_MEM_SHARED;
const char kSplitTag[] = "VSQSPL01";

unsigned char* AllocBuffer(unsigned long a_u64Size) {
  return g_posmem ? (unsigned char*)g_posmem->Alloc(a_u64Size, __FILE__, __LINE__, kBufferKind) : nullptr;
}

void FreeBuffer(unsigned char** a_ppu8) {
  if (*a_ppu8 && g_posmem) g_posmem->Free(*a_ppu8, __FILE__, __LINE__, kBufferKind);
  *a_ppu8 = nullptr;
}

// The buffers of one call, released whatever way the call ends.
struct Buffers {
  unsigned char* pu8Read = nullptr;
  unsigned char* pu8Output = nullptr;
  unsigned char* pu8Work = nullptr;
  // These two and the count start empty and go to CompressChunk by address, piece after piece, so
  // whatever it stores there is still at hand for the next piece. The reading side leaves them
  // null.
  unsigned int* pu32Template = nullptr;
  unsigned int* pu32Sort = nullptr;
  unsigned int u32WorkCount = 0;
  ~Buffers() {
    FreeBuffer(&pu8Read);
    FreeBuffer(&pu8Output);
    FreeBuffer(&pu8Work);
    COsFileImpl::FreeWorkArrays(&pu32Template, &pu32Sort);
  }
};

// A file the trace and dsp loggers write is text when its first 32 bytes
// are, from the fourth on.
EOSFILECOMPRESSION MethodFromContent(COsFile* a_posfile, unsigned long a_u64Size) {
  if (a_u64Size < 32) return OS_FILECOMPRESSION_BWT;
  unsigned char head[32];
  EOSFILECOMPRESSION method = OS_FILECOMPRESSION_BWT;
  if (!osfile::ReadExact(a_posfile, head, sizeof head)) method = OS_FILECOMPRESSION_RLE;
  // One byte that is neither printable nor white space settles the choice for
  // OS_FILECOMPRESSION_RLE; a newline or tab passes. The unsigned char array keeps the values in
  // the range that isprint and isspace accept.
  for (int i = 3; i < 32 && method == OS_FILECOMPRESSION_BWT; ++i)
    if (!isprint(head[i]) && !isspace(head[i])) method = OS_FILECOMPRESSION_RLE;
  // The sample moved the file pointer; without this, WritePieces would begin 32 bytes in and lose
  // the start of the file.
  a_posfile->SetFilePointer64(OS_FILEPOINTER_BEGIN, 0);
  return method;
}

// The automatic choice: the transform pays off on text, so only the text
// kinds of file get it.
EOSFILECOMPRESSION ChooseMethod(const char* a_szSource, COsFile* a_posfile, unsigned long a_u64Size) {
  char lower[OS_PATH_SIZE];
  COsString::SStrCpy(lower, sizeof lower, a_szSource);
  for (char* p = lower; *p; ++p) *p = (char)tolower((unsigned char)*p);
  const char* slash = strrchr(lower, '/');
  const char* name = slash ? slash + 1 : lower;
  // The search starts at the file name, so a dot in a folder does not count: /a.b/readme has no
  // extension and gets OS_FILECOMPRESSION_RLE.
  const char* extension = strrchr(name, '.');
  if (!extension) return OS_FILECOMPRESSION_RLE;
  // These logs are judged by their content before the table below is consulted, so its .log entry
  // and kTextLimit apply only to other logs.
  if (!strcmp(extension, ".log") && (strstr(name, "trace_") || strstr(name, "dsp")))
    return MethodFromContent(a_posfile, a_u64Size);
  static const char* const s_aszText[] = {".hst", ".idp", ".inf", ".ini", ".list", ".log", ".profile", ".txt", ".xml"};
  for (const char* text : s_aszText)
    if (!strcmp(extension, text)) return a_u64Size > kTextLimit ? OS_FILECOMPRESSION_RLE : OS_FILECOMPRESSION_BWT;
  return OS_FILECOMPRESSION_RLE;
}

void PutSplitHeader(unsigned char a_au8[kSplitHeaderSize], unsigned long a_u64Size, unsigned int a_u32PieceSize) {
  memcpy(a_au8, kSplitTag, 8);
  osfile::PutU32(a_au8 + 8, kSplitHeaderSize);
  osfile::PutU32(a_au8 + 12, 4);
  osfile::PutU64(a_au8 + 16, a_u64Size);
  osfile::PutU32(a_au8 + 24, a_u32PieceSize);
}

// A file of 0 or 1 byte: the header, its size and its byte.
EOSSTS WriteTiny(COsFile* a_posfileOutput, COsFile* a_posfileSource, unsigned long a_u64Size, const char* a_szSource,
                 unsigned long* a_pu64Written) {
  // Room for the header, a 4-byte size and one content byte: an empty file gives 32 bytes, a file
  // of one byte 33. The piece size is put as 0, which ReadPieces would refuse, but Decompress
  // sends sizes below 2 to ReadTiny.
  unsigned char stream[kSplitHeaderSize + 5];
  PutSplitHeader(stream, a_u64Size, 0);
  osfile::PutU32(stream + kSplitHeaderSize, (unsigned int)a_u64Size);
  if (a_u64Size == 1 && !osfile::ReadExact(a_posfileSource, stream + kSplitHeaderSize + 4, 1)) {
    FILELOG(OS_LOG_ERROR, "Read failed...<%s>", a_szSource);
    return OS_STS_FAIL;
  }
  unsigned long length = kSplitHeaderSize + 4 + a_u64Size;
  if (!osfile::WriteExact(a_posfileOutput, stream, length)) {
    FILELOG(OS_LOG_ERROR, "Write failed...<%s>", a_szSource);
    return OS_STS_FAIL;
  }
  *a_pu64Written = length;
  return OS_STS_SUCCESS;
}

// Reads, compresses and writes one piece at a time, so the buffers do not grow with the file. Each
// piece goes out as a 4-byte length and then its coded bytes. On failure a_pu64Written holds what
// was completed up to then, and output already written stays for the caller to deal with.
EOSSTS WritePieces(COsFile* a_posfileOutput, COsFile* a_posfileSource, unsigned long a_u64Size,
                   const char* a_szSource, EOSFILECOMPRESSION a_eMethod, Buffers& a_b,
                   OsFilePackageCallback a_pfnCallback, OsFilePackageProgress* a_pprogress,
                   unsigned long* a_pu64ToReport, unsigned long* a_pu64Written) {
  for (unsigned long done = 0; done < a_u64Size;) {
    // A file of 70 MiB gives pieces of 32, 32 and 6 MiB. The subtraction cannot wrap, because the
    // loop runs only while done is below the size.
    unsigned long piece = a_u64Size - done < kPieceSize ? a_u64Size - done : kPieceSize;
    if (!osfile::ReadExact(a_posfileSource, a_b.pu8Read, piece)) {
      FILELOG(OS_LOG_ERROR, "Read failed...<%s>", a_szSource);
      return OS_STS_FAIL;
    }
    // Capacity going in, coded length coming out, so it must be set again for each piece.
    unsigned int coded = (unsigned int)kCodedSize;
    EOSSTS sts = COsFileImpl::CompressChunk(a_b.pu8Output, &coded, a_b.pu8Read, (unsigned int)piece, a_eMethod,
                                            a_b.pu8Work, &a_b.u32WorkCount, &a_b.pu32Template, &a_b.pu32Sort,
                                            a_pfnCallback, a_pprogress, a_pu64ToReport);
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "Compress failed...<%s>", a_szSource);
      return sts;
    }
    // The header waits until the first piece has been compressed, so a failure in that step leaves
    // the output untouched.
    if (done == 0) {
      unsigned char header[kSplitHeaderSize];
      PutSplitHeader(header, a_u64Size, (unsigned int)kPieceSize);
      if (!osfile::WriteExact(a_posfileOutput, header, sizeof header)) {
        FILELOG(OS_LOG_ERROR, "Write failed...<%s>", a_szSource);
        return OS_STS_FAIL;
      }
      *a_pu64Written += kSplitHeaderSize;
    }
    unsigned char field[4];
    osfile::PutU32(field, coded);
    if (!osfile::WriteExact(a_posfileOutput, field, 4) || !osfile::WriteExact(a_posfileOutput, a_b.pu8Output, coded)) {
      FILELOG(OS_LOG_ERROR, "Write failed...<%s>", a_szSource);
      return OS_STS_FAIL;
    }
    *a_pu64Written += 4 + (unsigned long)coded;
    done += piece;
  }
  return OS_STS_SUCCESS;
}

// Reads from a stream that may not go past its limit.
struct LimitedInput {
  COsFile* posfile;
  unsigned long u64Limit;  // 0: none
  unsigned long u64Used;
  bool Read(void* a_pvBuffer, unsigned long a_u64Count) {
    // The count is held against the limit first so that the subtraction cannot wrap. With a limit
    // of 100 and 90 bytes used, a request for 20 fails, since 90 > 80, and one for 10 passes.
    if (u64Limit && (a_u64Count > u64Limit || u64Used > u64Limit - a_u64Count)) return false;
    if (!osfile::ReadExact(posfile, a_pvBuffer, a_u64Count)) return false;
    u64Used += a_u64Count;
    return true;
  }
  bool Skip(unsigned long a_u64Count) {
    if (u64Limit && (a_u64Count > u64Limit || u64Used > u64Limit - a_u64Count)) return false;
    if (posfile->SetFilePointer64(OS_FILEPOINTER_CURRENT, a_u64Count) != OS_STS_SUCCESS) return false;
    u64Used += a_u64Count;
    return true;
  }
};

struct SplitHeader {
  unsigned int u32HeaderSize;
  unsigned int u32FieldSize;
  unsigned long u64Original;
  unsigned int u32PieceSize;
};

EOSSTS ReadSplitHeader(LimitedInput& a_in, SplitHeader* a_pheader) {
  // Zeroed so that a header shorter than 28 bytes yields 0 for the fields it lacks: one of 24
  // bytes has no piece size, and ReadPieces rejects that 0.
  unsigned char raw[kSplitHeaderSize] = {};
  if (!a_in.Read(raw, 16)) {
    FILELOG(OS_LOG_ERROR, "Read failed...");
    return OS_STS_FAIL;
  }
  if (memcmp(raw, kSplitTag, 8) != 0) {
    FILELOG(OS_LOG_ERROR, "Not a split file...");
    return OS_STS_FAIL;
  }
  unsigned int headerSize = osfile::GetU32(raw + 8);
  unsigned int have = headerSize < kSplitHeaderSize ? headerSize : kSplitHeaderSize;
  // The first 16 bytes are in hand: read up to the header's own size, then
  // pass over what a longer header holds beyond the fields known here.
  if (have > 16 && !a_in.Read(raw + 16, have - 16)) {
    FILELOG(OS_LOG_ERROR, "Read failed...");
    return OS_STS_FAIL;
  }
  // A stated size below 16 means that some bytes already read do not belong to the header. With
  // 12, bytes 12 to 15 are cleared, the field size becomes 0 and ReadPieces refuses the stream.
  if (have < 16) memset(raw + have, 0, 16 - have);
  if (headerSize > kSplitHeaderSize && !a_in.Skip(headerSize - kSplitHeaderSize)) {
    FILELOG(OS_LOG_ERROR, "SetFilePointer64 failed...");
    return OS_STS_FAIL;
  }
  a_pheader->u32HeaderSize = headerSize;
  a_pheader->u32FieldSize = osfile::GetU32(raw + 12);
  a_pheader->u64Original = osfile::GetU64(raw + 16);
  a_pheader->u32PieceSize = osfile::GetU32(raw + 24);
  return OS_STS_SUCCESS;
}

// Adds to the shared progress before the call, so the callback sees totals that include the step
// just done. A status other than success is passed up and ends the extraction. The callback is
// also called when there is no progress record.
EOSSTS ReportRead(OsFilePackageCallback a_pfnCallback, OsFilePackageProgress* a_pprogress, unsigned int a_u32Items,
                  unsigned long a_u64Bytes, const char* a_szOutput) {
  if (!a_pfnCallback) return OS_STS_SUCCESS;
  if (a_pprogress) {
    a_pprogress->u32ItemsDone += a_u32Items;
    a_pprogress->u64BytesDone += a_u64Bytes;
  }
  EOSSTS sts = a_pfnCallback(a_pprogress);
  if (sts != OS_STS_SUCCESS) FILELOGDBG(OS_LOG_INFO, "Cancel requested...<%s>", a_szOutput);
  return sts;
}

// Reads the piece length field: at most 4 bytes of it, the rest skipped.
bool ReadPieceLength(LimitedInput& a_in, unsigned int a_u32FieldSize, unsigned int* a_pu32Length) {
  // A field narrower than 4 bytes leaves the rest of this array at 0. Of a wider one only the
  // first 4 bytes count; the others are skipped so that the next read starts at the piece's data.
  unsigned char field[4] = {};
  unsigned int take = a_u32FieldSize < 4 ? a_u32FieldSize : 4;
  if (!a_in.Read(field, take)) return false;
  if (a_u32FieldSize > 4 && !a_in.Skip(a_u32FieldSize - 4)) return false;
  *a_pu32Length = osfile::GetU32(field);
  return true;
}

EOSSTS ReadPieces(LimitedInput& a_in, COsFile* a_posfileOutput, const SplitHeader& a_header, const char* a_szOutput,
                  OsFilePackageCallback a_pfnCallback, OsFilePackageProgress* a_pprogress, Buffers& a_b) {
  // Pieces are never larger than the writer makes them: a larger size is
  // damage, and would only ask for huge buffers.
  if (a_header.u32PieceSize == 0 || a_header.u32PieceSize > kPieceSize || a_header.u32FieldSize == 0) {
    FILELOG(OS_LOG_ERROR, "Error reading chunk...");
    return OS_STS_FAIL;
  }
  // The same bound as the writer's, taken for the header's own piece size. A length above it is
  // refused below before anything is read into pu8Read.
  const unsigned long bufferSize = CodedBound(a_header.u32PieceSize);
  a_b.pu8Read = AllocBuffer(bufferSize);
  a_b.pu8Output = AllocBuffer(a_header.u32PieceSize + kReaderSlack);
  a_b.pu8Work = AllocBuffer(a_header.u32PieceSize + kReaderSlack);
  if (!a_b.pu8Read || !a_b.pu8Output || !a_b.pu8Work) {
    FILELOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  unsigned long total = 0;
  while (total < a_header.u64Original) {
    unsigned int length = 0;
    if (!ReadPieceLength(a_in, a_header.u32FieldSize, &length) || length > bufferSize ||
        !a_in.Read(a_b.pu8Read, length)) {
      FILELOG(OS_LOG_ERROR, "Error reading chunk...");
      return OS_STS_FAIL;
    }
    unsigned int decoded = (unsigned int)(a_header.u32PieceSize + kReaderSlack);
    if (length == 0 || COsFileImpl::Decompress(a_b.pu8Output, &decoded, a_b.pu8Read, length, a_b.pu8Work) !=
                           OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "Decompress failed...");
      return OS_STS_FAIL;
    }
    // Compared with what is still missing, and before the write, so the output cannot grow past
    // the stated size. With an original size of 100 and 90 done, a piece of 20 bytes is refused,
    // since 20 > 10.
    if (decoded > a_header.u64Original - total) {
      FILELOG(OS_LOG_ERROR, "Decompressed size doesn't match original size (%llu != %llu)...",
              (unsigned long long)(total + decoded), (unsigned long long)a_header.u64Original);
      return OS_STS_FAIL;
    }
    if (!osfile::WriteExact(a_posfileOutput, a_b.pu8Output, decoded)) {
      FILELOG(OS_LOG_ERROR, "Write failed...");
      return OS_STS_FAIL;
    }
    total += decoded;
    EOSSTS sts = ReportRead(a_pfnCallback, a_pprogress, 0, decoded, a_szOutput);
    if (sts != OS_STS_SUCCESS) return sts;
  }
  return ReportRead(a_pfnCallback, a_pprogress, 1, 0, a_szOutput);
}

EOSSTS ReadTiny(LimitedInput& a_in, COsFile* a_posfileOutput, const SplitHeader& a_header, const char* a_szOutput,
                OsFilePackageCallback a_pfnCallback, OsFilePackageProgress* a_pprogress) {
  unsigned char bytes[5];
  // Holds only for an original size of 0 or 1, which gives 4 or 5 bytes and fits the array;
  // Decompress checks this before the call. The size in the first 4 bytes is not used, the
  // header's counts.
  unsigned long length = 4 + a_header.u64Original;
  if (!a_in.Read(bytes, length)) {
    FILELOG(OS_LOG_ERROR, "Read failed...");
    return OS_STS_FAIL;
  }
  if (a_header.u64Original == 1 && !osfile::WriteExact(a_posfileOutput, bytes + 4, 1)) {
    FILELOG(OS_LOG_ERROR, "Write failed...");
    return OS_STS_FAIL;
  }
  return ReportRead(a_pfnCallback, a_pprogress, 1, a_header.u64Original, a_szOutput);
}

}  // namespace

EOSSTS COsFileImpl::Compress(COsFile* a_posfileOutput, unsigned long* a_pu64Written, const char* a_szSource,
                             EOSFILECOMPRESSION a_eMethod, OsFilePackageCallback a_pfnCallback,
                             OsFilePackageProgress* a_pprogress, const unsigned long* a_pu64ToReport) {
  if (a_pu64Written) *a_pu64Written = 0;
  if (!a_posfileOutput || !a_pu64Written || !a_szSource) {
    FILELOG(OS_LOG_PROGRAM, "Programmer goofed...");
    return OS_STS_BAD_ARGUMENT;
  }
  TemporaryFile source;
  if (!source.p) return OS_STS_FAIL;
  EOSSTS sts = source.p->Open(a_szSource, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ);
  if (sts != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Open failed...<%s>", a_szSource);
    return sts;
  }
  unsigned long size = 0;
  if ((sts = source.p->Size64(&size)) != OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "Size64 failed...<%s>", a_szSource);
    return sts;
  }
  // Goes by address through WritePieces to CompressChunk; what it holds after the pieces is added
  // in the final report. Without an amount from the caller it starts as the file size.
  unsigned long toReport = a_pu64ToReport ? *a_pu64ToReport : size;
  EOSFILECOMPRESSION method = a_eMethod;
  // Must come before the pieces are read: ChooseMethod may read a sample from the same open file,
  // and then rewinds it.
  if (method == OS_FILECOMPRESSION_AUTOMATIC) method = ChooseMethod(a_szSource, source.p, size);

  Buffers b;
  if (size < 2) {
    sts = WriteTiny(a_posfileOutput, source.p, size, a_szSource, a_pu64Written);
  } else {
    b.pu8Read = AllocBuffer(kPieceSize);
    b.pu8Output = AllocBuffer(kCodedSize);
    b.pu8Work = AllocBuffer(kCodedSize);
    if (!b.pu8Read || !b.pu8Output || !b.pu8Work) {
      FILELOG(OS_LOG_ERROR, "OsMemAlloc failed...");
      return OS_STS_FAIL;
    }
    sts = WritePieces(a_posfileOutput, source.p, size, a_szSource, method, b, a_pfnCallback, a_pprogress, &toReport,
                      a_pu64Written);
  }
  if (sts == OS_STS_SUCCESS && a_pfnCallback) {
    if (a_pprogress) {
      a_pprogress->u32ItemsDone += 1;
      a_pprogress->u64BytesDone += toReport;
    }
    sts = a_pfnCallback(a_pprogress);
    if (sts != OS_STS_SUCCESS) FILELOGDBG(OS_LOG_INFO, "Cancel requested...<%s>", a_szSource);
  }
  source.p->Close();
  return sts;
}

EOSSTS COsFileImpl::Decompress(const char* a_szOutput, unsigned long* a_pu64Written, COsFile* a_posfileInput,
                               unsigned long a_u64Limit, OsFilePackageCallback a_pfnCallback,
                               OsFilePackageProgress* a_pprogress) {
  if (a_pu64Written) *a_pu64Written = 0;
  if (!a_szOutput || !a_posfileInput) {
    FILELOG(OS_LOG_PROGRAM, "Programmer goofed...");
    return OS_STS_BAD_ARGUMENT;
  }
  LimitedInput in = {a_posfileInput, a_u64Limit, 0};
  SplitHeader header = {};
  TemporaryFile output;
  Buffers b;
  EOSSTS sts = ReadSplitHeader(in, &header);
  // From here on each step runs only while sts is a success, so that errors reach the close and
  // delete at the end instead of returning early.
  if (sts == OS_STS_SUCCESS && !output.p) sts = OS_STS_FAIL;
  if (sts == OS_STS_SUCCESS) {
    sts = output.p->Open(a_szOutput, OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_WRITE);
    if (sts != OS_STS_SUCCESS) FILELOG(OS_LOG_ERROR, "Open failed...<%s>", a_szOutput);
  }
  if (sts == OS_STS_SUCCESS) {
    if (header.u64Original < 2) sts = ReadTiny(in, output.p, header, a_szOutput, a_pfnCallback, a_pprogress);
    else sts = ReadPieces(in, output.p, header, a_szOutput, a_pfnCallback, a_pprogress, b);
  }
  if (output.p) output.p->Close();
  if (sts != OS_STS_SUCCESS) {
    COsFile::Delete(a_szOutput, OS_FILETYPE_FILE, false, false);
    return sts;
  }
  // ReadPieces ends with success only when the decoded total equals this size, so it is also the
  // count of bytes written.
  if (a_pu64Written) *a_pu64Written = header.u64Original;
  return OS_STS_SUCCESS;
}
