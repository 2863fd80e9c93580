// The JPEG writer: the device's JFIF stream copied byte for byte, its
// geometry then read back from the copy.
#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"

namespace {

const unsigned long kJfifView = 1024;

}  // namespace

EOSSTS COsImageImpl::CreateJfif(const char* a_szFilename, bool a_blTemporary, bool a_blKeepMapped, bool a_blUseFile,
                                unsigned long a_u64Offset) {
  if (!ReportComplete()) return OS_STS_FAIL;
  m_u32PageStart = 0;
  if (a_blUseFile && (a_blTemporary || a_blKeepMapped)) {
    IMGLOG(OS_LOG_PROGRAM, "Flag error...");
    return OS_STS_FAIL;
  }
  void* input = MapInput(a_u64Offset, m_u32ImageSize, kJfifView);
  if (!input) return OS_STS_FAIL;
  if (a_blUseFile) {
    EOSSTS sts = WriteThroughFile(a_szFilename, nullptr, 0, input, a_u64Offset);
    ReleaseView(input);
    return sts;
  }
  // The copy stays mapped long enough for its header to be read back.
  const unsigned int headerLength = m_u32HeaderLength;
  m_u32HeaderLength = 0;
  EOSSTS sts = WriteMapped(a_szFilename, a_blTemporary, true, nullptr, input, a_u64Offset, kJfifView);
  ReleaseView(input);
  if (sts != OS_STS_SUCCESS) {
    m_u32HeaderLength = headerLength;
    m_blOutputRetained = false;
    return sts;
  }
  sts = ParseJfifHeader();
  void* head = sts == OS_STS_SUCCESS && a_blKeepMapped ? OsImageSharedRemap(m_pvRetained, 0, OS_IMAGE_VIEW_SIZE)
                                                        : nullptr;
  if (head) {
    m_pvRetained = head;
  } else {
    ReleaseRetainedView();
    m_blOutputRetained = false;
  }
  return sts;
}
