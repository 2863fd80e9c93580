// The scan history file: at the end of every scan job one record is
// appended to the half's history file in its data directory.  A new file
// starts with the global block; a header follows whenever the file is new
// or the driver was updated since the last record, so that every record is
// read with the tables of the driver that wrote it.  A process may die at
// any instant of an append: the header and the record go in one write,
// the global block is updated only after them, and a cut that a dead or
// failed writer left at the end is taken away before the next record.
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_historyformat.h"
#include "dev/dev_historysnapshot.h"
#include "dev/dev_historywhole.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"
#include "os/os_coslog.h"
#include "os/os_cosresource.h"
#include "os/os_costime.h"

using namespace devhistory;

namespace {

const char kDriverSection[] = "dsIdentity";
// The simple version text of this driver; its number marks the records.
const char kDriverVersionSimple[] = "9.0";

bool IsHistoryOff() {
  char value[64] = "";
  if (!g_poscfg || g_poscfg->ConstIniGet(kDriverSection, "ForceHistoryOff", value, sizeof value) != OS_STS_SUCCESS)
    return false;
  return value[0] && strtol(value, nullptr, 0) != 0;
}

// What one job contributes to its record.
struct JobRecord {
  OsTimeRecord ostimerecordStart;
  OsTimeRecord ostimerecordEnd;
  EDEVSTS edevsts;
  uint32_t u32Images;
  uint32_t u32Sheets;
  uint32_t u32Multifeeds;
};

// What the global block of an existing file tells the writer.  The last
// snapshot is the one in the file's whole part, which a same-snapshot item
// repeats when read: the place the block records may lag behind it, when
// a writer died between its record and the block.
struct GlobalState {
  bool blNew;
  uint32_t u32StoredVersion;
  uint32_t u32PlaceOffset;  // the last snapshot's place as the block records it
  uint32_t u32PlaceLength;
  size_t u64PlaceAt;        // where the block holds that place, its table and version
  size_t u64ApplicationsAt;
  size_t u64VersionAt;
  std::string last;         // the last snapshot's bytes
  uint32_t u32LastOffset;   // and its place, as it is once the record is written
  uint32_t u32LastLength;
  char aszApplications[kApplicationSlots][kNameSize];
};

void PutName(std::string* a_pbytes, const char* a_szText) {
  char field[kNameSize] = {};
  // A fixed field: the text cut to its size, zeros after it, no terminator
  // when it fills the field.
  if (a_szText) memcpy(field, a_szText, strnlen(a_szText, sizeof field));
  a_pbytes->append(field, sizeof field);
}

std::string GlobalBlock(const char* a_szSerialNumber, const char* a_szModel, uint32_t a_u32Version) {
  std::string block;
  PutU8(&block, kTagSerialNumber);
  PutName(&block, a_szSerialNumber);
  PutU8(&block, kTagModel);
  PutName(&block, a_szModel);
  PutU8(&block, kTagLastSnapshot);
  block.append(8, '\0');
  PutU8(&block, kTagApplications);
  block.append(kApplicationTableSize, '\0');
  PutU8(&block, kTagLastVersion);
  PutU32(&block, a_u32Version);
  return block;
}

// Whole reads and writes at a place in the file; a short one fails.
bool ReadAt(COsFile* a_posfile, unsigned long a_u64Offset, void* a_pvBuffer, unsigned long a_u64Count) {
  unsigned long done = 0;
  return a_posfile->SetFilePointer(OS_FILEPOINTER_BEGIN, a_u64Offset) == OS_STS_SUCCESS &&
         a_posfile->Read(a_pvBuffer, a_u64Count, &done) == OS_STS_SUCCESS && done == a_u64Count;
}

bool WriteAt(COsFile* a_posfile, unsigned long a_u64Offset, const void* a_pvBuffer, unsigned long a_u64Count) {
  unsigned long done = 0;
  return a_posfile->SetFilePointer(OS_FILEPOINTER_BEGIN, a_u64Offset) == OS_STS_SUCCESS &&
         a_posfile->Write(a_pvBuffer, a_u64Count, &done) == OS_STS_SUCCESS && done == a_u64Count;
}

bool CutAt(COsFile* a_posfile, unsigned long a_u64Offset) {
  return a_posfile->SetFilePointer(OS_FILEPOINTER_BEGIN, a_u64Offset) == OS_STS_SUCCESS &&
         a_posfile->SetEndOfFile() == OS_STS_SUCCESS;
}

// Bytes added at the end of the file, which holds a_u64Offset bytes: all of
// them, or none, the file cut back to its size when they did not all go
// (a full disk), so that nothing is ever appended behind a cut.
bool Append(COsFile* a_posfile, unsigned long a_u64Offset, const std::string& a_bytes, const char* a_szStep) {
  const unsigned long allowed = OsFileStep(a_szStep, a_bytes.size());
  if (WriteAt(a_posfile, a_u64Offset, a_bytes.data(), allowed) && allowed == a_bytes.size()) return true;
  // What went is in the file: a death from here on leaves it cut, for the
  // next writer to take away.
  a_posfile->Flush();
  OsFileStep("history: append fell short");
  if (!CutAt(a_posfile, a_u64Offset)) OSLOG(OS_LOG_ERROR, "the cut append could not be taken away...");
  return false;
}

// The file's bytes from a_u64From to its size.
bool ReadFrom(COsFile* a_posfile, unsigned long a_u64From, unsigned long a_u64Size, std::string* a_pcontent) {
  a_pcontent->assign(a_u64Size - a_u64From, '\0');
  return a_u64From == a_u64Size || ReadAt(a_posfile, a_u64From, &(*a_pcontent)[0], a_u64Size - a_u64From);
}

// Reads the global block of an existing file as its items say; false for
// a bad file.
bool ReadGlobalBlock(const std::string& a_content, GlobalState* a_pstate) {
  const unsigned char* data = (const unsigned char*)a_content.data();
  const size_t size = a_content.size();
  size_t offset = 0;
  while (offset < size) {
    const unsigned char tag = data[offset++];
    size_t count = 0;
    if (tag == kTagSerialNumber || tag == kTagModel) {
      count = kNameSize;
    } else if (tag == kTagLastSnapshot) {
      count = 8;
    } else if (tag == kTagApplications) {
      count = kApplicationTableSize;
    } else if (tag == kTagLastVersion) {
      count = 4;
    } else {
      if (size - offset < 4) return false;
      count = 4 + (size_t)GetValue(data + offset, 4);
    }
    if (count > size - offset) return false;
    const unsigned char* value = data + offset;
    offset += count;
    if (tag == kTagLastSnapshot) {
      a_pstate->u64PlaceAt = (size_t)(value - data);
      a_pstate->u32PlaceOffset = GetValue(value, 4);
      a_pstate->u32PlaceLength = GetValue(value + 4, 4);
    } else if (tag == kTagApplications) {
      a_pstate->u64ApplicationsAt = (size_t)(value - data);
      memcpy(a_pstate->aszApplications, value, kApplicationTableSize);
    } else if (tag == kTagLastVersion) {
      a_pstate->u64VersionAt = (size_t)(value - data);
      a_pstate->u32StoredVersion = GetValue(value, 4);
      return true;
    }
  }
  return false;
}

// The first bytes of a global block as this writer writes it, cut before
// its end: its items' tags at their places, as far as the bytes go.
bool IsCutGlobalBlock(const std::string& a_content) {
  static const struct {
    size_t u64Offset;
    unsigned char u8Tag;
  } kTags[] = {{0, kTagSerialNumber},
               {kOffsetModel - 1, kTagModel},
               {kOffsetLastSnapshot - 1, kTagLastSnapshot},
               {kOffsetApplications - 1, kTagApplications},
               {kOffsetLastVersion - 1, kTagLastVersion}};
  if (a_content.size() >= kGlobalBlockSize) return false;
  for (const auto& item : kTags)
    if (item.u64Offset < a_content.size() && (unsigned char)a_content[item.u64Offset] != item.u8Tag) return false;
  return true;
}

// The last snapshot of the whole part; one longer than any the writer
// makes is not taken, and the next snapshot is then written in full.
void TakeLastSnapshot(const std::string& a_content, unsigned long a_u64Base, const WholePart& a_whole,
                      GlobalState* a_pstate) {
  if (!a_whole.blSnapshot || a_whole.u64SnapshotLength > kSnapshotMax) return;
  a_pstate->last = a_content.substr(a_whole.u64SnapshotOffset - a_u64Base, a_whole.u64SnapshotLength);
  a_pstate->u32LastOffset = (uint32_t)a_whole.u64SnapshotOffset;
  a_pstate->u32LastLength = (uint32_t)a_whole.u64SnapshotLength;
}

void PutLengthItem(std::string* a_pbytes, unsigned char a_u8Tag, const std::string& a_value) {
  PutU8(a_pbytes, a_u8Tag);
  PutU32(a_pbytes, (uint32_t)a_value.size());
  *a_pbytes += a_value;
}

void PutHeader(std::string* a_pbytes, uint32_t a_u32Version, const Attributes& a_attributes) {
  PutU8(a_pbytes, kTagHeaderVersion);
  PutU16(a_pbytes, kHeaderVersion);
  PutU8(a_pbytes, kTagHeaderDriverVersion);
  PutU32(a_pbytes, a_u32Version);
  COsResource lookup;
  if (lookup.Open("OsResourceGetLocal", "LOOKUP", 1) == OS_STS_SUCCESS && lookup.GetPointer())
    PutLengthItem(a_pbytes, kTagLexicon, std::string((const char*)lookup.GetPointer(), lookup.GetSize()));
  PutLengthItem(a_pbytes, kTagAttributes, AttributesTableText(a_attributes));
  PutLengthItem(a_pbytes, kTagStatuses, StatusTableText());
}

void PutTime(std::string* a_pbytes, const OsTimeRecord& a_ostimerecordStart, const OsTimeRecord& a_ostimerecordEnd) {
  unsigned char start[kTimeSize], end[kTimeSize];
  PackTime(a_ostimerecordStart, start);
  PackTime(a_ostimerecordEnd, end);
  size_t stored = EndTimeBytes(start, end);
  PutU8(a_pbytes, kTagTimeFirst + (unsigned char)(stored - 1));
  a_pbytes->append((const char*)start, kTimeSize);
  a_pbytes->append((const char*)end + kTimeSize - stored, stored);
}

void PutCounter(std::string* a_pbytes, unsigned char a_u8Tag, uint32_t a_u32Value) {
  size_t width = CounterWidth(a_u32Value);
  if (!width) return;
  PutU8(a_pbytes, a_u8Tag + (width == 1 ? 0 : width == 2 ? 1 : 2));
  PutValue(a_pbytes, a_u32Value, width);
}

// The host program's name without folder and without a Windows extension.
std::string ApplicationName() {
  const char* configured = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION) : nullptr;
  if (!configured || !configured[0]) return std::string();
  char name[OS_PATH_SIZE] = "";
  strncpy(name, configured, sizeof name - 1);
  if (strstr(name, ".exe") || strstr(name, ".EXE")) *strrchr(name, '.') = 0;
  unsigned long folder = 0;
  char* file = name;
  COsFile::PathSplit(name, &folder, &file);
  return file ? std::string(file) : std::string(name);
}

