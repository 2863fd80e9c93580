// The scan history reader: walks the items of a history file and writes
// the history XML document.  A record begins at its time item; the items
// that follow belong to it until the next time item.
#include "dev/dev_historyreader.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/db_cdblookup.h"
#include "db/db_def.h"
#include "db/db_dbxmltext.h"
#include "dev/dev_historywhole.h"
#include "os/os_cosdevicelist_impl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

using namespace devhistory;

namespace {

// Both tables share one index, the bin: even bins are front, odd ones rear, and each rear follows
// its front. SnapshotSetting depends on this order when it copies a front value to bin + 1.
const char* const kCameraSuffixes[] = {".fb00", ".rb00", ".fc00", ".rc00"};
const unsigned char kCameraBits[] = {kAttributeBitonalFront, kAttributeBitonalRear, kAttributeColorFront,
                                     kAttributeColorRear};

// A NUL-padded field of the file as text.
std::string FieldText(const unsigned char* a_pu8, size_t a_u64Size) {
  // A field filled to its last byte has no NUL, and then the whole size is taken.
  const void* nul = memchr(a_pu8, 0, a_u64Size);
  return std::string((const char*)a_pu8, nul ? (size_t)((const unsigned char*)nul - a_pu8) : a_u64Size);
}

// Text from the file as element content: markup and bytes XML cannot hold
// never pass as they are.
std::string ContentText(const std::string& a_text, bool a_blCdata) {
  std::string out;
  OsDeviceListAppendXmlText(&out, a_text.c_str(), a_blCdata);
  return out;
}

// A name from the file's dictionary as an element name: anything but a
// letter, a digit, '_', '-' and '.' becomes '_', and a name must not start
// with a digit, '-' or '.'.
std::string ElementName(const std::string& a_name) {
  std::string name = a_name;
  for (char& c : name)
    if (!isalnum((unsigned char)c) && c != '_' && c != '-' && c != '.') c = '_';
  // An empty name becomes "_" and "9abc" becomes "_9abc".
  if (name.empty() || !(isalpha((unsigned char)name[0]) || name[0] == '_')) name.insert(0, "_");
  return name;
}

std::string Lower(std::string a_text) {
  // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
  // undefined.
  for (char& c : a_text) c = (char)tolower((unsigned char)c);
  return a_text;
}

std::string Format(const char* a_szFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* a_szFormat, ...) {
  // Longer results are cut to 255 characters, so this suits numbers and dates but not text from
  // the file.
  char text[256];
  va_list arguments;
  va_start(arguments, a_szFormat);
  vsnprintf(text, sizeof text, a_szFormat, arguments);
  va_end(arguments);
  return text;
}

// Walks the items of a small table text: the root's children, each with
// two children whose contents are handed on.
template <class Take>
bool ReadPairs(const unsigned char* a_pu8Text, size_t a_u64Length, Take a_take) {
  COsXml xml;
  // The bytes in the file carry no terminator, so they are copied into a string that supplies one
  // for the parser.
  std::string text((const char*)a_pu8Text, a_u64Length);
  if (xml.DocumentLoad(text.c_str()) != OS_STS_SUCCESS) return false;
  // A root without children is an empty table and counts as read; only text that does not parse is
  // a failure.
  if (xml.NodeRewind() != OS_STS_SUCCESS || xml.NodeChild() != OS_STS_SUCCESS) return true;
  do {
    // Declared inside the loop so that an item lacking a child hands on an empty text and not the
    // one of the item before.
    char first[64] = "", second[128] = "";
    // The push and pop keep the place among the root's children while the walk goes down into an
    // item. Without them the sibling step below would continue inside the item.
    xml.NodePush();
    if (xml.NodeChild() == OS_STS_SUCCESS) {
      if (xml.NodeGetContent(first, sizeof first) != OS_STS_SUCCESS) first[0] = 0;
      if (xml.NodeSibling() == OS_STS_SUCCESS && xml.NodeGetContent(second, sizeof second) != OS_STS_SUCCESS)
        second[0] = 0;
    }
    xml.NodePop();
    a_take(first, second);
  } while (xml.NodeSibling() == OS_STS_SUCCESS);
  return true;
}

}  // namespace

