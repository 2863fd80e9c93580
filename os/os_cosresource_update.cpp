// The resource writer and the copying reader.  A write builds the whole new
// file beside the old one and renames it over it, so that a failure at any
// point leaves the old file as it was.
#include <fcntl.h>
#include <climits>
#include <cerrno>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosresource.h"
#include "os/os_cosresourceimpl.h"
#include "os/os_cosstring.h"

namespace {

// The file as the writer sees it: its bytes, its host part and its records.
struct ResourceFile {
  std::vector<unsigned char> bytes;
  uint64_t hostEnd = 0;
  OsResourceRecord records[OS_RESOURCE_RECORDS] = {};
  bool exists = false;
};

// Reads the file whole with its directory; a missing file is an empty one.
EOSSTS LoadResourceFile(const char* a_szPath, ResourceFile* a_pfile) {
  const int fd = open(a_szPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) {
      OSLOG(OS_LOG_ERROR, "osfileBinary.Open...<%s>", a_szPath);
      return OS_STS_FAIL;
    }
    return OS_STS_SUCCESS;
  }
  struct stat st;
  EOSSTS sts = fstat(fd, &st) == 0 ? OS_STS_SUCCESS : OS_STS_FAIL;
  if (sts == OS_STS_SUCCESS) {
    a_pfile->exists = true;
    a_pfile->bytes.resize((size_t)st.st_size);
    size_t done = 0;
    while (done < a_pfile->bytes.size()) {
      const ssize_t n = pread(fd, a_pfile->bytes.data() + done, a_pfile->bytes.size() - done, (off_t)done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    if (done != a_pfile->bytes.size()) {
      OSLOG(OS_LOG_ERROR, "osfileBinary.Read failed...<%s>", a_szPath);
      sts = OS_STS_FAIL;
    }
  }
  if (sts == OS_STS_SUCCESS) {
    sts = OsResourceReadDirectory(fd, a_pfile->bytes.size(), a_pfile->records);
    if (sts == OS_STS_NOT_FOUND) {
      a_pfile->hostEnd = a_pfile->bytes.size();
      sts = OS_STS_SUCCESS;
    } else if (sts == OS_STS_SUCCESS) {
      // A directory without record 62 has no data: the host ends where it begins.
      const OsResourceRecord& first = a_pfile->records[OS_RESOURCE_FIRST];
      a_pfile->hostEnd = first.szName[0] ? first.u64Offset : a_pfile->bytes.size() - OS_RESOURCE_DIRECTORY_SIZE;
    } else {
      OSLOG(OS_LOG_ERROR, "resource directory is damaged...<%s>", a_szPath);
    }
  }
  close(fd);
  return sts;
}

// The copying read: the resource's bytes into the caller's buffer.
EOSSTS CopyResource(const ResourceFile& a_file, int a_iIndex, const char* a_szName, const char* a_szPath,
                    unsigned long a_u64Size, void* a_pvData, unsigned long* a_pu64Size) {
  if (a_iIndex < 0 || a_u64Size == 0 || !a_pvData) {
    OSLOGDBG(OS_LOG_INFO, "Resource <%s> not found in <%s>", a_szName, a_szPath);
    *a_pu64Size = 0;
    return OS_STS_NOT_FOUND;
  }
  const OsResourceRecord& record = a_file.records[a_iIndex];
  *a_pu64Size = record.u64Size;
  if (record.u64Size > a_u64Size) {
    OSLOGDBG(OS_LOG_INFO, "Resource <%s> not found in <%s>", a_szName, a_szPath);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  memcpy(a_pvData, a_file.bytes.data() + record.u64Offset, record.u64Size);
  return OS_STS_SUCCESS;
}

// One entry of the new directory: its name and where its bytes come from.
struct ResourceEntry {
  std::string name;
  const unsigned char* data;
  uint64_t size;
};

// The entries of the new directory in record order 62 downward, with the
// named one replaced, deleted or added.
EOSSTS NewEntries(const ResourceFile& a_file, int a_iIndex, const char* a_szName, unsigned long a_u64Size,
                  const void* a_pvData, std::vector<ResourceEntry>* a_pentries) {
  const bool remove = a_u64Size == 0 || !a_pvData;
  for (int i = OS_RESOURCE_FIRST; i >= 1 && a_file.records[i].szName[0]; --i) {
    const OsResourceRecord& r = a_file.records[i];
    if (i != a_iIndex)
      a_pentries->push_back({r.szName, a_file.bytes.data() + r.u64Offset, r.u64Size});
    else if (!remove)
      a_pentries->push_back({r.szName, static_cast<const unsigned char*>(a_pvData), a_u64Size});
  }
  if (a_iIndex >= 0 || remove) return OS_STS_SUCCESS;
  if (a_pentries->size() >= OS_RESOURCE_FIRST) {
    OSLOG(OS_LOG_ERROR, "no free slots...");
    return OS_STS_FAIL;
  }
  a_pentries->push_back({a_szName, static_cast<const unsigned char*>(a_pvData), a_u64Size});
  return OS_STS_SUCCESS;
}

// Writes host, data and directory into a new file beside the old one, then
// renames it over the old one, whose permission bits it keeps.
EOSSTS WriteResourceFile(const char* a_szPath, const ResourceFile& a_file,
                         const std::vector<ResourceEntry>& a_entries) {
  const oscfgfiles::WriteResult result = oscfgfiles::ReplaceWholeFile(a_szPath, 0644, [&](int a_fd) {
    bool ok = OsFileWriteAll(a_fd, a_file.bytes.data(), a_file.hostEnd);
    OsResourceRecord records[OS_RESOURCE_RECORDS] = {};
    memcpy(records[OS_RESOURCE_FOOTER].szName, OS_RESOURCE_MAGIC, strlen(OS_RESOURCE_MAGIC));
    uint64_t offset = a_file.hostEnd;
    for (size_t k = 0; ok && k < a_entries.size(); ++k) {
      OsResourceRecord& r = records[OS_RESOURCE_FIRST - k];
      memcpy(r.szName, a_entries[k].name.c_str(), a_entries[k].name.size() + 1);
      r.u64Offset = offset;
      r.u64Size = a_entries[k].size;
      offset += a_entries[k].size;
      ok = OsFileWriteAll(a_fd, a_entries[k].data, a_entries[k].size);
    }
    if (ok && !a_entries.empty()) ok = OsFileWriteAll(a_fd, records, sizeof records);
    return ok;
  });
  if (result == oscfgfiles::kNoTemporary) {
    OSLOG(OS_LOG_ERROR, "osfileBinary.Open...<%s>", a_szPath);
    return OS_STS_FAIL;
  }
  if (result != oscfgfiles::kWritten) {
    OSLOG(OS_LOG_ERROR, "Write failed...<%s>", a_szPath);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// The file an update works on.  One that is not there yet is made by the
// write, under the name given.
bool UpdatePath(const char* a_szFile, char* a_szPath, unsigned long a_u32Size) {
  if (OsResourceResolvePath(a_szFile, a_szPath, a_u32Size)) return true;
  struct stat st;
  if (!a_szFile || !a_szFile[0] || lstat(a_szFile, &st) == 0 || errno != ENOENT || strlen(a_szFile) >= a_u32Size)
    return false;
  memcpy(a_szPath, a_szFile, strlen(a_szFile) + 1);
  return true;
}

// The path to write: links are followed, so that the file they name is
// the one rewritten.
void WritePath(const char* a_szPath, char* a_szReal, unsigned long a_u32Size) {
  char resolved[PATH_MAX];
  COsString::SStrCpy(a_szReal, a_u32Size, realpath(a_szPath, resolved) ? resolved : a_szPath);
}

}  // namespace

EOSSTS COsResource::Update(const char* a_szFile, const char* a_szName, int a_iType, unsigned long a_u64Size,
                           void* a_pvData, int, unsigned long* a_pu64Size) {
  OS_BODY_OR_RETURN(m_posresourceimpl, OS_LOG_PROGRAM, "m_posresourceimpl is null...", OS_STS_FAIL);
  if (a_iType != OS_RESOURCETYPE_FILE) {
    OSLOG(OS_LOG_ERROR, "Unrecognized resource type: %d", a_iType);
    return OS_STS_FAIL;
  }
  const char* name = a_szName ? a_szName : "";
  // A name must fit its record with the terminator; a longer one would
  // otherwise store nothing and still report success.
  if (!a_pu64Size && (!name[0] || strlen(name) >= OS_RESOURCE_NAME_SIZE)) {
    OSLOG(OS_LOG_ERROR, "resource name does not fit...<%s>", name);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  char path[OS_PATH_SIZE];
  if (!UpdatePath(a_szFile, path, sizeof path)) {
    OSLOG(OS_LOG_ERROR, "osfileBinary.Open...<%s>", a_szFile ? a_szFile : "");
    return OS_STS_FAIL;
  }
  ResourceFile file;
  EOSSTS sts = LoadResourceFile(path, &file);
  if (sts != OS_STS_SUCCESS) return sts;
  const int index = OsResourceFind(file.records, name);
  if (a_pu64Size) return CopyResource(file, index, name, path, a_u64Size, a_pvData, a_pu64Size);
  std::vector<ResourceEntry> entries;
  sts = NewEntries(file, index, name, a_u64Size, a_pvData, &entries);
  if (sts != OS_STS_SUCCESS) return sts;
  // Nothing to delete and nothing to add: the file stays untouched.
  if (index < 0 && (a_u64Size == 0 || !a_pvData)) return OS_STS_SUCCESS;
  char real[OS_PATH_SIZE];
  WritePath(path, real, sizeof real);
  sts = WriteResourceFile(real, file, entries);
  Close();
  return sts;
}

EOSSTS COsResource::Dump(const char* a_szFile, const char* a_szName, const char* a_szOutput, int) {
  OS_BODY_OR_RETURN(m_posresourceimpl, OS_LOG_PROGRAM, "m_posresourceimpl is null...", OS_STS_FAIL);
  const char* name = a_szName ? a_szName : "";
  if (strncasecmp(name, "VERSION", 7) != 0) {
    OSLOG(OS_LOG_ERROR, "Dump only handles VERSION* resources");
    return OS_STS_BAD_ARGUMENT;
  }
  std::vector<char> bytes(65535);
  unsigned long size = 0;
  EOSSTS sts = Update(a_szFile, name, OS_RESOURCETYPE_FILE, bytes.size(), bytes.data(), 0, &size);
  if (sts == OS_STS_BUFFER_TOO_SMALL) {
    OSLOGDBG(OS_LOG_INFO, "Buffer not big enough <%d> <%d>", 65535, (int)size);
    bytes.resize(size);
    sts = Update(a_szFile, name, OS_RESOURCETYPE_FILE, bytes.size(), bytes.data(), 0, &size);
  }
  if (sts == OS_STS_NOT_FOUND && strcasecmp(name, "VERSION") == 0) {
    char version[32];
    sts = GetVersionInfo(a_szFile, version, sizeof version, 0);
    if (sts != OS_STS_SUCCESS) return sts;
    char digits[32];
    COsString::StrConvertVersion(digits, sizeof digits, false, version);
    size = strlen(digits);
    memcpy(bytes.data(), digits, size);
  }
  if (sts != OS_STS_SUCCESS) return sts;
  std::string text(bytes.data(), size);
  sts = COsFile::WriteFile(a_szOutput, text.c_str(), false, true, -1, size);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "Write failed...<%s>", a_szOutput ? a_szOutput : "");
  return sts;
}