// The application item; a name not yet in the table takes the first empty
// slot, and the table is rewritten in place.  Names are compared as the
// table holds them, cut at 31 characters, so that a long name takes one
// slot rather than every slot left.
void PutApplication(std::string* a_pbytes, COsFile* a_posfile, GlobalState* a_pstate) {
  std::string name = ApplicationName();
  if (name.empty()) return;
  char cut[kNameSize] = {};
  strncpy(cut, name.c_str(), kNameSize - 1);
  for (int slot = 0; slot < kApplicationSlots; slot++) {
    char* entry = a_pstate->aszApplications[slot];
    if (!entry[0]) {
      memcpy(entry, cut, kNameSize);
      // Before the record that names the slot: a name in the table that
      // no record names yet does no harm.
      if (!WriteAt(a_posfile, a_pstate->u64ApplicationsAt, a_pstate->aszApplications, kApplicationTableSize))
        OSLOG(OS_LOG_ERROR, "Write failed...<application table>");
      OsFileStep("history: application table written");
    }
    if (strncmp(entry, cut, kNameSize) == 0) {
      PutU8(a_pbytes, kTagApplicationSlotFirst + slot);
      return;
    }
  }
  PutU8(a_pbytes, kTagApplicationName);
  a_pbytes->append(name.c_str(), name.size() + 1);
}

