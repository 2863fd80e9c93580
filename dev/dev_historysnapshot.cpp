// The settings snapshot of a scan history record and the attribute bytes
// that describe how each setting's values are laid out in it.
#include "dev/dev_historysnapshot.h"

#include <cstdio>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbsorter.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

namespace devhistory {

namespace {

// Settings that describe the machine or its maintenance rather than how it
// scans: never part of a snapshot.
const EDBID kNeverStored[] = {
    DB_ID_CALIBRATEKEEPIMAGE, DB_ID_CALIBRATIONDIRECTORY, DB_ID_DEVICEDLL,      DB_ID_DEVICEONLINE,
    DB_ID_DIAGCLEANMODE,      DB_ID_DIAGFEEDERCLUTCH,     DB_ID_DIAGFRONTLAMPS, DB_ID_DIAGIMAGETEST,
    DB_ID_DIAGLOCKCAMERA,     DB_ID_DIAGREAREXIT,         DB_ID_DIAGREARLAMPS,  DB_ID_DIAGTRAY,
    DB_ID_FIRMWARE,           DB_ID_ZIBRO,                DB_ID_LOG,            DB_ID_LOWPOWERMODEUNIQUE,
    DB_ID_METERFIRSTSCAN,     DB_ID_METERLAMP,            DB_ID_METERLAMPFRONT, DB_ID_METERLAMPREAR,
    DB_ID_METERPAGECOUNT,     DB_ID_METERPAGECOUNTPLATEN, DB_ID_METERPOWER,     DB_ID_METERREAREXIT,
    DB_ID_METERTRANSPORT,     DB_ID_METERTRAY,            DB_ID_MINIMUMHEIGHT,  DB_ID_MINIMUMWIDTH,
    DB_ID_MULTIFEEDSOUND,     DB_ID_SERIALNUMBER,         DB_ID_TIMEDATE,       DB_ID_TIMEDATEUTC,
    DB_ID_XNATIVERESOLUTION,
};

// The camera bins in snapshot order, with their attribute bits.
struct CameraBin {
  EDBBIN edbbin;
  unsigned char u8Bit;
  bool blRear;
};
const CameraBin kCameraBins[] = {
    {DB_BIN_BITONAL_FRONT, kAttributeBitonalFront, false},
    {DB_BIN_BITONAL_REAR, kAttributeBitonalRear, true},
    {DB_BIN_COLOR_FRONT, kAttributeColorFront, false},
    {DB_BIN_COLOR_REAR, kAttributeColorRear, true},
};

bool IsNeverStored(unsigned int a_u32Id) {
  for (EDBID id : kNeverStored)
    if ((unsigned int)id == a_u32Id) return true;
  return false;
}

bool IsImprinterMessage(unsigned int a_u32Id) {
  return a_u32Id >= DB_ID_PRINTERWRITESEQUENCEMESSAGE1 && a_u32Id <= DB_ID_PRINTERWRITESEQUENCEMESSAGE6;
}

bool FitsOneByte(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum) {
  return a_pdatabase->GetContainerType(a_pdbdatum) != DB_CONTAINERTYPE_RANGE ||
         a_pdatabase->RangeGetDefaultMax(a_pdbdatum) < 256;
}

unsigned char AttributeOf(CDatabase* a_pdatabase, EDBID a_edbid) {
  CDbDatum* machine = a_pdatabase->FindDirect(DB_BIN_MACHINE, a_edbid);
  if (machine) {
    int type = a_pdatabase->GetContainerType(machine);
    unsigned char attribute = (unsigned char)(type & kAttributeTypeMask);
    if (type == DB_CONTAINERTYPE_RANGE && FitsOneByte(a_pdatabase, machine)) attribute |= kAttributeByteRange;
    return attribute;
  }
  unsigned char bins = 0;
  bool held = false, oneByte = true;
  for (const CameraBin& bin : kCameraBins) {
    CDbDatum* datum = a_pdatabase->FindDirect(bin.edbbin, a_edbid);
    if (!datum) continue;
    held = true;
    oneByte = oneByte && FitsOneByte(a_pdatabase, datum);
    if (a_pdatabase->GetAccess(datum) != DB_ACCESS_UNDEFINED) bins |= bin.u8Bit;
  }
  if (!held) return 0;
  CDbDatum* colorRear = a_pdatabase->FindDirect(DB_BIN_COLOR_REAR, a_edbid);
  int type = colorRear ? a_pdatabase->GetContainerType(colorRear) : 0;
  unsigned char attribute = (unsigned char)((type & kAttributeTypeMask) | bins);
  if (type == DB_CONTAINERTYPE_RANGE && oneByte) attribute |= kAttributeByteRange;
  return attribute;
}

void PutId(std::string* a_psnapshot, unsigned int a_u32Id) {
  if (a_u32Id < 255) {
    PutU8(a_psnapshot, a_u32Id);
    return;
  }
  PutU8(a_psnapshot, 0xFF);
  PutU8(a_psnapshot, a_u32Id - 255);
}

// One value coded by its attribute byte; imprinter messages keep only their
// length, so that what a user prints on documents stays out of the history.
void PutDatumValue(std::string* a_psnapshot, CDbDatum* a_pdbdatum, unsigned char a_u8Attribute, bool a_blMask) {
  switch (a_u8Attribute & kAttributeTypeMask) {
    case DB_CONTAINERTYPE_RANGE:
      PutValue(a_psnapshot, (uint32_t)a_pdbdatum->GetCurrentLongNoCallback(),
               (a_u8Attribute & kAttributeByteRange) ? 1 : 4);
      break;
    case DB_CONTAINERTYPE_STRING: {
      const char* text = a_pdbdatum->GetCurrentStringNoCallback();
      size_t length = text ? strlen(text) : 0;
      if (a_blMask)
        a_psnapshot->append(length, 'X');
      else if (text)
        a_psnapshot->append(text, length);
      a_psnapshot->push_back('\0');
      break;
    }
    default:
      PutU8(a_psnapshot, (uint32_t)a_pdbdatum->GetCurrentLongNoCallback());
      break;
  }
}

bool IsReadWrite(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum) {
  return a_pdbdatum && a_pdatabase->GetAccess(a_pdbdatum) == DB_ACCESS_READWRITE;
}

// The single byte that stands for an enum held read-write in all four
// camera bins with one non-zero value; 0 when the setting does not qualify.
// Values from 128 on would lose their top bit, so they are stored per bin.
unsigned char SharedEnumByte(CDatabase* a_pdatabase, EDBID a_edbid, unsigned char a_u8Attribute) {
  if ((a_u8Attribute & kAttributeCameraMask) != kAttributeCameraMask ||
      (a_u8Attribute & kAttributeTypeMask) != DB_CONTAINERTYPE_ENUM)
    return 0;
  int shared = 0;
  for (const CameraBin& bin : kCameraBins) {
    CDbDatum* datum = a_pdatabase->FindDirect(bin.edbbin, a_edbid);
    if (!IsReadWrite(a_pdatabase, datum)) return 0;
    int value = datum->GetCurrentLongNoCallback();
    if (value <= 0 || value >= kSnapshotSharedValue || (shared && value != shared)) return 0;
    shared = value;
  }
  return (unsigned char)(shared | kSnapshotSharedValue);
}

void PutSetting(std::string* a_psnapshot, CDatabase* a_pdatabase, EDBID a_edbid, unsigned char a_u8Attribute,
                bool a_blSidesShared) {
  CDbDatum* machine = a_pdatabase->FindDirect(DB_BIN_MACHINE, a_edbid);
  if (machine) {
    if (!IsReadWrite(a_pdatabase, machine)) return;
    PutId(a_psnapshot, a_edbid);
    PutDatumValue(a_psnapshot, machine, a_u8Attribute, IsImprinterMessage(a_edbid));
    return;
  }
  bool anyReadWrite = false;
  for (const CameraBin& bin : kCameraBins)
    if ((a_u8Attribute & bin.u8Bit) && IsReadWrite(a_pdatabase, a_pdatabase->FindDirect(bin.edbbin, a_edbid)))
      anyReadWrite = true;
  if (!anyReadWrite) return;
  PutId(a_psnapshot, a_edbid);
  if (unsigned char shared = SharedEnumByte(a_pdatabase, a_edbid, a_u8Attribute)) {
    PutU8(a_psnapshot, shared);
    return;
  }
  for (const CameraBin& bin : kCameraBins) {
    if (!(a_u8Attribute & bin.u8Bit) || (bin.blRear && a_blSidesShared)) continue;
    PutDatumValue(a_psnapshot, a_pdatabase->FindDirect(bin.edbbin, a_edbid), a_u8Attribute, false);
  }
}

// The sorter configuration in its packed form; empty when there is none
// or it cannot be packed, so that the settings are stored without it.
std::string PackedSorter(CDatabase* a_pdatabase) {
  CDbSorter* sorter = a_pdatabase->GetDbSorter();
  char* all = sorter ? sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false) : nullptr;
  if (!all || !all[0]) {
    OsMemFree(all);
    return std::string();
  }
  std::string xml = std::string("<sortmgr>") + all + "</sortmgr>";
  OsMemFree(all);
  unsigned char* packed = nullptr;
  unsigned long length = 0;
  if (!COsXml::Pack(&packed, &length, xml.c_str(), SorterDictionary().c_str())) {
    OSLOG(OS_LOG_ERROR, "Pack failed...<sortmgr>");
    return std::string();
  }
  std::string text((const char*)packed, length);
  OsMemFree(packed);
  return text;
}

// The settings' part of a snapshot; the walk stops once it has passed the
// room a snapshot has, since such a part is never stored.
std::string SettingsPart(CDatabase* a_pdatabase, const Attributes& a_attributes, bool a_blSidesShared) {
  std::string settings;
  for (unsigned int id = 1; id <= kHighestId && settings.size() < kSnapshotMax; id++) {
    if (!a_attributes.au8[id] || !a_pdatabase->IsIdSupported((EDBID)id)) continue;
    PutSetting(&settings, a_pdatabase, (EDBID)id, a_attributes.au8[id], a_blSidesShared);
  }
  return settings;
}

}  // namespace

