// The whole part of a scan history file: the items from its start up to
// the end of its last whole unit.  A writer appends a unit (a header, a
// job's record, or both) in one write, but a full disk, a power cut or a
// death inside that write can leave only its first bytes; what follows
// them is no item a reader can trust.  The writer takes such a cut away
// before it appends, so that its record never lands behind one; the
// reader reads the whole part and leaves the cut out.  Both walk the file
// by the same rules here, so that what one keeps the other reads.
//
// Units: the global block ('0' to '4'), a header (from 'a' to 'e') and a
// record (from its time item to its status and snapshot).  A unit is cut
// when one of its items runs past the end of the data, or when the data
// ends before the unit's last required item (the global block's '4', a
// header's 'e', a record's status 'W').
#ifndef DEV_HISTORYWHOLE_H
#define DEV_HISTORYWHOLE_H

#include <cstddef>
#include <cstdint>

namespace devhistory {

// The end of the item whose tag is at a_u64Offset, as a reader takes it
// (a tag it does not know carries a u32 length); false when its value
// runs past the end of the data.
bool ItemEnd(const unsigned char* a_pu8Data, size_t a_u64Size, size_t a_u64Offset, size_t* a_pu64End);

// What the whole part holds that a writer needs: its size, the last
// snapshot in it (the one a same-snapshot item repeats when read) and the
// driver version of its last whole header, where the walk met one.
struct WholePart {
  size_t u64Size;
  bool blSnapshot;
  size_t u64SnapshotOffset;  // the snapshot's bytes, after its length
  size_t u64SnapshotLength;
  bool blHeader;
  uint32_t u32HeaderVersion;
  bool blFromStart;          // the walk began at the start of the file
};
void FindWholePart(const unsigned char* a_pu8Data, size_t a_u64Size, WholePart* a_pwhole);
// The same, walked only from the end of a snapshot whose record is known
// whole (the place the global block records: it is written only after its
// record), so that a writer need not read the file from its start.  The
// data holds the file from a_u64Base on; offsets are the file's.  False,
// and nothing walked, when the place holds no snapshot item of that
// length: the file is then walked from its start.
bool FindWholePartAfter(const unsigned char* a_pu8Data, size_t a_u64Size, size_t a_u64Base, size_t a_u64SnapshotOffset,
                        size_t a_u64SnapshotLength, WholePart* a_pwhole);

}  // namespace devhistory

#endif
