// The model-load pass that builds every setting's list, range and default
// from the model configuration when a session opens, and the sheet-height
// limits that frame and preset rules keep within.
#include <algorithm>

#include "db/db_cdatabase.h"
#include "db/db_cdatabasebody.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbframe.h"
#include "db/db_cdbprofilelist.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "db/db_dbcontainer.h"
#include "os/os_coslog.h"

namespace {

// A setting's own default rule, then its fresh value recorded as what the
// current profile holds.
void FixDefaultAndRecord(CDbDatum* a_pdbdatum) {
  bool known = DbWithContainer(a_pdbdatum, [](auto* a_pdatum) { a_pdatum->FixDefault(); });
  if (!known)
    OSLOG(OS_LOG_PROGRAM, "Unrecognized container type...");
  else if (a_pdbdatum->GetDataType() == DB_DATATYPE_STRING)
    a_pdbdatum->UpdateProfilesString();
  else
    a_pdbdatum->SetProfileLong(a_pdbdatum->GetCurrentLong());
}

}  // namespace

// The height-adjustment default is kept between the unit's shortest sheet
// and the scanner's longest.
void CDatabase::FixDefaultAll() {
  DbLock lock(this);
  OSLOGDBG(OS_LOG_INFO, "db>>> fixdefaultall starting...");
  if (!MakeDbIa()) return;
  // The model's defaults and tables are new: no earlier reset stands.
  m_pdatabasebody->dbresetmemo.Forget();
  EDBCONFIGTARGET target = DB_CONFIG_TARGET_ADF;
  if (!ConfigExists("model", DB_CONFIG_TARGET_ADF) && ConfigExists("model", DB_CONFIG_TARGET_FLATBED))
    target = DB_CONFIG_TARGET_FLATBED;
  if (IsIdSupported(DB_ID_PHYSICALHEIGHTADJUST)) {
    CDbDatum* adjust = CDbDatum::DbDatumFind(0, DB_ID_PHYSICALHEIGHTADJUST, DB_BIN_MACHINE);
    int maximum = (int)ConfigRangeGetMax("sheetheight", DB_CONFIG_TARGET_SCANNER);
    int minimum = (int)ConfigRangeGetMin("sheetheight", target);
    int value = std::max(std::min(adjust->GetDefaultLong(), maximum), minimum);
    RangeSetDefault(adjust, value, minimum, maximum, RangeGetDefaultStep(adjust));
    FixDefaultReset(adjust);
  }
  // The window comes first: the per-window defaults depend on it.
  CDbDatum* window = CDbDatum::DbDatumFind(0, DB_ID_WINDOW, DB_BIN_MACHINE);
  if (IsIdSupported(DB_ID_WINDOW) && window) FixDefaultAndRecord(window);
  for (CDbDatum* datum = CDbDatum::DbDatumFindFirst(); datum; datum = CDbDatum::DbDatumFindNext(datum))
    if (datum->GetId() != DB_ID_WINDOW) FixDefaultAndRecord(datum);
  m_pdatabasebody->u64RulePasses++;
  const bool dump = g_poslog && g_poslog->GetIsDump();
  if (dump) Dump("VsqDbFactoryDefaults.txt");
  if (m_pdatabasebody->pdbprofilelist->SetCurrent(nullptr) != DB_STS_SUCCESS)
    OSLOG(OS_LOG_PROGRAM, "db>>> fixdefaultall had an error...");
  NotifyResetProfiles();
  FixAccessAll();
  if (dump) Dump("VsqDbInitial.txt");
  OSLOGDBG(OS_LOG_INFO, "db>>> fixdefaultall completed...");
}

int CDatabase::SheetHeightLimit(bool a_blProfileLoadTakesModel) {
  CDbDatum* adjust = Find(DB_ID_PHYSICALHEIGHTADJUST);
  if (!adjust || (a_blProfileLoadTakesModel && TestDbState(DB_STATE_PROFILELOAD)))
    return (int)ConfigRangeGetMax("sheetheight", DB_CONFIG_TARGET_SCANNER);
  return adjust->GetCurrentLong();
}

namespace {

// A frame value of the setting's own window and bin; 0 when the model has
// none there.
int FrameValue(CDbDatum* a_pdbdatum, EDBID a_edbid) {
  CDbDatum* datum = CDbDatum::DbDatumFind(a_pdbdatum->GetWindow(), a_edbid, a_pdbdatum->GetBin());
  return (datum && datum->GetAccess() != DB_ACCESS_UNDEFINED) ? datum->GetCurrentLong() : 0;
}

}  // namespace