// The path and the start-after time are kept as pointers, so both must outlive the reader.
CDevHistoryReader::CDevHistoryReader(const char* a_szHistoryPath, const OsTimeRecord* a_posStartAfter)
    : m_szHistoryPath(a_szHistoryPath ? a_szHistoryPath : ""),
      m_posStartAfter(a_posStartAfter),
      m_pdblookup(nullptr),
      m_pxml(nullptr),
      m_pu8Data(nullptr),
      m_u64Size(0),
      m_u64Offset(0),
      m_blHistoryOpen(false),
      m_blWriting(false),
      m_blScanOpen(false),
      m_blScanWritten(false),
      m_i64ScanSeconds(0),
      m_au8Attributes() {}

CDevHistoryReader::~CDevHistoryReader() { OsMemDelete(m_pdblookup); }

// Output is appended to the caller's string. The flags for an open document and for writing are
// set up in the constructor and not reset here, so one reader serves one call.
EOSSTS CDevHistoryReader::Unpack(const unsigned char* a_pu8Data, size_t a_u64Size, std::string* a_pxml) {
  m_pxml = a_pxml;
  m_pu8Data = a_pu8Data;
  m_u64Size = a_pu8Data ? a_u64Size : 0;
  m_u64Offset = 0;
  // A record cut by a writer that could not finish it (a full disk, a
  // power cut) ends what can be read; the whole records before it are.
  WholePart whole;
  FindWholePart(m_pu8Data, m_u64Size, &whole);
  if (whole.u64Size < m_u64Size) {
    OSLOG(OS_LOG_ERROR, "History cut at %zu of %zu bytes, the whole records before it are read...<%s>", whole.u64Size,
          m_u64Size, m_szHistoryPath);
    // Lowering the size is enough to stop at the cut, since Take and the loop below measure
    // against it.
    m_u64Size = whole.u64Size;
  }
  while (m_u64Offset < m_u64Size) {
    unsigned char tag = m_pu8Data[m_u64Offset++];
    // The text written so far stays in the caller's string without its closing tags, so the result
    // must be checked before the document is used.
    if (!Item(tag)) return OS_STS_FAIL;
  }
  // A record is normally closed by the next time item, and the last one has none.
  CloseScan();
  OpenHistory();
  *m_pxml += "</history>";
  // With no record written the document is still complete but empty, and the result tells the
  // caller so.
  return m_blScanWritten ? OS_STS_SUCCESS : OS_STS_NOT_FOUND;
}

bool CDevHistoryReader::Take(size_t a_u64Count, const unsigned char** a_ppu8Value) {
  // The offset never passes the size, so this subtraction cannot wrap, whereas adding a large
  // count from the file to the offset could.
  if (a_u64Count > m_u64Size - m_u64Offset) {
    OSLOG(OS_LOG_ERROR, "Overflow...<%s>", m_szHistoryPath);
    return false;
  }
  if (a_ppu8Value) *a_ppu8Value = m_pu8Data + m_u64Offset;
  m_u64Offset += a_u64Count;
  return true;
}

bool CDevHistoryReader::TakeLengthItem(const unsigned char** a_ppu8Value, size_t* a_pu64Length) {
  const unsigned char* length = nullptr;
  if (!Take(4, &length)) return false;
  *a_pu64Length = GetValue(length, 4);
  return Take(*a_pu64Length, a_ppu8Value);
}