// The snapshot item: one byte when it equals the last one in the file,
// else the snapshot, whose place the global block then records.  A
// snapshot too large for the format is left out of the record.
void PutSnapshot(std::string* a_pbytes, unsigned long a_u64RecordOffset, CDatabase* a_pdatabase,
                 const Attributes& a_attributes, GlobalState* a_pstate) {
  std::string snapshot;
  if (!BuildSnapshot(a_pdatabase, a_attributes, &snapshot)) {
    OSLOG(OS_LOG_ERROR, "Snapshot too large...");
    return;
  }
  if (a_pstate->u32LastLength && snapshot == a_pstate->last) {
    PutU8(a_pbytes, kTagSameSnapshot);
    return;
  }
  size_t width = snapshot.size() < 0x100 ? 1 : snapshot.size() < 0x10000 ? 2 : 4;
  PutU8(a_pbytes, kTagSnapshot + (width == 1 ? 0 : width == 2 ? 1 : 2));
  PutValue(a_pbytes, (uint32_t)snapshot.size(), width);
  a_pstate->u32LastOffset = (uint32_t)(a_u64RecordOffset + a_pbytes->size());
  a_pstate->u32LastLength = (uint32_t)snapshot.size();
  *a_pbytes += snapshot;
}

// A file whose global block cannot be read is put aside under its own name
// and the time, so that the next job starts a new one.
void PutAside(COsFile* a_posfile, const char* a_szPath) {
  OSLOG(OS_LOG_ERROR, "Bad history file...<%s>", a_szPath);
  a_posfile->Close();
  OsTimeRecord now;
  COsTime::GetSystemTime(&now, nullptr);
  char stamp[32] = "";
  COsTime::GetStringTime(&now, stamp, sizeof stamp);
  std::string aside = std::string(a_szPath) + "." + stamp;
  COsFile::Move(a_szPath, aside.c_str());
}

