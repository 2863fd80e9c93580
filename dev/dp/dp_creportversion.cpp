/*
 * Stores a device's version text and version number in the database's version record, on the
 * flatbed or the ADF side as GetFirmware says at that moment. The number passes through
 * DpVersionText first and is then set twice, as version number and as firmware version. Without a
 * database both handlers return success and change nothing.
 */
#include "dev/dp/dp_creportversion.h"

#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbversion.h"
#include "os/os_cosstring.h"

namespace {

const unsigned long s_u32VersionSize = 4096;

bool IsFlatbed(CDatabase* a_pdatabase) { return a_pdatabase->GetFirmware() == DB_FIRMWARE_FLATBED; }

}  // namespace

void DpVersionText(const char* a_szNumber, char* a_szText, unsigned long a_u32Size) {
  // Text with a point is copied, not parsed, and the last byte is set to zero so that a cut text
  // still ends. The size must be at least 1, since size - 1 would wrap at 0.
  if (strchr(a_szNumber, '.')) {
    COsString::SStrNcpy(a_szText, a_u32Size, a_szNumber, a_u32Size - 1);
    a_szText[a_u32Size - 1] = 0;
    return;
  }
  const int n = atoi(a_szNumber);
  const int a = n / 1000000, b = (n % 1000000) / 10000, c = (n % 10000) / 100, d = n % 100;
  if (d)
    COsString::SStrPrintf(a_szText, a_u32Size, "%d.%d.%d.%d", a, b, c, d);
  else if (c)
    COsString::SStrPrintf(a_szText, a_u32Size, "%d.%d.%d", a, b, c);
  else
    COsString::SStrPrintf(a_szText, a_u32Size, "%d.%d", a, b);
}

DP_ACCEPT(CReportVersion, EnterReportversion)
DP_ACCEPT(CReportVersion, ExitReportversion)

EOSSTS CReportVersion::EnterReportversionVersiontext(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  if (IsFlatbed(database))
    database->GetDbVersion()->SetVersionTextFlatbed(DpContent(a_posxmlcallback));
  else
    database->GetDbVersion()->SetVersionTextAdf(DpContent(a_posxmlcallback));
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportVersion, EnterReportversionVersiontext)

EOSSTS CReportVersion::EnterReportversionVersionnumber(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  char text[s_u32VersionSize];
  DpVersionText(DpContent(a_posxmlcallback), text, sizeof text);
  CDbVersion* versions = database->GetDbVersion();
  if (IsFlatbed(database)) {
    versions->SetVersionNumberFlatbed(text);
    versions->SetVersionFirmwareFlatbed(text);
  } else {
    versions->SetVersionNumberAdf(text);
    versions->SetVersionFirmwareAdf(text);
  }
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportVersion, EnterReportversionVersionnumber)