// Each case must consume exactly the bytes of its item, even when the record is not written,
// because the next tag is read right behind them.
bool CDevHistoryReader::Item(unsigned char a_u8Tag) {
  const unsigned char* value = nullptr;
  size_t length = 0;
  switch (a_u8Tag) {
    case kTagSerialNumber:
      if (!Take(kNameSize, &value)) return false;
      m_serialNumber = FieldText(value, kNameSize);
      OpenHistory();
      return true;
    case kTagModel:
      if (!Take(kNameSize, &value)) return false;
      m_model = FieldText(value, kNameSize);
      return true;
    case kTagLastSnapshot: return Take(8, nullptr);
    case kTagApplications:
      if (!Take(kApplicationTableSize, &value)) return false;
      for (int slot = 0; slot < kApplicationSlots; slot++)
        m_applications[slot] = FieldText(value + slot * kNameSize, kNameSize);
      return true;
    case kTagLastVersion:
    case kTagHeaderDriverVersion: return Take(4, nullptr);
    case kTagHeaderVersion: return Take(2, nullptr);
    case kTagLexicon: return Lexicon();
    case kTagAttributes: return AttributesTable();
    case kTagStatuses: return StatusTable();
    case kTagApplicationName: {
      const void* nul = memchr(m_pu8Data + m_u64Offset, 0, m_u64Size - m_u64Offset);
      // The count includes the NUL, so the value can be used as a C text. Without a NUL it asks
      // for more bytes than the file has, which makes Take log and fail.
      if (!Take(nul ? (size_t)((const unsigned char*)nul - (m_pu8Data + m_u64Offset)) + 1 : m_u64Size + 1, &value))
        return false;
      if (m_blWriting) Line("application", ContentText((const char*)value, false));
      return true;
    }
    case kTagStatus:
      if (!Take(1, &value)) return false;
      Status(value[0]);
      return true;
    // Repeats the snapshot last read. If there was none, the length is 0 and Snapshot does
    // nothing.
    case kTagSameSnapshot: return Snapshot((const unsigned char*)m_lastSnapshot.data(), m_lastSnapshot.size());
    default: break;
  }
  if (a_u8Tag >= kTagTimeFirst && a_u8Tag <= kTagTimeLast) return Time(a_u8Tag);
  if (a_u8Tag >= kTagApplicationSlotFirst && a_u8Tag <= kTagApplicationSlotLast) {
    if (m_blWriting) Line("application", ContentText(m_applications[a_u8Tag - kTagApplicationSlotFirst], false));
    return true;
  }
  // The counters and the snapshot come in three widths: 1, 2 and 4 bytes.
  static const char* const kCounters[] = {"totalimagecount", "totalsheetcount", "totalmultifeed"};
  // Each family has three neighbouring tags, and the place in the family gives the width: 'R' is
  // second after 'Q', so 1 << 1 = 2 bytes. The snapshot's first tag is named separately because
  // 'N' + 9 would be 'W', the status tag.
  for (int family = 0; family < 4; family++) {
    unsigned char first = family == 3 ? kTagSnapshot : (unsigned char)(kTagImages + 3 * family);
    if (a_u8Tag < first || a_u8Tag > first + 2) continue;
    size_t width = (size_t)1 << (a_u8Tag - first);
    if (!Take(width, &value)) return false;
    uint32_t number = GetValue(value, width);
    if (family < 3) {
      Counter(kCounters[family], number);
      return true;
    }
    if (number > kSnapshotMax) {
      OSLOG(OS_LOG_ERROR, "Snapshot too large...<%s>", m_szHistoryPath);
      return false;
    }
    if (!Take(number, &value)) return false;
    // Kept for skipped records too, since a later record that is written may refer back to it.
    m_lastSnapshot.assign((const char*)value, number);
    return Snapshot(value, number);
  }
  // A tag this reader does not know: skipped as a length and its bytes,
  // as the writer skips it.
  return TakeLengthItem(&value, &length);
}

bool CDevHistoryReader::Lexicon() {
  const unsigned char* value = nullptr;
  size_t length = 0;
  if (!TakeLengthItem(&value, &length)) return false;
  // A file may carry a further header with a new lexicon, which then replaces the old one for the
  // records after it.
  OsMemDelete(m_pdblookup);
  m_pdblookup = OsMemNew(CDbLookup);
  if (!m_pdblookup || m_pdblookup->Open2(DB_API_1, m_szHistoryPath, value, length, false) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Open failed...<%s>", m_szHistoryPath);
    return false;
  }
  return true;
}

// Ids are written in rising order: one smaller than the one before has
// wrapped past 255.
bool CDevHistoryReader::AttributesTable() {
  const unsigned char* value = nullptr;
  size_t length = 0;
  if (!TakeLengthItem(&value, &length)) return false;
  // Ids missing from the new table get attribute 0 and not a leftover from an earlier table.
  memset(m_au8Attributes, 0, sizeof m_au8Attributes);
  unsigned long previous = 0, wrap = 0;
  bool loaded = ReadPairs(value, length, [&](const char* a_szId, const char* a_szAttribute) {
    unsigned long id = strtoul(a_szId, nullptr, 10);
    // After 254 and 255, a stored 0 stands for 256 and a stored 44 for 300. The 256 is added to
    // that id and to all that follow, and the bound below keeps larger ids out of the array.
    if (id < previous && wrap == 0) wrap = 256;
    previous = id;
    id += wrap;
    if (id < kIdSlots) m_au8Attributes[id] = (unsigned char)strtoul(a_szAttribute, nullptr, 10);
  });
  if (!loaded) OSLOG(OS_LOG_ERROR, "DocumentLoad failed...<%s>", m_szHistoryPath);
  return loaded;
}