// Each file of the copy is a step of the work: a death between two leaves
// the copy part new, part old, and the next record's copy makes it whole.
EOSSTS CopyStep(OsFileCopyDirectoryInfo* a_pinfo) {
  if (a_pinfo && a_pinfo->szName) OsFileStep("history: shared folder file copied");
  return OS_STS_SUCCESS;
}

void CopySharedDeviceDirectory() {
  const char* shared = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEVICEDIRECTORYSHARED) : nullptr;
  const char* legacy = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LEGACYDEVICEDIRECTORY) : nullptr;
  if (shared && legacy && shared[0] && legacy[0] && strcmp(shared, legacy) != 0)
    COsFile::CopyDirectory(shared, legacy, true, CopyStep, nullptr);
}

std::string HistoryFileName(const char* a_szModel, const char* a_szSerialNumber) {
  std::string model = a_szModel ? a_szModel : "";
  std::string safe(model.size() + 1, '\0');
  COsFile::GetSafeFileName(&safe[0], safe.size(), model.c_str());
  safe.resize(strlen(safe.c_str()));
  return safe + "_" + (a_szSerialNumber ? a_szSerialNumber : "") + ".hst";
}

// A header is due for a new file, after a driver update, and where a walk
// from the start found no header of this driver (its header was cut away).
bool HeaderDue(const GlobalState& a_state, const WholePart& a_whole, uint32_t a_u32Version) {
  return a_state.blNew || a_state.u32StoredVersion != a_u32Version ||
         (a_whole.blHeader ? a_whole.u32HeaderVersion != a_u32Version : a_whole.blFromStart);
}

