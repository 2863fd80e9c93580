// The scan history file's vocabulary, shared by its writer and its reader:
// item tags, the global block at the head of every file, the packed times,
// the counter widths and the fixed sizes that bound what a reader accepts.
//
// A history file is a run of items, each a one-byte tag and its value,
// little-endian throughout.  It only grows: records are appended, and only
// the last snapshot location, the application table and the stored driver
// version are rewritten in place.
#ifndef DEV_HISTORYFORMAT_H
#define DEV_HISTORYFORMAT_H

#include <cstddef>
#include <cstdint>
#include <string>

struct OsTimeRecord;

namespace devhistory {

// Tags of the global block.
const unsigned char kTagSerialNumber = '0';
const unsigned char kTagModel = '1';
const unsigned char kTagLastSnapshot = '2';
const unsigned char kTagApplications = '3';
const unsigned char kTagLastVersion = '4';
// Tags of a header, written for a new file and after a driver update.
const unsigned char kTagHeaderVersion = 'a';
const unsigned char kTagHeaderDriverVersion = 'b';
const unsigned char kTagLexicon = 'c';
const unsigned char kTagAttributes = 'd';
const unsigned char kTagStatuses = 'e';
// Tags of a job's record.
const unsigned char kTagTimeFirst = 'A';  // 'A' .. 'F': 1 .. 6 end-time bytes
const unsigned char kTagTimeLast = 'F';
const unsigned char kTagApplicationName = 'G';
const unsigned char kTagApplicationSlotFirst = 'H';  // 'H' .. 'M': slot 0 .. 5
const unsigned char kTagApplicationSlotLast = 'M';
const unsigned char kTagImages = 'N';       // 'N', 'O', 'P': u8, u16, u32
const unsigned char kTagSheets = 'Q';       // 'Q', 'R', 'S'
const unsigned char kTagMultifeeds = 'T';   // 'T', 'U', 'V'
const unsigned char kTagStatus = 'W';
const unsigned char kTagSnapshot = 'X';     // 'X', 'Y', 'Z': u8, u16, u32 length
const unsigned char kTagSameSnapshot = 'z';

const size_t kNameSize = 32;               // serial number, model, one application slot
const int kApplicationSlots = 6;
const size_t kApplicationTableSize = kNameSize * kApplicationSlots;
const size_t kTimeSize = 6;
const size_t kSnapshotMax = 2048;           // the largest settings snapshot
const int kStatusSlots = 64;                // status names a reader keeps
const size_t kStatusNameSize = 64;
const unsigned int kHighestId = 314;        // the settings a snapshot may hold
const unsigned int kIdSlots = 512;          // every id a snapshot can name (255 + 255)
const unsigned short kHeaderVersion = 1;

// Offsets of the global block's values, and its size.
const size_t kOffsetSerialNumber = 1;
const size_t kOffsetModel = 34;
const size_t kOffsetLastSnapshot = 67;
const size_t kOffsetApplications = 76;
const size_t kOffsetLastVersion = 269;
const size_t kGlobalBlockSize = 273;

// Flag bits of a snapshot's first byte.
const unsigned char kSnapshotSidesShared = 0x01;
const unsigned char kSnapshotHasSorter = 0x02;
// Attribute byte of a setting: container type, one-byte range, camera bins.
const unsigned char kAttributeTypeMask = 0x03;
const unsigned char kAttributeByteRange = 0x08;
const unsigned char kAttributeBitonalFront = 0x10;
const unsigned char kAttributeBitonalRear = 0x20;
const unsigned char kAttributeColorFront = 0x40;
const unsigned char kAttributeColorRear = 0x80;
const unsigned char kAttributeCameraMask = 0xF0;
// The single byte that stands for one enum value shared by all four bins.
const unsigned char kSnapshotSharedValue = 0x80;
// The packing dictionary of the sorter configuration: the sorter's string
// list, ended by the empty word the packer looks for.
std::string SorterDictionary();

// A dotted version text as one number: major * 1,000,000 + minor * 10,000
// (+ third * 100 + fourth); "9.0" gives 9,000,000.
uint32_t VersionNumber(const char* a_szVersion);

// The six time bytes (year - 1900, month, day, hour, minute, second), and
// back; a year outside 1900..2155 is held at the nearest end.
void PackTime(const OsTimeRecord& a_ostimerecord, unsigned char a_au8Time[kTimeSize]);
void UnpackTime(const unsigned char a_au8Time[kTimeSize], OsTimeRecord* a_postimerecord);
// How many trailing bytes of the end time a record stores: 6 minus the
// leading bytes it shares with the start, at least one.
size_t EndTimeBytes(const unsigned char a_au8Start[kTimeSize], const unsigned char a_au8End[kTimeSize]);

// The tag of a counter of the family ('N', 'Q' or 'T') for the value, and
// the bytes that follow it; 0 bytes for a zero count, which is not stored.
size_t CounterWidth(uint32_t a_u32Value);

// Little-endian values appended to a byte string.
void PutU8(std::string* a_pbytes, uint32_t a_u32Value);
void PutU16(std::string* a_pbytes, uint32_t a_u32Value);
void PutU32(std::string* a_pbytes, uint32_t a_u32Value);
void PutValue(std::string* a_pbytes, uint32_t a_u32Value, size_t a_u32Width);
uint32_t GetValue(const unsigned char* a_pu8, size_t a_u32Width);

// The status table text: every device status from 0 to 32 with its name.
std::string StatusTableText();

}  // namespace devhistory

#endif
