// The image-file object's handle: every operation goes to the body.
#include "os/os_cosimage.h"

#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"

// Forwards image-file calls to one COsImageImpl, which the constructor allocates and the
// destructor deletes. A constructor can't return a status, so each forwarding method runs this
// guard before it dereferences the pointer. The macro's argument is what the method returns when
// the body is null: OS_STS_FAIL where a status is due, nothing in the void methods.
#define IMAGE_BODY_OR(...) OS_BODY_OR_RETURN(m_posimageimpl, OS_LOG_PROGRAM, "m_posimageimpl is null...", __VA_ARGS__)

COsImage::COsImage() : m_posimageimpl(OsMemNew(COsImageImpl)) {}

COsImage::~COsImage() { OsMemDelete(m_posimageimpl); }

// Adjacent flags such as a_blTemporary and a_blKeepMapped are both bool, so swapping them in this
// call would still compile; keep the order in step with the body's Create.
EOSSTS COsImage::Create(const char* a_szFilename, const char* a_szReportImage, bool a_blTemporary, bool a_blKeepMapped,
                        EOSIMAGEFILEFORMAT a_eosimagefileformat, EOSIMAGEMULTIPAGE a_eosimagemultipage,
                        bool a_blUseFile, bool a_blEmbedIcc, unsigned long a_u64Offset, const char* a_szPfxFile,
                        const char* a_szPfxPassword, const char* a_szEncryptionProfile, bool a_blSign) {
  IMAGE_BODY_OR(OS_STS_FAIL);
  return m_posimageimpl->Create(a_szFilename, a_szReportImage, a_blTemporary, a_blKeepMapped, a_eosimagefileformat,
                                a_eosimagemultipage, a_blUseFile, a_blEmbedIcc, a_u64Offset, a_szPfxFile,
                                a_szPfxPassword, a_szEncryptionProfile, a_blSign);
}

// Without a body this returns before the report buffer or the format is written, so callers must
// check the status before reading either.
EOSSTS COsImage::Open(const char* a_szFilename, char* a_szReportImage, unsigned long a_sizetReportImage,
                      EOSIMAGEFILEFORMAT* a_peosimagefileformat) {
  IMAGE_BODY_OR(OS_STS_FAIL);
  return m_posimageimpl->Open(a_szFilename, a_szReportImage, a_sizetReportImage, a_peosimagefileformat);
}

EOSSTS COsImage::GetHeaderData(void* a_pvHeader, unsigned long a_sizetHeader, unsigned long* a_pvTransferred) {
  IMAGE_BODY_OR(OS_STS_FAIL);
  return m_posimageimpl->GetHeaderData(a_pvHeader, a_sizetHeader, a_pvTransferred);
}

EOSSTS COsImage::GetImageData(void* a_pvHeader, unsigned long a_sizetOffset, unsigned long a_sizetBytes,
                              unsigned long* a_pvTransferred) {
  IMAGE_BODY_OR(OS_STS_FAIL);
  return m_posimageimpl->GetImageData(a_pvHeader, a_sizetOffset, a_sizetBytes, a_pvTransferred);
}

EOSSTS COsImage::Save(const char* a_szFilename) {
  IMAGE_BODY_OR(OS_STS_FAIL);
  return m_posimageimpl->Save(a_szFilename);
}

// With no status to return, a null body shows up only in the log, and the delete flags then have
// no effect.
void COsImage::Close(bool a_blDeleteInput, bool a_blDeleteOutput, bool a_blPdfrasterOnly) {
  IMAGE_BODY_OR();
  m_posimageimpl->Close(a_blDeleteInput, a_blDeleteOutput, a_blPdfrasterOnly);
}

void COsImage::SetMetadata(const char* a_szMetadata) {
  IMAGE_BODY_OR();
  m_posimageimpl->SetMetadata(a_szMetadata);
}

// The handle keeps neither the context nor the function pointer; both go to the body unchanged.
void COsImage::RegisterDecompressionFunction(void* a_pvContext, OsImageDecompressFunction a_pfnDecompress) {
  IMAGE_BODY_OR();
  m_posimageimpl->RegisterDecompressionFunction(a_pvContext, a_pfnDecompress);
}