void ComputeAttributes(CDatabase* a_pdatabase, Attributes* a_pattributes) {
  memset(a_pattributes->au8, 0, sizeof a_pattributes->au8);
  for (unsigned int id = 2; id <= kHighestId; id++) {
    if (IsNeverStored(id) || !a_pdatabase->IsIdSupported((EDBID)id)) continue;
    a_pattributes->au8[id] = AttributeOf(a_pdatabase, (EDBID)id);
  }
}

std::string AttributesTableText(const Attributes& a_attributes) {
  std::string text = "<db>";
  char item[64];
  for (unsigned int id = 1; id <= kHighestId; id++) {
    if (!a_attributes.au8[id]) continue;
    snprintf(item, sizeof item, "<i><i>%u</i><m>%u</m></i>", id, (unsigned int)a_attributes.au8[id]);
    text += item;
  }
  return text + "</db>";
}

bool BuildSnapshot(CDatabase* a_pdatabase, const Attributes& a_attributes, std::string* a_psnapshot) {
  a_psnapshot->clear();
  const bool sidesShared = a_pdatabase->GetCurrentLongFromId(DB_ID_SIDESDIFFERENT) == DB_ID_SIDESDIFFERENT_ENUM_FALSE;
  const std::string settings = SettingsPart(a_pdatabase, a_attributes, sidesShared);
  if (1 + settings.size() > kSnapshotMax) return false;
  // A large sort configuration must not cost the job its settings: what
  // does not fit beside them is the sorter's part, which is then left out
  // and its flag left clear, so a reader finds a snapshot without one.
  std::string sorter = PackedSorter(a_pdatabase);
  if (!sorter.empty() && 1 + 2 + sorter.size() + settings.size() > kSnapshotMax) {
    OSLOG(OS_LOG_ERROR, "Sorter left out of the snapshot...<%zu>", sorter.size());
    sorter.clear();
  }
  PutU8(a_psnapshot, (sidesShared ? kSnapshotSidesShared : 0) | (sorter.empty() ? 0 : kSnapshotHasSorter));
  if (!sorter.empty()) {
    PutU16(a_psnapshot, (uint32_t)sorter.size());
    *a_psnapshot += sorter;
  }
  *a_psnapshot += settings;
  return true;
}

}  // namespace devhistory
