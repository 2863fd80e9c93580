// The regions and the window list of a set command: the image cropping
// frame (checked against the bounds of its range) and the barcode search
// region, stored for the current window on the front datum and its
// partner, and the list of the scan windows to enable.
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "drv/drv_cdrvsetform.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

// The order must match aiRegion: SetFrameLexicon pairs entry i with r[i] and with aregionrange[i +
// 1]. Entry 0 is also what SpreadRegion uses to see whether a bin has the region.
const EDBID kFrame[] = {DB_ID_FRAMEXOFFSET, DB_ID_FRAMEYOFFSET, DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT,
                        DB_ID_IMAGESKEWANGLE};
// The same order without the skew angle. Its length of four, against five for the frame, is how
// SpreadRegion tells the two regions apart.
const EDBID kBarcodeRegion[] = {DB_ID_BARCODESEARCHREGIONOFFSETX, DB_ID_BARCODESEARCHREGIONOFFSETY,
                                DB_ID_BARCODESEARCHREGIONWIDTH, DB_ID_BARCODESEARCHREGIONHEIGHT};

// The window map: four entries per window, colour front, colour rear,
// bitonal front and bitonal rear, for the windows 00 to 10.
const int kWindowMapEntries = DB_WINDOW_COUNT * 4;
// This table and kWindowKindBins run in step, both indexed by the map entry modulo 4, so a change
// of order in one needs the same in the other.
const char* const kWindowKinds[] = {"frontcolor_", "rearcolor_", "frontbitonal_", "rearbitonal_"};
const EDBBIN kWindowKindBins[] = {DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR, DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR};

// Builds the tag of a map entry and compares it. Entry 6 has kind 6 % 4 = 2 and window 6 / 4 = 1,
// which gives "frontbitonal_01".
bool IsMapEntry(int a_iEntry, const char* a_szTag) {
  char name[32];
  COsString::SStrPrintf(name, sizeof name, "%s%02d", kWindowKinds[a_iEntry % 4], a_iEntry / 4);
  return strcmp(name, a_szTag) == 0;
}

}  // namespace

// Every id other than "barcodesearchregion" is handled as the cropping frame.
int CDrvProcessCommands::SetRegion() {
  return strcmp(m_pbody->commandarea.szId, "barcodesearchregion") == 0 ? SetBarcodeSearchRegionLexicon()
                                                                        : SetFrameLexicon();
}

