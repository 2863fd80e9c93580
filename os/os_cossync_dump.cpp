// Diagnostics: the layout of the shared records, and the contents of one
// object's record, written to files in the log folder.
#include <stddef.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cossyncimpl.h"
#include "os/os_cosstring.h"

namespace {

// Writes two kinds of text file into the configured log folder for diagnosis. Dump walks a
// constant table and prints the offset and size of the fields of the shared records, which allows
// the layouts of two builds to be compared. DumpShare copies the live record of one sync object
// and prints that copy field by field. Both open their file through OpenDump, so without a
// configured log folder they log an error and write nothing.
struct FieldLine {
  const char* name;
  size_t offset;
  size_t size;
  int count;  // array elements, 0 for a plain field
  size_t elementSize;
};

// The array has room for six fields, which OsSyncFlag fills; a seventh needs a larger array.
// fieldCount tells how many entries are in use.
struct RecordLayout {
  const char* name;
  size_t size;
  FieldLine fields[6];
  int fieldCount;
};

// Offsets and record sizes come from the compiler, but the 8 and 128 byte field sizes and the
// field counts are typed in. They must be changed by hand together with the structs in
// os_cossync.h.
const RecordLayout kLayouts[] = {
    {"OsSyncObject",
     sizeof(OsSyncObject),
     {{"u64OsSyncMode", offsetof(OsSyncObject, u64OsSyncMode), 8, 0, 0},
      {"u64Pid", offsetof(OsSyncObject, u64Pid), 8, 0, 0},
      {"u64Tid", offsetof(OsSyncObject, u64Tid), 8, 0, 0},
      {"u64Object", offsetof(OsSyncObject, u64Object), 8, 0, 0},
      {"u64FlagIndex", offsetof(OsSyncObject, u64FlagIndex), 8, 0, 0}},
     5},
    {"OsSyncFlag",
     sizeof(OsSyncFlag),
     {{"u64OsSyncType", offsetof(OsSyncFlag, u64OsSyncType), 8, 0, 0},
      {"szName", offsetof(OsSyncFlag, szName), OS_SYNC_NAME_SIZE, 0, 0},
      {"u64ReferenceCount", offsetof(OsSyncFlag, u64ReferenceCount), 8, 0, 0},
      {"vi64Condition", offsetof(OsSyncFlag, vi64Condition), 8, 0, 0},
      {"vi64ManualReset", offsetof(OsSyncFlag, vi64ManualReset), 8, 0, 0},
      {"vu64Mutex", offsetof(OsSyncFlag, vu64Mutex), 8, 0, 0}},
     6},
    {"OsSyncPublic",
     sizeof(OsSyncPublic),
     {{"u64Size", offsetof(OsSyncPublic, u64Size), 8, 0, 0},
      {"u64OsSyncStruct", offsetof(OsSyncPublic, u64OsSyncStruct), 8, 0, 0},
      {"aossyncobject", offsetof(OsSyncPublic, aossyncobject), sizeof(OsSyncObject) * OS_SYNC_OBJECTS,
       OS_SYNC_OBJECTS, sizeof(OsSyncObject)},
      {"aossyncflag", offsetof(OsSyncPublic, aossyncflag), sizeof(OsSyncFlag) * OS_SYNC_FLAGS, OS_SYNC_FLAGS,
       sizeof(OsSyncFlag)}},
     4},
    {"OsSyncPrivate",
     sizeof(OsSyncPrivate),
     {{"pthreadmutext", offsetof(OsSyncPrivate, pthreadmutext), 128, 0, 0},
      {"pthreadcondt", offsetof(OsSyncPrivate, pthreadcondt), 128, 0, 0}},
     2},
    {"OsSyncGroup",
     sizeof(OsSyncGroup),
     {{"OsSyncPublic", offsetof(OsSyncGroup, ossyncpublic), sizeof(OsSyncPublic), 0, 0},
      {"OsSyncPrivate", offsetof(OsSyncGroup, ossyncprivate), sizeof(OsSyncPrivate), 0, 0}},
     2},
};

// A field name padded with dots to the width of the dump's columns.
void PaddedName(char* a_szOut, size_t a_size, const char* a_szName, size_t a_width) {
  size_t len = strlen(a_szName);
  snprintf(a_szOut, a_size, "%s", a_szName);
  // The dots start on the terminator that snprintf wrote, so the text has no valid end until the
  // line after the loop. "u64Pid" with width 21 gets dots at 6 to 20 and its terminator at 21.
  for (size_t i = len; i < a_width && i + 1 < a_size; ++i) a_szOut[i] = '.';
  // A padded name ends at the width, or at the last byte of a smaller buffer. A name as long as
  // the width or longer ends at its own length, so it must be shorter than the buffer; the longest
  // in kLayouts has 17 characters and the buffer 64.
  a_szOut[len < a_width ? (a_width < a_size ? a_width : a_size - 1) : len] = 0;
}

// The log folder; empty without a configuration store.
bool DumpPath(char* a_szPath, unsigned long a_u32Size, const char* a_szFile) {
  // The store may not exist yet or any more, so the pointer is tested before it is asked for the
  // folder.
  const char* dir = g_poscfg ? g_poscfg->Get(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_LOGDIRECTORY) : nullptr;
  if (!dir || !dir[0]) return false;
  return OsFilePathJoin(a_szPath, a_u32Size, dir, a_szFile);
}

FILE* OpenDump(const char* a_szFile) {
  char path[OS_SYNC_PATH_SIZE];
  if (!DumpPath(path, sizeof path, a_szFile)) return nullptr;
  // An existing file of that name is emptied, and the "e" keeps the descriptor out of programs
  // started later. The caller owns the result and must close it.
  return fopen(path, "we");
}

void Tildes(FILE* a_pf, int a_iCount) {
  for (int i = 0; i < a_iCount; ++i) fputc('~', a_pf);
  fputs("\r\n", a_pf);
}

// Shared by all sync objects of the process and atomic, so dumps made at the same time get
// different numbers. It starts again with each process, so a later run can replace the files of an
// earlier one.
std::atomic<int> s_iDumpShareCounter{0};

}  // namespace