// The global block of an existing file, from its first bytes (from all of
// them for a block with items this writer does not write): false for a
// bad file, put aside.  A new file's block that its first write did not
// finish holds no record: it is taken away, and the file starts again.
bool ReadExistingBlock(COsFile* a_posfile, const char* a_szPath, unsigned long* a_pu64Size, GlobalState* a_pstate) {
  const unsigned long kHeadBytes = 4096;
  std::string head;
  if (!ReadFrom(a_posfile, 0, *a_pu64Size < kHeadBytes ? *a_pu64Size : kHeadBytes, &head) ||
      (!ReadGlobalBlock(head, a_pstate) && head.size() < *a_pu64Size && !ReadFrom(a_posfile, 0, *a_pu64Size, &head))) {
    OSLOG(OS_LOG_PROGRAM, "Read failed...<%s>", a_szPath);
    return false;
  }
  if (ReadGlobalBlock(head, a_pstate)) return true;
  if (!IsCutGlobalBlock(head)) {
    PutAside(a_posfile, a_szPath);
    return false;
  }
  OSLOG(OS_LOG_ERROR, "History cut at 0 of %lu bytes, the cut is taken away...<%s>", *a_pu64Size, a_szPath);
  if (!CutAt(a_posfile, 0)) {
    OSLOG(OS_LOG_PROGRAM, "Write failed...<%s>", a_szPath);
    return false;
  }
  OsFileStep("history: cut taken away");
  *a_pu64Size = 0;
  return true;
}

// The whole part of the file, walked from the end of the last snapshot the
// block names where that place holds one, else from the start; a cut is
// taken away only as the walk from the start finds it.  The content is
// the file from its base on.
bool WalkFile(COsFile* a_posfile, const char* a_szPath, unsigned long a_u64Size, const GlobalState& a_state,
              WholePart* a_pwhole, std::string* a_pcontent, unsigned long* a_pu64Base) {
  const unsigned long kItemHead = 5;  // a snapshot's tag and its longest length
  const unsigned long offset = a_state.u32PlaceOffset, length = a_state.u32PlaceLength;
  bool walked = false;
  if (length && length <= kSnapshotMax && offset >= kItemHead && offset <= a_u64Size && length <= a_u64Size - offset) {
    *a_pu64Base = offset - kItemHead;
    walked = ReadFrom(a_posfile, *a_pu64Base, a_u64Size, a_pcontent) &&
             FindWholePartAfter((const unsigned char*)a_pcontent->data(), a_pcontent->size(), *a_pu64Base, offset,
                                length, a_pwhole) &&
             a_pwhole->u64Size == a_u64Size;
  }
  if (!walked) {
    *a_pu64Base = 0;
    if (!ReadFrom(a_posfile, 0, a_u64Size, a_pcontent)) {
      OSLOG(OS_LOG_PROGRAM, "Read failed...<%s>", a_szPath);
      return false;
    }
    FindWholePart((const unsigned char*)a_pcontent->data(), a_pcontent->size(), a_pwhole);
  }
  if (a_pwhole->u64Size == a_u64Size) return true;
  OSLOG(OS_LOG_ERROR, "History cut at %zu of %lu bytes, the cut is taken away...<%s>", a_pwhole->u64Size, a_u64Size,
        a_szPath);
  if (!CutAt(a_posfile, a_pwhole->u64Size)) {
    OSLOG(OS_LOG_PROGRAM, "Write failed...<%s>", a_szPath);
    return false;
  }
  OsFileStep("history: cut taken away");
  return true;
}