// Finds the target by the frame width, checks the whole frame against its bounds, and only then
// stores it in the target's bin, the partner's and any addressed bins.
int CDrvProcessCommands::SetFrameLexicon() {
  CDatabase* database = m_pbody->pdatabase;
  const DrvSetFields& set = m_pbody->commandarea.set;
  DrvSetTarget target;
  if (!DrvFindSetTarget(database, DB_ID_FRAMEWIDTH, set.szSide, set.szImage, &target)) {
    ReplyStatus("fail");
    return DB_STS_FAIL;
  }
  const EDBBIN bin = (EDBBIN)database->GetBin(target.pdbdatum);
  int minWidth, maxWidth, minHeight, maxHeight;
  // Ranges that come with the set are about to replace the current ones, so the frame is judged by
  // the new bounds. Otherwise the current ranges of the width and height apply.
  if (set.u64Form == DRV_SETFORM_REGIONRANGE) {
    minWidth = set.aregionrange[DRV_REGION_WIDTH].iMin;
    maxWidth = set.aregionrange[DRV_REGION_WIDTH].iMax;
    minHeight = set.aregionrange[DRV_REGION_HEIGHT].iMin;
    maxHeight = set.aregionrange[DRV_REGION_HEIGHT].iMax;
  } else {
    CDbDatum* height = database->FindInBin(bin, DB_ID_FRAMEHEIGHT);
    minWidth = database->RangeGetCurrentMin(target.pdbdatum);
    maxWidth = database->RangeGetCurrentMax(target.pdbdatum);
    // A bin without a frame height gives the bounds 0 and 0.
    minHeight = height ? database->RangeGetCurrentMin(height) : 0;
    maxHeight = height ? database->RangeGetCurrentMax(height) : 0;
  }
  const int* r = set.aiRegion;
  // Both minimums come before both maximums here, unlike the order in which they are filled above.
  if (!database->IsValidFrame(r[0], r[1], r[2], r[3], r[4], minWidth, minHeight, maxWidth, maxHeight)) {
    OSLOG(OS_LOG_INFO, "Invalid frame...");
    ReplyStatus("badvalue");
    return DB_STS_BADVALUE;
  }
  // DB_BIN_SEARCH merely fills partnerBin when there is no partner; each use below is guarded by
  // the partner test.
  const EDBID_WINDOW window = database->GetWindow();
  const EDBBIN partnerBin =
      target.pdbdatumPartner ? (EDBBIN)database->GetBin(target.pdbdatumPartner) : DB_BIN_SEARCH;
  if (set.u64Form == DRV_SETFORM_REGIONRANGE) {
    for (int i = 0; i < DRV_REGION_FIELDS; ++i) {
      const DrvRegionRange& range = set.aregionrange[i + 1];
      CDbDatum* datum = database->FindInBin(bin, kFrame[i]);
      if (!datum || database->RangeSetCurrent(datum, r[i], range.iMin, range.iMax, range.iStep) != DB_STS_SUCCESS) {
        OSLOG(OS_LOG_INFO, "Failed to set range %d...", (int)kFrame[i]);
        ReplyStatus("badvalue");
        return DB_STS_BADVALUE;
      }
      if (target.pdbdatumPartner) {
        CDbDatum* partner = database->FindInBin(partnerBin, kFrame[i]);
        // Copies from the datum just set, so it must follow RangeSetCurrent for the partner to get
        // the new value and range.
        if (partner) database->CopySideToSide(partner, datum);
      }
    }
  } else {
    database->SetFrameAngle(window, bin, r[0], r[1], r[2], r[3], r[4]);
    if (target.pdbdatumPartner) database->SetFrameAngle(window, partnerBin, r[0], r[1], r[2], r[3], r[4]);
  }
  // Must come after the target's bin has its final values, since they are the source of the
  // copies.
  SpreadRegion(target, kFrame, DRV_REGION_FIELDS);
  ReportCroppingRegion(false);
  return DB_STS_SUCCESS;
}

int CDrvProcessCommands::SetBarcodeSearchRegionLexicon() {
  CDatabase* database = m_pbody->pdatabase;
  const DrvSetFields& set = m_pbody->commandarea.set;
  DrvSetTarget target;
  if (!DrvFindSetTarget(database, DB_ID_BARCODESEARCHREGIONWIDTH, set.szSide, set.szImage, &target)) {
    ReplyStatus("fail");
    return DB_STS_FAIL;
  }
  const EDBBIN bin = (EDBBIN)database->GetBin(target.pdbdatum);
  const EDBID_WINDOW window = database->GetWindow();
  const int* r = set.aiRegion;
  database->SetBarcodeSearchRegion(window, bin, r[0], r[1], r[2], r[3]);
  if (target.pdbdatumPartner)
    database->SetBarcodeSearchRegion(window, (EDBBIN)database->GetBin(target.pdbdatumPartner), r[0], r[1], r[2],
                                     r[3]);
  // One field fewer than the frame, as the skew angle is left out.
  SpreadRegion(target, kBarcodeRegion, DRV_REGION_FIELDS - 1);
  ReportBarcodeRegion(false);
  return DB_STS_SUCCESS;
}

// A set addressed to bins stores the region in each of them that has it
// and copies its settings there from the target's bin.
void CDrvProcessCommands::SpreadRegion(const DrvSetTarget& a_target, const EDBID* a_aedbid, int a_iCount) {
  if (!a_target.blAddressed) return;
  CDatabase* database = m_pbody->pdatabase;
  const int* r = m_pbody->commandarea.set.aiRegion;
  const EDBBIN bin = (EDBBIN)database->GetBin(a_target.pdbdatum);
  const EDBID_WINDOW window = database->GetWindow();
  for (int i = 0; i < a_target.iBinCount; ++i) {
    const EDBBIN other = (EDBBIN)a_target.aiBins[i];
    CDbDatum* offset = database->FindInBin(other, a_aedbid[0]);
    // A bin that lacks the region, or has it with undefined access, is passed over and the others
    // are still served.
    if (!offset || database->GetAccess(offset) == DB_ACCESS_UNDEFINED) continue;
    if (a_iCount == DRV_REGION_FIELDS)
      database->SetFrameAngle(window, other, r[0], r[1], r[2], r[3], r[4]);
    else
      database->SetBarcodeSearchRegion(window, other, r[0], r[1], r[2], r[3]);
    // The call above stores the numbers; this carries over the rest of each field's settings from
    // the target's bin.
    for (int f = 0; f < a_iCount; ++f)
      CopyDataContainer(database->FindInBin(other, a_aedbid[f]), database->FindInBin(bin, a_aedbid[f]));
  }
}

