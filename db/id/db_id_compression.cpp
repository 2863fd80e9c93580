/*
 * Fits the compression to the bin's image kind when a value is copied in, and offers only
 * uncompressed images when compression is forbidden. Previews are written as uncompressed whatever
 * the current value.
 */
#include "db/id/db_id_compression.h"

#include "db/id/rule/db_rule.h"

namespace {

const int kNone = DB_ID_COMPRESSION_ENUM_NONE;
const int kGroup4 = DB_ID_COMPRESSION_ENUM_GROUP4;
const int kJpeg = DB_ID_COMPRESSION_ENUM_JPEG;

}  // namespace

bool CCOMPRESSION::IsForbidden() {
  // Either condition is enough: the "false" entry, or a SaneTwainVersion of 1 or more.
  return dbrule::ConfigEnumExists("compressionallowed", "false") || dbrule::CfgNumber("SaneTwainVersion") >= 1;
}

bool CCOMPRESSION::Compare(long a_lA, long a_lB) {
  bool twins = (a_lA == kGroup4 && a_lB == kJpeg) || (a_lA == kJpeg && a_lB == kGroup4);
  // True means different: group 4 against JPEG gives false, none against JPEG gives true.
  return !(a_lA == a_lB || twins);
}

void CCOMPRESSION::Copy(long a_lValue) {
  bool color = dbrule::IsColorBin(GetBin());
  // The two swaps need opposite kinds of bin, so one can't undo the other.
  if (a_lValue == kGroup4 && color) a_lValue = kJpeg;
  if (a_lValue == kJpeg && !color) a_lValue = kGroup4;
  CopyCurrentLong((int)a_lValue);
}

EOSSTS CCOMPRESSION::FixDefault() {
  if (IsForbidden()) {
    DeleteAllDefaultItems();
    AddDefaultItem(kNone);
    SetDefaultLong(kNone);
    FixDefaultReset();
  }
  return CDbEnum::FixDefault();
}

void CCOMPRESSION::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDatabase* database = dbrule::Db();
  if (database && dbrule::Preview()) a_lValue = kNone;
  CDbEnum::MakeXml(a_lValue, a_edbdevicedata);
}
