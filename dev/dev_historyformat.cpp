// The scan history file's shared pieces: version numbers, packed times,
// counter widths, little-endian values and the status table text.
#include "dev/dev_historyformat.h"

#include <cstdio>
#include <cstdlib>

#include "db/db_cdbsorter.h"
#include "dev/dev_status.h"
#include "os/os_costime.h"

namespace devhistory {

// Building a string from a C text stops at its first NUL, so the zero bytes that end the list are
// appended explicitly and count in its size.
std::string SorterDictionary() { return std::string(CDbSorter::GetStringList()) + std::string(2, '\0'); }

// Reads up to four parts and stops at the first that has no digits or no dot after it: "2.5.3"
// gives 2,000,000 + 50,000 + 300 = 2,050,300. Null or empty text gives 0. The parts after the
// first must stay below 100 for the numbers to sort as the versions do.
uint32_t VersionNumber(const char* a_szVersion) {
  static const uint32_t kWeights[] = {1000000, 10000, 100, 1};
  uint32_t number = 0;
  const char* p = a_szVersion ? a_szVersion : "";
  for (uint32_t weight : kWeights) {
    char* end = nullptr;
    unsigned long part = strtoul(p, &end, 10);
    if (end == p) break;
    number += (uint32_t)part * weight;
    if (*end != '.') break;
    p = end + 1;
  }
  return number;
}

void PackTime(const OsTimeRecord& a_ostimerecord, unsigned char a_au8Time[kTimeSize]) {
  int year = (int)a_ostimerecord.u16Year - 1900;
  a_au8Time[0] = (unsigned char)(year < 0 ? 0 : year > 255 ? 255 : year);
  a_au8Time[1] = (unsigned char)a_ostimerecord.u16Month;
  a_au8Time[2] = (unsigned char)a_ostimerecord.u16Day;
  a_au8Time[3] = (unsigned char)a_ostimerecord.u16Hour;
  a_au8Time[4] = (unsigned char)a_ostimerecord.u16Minute;
  a_au8Time[5] = (unsigned char)a_ostimerecord.u16Second;
}

void UnpackTime(const unsigned char a_au8Time[kTimeSize], OsTimeRecord* a_postimerecord) {
  *a_postimerecord = OsTimeRecord();
  a_postimerecord->u16Year = (unsigned short)(1900 + a_au8Time[0]);
  a_postimerecord->u16Month = a_au8Time[1];
  a_postimerecord->u16Day = a_au8Time[2];
  a_postimerecord->u16Hour = a_au8Time[3];
  a_postimerecord->u16Minute = a_au8Time[4];
  a_postimerecord->u16Second = a_au8Time[5];
}

size_t EndTimeBytes(const unsigned char a_au8Start[kTimeSize], const unsigned char a_au8End[kTimeSize]) {
  // The count stops at five, so equal times still store one byte and the tag stays within 'A' to
  // 'F'. Times that first differ in the minute share four bytes and store two.
  size_t shared = 0;
  while (shared < kTimeSize - 1 && a_au8Start[shared] == a_au8End[shared]) shared++;
  return kTimeSize - shared;
}

// There is no width of three, since a counter family has just three tags: 300 takes two bytes,
// 65,536 takes four.
size_t CounterWidth(uint32_t a_u32Value) {
  if (a_u32Value == 0) return 0;
  if (a_u32Value < 0x100) return 1;
  if (a_u32Value < 0x10000) return 2;
  return 4;
}

void PutU8(std::string* a_pbytes, uint32_t a_u32Value) { a_pbytes->push_back((char)(a_u32Value & 0xFF)); }

void PutU16(std::string* a_pbytes, uint32_t a_u32Value) {
  PutU8(a_pbytes, a_u32Value);
  PutU8(a_pbytes, a_u32Value >> 8);
}

void PutU32(std::string* a_pbytes, uint32_t a_u32Value) {
  PutU16(a_pbytes, a_u32Value);
  PutU16(a_pbytes, a_u32Value >> 16);
}

// The low byte goes first: 300 in two bytes is 0x2C, 0x01. The width must not exceed 4, as a shift
// by 32 or more is undefined.
void PutValue(std::string* a_pbytes, uint32_t a_u32Value, size_t a_u32Width) {
  for (size_t i = 0; i < a_u32Width; i++) PutU8(a_pbytes, a_u32Value >> (8 * i));
}

uint32_t GetValue(const unsigned char* a_pu8, size_t a_u32Width) {
  uint32_t value = 0;
  // The cast comes before the shift so that a top byte of 0x80 or more does not run into the sign
  // of an int.
  for (size_t i = 0; i < a_u32Width; i++) value |= (uint32_t)a_pu8[i] << (8 * i);
  return value;
}

std::string StatusTableText() {
  std::string text = "<edevsts>";
  char item[128];
  for (unsigned int value = 0; value <= DEV_STS_LAST; value++) {
    // The number comes first and the name second, the order in which the reader's ReadPairs hands
    // them on.
    snprintf(item, sizeof item, "<i><i>%d</i><t>%s</t></i>", (int)value, DevStatusName((EDEVSTS)value));
    text += item;
  }
  return text + "</edevsts>";
}

}  // namespace devhistory
