// The encrypted PDF/raster copy of an output image, written into the log
// folder with the image's TWAIN Direct metadata while an encryption profile
// is selected.  The copies stay until the next scan begins.
#include "db/db_cdatabase.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdriverstate.h"
#include "os/os_coscfg.h"
#include "os/os_cosimage.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

EOSSTS CDriver::WritePdfCopy(const char* a_szReport) {
  DriverState* st = m_pdriverstate;
  COsImage* image = OsMemNew(COsImage);
  if (!image) return OS_STS_SUCCESS;
  const char* folder = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : "";
  char file[OS_PATH_SIZE];
  const int number = st->iPdfCopyCounter++;
  if (COsString::SStrPrintf(file, sizeof file, "%s/tmp%08d.pdf", folder, number) <= 0) {
    OsMemDelete(image);
    return OS_STS_FAIL;
  }
  // The writer owns the metadata from here on.
  image->SetMetadata(TwainDirectMetadata(a_szReport, true));
  // The profile holds the passwords: its text never reaches the log.
  OSLOGDBG(OS_LOG_INFO, "memfile>>> <%s> <%s>", file, "<set>");
  const EOSSTS sts = image->Create(file, a_szReport, false, false, OS_IMAGEFILEFORMAT_PDFRASTER,
                                   OS_IMAGEMULTIPAGE_NONE, false, false, 0, nullptr, nullptr,
                                   st->pdatabase->GetEncryptionProfile(), true);
  if (sts != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "CDriver::GetOutput: create PDF/raster file failed <%s>, returning busy...", file);
  image->Close(false, false, false);
  OsMemDelete(image);
  return sts;
}
