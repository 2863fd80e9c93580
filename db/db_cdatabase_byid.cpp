// Settings by identifier: the lookups that pick the object that applies now
// (the machine object, else the current camera bin's, in the current
// window) and the thin operations built on them.
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "os/os_coslog.h"

namespace {

bool IdInRange(int a_edbid) { return a_edbid >= 1 && a_edbid <= DB_ID_LAST - 1; }

// An access of 0 means the model does not support the setting there.
CDbDatum* IfAccessible(CDbDatum* a_pdbdatum) {
  return (a_pdbdatum && a_pdbdatum->GetAccess() != DB_ACCESS_UNDEFINED) ? a_pdbdatum : nullptr;
}

void LogMiss(int a_edbid, int a_iBin) {
  if (g_poslog && g_poslog->GetDebugFind()) OSLOG(OS_LOG_LOOKUP, "edbid not found...%d camera:%d", a_edbid, a_iBin);
}

}  // namespace

// The camera bin of the current window-bin; 0 when it names none.
static int CurrentCameraBin(CDatabase* a_pdatabase) {
  EDBID_WINDOWBIN windowbin = a_pdatabase->GetWindowBin();
  if (windowbin < 0 || windowbin >= DB_WINDOW_COUNT * 4) return DB_BIN_SEARCH;
  return DB_BIN_BITONAL_FRONT + windowbin % 4;
}

CDbDatum* CDatabase::Find(EDBID a_edbid) {
  if (!IdInRange(a_edbid)) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbid...%d", (int)a_edbid);
    return nullptr;
  }
  int window = GetWindow();
  CDbDatum* datum = IfAccessible(CDbDatum::DbDatumFind(window, a_edbid, DB_BIN_MACHINE));
  if (datum) return datum;
  int bin = CurrentCameraBin(this);
  if (bin >= DB_BIN_BITONAL_FRONT) datum = IfAccessible(CDbDatum::DbDatumFind(window, a_edbid, bin));
  if (!datum) LogMiss(a_edbid, bin);
  return datum;
}

CDbDatum* CDatabase::FindInBin(EDBBIN a_edbbin, EDBID a_edbid) {
  if (a_edbbin < DB_BIN_MACHINE || a_edbbin > DB_BIN_COLOR_REAR) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbbin...%d %d", (int)a_edbbin, (int)a_edbid);
    return nullptr;
  }
  if (!IdInRange(a_edbid)) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbid...%d", (int)a_edbid);
    return nullptr;
  }
  CDbDatum* datum = IfAccessible(CDbDatum::DbDatumFind(GetWindow(), a_edbid, a_edbbin));
  if (!datum) LogMiss(a_edbid, a_edbbin);
  return datum;
}

CDbDatum* CDatabase::FindMachineOrBin(EDBBIN a_edbbin, EDBID a_edbid) {
  if (a_edbbin < DB_BIN_BITONAL_FRONT || a_edbbin > DB_BIN_COLOR_REAR) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbbin...%d %d", (int)a_edbbin, (int)a_edbid);
    return nullptr;
  }
  if (!IdInRange(a_edbid)) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbid...%d", (int)a_edbid);
    return nullptr;
  }
  int window = GetWindow();
  CDbDatum* datum = IfAccessible(CDbDatum::DbDatumFind(window, a_edbid, DB_BIN_MACHINE));
  if (!datum) datum = IfAccessible(CDbDatum::DbDatumFind(window, a_edbid, a_edbbin));
  if (!datum) LogMiss(a_edbid, a_edbbin);
  return datum;
}