// The windows a host enables: every tag is checked before anything
// changes, so a refused list leaves the cameras as they were.
int CDrvProcessCommands::SetWindowEnabledList() {
  CDatabase* database = m_pbody->pdatabase;
  const DrvSetFields& set = m_pbody->commandarea.set;
  if (strcmp(m_pbody->commandarea.szId, "windowenabledlist") != 0) {
    OSLOG(OS_LOG_ERROR, "Unrecognized id %s...", m_pbody->commandarea.szId);
    ReplyStatus("fail");
    return DB_STS_FAIL;
  }
  const int windows = database->GetWindowMax();
  // EnterSetListValue stops at DRV_SET_VALUES_MAX tags, so each tag has a slot here.
  int entries[DRV_SET_VALUES_MAX];
  for (unsigned int t = 0; t < set.u32ListCount; ++t) {
    int entry = 0;
    for (; entry < kWindowMapEntries; ++entry) {
      // The map runs window by window, so the first entry past the device's windows means that no
      // window it has bears this tag. With 2 windows, entries 0 to 7 are compared and entry 8
      // refuses the list.
      if (entry / 4 >= windows) {
        OSLOG(OS_LOG_INFO, "unsupported windowtag...%d %s", (int)t, set.aszList[t]);
        ReplyStatus("fail");
        return DB_STS_FAIL;
      }
      if (IsMapEntry(entry, set.aszList[t])) break;
    }
    if (entry == kWindowMapEntries) {
      OSLOG(OS_LOG_INFO, "unrecognized windowtag...%d %s", (int)t, set.aszList[t]);
      ReplyStatus("fail");
      return DB_STS_FAIL;
    }
    entries[t] = entry;
  }
  // One bit per map entry, set while the window is still to be disabled. The 11 windows make 44
  // entries, which fit in the 64 bits. A listed "frontbitonal_01" clears bit 6.
  unsigned long long disabled = ~0ULL;
  for (unsigned int t = 0; t < set.u32ListCount; ++t) {
    const int entry = entries[t];
    CDbDatum* enable = database->FindInWindowBin(entry / 4, kWindowKindBins[entry % 4], DB_ID_CAMERAENABLE);
    if (enable) database->SetCurrentLong(enable, DB_ID_CAMERAENABLE_ENUM_TRUE, false);
    disabled &= ~(1ULL << entry);
  }
  // Turns off what the list left out, but only for windows the device has.
  for (int entry = 0; entry < kWindowMapEntries && entry / 4 < windows; ++entry) {
    if (!(disabled & (1ULL << entry))) continue;
    CDbDatum* enable = database->FindInWindowBin(entry / 4, kWindowKindBins[entry % 4], DB_ID_CAMERAENABLE);
    if (enable) database->SetCurrentLong(enable, DB_ID_CAMERAENABLE_ENUM_FALSE, false);
  }
  // Sides held to be the same cannot have one camera on and its opposite off. If, say, colour
  // front is enabled and colour rear is not, the sides are switched to different. Nothing here
  // switches them back.
  if (database->GetCurrentLongFromId(DB_ID_SIDESDIFFERENT) == DB_ID_SIDESDIFFERENT_ENUM_FALSE &&
      (database->GetCameraEnable(DB_BIN_BITONAL_FRONT) != database->GetCameraEnable(DB_BIN_BITONAL_REAR) ||
       database->GetCameraEnable(DB_BIN_COLOR_FRONT) != database->GetCameraEnable(DB_BIN_COLOR_REAR)))
    database->SetCurrentLongFromId(DB_ID_SIDESDIFFERENT, DB_ID_SIDESDIFFERENT_ENUM_TRUE, false);
  CreateTaskReportGetSet(nullptr, false, false);
  return DB_STS_SUCCESS;
}
