// The whole part of a scan history file, found by one walk of its items.
#include "dev/dev_historywhole.h"

#include <cstring>

#include "dev/dev_historyformat.h"

namespace devhistory {

namespace {

const size_t kVariable = (size_t)-1;

// The value's size of a tag whose value has one, kVariable for the others.
size_t FixedSize(unsigned char a_u8Tag) {
  switch (a_u8Tag) {
    case kTagSerialNumber:
    case kTagModel: return kNameSize;
    case kTagLastSnapshot: return 8;
    case kTagApplications: return kApplicationTableSize;
    case kTagLastVersion:
    case kTagHeaderDriverVersion: return 4;
    case kTagHeaderVersion: return 2;
    case kTagStatus: return 1;
    case kTagSameSnapshot: return 0;
    default: break;
  }
  if (a_u8Tag >= kTagTimeFirst && a_u8Tag <= kTagTimeLast) return kTimeSize + (size_t)(a_u8Tag - kTagTimeFirst) + 1;
  if (a_u8Tag >= kTagApplicationSlotFirst && a_u8Tag <= kTagApplicationSlotLast) return 0;
  // The three counters, each in three widths.
  if (a_u8Tag >= kTagImages && a_u8Tag < kTagImages + 9) return (size_t)1 << ((a_u8Tag - kTagImages) % 3);
  return kVariable;
}

bool Fits(size_t a_u64Size, size_t a_u64At, size_t a_u64Count) {
  return a_u64At <= a_u64Size && a_u64Count <= a_u64Size - a_u64At;
}

bool IsSnapshotTag(unsigned char a_u8Tag) { return a_u8Tag >= kTagSnapshot && a_u8Tag < kTagSnapshot + 3; }

size_t SnapshotWidth(unsigned char a_u8Tag) { return (size_t)1 << (a_u8Tag - kTagSnapshot); }

// What one unit holds that its commit hands on.
struct Unit {
  enum Kind { kGlobal, kHeader, kRecord } ekind;
  bool blComplete;
  bool blSnapshot;
  size_t u64SnapshotOffset;
  size_t u64SnapshotLength;
  uint32_t u32Version;
};

// The item at a_u64Offset of the data, which begins at a_u64Base of the file.
void Take(const unsigned char* a_pu8Data, size_t a_u64Base, size_t a_u64Offset, Unit* a_punit) {
  const unsigned char tag = a_pu8Data[a_u64Offset];
  const unsigned char* value = a_pu8Data + a_u64Offset + 1;
  if (tag == kTagLastVersion && a_punit->ekind == Unit::kGlobal) a_punit->blComplete = true;
  if (tag == kTagStatuses && a_punit->ekind == Unit::kHeader) a_punit->blComplete = true;
  if (tag == kTagStatus && a_punit->ekind == Unit::kRecord) a_punit->blComplete = true;
  if (tag == kTagHeaderDriverVersion) a_punit->u32Version = GetValue(value, 4);
  if (IsSnapshotTag(tag)) {
    const size_t width = SnapshotWidth(tag);
    a_punit->blSnapshot = true;
    a_punit->u64SnapshotOffset = a_u64Base + a_u64Offset + 1 + width;
    a_punit->u64SnapshotLength = GetValue(value, width);
  }
}

void Commit(const Unit& a_unit, size_t a_u64End, WholePart* a_pwhole) {
  a_pwhole->u64Size = a_u64End;
  if (a_unit.blSnapshot) {
    a_pwhole->blSnapshot = true;
    a_pwhole->u64SnapshotOffset = a_unit.u64SnapshotOffset;
    a_pwhole->u64SnapshotLength = a_unit.u64SnapshotLength;
  }
  if (a_unit.ekind == Unit::kHeader && a_unit.blComplete) {
    a_pwhole->blHeader = true;
    a_pwhole->u32HeaderVersion = a_unit.u32Version;
  }
}

}  // namespace

bool ItemEnd(const unsigned char* a_pu8Data, size_t a_u64Size, size_t a_u64Offset, size_t* a_pu64End) {
  if (a_u64Offset >= a_u64Size) return false;
  const unsigned char tag = a_pu8Data[a_u64Offset];
  const size_t at = a_u64Offset + 1;
  size_t count = FixedSize(tag);
  if (count == kVariable && tag == kTagApplicationName) {
    const void* nul = memchr(a_pu8Data + at, 0, a_u64Size - at);
    if (!nul) return false;
    count = (size_t)((const unsigned char*)nul - (a_pu8Data + at)) + 1;
  } else if (count == kVariable) {
    // A snapshot's length in its tag's width; any other tag's in a u32.
    const size_t width = IsSnapshotTag(tag) ? SnapshotWidth(tag) : 4;
    if (!Fits(a_u64Size, at, width)) return false;
    count = width + GetValue(a_pu8Data + at, width);
  }
  if (!Fits(a_u64Size, at, count)) return false;
  *a_pu64End = at + count;
  return true;
}

namespace {

// The walk from a_u64Offset of the data (which begins at a_u64Base of the
// file) in the unit given, on top of what the whole part holds so far.
void Walk(const unsigned char* a_pu8Data, size_t a_u64Size, size_t a_u64Base, size_t a_u64Offset, Unit a_unit,
          WholePart* a_pwhole) {
  Unit unit = a_unit;
  size_t offset = a_u64Offset;
  while (offset < a_u64Size) {
    const unsigned char tag = a_pu8Data[offset];
    const bool record = tag >= kTagTimeFirst && tag <= kTagTimeLast;
    if (record || tag == kTagHeaderVersion) {
      // A unit that the next one follows is kept as it is, as a reader
      // takes it; only the last one can be cut.
      Commit(unit, a_u64Base + offset, a_pwhole);
      unit = {record ? Unit::kRecord : Unit::kHeader, false, false, 0, 0, 0};
    }
    size_t end = 0;
    if (!ItemEnd(a_pu8Data, a_u64Size, offset, &end)) return;
    Take(a_pu8Data, a_u64Base, offset, &unit);
    offset = end;
  }
  if (unit.blComplete) Commit(unit, a_u64Base + a_u64Size, a_pwhole);
}

// Whether the bytes before the place are a snapshot item's tag and a
// length that names the place's length.
bool IsSnapshotPlace(const unsigned char* a_pu8Data, size_t a_u64At, size_t a_u64Length) {
  for (size_t width = 1; width <= 4; width *= 2) {
    if (a_u64At < width + 1) return false;
    const unsigned char* item = a_pu8Data + a_u64At - width - 1;
    if (item[0] == kTagSnapshot + (width == 1 ? 0 : width == 2 ? 1 : 2) && GetValue(item + 1, width) == a_u64Length)
      return true;
  }
  return false;
}

}  // namespace

void FindWholePart(const unsigned char* a_pu8Data, size_t a_u64Size, WholePart* a_pwhole) {
  *a_pwhole = WholePart();
  a_pwhole->blFromStart = true;
  Walk(a_pu8Data, a_u64Size, 0, 0, {Unit::kGlobal, false, false, 0, 0, 0}, a_pwhole);
}

bool FindWholePartAfter(const unsigned char* a_pu8Data, size_t a_u64Size, size_t a_u64Base, size_t a_u64SnapshotOffset,
                        size_t a_u64SnapshotLength, WholePart* a_pwhole) {
  *a_pwhole = WholePart();
  if (a_u64SnapshotOffset < a_u64Base) return false;
  const size_t at = a_u64SnapshotOffset - a_u64Base;
  if (at > a_u64Size || a_u64SnapshotLength > a_u64Size - at || !IsSnapshotPlace(a_pu8Data, at, a_u64SnapshotLength))
    return false;
  const Unit record = {Unit::kRecord, true, true, a_u64SnapshotOffset, a_u64SnapshotLength, 0};
  Commit(record, a_u64SnapshotOffset + a_u64SnapshotLength, a_pwhole);
  Walk(a_pu8Data, a_u64Size, a_u64Base, at + a_u64SnapshotLength, record, a_pwhole);
  return true;
}

}  // namespace devhistory