bool CDevHistoryReader::StatusTable() {
  const unsigned char* value = nullptr;
  size_t length = 0;
  if (!TakeLengthItem(&value, &length)) return false;
  for (std::string& name : m_statusNames) name.clear();
  bool loaded = ReadPairs(value, length, [&](const char* a_szValue, const char* a_szName) {
    char* end = nullptr;
    long slot = strtol(a_szValue, &end, 10);
    // Text without digits also yields 0 from strtol; the end pointer tells it from a real 0, so it
    // cannot overwrite the name in slot 0.
    if (end != a_szValue && slot >= 0 && slot < kStatusSlots)
      m_statusNames[slot] = std::string(a_szName).substr(0, kStatusNameSize - 1);
  });
  if (!loaded) OSLOG(OS_LOG_ERROR, "DocumentLoad failed...<%s>", m_szHistoryPath);
  return loaded;
}

// The item holds the six start bytes and then only the tail of the end time. For 'B' two bytes are
// stored: the end takes year, month, day and hour from the start, and its own minute and second
// from the file.
bool CDevHistoryReader::Time(unsigned char a_u8Tag) {
  size_t stored = (size_t)(a_u8Tag - kTagTimeFirst) + 1;
  const unsigned char* value = nullptr;
  if (!Take(kTimeSize + stored, &value)) return false;
  // Comes before the new times are used, since a time item also ends the record before it.
  CloseScan();
  unsigned char endBytes[kTimeSize];
  memcpy(endBytes, value, kTimeSize - stored);
  memcpy(endBytes + kTimeSize - stored, value + kTimeSize, stored);
  OsTimeRecord start, end;
  UnpackTime(value, &start);
  UnpackTime(endBytes, &end);
  // Once a record starts after the given time, writing stays on and later records are not compared
  // again. This relies on records standing in time order, as they do when appended.
  if (!m_blWriting) m_blWriting = !m_posStartAfter || COsTime::GetDifference(&start, m_posStartAfter) > 0;
  if (!m_blWriting) return true;
  // The difference is in milliseconds. Scans shorter than a second count as one second, which also
  // keeps the divisor of the sheet rate above zero.
  long long seconds = COsTime::GetDifference(&end, &start) / 1000;
  m_i64ScanSeconds = seconds < 1 ? 1 : seconds;
  OpenScan();
  std::string key = m_model + "_" + m_serialNumber +
                    Format("_%04d%02d%02d%02d%02d%02d", start.u16Year, start.u16Month, start.u16Day, start.u16Hour,
                           start.u16Minute, start.u16Second);
  Line("key", ContentText(key, false));
  Line("model", ContentText(m_model, false));
  Line("serialnumber", ContentText(m_serialNumber, false));
  Line("hstfile", ContentText(m_szHistoryPath, true));
  for (const OsTimeRecord* time : {&start, &end})
    Line(time == &start ? "scanstart" : "scanend",
         Format("%04d/%02d/%02d %02d:%02d:%02d", time->u16Year, time->u16Month, time->u16Day, time->u16Hour,
                time->u16Minute, time->u16Second));
  Line("scantime", Format("%lld", m_i64ScanSeconds));
  return true;
}

// The document element opens with the first serial number, or before the
// first scan or at the end of a file that lacks one, so that whatever the
// file holds the document is whole.
void CDevHistoryReader::OpenHistory() {
  if (!m_blHistoryOpen) *m_pxml += "<history>\n";
  m_blHistoryOpen = true;
}

void CDevHistoryReader::OpenScan() {
  OpenHistory();
  *m_pxml += "\t<scan>\n";
  m_blScanOpen = true;
  m_blScanWritten = true;
  // Otherwise a record without a snapshot would be closed with the sorter text of the one before.
  m_sorter.clear();
}

void CDevHistoryReader::CloseScan() {
  if (!m_blScanOpen) return;
  // The sorter text is held back until here so that it follows the record's other elements,
  // including counters that come after the snapshot.
  if (!m_sorter.empty()) *m_pxml += m_sorter + "\n";
  *m_pxml += "\t</scan>\n";
  m_blScanOpen = false;
}

// The value is written as it stands, so callers must pass text that is already escaped.
void CDevHistoryReader::Line(const char* a_szName, const std::string& a_value) {
  *m_pxml += std::string("\t\t<") + a_szName + ">" + a_value + "</" + a_szName + ">\n";
}