// Needs no sync object, since it prints only the layout. The name is fixed, so each call replaces
// the last file.
void COsSync::Dump() {
  FILE* f = OpenDump("ossync.txt");
  if (!f) {
    OSLOG(OS_LOG_ERROR, "sync>>> unable to dump ossync.txt file...");
    return;
  }
  for (const RecordLayout& layout : kLayouts) {
    fprintf(f, "%s(%d)\r\n", layout.name, (int)layout.size);
    Tildes(f, 32);
    for (int i = 0; i < layout.fieldCount; ++i) {
      const FieldLine& field = layout.fields[i];
      char name[64];
      PaddedName(name, sizeof name, field.name, 21);
      // Arrays also show their element count and size: aossyncobject prints offset 16, size 640
      // and [16][40].
      if (field.count)
        fprintf(f, "%s%5d %5d [%d][%d]\r\n", name, (int)field.offset, (int)field.size, field.count,
                (int)field.elementSize);
      else
        fprintf(f, "%s%5d %5d\r\n", name, (int)field.offset, (int)field.size);
    }
    fputs("\r\n", f);
  }
  fclose(f);
}

void COsSyncImpl::DumpShare(const char* a_szLabel) {
  // Kept in a local variable, as another thread may raise the counter before the name is built.
  // The third dump with the label "wait" goes to ossync003_wait.txt, and a dump that fails to open
  // its file still uses up its number.
  int counter = ++s_iDumpShareCounter;
  char file[OS_SYNC_PATH_SIZE];
  if (a_szLabel && a_szLabel[0])
    COsString::SStrPrintf(file, sizeof file, "ossync%03d_%s.txt", counter, a_szLabel);
  else
    COsString::SStrPrintf(file, sizeof file, "ossync%03d.txt", counter);
  FILE* f = OpenDump(file);
  if (!f) {
    OSLOG(OS_LOG_ERROR, "unable to dump ossync.txt file...");
    return;
  }
  // The file is still written, so its reader can tell an object without a record from a dump that
  // failed.
  if (!m_possyncgroup) {
    fputs("We don't have a pointer to a group object...\r\n", f);
    fclose(f);
    return;
  }
  // A snapshot taken under the record's mutex, written without it.
  OsSyncGroup copy;
  // If the lock cannot be had, the copy is made all the same, so that a stuck record can still be
  // examined. Its fields may then stem from the middle of a change and not agree with each other.
  if (Lock() == OS_STS_SUCCESS) {
    memcpy(&copy, m_possyncgroup, sizeof copy);
    Unlock();
  } else {
    memcpy(&copy, m_possyncgroup, sizeof copy);
  }
  const OsSyncPublic& pub = copy.ossyncpublic;
  fprintf(f, "OsSyncPublic(%s)\r\n", m_szPath);
  Tildes(f, 48);
  fprintf(f, "u64Size................%lld\r\n", (long long)pub.u64Size);
  // The number comes from shared memory and may be anything; the name function answers "(unknown)"
  // for values outside its table.
  fprintf(f, "u64OsSyncStruct........%s\r\n", OsSyncStructName(pub.u64OsSyncStruct));
  fputs("\r\n", f);
  fputs("OsSyncObject\r\n", f);
  static const OsSyncObject kEmptyObject = {};
  for (int i = 0; i < (int)OS_SYNC_OBJECTS; ++i) {
    const OsSyncObject& o = pub.aossyncobject[i];
    // Skipped only if every byte is zero. A slot marked free by mode 0 but with old values in it
    // is still printed, which helps to find incomplete clean-ups.
    if (!memcmp(&o, &kEmptyObject, sizeof o)) continue;
    fprintf(f, "%02d u64OsSyncMode.......%s\r\n", i, OsSyncModeName(o.u64OsSyncMode));
    fprintf(f, "%02d u64Pid..............%llu\r\n", i, (unsigned long long)o.u64Pid);
    fprintf(f, "%02d u64Tid..............%llu\r\n", i, (unsigned long long)o.u64Tid);
    fprintf(f, "%02d u64Object...........%lld\r\n", i, (long long)o.u64Object);
    fprintf(f, "%02d u64FlagIndex........%lld\r\n", i, (long long)o.u64FlagIndex);
  }
  fputs("\r\n", f);
  fputs("OsSyncFlag\r\n", f);
  static const OsSyncFlag kEmptyFlag = {};
  for (int i = 0; i < (int)OS_SYNC_FLAGS; ++i) {
    const OsSyncFlag& fl = pub.aossyncflag[i];
    if (!memcmp(&fl, &kEmptyFlag, sizeof fl)) continue;
    fprintf(f, "%02d u64OsSyncType.......%s\r\n", i, OsSyncTypeName(fl.u64OsSyncType));
    // The precision stops the read at the end of the field, even if the shared name has lost its
    // terminator.
    fprintf(f, "%02d szName..............%.*s\r\n", i, (int)OS_SYNC_NAME_SIZE, fl.szName);
    fprintf(f, "%02d u64ReferenceCount...%lld\r\n", i, (long long)fl.u64ReferenceCount);
    fprintf(f, "%02d vi64Condition.......%lld\r\n", i, (long long)fl.vi64Condition);
    fprintf(f, "%02d vi64ManualReset.....%lld\r\n", i, (long long)fl.vi64ManualReset);
    // Holds the owner's slot plus one: 3 means the object printed as 02 above, and 0 means that
    // nobody owns it.
    fprintf(f, "%02d vu64Mutex...........%lld\r\n", i, (long long)fl.vu64Mutex);
  }
  fputs("\r\n", f);
  fputs("OsSyncPrivate\r\n", f);
  fputs("pthreadmutext..........", f);
  // Raw bytes for comparison only. When the lock was taken, the copy was made while this dump held
  // the mutex, so the bytes show it as locked.
  for (unsigned char b : copy.ossyncprivate.pthreadmutext) fprintf(f, "%02x ", b);
  fputs("\r\n", f);
  fputs("pthreadcondt...........", f);
  for (unsigned char b : copy.ossyncprivate.pthreadcondt) fprintf(f, "%02x ", b);
  fputs("\r\n", f);
  fputs("\r\n", f);
  fclose(f);
}
