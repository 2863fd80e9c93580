/*
 * Stores the versions meant for the user in the database's version record. The DP_VERSION_OF_HALF
 * macro generates four handlers that choose the flatbed or the ADF setter by the database's
 * current firmware; its slot argument is pasted into the setter's name, so DeviceManager gives
 * SetVersionDeviceManagerFlatbed and SetVersionDeviceManagerAdf. The GUI version has one setter
 * for both halves, so its handler is written out without that choice. Without a database each of
 * these five returns success and stores nothing.
 */
#include "dev/dp/dp_creportversionuser.h"

#include "db/db_cdatabase.h"
#include "db/db_cdbversion.h"

DP_ACCEPT(CReportVersionUser, EnterReportversionuser)
DP_ACCEPT(CReportVersionUser, ExitReportversionuser)

#define DP_VERSION_OF_HALF(name, slot)                                                       \
  EOSSTS CReportVersionUser::EnterReportversionuser##name(OsXmlCallback* a_posxmlcallback) { \
    CDatabase* database = DpDatabase(a_posxmlcallback);                                      \
    if (!database) return OS_STS_SUCCESS;                                                    \
    if (database->GetFirmware() == DB_FIRMWARE_FLATBED)                                      \
      database->GetDbVersion()->SetVersion##slot##Flatbed(DpContent(a_posxmlcallback));      \
    else                                                                                     \
      database->GetDbVersion()->SetVersion##slot##Adf(DpContent(a_posxmlcallback));          \
    return OS_STS_SUCCESS;                                                                   \
  }                                                                                          \
  DP_TWIN(CReportVersionUser, EnterReportversionuser##name)

DP_VERSION_OF_HALF(Versiondevicemanager, DeviceManager)
DP_VERSION_OF_HALF(Versionfirmware, Firmware)
DP_VERSION_OF_HALF(Versionzibro, Zibro)
DP_VERSION_OF_HALF(Versiondevice, Device)

EOSSTS CReportVersionUser::EnterReportversionuserVersionui(OsXmlCallback* a_posxmlcallback) {
  if (CDatabase* database = DpDatabase(a_posxmlcallback))
    database->GetDbVersion()->SetVersionUi(DpContent(a_posxmlcallback));
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportVersionUser, EnterReportversionuserVersionui)