void CDevHistoryReader::Counter(const char* a_szName, unsigned int a_u32Value) {
  if (!m_blWriting) return;
  Line(a_szName, Format("%u", a_u32Value));
  // Sheets per minute: 30 sheets in 45 seconds give 30 / 0.75 = 40. The line is left out when the
  // sheet count is zero.
  if (strcmp(a_szName, "totalsheetcount") == 0 && a_u32Value && m_i64ScanSeconds)
    Line("ppm", Format("%g", a_u32Value / (m_i64ScanSeconds / 60.0)));
}

// A status with no name in the file's table is written as its number.
void CDevHistoryReader::Status(unsigned int a_u32Value) {
  if (!m_blWriting) return;
  std::string name = a_u32Value < (unsigned int)kStatusSlots ? Lower(m_statusNames[a_u32Value]) : std::string();
  // The table's name has been lowered by now, so this matches whatever its case in the file.
  if (name == "endofjob") name = "success";
  Line("status", name.empty() ? Format("%u", a_u32Value) : ContentText(name, false));
}

// A snapshot is a flag byte, an optional sorter block with a two-byte length, then settings as id
// and value up to the end. Nothing reaches the document until all of it has been read, so a broken
// snapshot adds no settings.
bool CDevHistoryReader::Snapshot(const unsigned char* a_pu8Snapshot, size_t a_u64Length) {
  if (!a_u64Length) return true;
  const unsigned char* p = a_pu8Snapshot;
  const unsigned char* end = a_pu8Snapshot + a_u64Length;
  unsigned char flags = *p++;
  std::string sorter;
  if (flags & kSnapshotHasSorter) {
    // The test for two bytes must come first; without it the subtraction could go negative and
    // turn into a huge size.
    if (end - p < 2 || (size_t)(end - p - 2) < GetValue(p, 2)) {
      OSLOG(OS_LOG_ERROR, "Overflow...<%s>", m_szHistoryPath);
      return false;
    }
    size_t length = GetValue(p, 2);
    p += 2;
    char* text = nullptr;
    std::string packed((const char*)p, length);
    // A sorter text that does not unpack or is not well formed is dropped without failing the
    // snapshot, as it would go into the document unescaped. Its bytes are still stepped over
    // below.
    if (length && COsXml::Unpack(&text, (unsigned char*)&packed[0], length, SorterDictionary().c_str(), 0) && text &&
        DbXmlDocumentIsWellFormed(text))
      sorter = text;
    OsMemFree(text);
    p += length;
  }
  std::string settings;
  std::string* xml = m_pxml;
  // Line writes through m_pxml, so pointing it at a local string collects the settings there. It
  // must be set back before the function returns, on failure as well, or it would point at a dead
  // string.
  m_pxml = &settings;
  bool sound = true;
  while (sound && p < end) {
    unsigned int id = *p++;
    // 255 marks a two-byte id: 314 is stored as 255 and 59. The largest possible id is 510, which
    // stays inside the 512 attribute slots.
    if (id == 0xFF) {
      if (p >= end) {
        sound = false;
        break;
      }
      id = 255u + *p++;
    }
    sound = SnapshotSetting(&p, end, id, flags & kSnapshotSidesShared);
  }
  m_pxml = xml;
  if (!sound) {
    OSLOG(OS_LOG_ERROR, "Overflow...<%s>", m_szHistoryPath);
    return false;
  }
  // A snapshot ahead of the first written record is read and checked but has no scan element to go
  // into.
  if (m_blWriting && m_blScanOpen) {
    *m_pxml += settings;
    m_sorter = sorter;
  }
  return true;
}

