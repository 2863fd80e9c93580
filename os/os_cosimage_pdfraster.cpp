// The PDF/raster writer's entry.  The writer library is loaded only where an
// installation provides it; without it every PDF/raster write is refused.
#include "os/os_cosimageimpl.h"

EOSSTS COsImageImpl::CreatePdfraster(const char* a_szFilename, bool a_blTemporary, bool a_blKeepMapped,
                                     bool a_blUseFile, unsigned long a_u64Offset, const char* a_szPfxFile,
                                     const char* a_szPfxPassword, const char* a_szEncryptionProfile, bool a_blSign) {
  // The password is never traced: only whether one was given.
  IMGLOGDBG(OS_LOG_INFO, "<td> CreatePdfraster: <%s> %d %d %d %d <%s> <%s> <%s> <%d>", a_szFilename ? a_szFilename : "",
            (int)a_blTemporary, (int)a_blKeepMapped, (int)a_blUseFile, (int)a_u64Offset, a_szPfxFile ? a_szPfxFile : "",
            a_szPfxPassword && a_szPfxPassword[0] ? "<set>" : "<empty>",
            a_szEncryptionProfile && a_szEncryptionProfile[0] ? "true" : "false", (int)a_blSign);
  IMGLOG(OS_LOG_ERROR, "COsImageImpl::CreatePdfraster not supported...");
  return OS_STS_FAIL;
}