// The file as it is before the append: a new one begins with its global
// block, and a cut that a writer left at the end of an existing one is
// taken away.  False for a file no record may be appended to.
bool PrepareFile(COsFile* a_posfile, const char* a_szPath, const std::string& a_block, GlobalState* a_pstate,
                 WholePart* a_pwhole) {
  unsigned long size = 0;
  if (a_posfile->Size(&size) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Size failed...<%s>", a_szPath);
    return false;
  }
  if (size && !ReadExistingBlock(a_posfile, a_szPath, &size, a_pstate)) return false;
  a_pstate->blNew = size == 0;
  if (a_pstate->blNew) {
    if (!Append(a_posfile, 0, a_block, "history: global block")) {
      OSLOG(OS_LOG_PROGRAM, "Write failed...<%s>", a_szPath);
      return false;
    }
    *a_pstate = GlobalState();
    a_pstate->blNew = true;
    ReadGlobalBlock(a_block, a_pstate);
    size = a_block.size();
  }
  std::string content;
  unsigned long base = 0;
  if (!WalkFile(a_posfile, a_szPath, size, *a_pstate, a_pwhole, &content, &base)) return false;
  TakeLastSnapshot(content, base, *a_pwhole, a_pstate);
  return true;
}

// After the record, in this order, so that a death at any instant leaves
// nothing a reader or the next writer takes wrongly: the global block's
// place of the last snapshot, then its driver version.
void UpdateGlobalBlock(COsFile* a_posfile, const char* a_szPath, const GlobalState& a_state, uint32_t a_u32Version) {
  if (a_state.u32LastOffset != a_state.u32PlaceOffset || a_state.u32LastLength != a_state.u32PlaceLength) {
    std::string place;
    PutU32(&place, a_state.u32LastOffset);
    PutU32(&place, a_state.u32LastLength);
    if (!WriteAt(a_posfile, a_state.u64PlaceAt, place.data(), place.size()))
      OSLOG(OS_LOG_PROGRAM, "Write failed...<%s>", a_szPath);
    OsFileStep("history: snapshot place written");
  }
  if (!a_state.blNew && a_state.u32StoredVersion != a_u32Version) {
    std::string version;
    PutU32(&version, a_u32Version);
    if (!WriteAt(a_posfile, a_state.u64VersionAt, version.data(), version.size()))
      OSLOG(OS_LOG_PROGRAM, "Write failed...<%s>", a_szPath);
    OsFileStep("history: version written");
  }
}