bool CDevHistoryReader::SnapshotSetting(const unsigned char** a_ppu8, const unsigned char* a_pu8End,
                                        unsigned int a_u32Id, bool a_blSidesShared) {
  const unsigned char attribute = m_au8Attributes[a_u32Id];
  const std::string name = ElementName(SettingName(a_u32Id));
  std::string value;
  bool cdata = false;
  // Without a camera bit the setting has one value and no suffix.
  if (!(attribute & kAttributeCameraMask)) {
    if (!SnapshotValue(a_ppu8, a_pu8End, a_u32Id, attribute, &value, &cdata)) return false;
    Line(name.c_str(), value);
    return true;
  }
  const bool enumInAllBins = (attribute & kAttributeCameraMask) == kAttributeCameraMask &&
                             (attribute & kAttributeTypeMask) == DB_CONTAINERTYPE_ENUM;
  // The top bit marks one value for all four bins: 0x83 writes enum value 3 under each suffix. A
  // value stored for a single bin must therefore stay below 0x80 when it comes first.
  if (enumInAllBins && *a_ppu8 < a_pu8End && (**a_ppu8 & kSnapshotSharedValue)) {
    value = EnumName(a_u32Id, *(*a_ppu8)++ & ~kSnapshotSharedValue);
    for (const char* suffix : kCameraSuffixes) Line((name + suffix).c_str(), value);
    return true;
  }
  for (int bin = 0; bin < 4; bin++) {
    if (!(attribute & kCameraBits[bin])) continue;
    const bool rear = bin == 1 || bin == 3;
    // With shared sides the file holds no bytes for the rear, so none may be read here. The front
    // bin writes the rear line from its own value.
    if (rear && a_blSidesShared) continue;
    if (!SnapshotValue(a_ppu8, a_pu8End, a_u32Id, attribute, &value, &cdata)) return false;
    Line((name + kCameraSuffixes[bin]).c_str(), value);
    // With shared sides only front bins get this far, so bin + 1 is the matching rear and at most
    // 3.
    if (a_blSidesShared && (attribute & kCameraBits[bin + 1])) Line((name + kCameraSuffixes[bin + 1]).c_str(), value);
  }
  return true;
}

// The caller's position moves only on success, by exactly the size of the value: one byte for an
// enum, the text with its NUL, or one or four bytes for a number.
bool CDevHistoryReader::SnapshotValue(const unsigned char** a_ppu8, const unsigned char* a_pu8End,
                                      unsigned int a_u32Id, unsigned char a_u8Attribute, std::string* a_pvalue,
                                      bool* a_pblCdata) {
  const unsigned char* p = *a_ppu8;
  const size_t left = (size_t)(a_pu8End - p);
  switch (a_u8Attribute & kAttributeTypeMask) {
    case DB_CONTAINERTYPE_ENUM:
      if (left < 1) return false;
      *a_pvalue = EnumName(a_u32Id, *p);
      *a_ppu8 = p + 1;
      return true;
    case DB_CONTAINERTYPE_STRING: {
      const void* nul = memchr(p, 0, left);
      // The NUL must lie within the snapshot, otherwise the text would be read past its end.
      if (!nul) return false;
      *a_pvalue = ContentText((const char*)p, true);
      *a_pblCdata = true;
      *a_ppu8 = (const unsigned char*)nul + 1;
      return true;
    }
    default: {
      size_t width = (a_u8Attribute & kAttributeByteRange) ? 1 : 4;
      if (left < width) return false;
      *a_pvalue = Format("%u", GetValue(p, width));
      *a_ppu8 = p + width;
      return true;
    }
  }
}

// Tries the driver's word first, then the id's own name, so DB_ID_CROPPINGMODE becomes
// "croppingmode", and last the number, as in "edbid007". The caller passes the result through
// ElementName, so it is not escaped here.
std::string CDevHistoryReader::SettingName(unsigned int a_u32Id) {
  DbLookup2* record = m_pdblookup ? m_pdblookup->FindEdbid((int)a_u32Id) : nullptr;
  if (record && record->szDriverLexicon && record->szDriverLexicon[0]) return record->szDriverLexicon;
  if (record && record->szName && record->szName[0]) {
    const char* name = record->szName;
    if (strncmp(name, "DB_ID_", 6) == 0) name += 6;
    return Lower(name);
  }
  return Format("edbid%03u", a_u32Id);
}

// Falls back in the same way, ending with "ENUM_3" for an unknown value 3. File text is escaped
// here because the result goes straight to Line.
std::string CDevHistoryReader::EnumName(unsigned int a_u32Id, unsigned int a_u32Value) {
  DbLookup2* record = m_pdblookup ? m_pdblookup->FindEdbid((int)a_u32Id) : nullptr;
  DbLookupEnum* value = record ? m_pdblookup->FindDbEnum(record, (int)a_u32Value) : nullptr;
  if (value && value->szLexicon && value->szLexicon[0]) return ContentText(value->szLexicon, false);
  if (value && value->szName && value->szName[0]) return ContentText(value->szName, false);
  return Format("ENUM_%u", a_u32Value);
}
