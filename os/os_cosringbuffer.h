// A stream of records from one writer process to one reader process through
// a named shared-memory block.  No operation waits: "busy" (4) and "no room"
// or "no record" (14) ask the caller to try again later.
#ifndef OS_COSRINGBUFFER_H
#define OS_COSRINGBUFFER_H

#include <cstdint>

#include "os/os_types.h"

// The layout of the shared block: little-endian integers, no padding.
#pragma pack(push, 1)
struct OsRingBufferMemoryHeader {
  uint8_t u8Version;        // 1
  uint8_t u8Created;        // set to 1 by the creator
  int32_t i32Total;         // size of the whole block
  int32_t i32Free;          // free bytes of the record area
  int32_t i32Writer;        // where the next record header goes; 0 = no writer joined
  int32_t i32Reader;        // header of the record being read; 0 = no reader joined
  uint8_t u8Written;        // records written, modulo 256
  uint8_t au8Reserved[5];
  uint8_t au8User[64];      // free for both sides
};
struct OsRingBufferRecordHeader {
  int32_t i32Length;        // data bytes of the record
  int32_t i32Read;          // data bytes already read
  uint8_t au8Reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(OsRingBufferMemoryHeader) == 88, "memory header layout");
static_assert(sizeof(OsRingBufferRecordHeader) == 16, "record header layout");

class COsRingBuffer {
 public:
  COsRingBuffer();
  ~COsRingBuffer();

  // The block's name is the path of its backing file.  The creator's block
  // has room for one record of a_iSize bytes; its file goes when it closes.
  EOSSTS Create(const char* a_szName, bool a_blWriter, int a_iSize);
  EOSSTS Connect(const char* a_szName, bool a_blWriter);
  EOSSTS Write(const void* a_pvBuffer, int a_iOffset, int a_iCount, int* a_piWritten);
  EOSSTS Read(void* a_pvBuffer, int a_iOffset, int a_iCount, int* a_piRead, int* a_piLeft);
  int AvailableBytes();
  EOSSTS UserAreaWrite(const void* a_pvBytes, int a_iCount, int* a_piStored);
  EOSSTS UserAreaRead(void* a_pvBuffer, int a_iCount, int* a_piCopied);
  void Close();

  static int BufferOverhead() { return 88 + 16; }
  static int UserAreaSize() { return 64; }
  static int RoundUp(int a_iValue) { return (a_iValue + 7) & ~7; }
  // Whether the private copy of the memory header shows unread data.
  bool IsDataHeaderValid();

 private:
  EOSSTS TakeLock();
  void ReleaseLock();
  void LoadHeader();
  void StoreHeader(bool a_blWithUserArea);
  bool HeaderIsSound(int a_iMapped);
  void CopyIn(int a_iPosition, const uint8_t* a_pu8Source, int a_iCount);
  void CopyOut(int a_iPosition, uint8_t* a_pu8Target, int a_iCount);
  int Wrap(long long a_i64Position);

  uint8_t* m_pu8Memory;
  bool m_blWriter;
  uint8_t m_u8RecordsRead;
  OsRingBufferMemoryHeader m_memheader;
  OsRingBufferRecordHeader m_recheader;
  int m_iMapped;  // bytes mapped: no header value may point past them
};

#endif
