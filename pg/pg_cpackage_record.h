// The header table's records: where each field lies, and reading and
// writing them.  Internal to the pg_cpackage sources.
#ifndef PG_CPACKAGE_RECORD_H
#define PG_CPACKAGE_RECORD_H

#include <cstdint>
#include <cstring>

#include "pg/pg_cpackage.h"

namespace pgrecord {

// Package record (record 0).
const unsigned kModel = 0;
const unsigned kPackageType = 4;
const unsigned kPackageDescription = 8;
const unsigned kPackageVersion = 72;
// File records (1 to 127).
const unsigned kName = 0;
const unsigned kType = 64;
const unsigned kDestination = 68;
const unsigned kOffset = 72;
const unsigned kSize = 76;
const unsigned kDescription = 80;
const unsigned kVersion = 144;
const unsigned kExtra = 176;
// Widths of the text fields and of the copied bytes.
const unsigned kNameWidth = 64;
const unsigned kDescriptionWidth = 64;
const unsigned kVersionWidth = 32;
const unsigned kExtraWidth = 16;
// The bytes of a piece that some models keep in its record.
const unsigned kExtraFrom = 70;

// The process-wide table every package object shares.
uint8_t* Table();

inline uint8_t* Record(uint8_t* a_pu8Table, unsigned a_uIndex) { return a_pu8Table + PG_RECORD_SIZE * a_uIndex; }

inline uint32_t Get32(const uint8_t* a_pu8Record, unsigned a_uOffset) {
  uint32_t v;
  memcpy(&v, a_pu8Record + a_uOffset, 4);  // little-endian, as the host
  return v;
}

inline void Put32(uint8_t* a_pu8Record, unsigned a_uOffset, uint32_t a_u32Value) {
  memcpy(a_pu8Record + a_uOffset, &a_u32Value, 4);
}

// A text field, which a crafted package may leave without its terminator:
// its length within the width.
inline size_t TextLength(const uint8_t* a_pu8Record, unsigned a_uOffset, unsigned a_uWidth) {
  return strnlen((const char*)a_pu8Record + a_uOffset, a_uWidth);
}

}  // namespace pgrecord

#endif
