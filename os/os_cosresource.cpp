// The resource reader: one named resource mapped read-only, and the list of
// names of a file's directory.
#include "os/os_cosresource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "os/os_coslog.h"
#include "os/os_cosresourceimpl.h"
#include "os/os_cosstring.h"

#define RESOURCE_BODY_OR_RETURN(...) \
  OS_BODY_OR_RETURN(m_posresourceimpl, OS_LOG_PROGRAM, "m_posresourceimpl is null...", __VA_ARGS__)

namespace {

// Opens the file read-only and reads its directory; the descriptor stays
// open only on success.
EOSSTS OpenDirectory(const char* a_szPath, const char* a_szName, int* a_piFd, uint64_t* a_pu64FileSize,
                     OsResourceRecord* a_aRecords) {
  const int fd = open(a_szPath, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    OSLOG(OS_LOG_ERROR, "open failed...<%s> <%s>", a_szName, a_szPath);
    if (fd >= 0) close(fd);
    return OS_STS_FAIL;
  }
  const EOSSTS sts = OsResourceReadDirectory(fd, (uint64_t)st.st_size, a_aRecords);
  if (sts != OS_STS_SUCCESS) {
    // A file without a footer simply carries no resources, so it is logged as information; other
    // failures count as damage.
    if (sts == OS_STS_NOT_FOUND)
      OSLOGDBG(OS_LOG_INFO, "resource footer not found...<%s> <%s>", a_szName, a_szPath);
    else
      OSLOG(OS_LOG_ERROR, "resource directory is damaged...<%s> <%s>", a_szName, a_szPath);
    close(fd);
    return sts;
  }
  *a_piFd = fd;
  *a_pu64FileSize = (uint64_t)st.st_size;
  return OS_STS_SUCCESS;
}

}  // namespace

void COsResourceImpl::ReleaseNames() {
  delete[] m_szNames;
  m_szNames = nullptr;
  m_szCursor = nullptr;
}

void COsResourceImpl::Reset() {
  // The mapping goes first, while its start and length are still known. An empty resource has no
  // mapping, only a pointer to a static byte, so nothing is unmapped for it.
  if (m_pvMap) munmap(m_pvMap, m_u64MapLength);
  if (m_iFd > 0) close(m_iFd);
  ReleaseNames();
  m_pu8Resource = nullptr;
  m_u64Size = 0;
  m_u64MapLength = 0;
  m_pvMap = nullptr;
  m_iFd = 0;
  memset(m_aRecords, 0, sizeof m_aRecords);
}

// A constructor cannot report a failed allocation: the pointer stays null, and the methods test it
// before use.
COsResource::COsResource() : m_posresourceimpl(new (std::nothrow) COsResourceImpl) {
  if (m_posresourceimpl)
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_posresourceimpl,
             (int)sizeof(COsResourceImpl), "COsResourceImpl");
}

COsResource::~COsResource() {
  if (!m_posresourceimpl) return;
  m_posresourceimpl->Reset();
  delete m_posresourceimpl;
  m_posresourceimpl = nullptr;
}

EOSSTS COsResource::Open(const char* a_szFile, const char* a_szName, int) {
  RESOURCE_BODY_OR_RETURN(OS_STS_FAIL);
  COsResourceImpl* body = m_posresourceimpl;
  // One object holds one resource at a time; Close must come before the next Open.
  if (body->m_pu8Resource || body->m_iFd > 0) {
    OSLOG(OS_LOG_PROGRAM, "this osresource is already in use...");
    return OS_STS_FAIL;
  }
  const char* name = a_szName ? a_szName : "";
  char path[OS_PATH_SIZE];
  if (!OsResourceResolvePath(a_szFile, path, sizeof path)) {
    OSLOG(OS_LOG_ERROR, "open failed...<%s> <%s>", name, a_szFile ? a_szFile : "");
    return OS_STS_FAIL;
  }
  uint64_t fileSize = 0;
  int fd = 0;
  EOSSTS sts = OpenDirectory(path, name, &fd, &fileSize, body->m_aRecords);
  if (sts != OS_STS_SUCCESS) return sts;
  OSLOGDBG(OS_LOG_INFO, "opened...<%s> <%s>", name, path);
  // Stored before the lookup, so that Close on the failing paths below also closes the descriptor.
  body->m_iFd = fd;
  const int index = OsResourceFind(body->m_aRecords, name);
  // The caller gets the same status for a missing name as for a file without a footer.
  if (index < 0) {
    OSLOGDBG(OS_LOG_INFO, "FindResource failed...<%s>", name);
    Close();
    return OS_STS_NOT_FOUND;
  }
  const OsResourceRecord& record = body->m_aRecords[index];
  static const unsigned char s_empty = 0;
  // An empty resource gets a non-null pointer with size 0, which tells it from one that is not
  // open. Mapping it could ask for zero bytes, which mmap refuses.
  if (record.u64Size == 0) {
    body->m_pu8Resource = &s_empty;
    return OS_STS_SUCCESS;
  }
  // mmap takes only offsets that are multiples of the page size, so the mapping starts at the page
  // holding the first byte. With 4096-byte pages, offset 10000 and size 300, base is 8192, length
  // 2108, and the resource begins 1808 bytes into the map.
  const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
  const uint64_t base = record.u64Offset - record.u64Offset % page;
  const unsigned long length = (unsigned long)(record.u64Offset + record.u64Size - base);
  void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, (off_t)base);
  if (map == MAP_FAILED) {
    OSLOG(OS_LOG_ERROR, "mmap failed...<%s> <%s>", name, path);
    Close();
    return OS_STS_FAIL;
  }
  body->m_pvMap = map;
  body->m_u64MapLength = length;
  body->m_pu8Resource = static_cast<const unsigned char*>(map) + (record.u64Offset - base);
  body->m_u64Size = record.u64Size;
  return OS_STS_SUCCESS;
}