// Appends the job's record (after a header when one is due) to the file,
// starting the file when it is new; false when no record was written.
// The header and the record go in one write, cut back when it does not
// all go; the global block is updated only once they are in the file.
bool AppendRecord(const char* a_szPath, CDatabase* a_pdatabase, const char* a_szModel, const char* a_szUnitSerial,
                  uint32_t a_u32Version, const JobRecord& a_job) {
  COsFile file;
  if (file.Open(a_szPath, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_EXCLUSIVE) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Open failed...<%s>", a_szPath);
    return false;
  }
  // The setting is read from the device only outside preview and scans:
  // while it holds no text, the serial number the unit reported (the one
  // the file is named after) goes into the block.
  const char* setting = a_pdatabase->GetCurrentStringFromId(DB_ID_SERIALNUMBER);
  GlobalState state = {};
  WholePart whole;
  if (!PrepareFile(&file, a_szPath, GlobalBlock(setting && setting[0] ? setting : a_szUnitSerial, a_szModel,
                                                a_u32Version),
                   &state, &whole))
    return false;
  Attributes attributes;
  ComputeAttributes(a_pdatabase, &attributes);
  const unsigned long size = whole.u64Size;
  std::string bytes;
  if (HeaderDue(state, whole, a_u32Version)) PutHeader(&bytes, a_u32Version, attributes);
  PutTime(&bytes, a_job.ostimerecordStart, a_job.ostimerecordEnd);
  PutApplication(&bytes, &file, &state);
  PutCounter(&bytes, kTagImages, a_job.u32Images);
  PutCounter(&bytes, kTagSheets, a_job.u32Sheets);
  PutCounter(&bytes, kTagMultifeeds, a_job.u32Multifeeds);
  PutU8(&bytes, kTagStatus);
  PutU8(&bytes, (uint32_t)a_job.edevsts);
  PutSnapshot(&bytes, size, a_pdatabase, attributes, &state);
  if (!Append(&file, size, bytes, "history: append")) {
    OSLOG(OS_LOG_PROGRAM, "Write failed...<%s>", a_szPath);
    return false;
  }
  // On the disk before the global block names what it holds.
  file.Flush();
  OsFileStep("history: appended");
  UpdateGlobalBlock(&file, a_szPath, state, a_u32Version);
  file.Flush();
  return true;
}

}  // namespace

void CDevData::CreateScanHistory(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase, EDEVSTS a_edevsts,
                                 const OsTimeRecord* a_posStart, unsigned int a_u32Multifeeds,
                                 unsigned int a_u32Images, unsigned int a_u32Sheets) {
  if (IsHistoryOff()) {
    OSLOGDBG(OS_LOG_INFO, "CreateScanHistory has been disabled...");
    return;
  }
  if (!IsConstructed() || !a_pdatabase || !a_posStart) return;
  OsTimeRecord end;
  COsTime::GetSystemTime(&end, nullptr);
  const uint32_t version = VersionNumber(kDriverVersionSimple);
  // Copies: reading the serial number for a new file can ask the device,
  // whose reply may replace the configuration texts these point into.
  std::string serialText, modelText;
  auto keep = [](const char* a_szText, std::string* a_pcopy) -> const char* {
    if (!a_szText) return nullptr;
    *a_pcopy = a_szText;
    return a_pcopy->c_str();
  };
  if (!DeviceSerialNumber(a_edbidfirmware, a_pdatabase, &serialText)) return;
  const char* serial = serialText.empty() ? nullptr : serialText.c_str();
  const char* model = keep(GetScannerConfigModel(a_edbidfirmware, a_pdatabase), &modelText);
  // The file's block holds a serial number of its field's size at most:
  // a longer one would be cut there, and the history would name another
  // device.  Such a device keeps no history; the format stays.
  static_assert(kNameSize == 32, "the line below names the field's size");
  const char* setting = a_pdatabase->GetCurrentStringFromId(DB_ID_SERIALNUMBER);
  for (const char* named : {serial, setting}) {
    if (named && strlen(named) > kNameSize) {
      RefuseSerialNumber(named, "longer than the history's field of 32 bytes, the device keeps no scan history");
      return;
    }
  }
  char path[OS_PATH_SIZE];
  if (!m_pdevdataxml->DataDirectorySetAndLock(path, sizeof path, nullptr, 0, serial, a_edbidfirmware, a_pdatabase,
                                              nullptr)) {
    OSLOG(OS_LOG_ERROR, "DataLock failed...");
    return;
  }
  COsFile::PathAppend(path, sizeof path, HistoryFileName(model, serial).c_str());
  JobRecord job = {*a_posStart, end, a_edevsts, a_u32Images, a_u32Sheets, a_u32Multifeeds};
  if (AppendRecord(path, a_pdatabase, model, serial, version, job)) CopySharedDeviceDirectory();
  m_pdevdataxml->DataUnlock();
}