void CDatabase::FixRangeFromPhysicalHeightAdjust(CDbDatum* a_pdbdatum, bool a_blLowerOnly) {
  CDbRange* range = Window0Range(a_pdbdatum, "a_hdbdatum is NULL");
  if (!range) return;
  DbLock lock(this);
  int limit = SheetHeightLimit(true);
  if (a_blLowerOnly && limit > range->GetMax()) return;
  limit = std::min(limit, range->GetDefaultMax());
  int value = std::min(a_pdbdatum->GetCurrentLong(), limit);
  EDBID id = a_pdbdatum->GetId();
  if (id == DB_ID_FRAMEYOFFSET || id == DB_ID_FRAMEHEIGHT) {
    int y = FrameValue(a_pdbdatum, DB_ID_FRAMEYOFFSET);
    int height = FrameValue(a_pdbdatum, DB_ID_FRAMEHEIGHT);
    int extent = CDbFrame::GetMaxHeight(FrameValue(a_pdbdatum, DB_ID_FRAMEXOFFSET), y,
                                        FrameValue(a_pdbdatum, DB_ID_FRAMEWIDTH), height,
                                        FrameValue(a_pdbdatum, DB_ID_IMAGESKEWANGLE));
    if (id == DB_ID_FRAMEYOFFSET)
      value = y + extent <= limit ? y : std::max(limit - extent, 0);
    else
      value = extent <= limit ? height : height - (extent - limit);
  }
  // A rotated frame may keep a height above the limit while its extent
  // fits: the range must still take the reduced height.
  range->SetCurrent(value, range->GetMin(), std::max(limit, value), range->GetStep());
}

// "none" has no height of its own and always stays.
void CDatabase::FixImagePresetFromPhysicalHeightAdjust(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is NULL");
    return;
  }
  CDbDatum* base = Window0(a_pdbdatum);
  if (!base || base->GetContainerType() != DB_CONTAINERTYPE_ENUM) {
    OSLOG(OS_LOG_ERROR, "%d isn't a CENUM...", (int)a_pdbdatum->GetId());
    return;
  }
  DbLock lock(this);
  CDbEnum* presets = static_cast<CDbEnum*>(base);
  int limit = SheetHeightLimit(false);
  presets->DeleteAllCurrentItems();
  for (int i = 0; i < presets->GetDefaultItemCount(); i++) {
    int preset = presets->GetDefaultItem(i);
    if (Convert1200FromSupportedSizes(preset, false, 0, 0, DB_ID_FRAMEHEIGHT) <= limit) presets->AddCurrentItem(preset);
  }
  if (!presets->HasCurrentItem(a_pdbdatum->GetCurrentLongNoCallback()))
    a_pdbdatum->SetCurrentLong(presets->GetCurrentItem(0));
}

namespace {

bool IsFrameBottomSetting(EDBID a_edbid) {
  switch (a_edbid) {
    case DB_ID_AUTOCOLORCONTENT:
    case DB_ID_CAMERAENABLE:
    case DB_ID_CROPPINGMODE:
    case DB_ID_FRAMEHEIGHT:
    case DB_ID_FRAMEYOFFSET:
    case DB_ID_INPUTDOCUMENT:
    case DB_ID_PAGESIZELIMIT:
    case DB_ID_TOGGLEPATCH:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The bins are those whose crop box the user defines, judged on the current
// window; the frames are those of every window the model has.
int CDatabase::GetHeightMax(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  if (!a_pdbdatum) return 0;
  EDBID id = a_pdbdatum->GetId();
  int width = GetCurrentLongFromId(DB_ID_PHYSICALWIDTH);
  int height = GetCurrentLongFromId(DB_ID_PHYSICALHEIGHTADJUST);
  auto presetBottom = [&](int a_iPreset) {
    return Convert1200FromSupportedSizes(a_iPreset, true, width, height, DB_ID_FRAMEHEIGHT) +
           Convert1200FromSupportedSizes(a_iPreset, true, width, height, DB_ID_FRAMEYOFFSET);
  };
  bool defined[DB_BIN_LAST] = {};
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) defined[bin] = IsDefinedCropbox((EDBBIN)bin) != 0;
  int result = 0;
  for (int window = 0; window < GetWindowMax(); window++)
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      if (!defined[bin]) continue;
      if (IsFrameBottomSetting(id)) {
        CDbDatum* y = OwnInWindowBin(window, (EDBBIN)bin, DB_ID_FRAMEYOFFSET, true);
        CDbDatum* h = OwnInWindowBin(window, (EDBBIN)bin, DB_ID_FRAMEHEIGHT, true);
        if (y && h) result = std::max(result, y->GetCurrentLong() + h->GetCurrentLong());
      } else if (id == DB_ID_SUPPORTEDSIZES) {
        return presetBottom(a_pdbdatum->GetCurrentLong());
      } else if (id == DB_ID_WINDOWSIZE) {
        CDbDatum* size = OwnInWindowBin(window, (EDBBIN)bin, DB_ID_WINDOWSIZE, true);
        if (size) result = std::max(result, presetBottom(size->GetCurrentLong()));
      }
    }
  return result;
}

// The dropout setting rebuilds its list as after a change of language.
EDBSTS CDatabase::ReloadEcdo() {
  if (!IsIdSupported(DB_ID_ECDO) || !IsIdSupported(DB_ID_LANGUAGE)) return DB_STS_SUCCESS;
  DbLock lock(this);
  CDbDatum* language = Find(DB_ID_LANGUAGE);
  if (language) language->SetModified();
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
    CDbDatum* ecdo = FindInBin((EDBBIN)bin, DB_ID_ECDO);
    if (ecdo) FixCurrentOf(ecdo);
  }
  CDbDatum::ClearModified();
  return DB_STS_SUCCESS;
}