const void* COsResource::GetPointer() {
  RESOURCE_BODY_OR_RETURN(nullptr);
  return m_posresourceimpl->m_pu8Resource;
}

unsigned long COsResource::GetSize() {
  RESOURCE_BODY_OR_RETURN(0);
  return m_posresourceimpl->m_u64Size;
}

void COsResource::Close() {
  RESOURCE_BODY_OR_RETURN();
  // Pointers from GetPointer end here, and so does a listing begun with FindFirst, since Reset
  // frees the names too.
  m_posresourceimpl->Reset();
}

EOSSTS COsResource::FindFirst(const char* a_szFile, char* a_szName, unsigned long a_u32Size) {
  RESOURCE_BODY_OR_RETURN(OS_STS_FAIL);
  COsResourceImpl* body = m_posresourceimpl;
  if (!body->m_szNames) body->m_szNames = new (std::nothrow) char[OS_RESOURCE_NAMELIST_SIZE];
  if (!body->m_szNames) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  // Zeroing restarts an earlier listing and supplies the empty string that ends the new one. If a
  // later step fails, FindNext finds an empty list.
  memset(body->m_szNames, 0, OS_RESOURCE_NAMELIST_SIZE);
  body->m_szCursor = body->m_szNames;
  char path[OS_PATH_SIZE];
  if (!OsResourceResolvePath(a_szFile, path, sizeof path)) {
    OSLOG(OS_LOG_ERROR, "open failed...<%s> <%s>", "", a_szFile ? a_szFile : "");
    return OS_STS_FAIL;
  }
  int fd = 0;
  uint64_t fileSize = 0;
  // A local directory and descriptor let names be listed while a resource is open, without
  // disturbing its records.
  OsResourceRecord records[OS_RESOURCE_RECORDS];
  EOSSTS sts = OpenDirectory(path, "", &fd, &fileSize, records);
  if (sts != OS_STS_SUCCESS) return sts == OS_STS_NOT_FOUND ? OS_STS_NO_SUCH_ITEM : sts;
  close(fd);
  // 62 names of at most 31 characters always fit the list.
  char* out = body->m_szNames;
  // Names run from the highest record down to the first empty one and are packed back to back;
  // record 0 is not listed.
  for (unsigned long i = OS_RESOURCE_FIRST; i >= 1 && records[i].szName[0]; --i) {
    const size_t length = strlen(records[i].szName);
    memcpy(out, records[i].szName, length + 1);
    out += length + 1;
  }
  if (!body->m_szNames[0]) return OS_STS_NO_SUCH_ITEM;
  // If the first name does not fit, the list stays ready, and the caller can go on with FindNext
  // and a larger buffer.
  return FindNext(a_szName, a_u32Size);
}

EOSSTS COsResource::FindNext(char* a_szName, unsigned long a_u32Size) {
  RESOURCE_BODY_OR_RETURN(OS_STS_FAIL);
  COsResourceImpl* body = m_posresourceimpl;
  if (!body->m_szNames) {
    OSLOG(OS_LOG_PROGRAM, "must call FindFirst first...");
    return OS_STS_FAIL;
  }
  if (!body->m_szCursor || !body->m_szCursor[0]) return OS_STS_NO_SUCH_ITEM;
  // A name that does not fit is refused whole and stays the next one, so
  // that the caller can ask again with room for it.
  const size_t length = strlen(body->m_szCursor);
  // The terminator needs room as well: a name of 5 characters takes a buffer of at least 6.
  if (!a_szName || length >= a_u32Size) {
    OSLOG(OS_LOG_ERROR, "name does not fit...<%s> %lu", body->m_szCursor, a_u32Size);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  memcpy(a_szName, body->m_szCursor, length + 1);
  // For the names "a" and "bc" the cursor moves from 0 to 2 to 5, where the zeroed byte ends the
  // listing.
  body->m_szCursor += length + 1;
  return OS_STS_SUCCESS;
}

void COsResource::FindClose() {
  // Frees only the list; an open resource stays mapped.
  if (m_posresourceimpl) m_posresourceimpl->ReleaseNames();
}
