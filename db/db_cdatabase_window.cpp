// Windows, cameras and the unit: which window and camera the user works on,
// which cameras are enabled, whether the scan comes from the flatbed, how
// many images a page yields, crop boxes, frames clipped to the scan area,
// preview cropping, folded sleeves and the deletion of a window.
#include <algorithm>
#include <atomic>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "os/os_coslog.h"
#include "os/os_costime.h"

namespace {

// The current value of a machine setting of window 0, read as every value
// is read: after its get callback.
int MachineValue(EDBID a_edbid) {
  CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_MACHINE);
  // A missing setting answers 0, so a caller cannot tell it from a setting whose stored value is
  // 0.
  return datum ? datum->GetCurrentLong() : 0;
}

}  // namespace

// The lock is taken here although callers such as SetCurrentWindowBin already hold it, so the
// database lock has to stay reentrant.
EDBID_WINDOW CDatabase::GetWindow() {
  DbLock lock(this);
  return MachineValue(DB_ID_WINDOW);
}

// A datum answers with its own window, without the database lock; only a null datum falls back to
// the window the user works on.
EDBID_WINDOW CDatabase::GetWindow(CDbDatum* a_pdbdatum) { return a_pdbdatum ? a_pdbdatum->GetWindow() : GetWindow(); }

EDBID_WINDOWBIN CDatabase::GetWindowBin() {
  DbLock lock(this);
  return MachineValue(DB_ID_WINDOWBIN);
}

EDBID_FIRMWARE CDatabase::GetFirmware() {
  DbLock lock(this);
  CDbDatum* datum = Find(DB_ID_FIRMWARE);
  int firmware = datum ? datum->GetCurrentLong() : 0;
  // An unknown value is logged but still returned as it is, so callers can receive a number
  // outside 1 to 3, for instance 0 when the setting does not exist.
  if (firmware < 1 || firmware > 3) OSLOG(OS_LOG_ERROR, "Unrecognized firmware...%d", firmware);
  return (EDBID_FIRMWARE)firmware;
}

// ---------------------------------------------------------------------------
// Cameras.

namespace {

const int kScanSourceFlatbed = 4;
const int kPreviewOn = 2;

bool IsRear(int a_iBin) { return a_iBin == DB_BIN_BITONAL_REAR || a_iBin == DB_BIN_COLOR_REAR; }
bool IsBitonal(int a_iBin) { return a_iBin == DB_BIN_BITONAL_FRONT || a_iBin == DB_BIN_BITONAL_REAR; }

}  // namespace

int CDatabase::GetCameraIndex() {
  DbLock lock(this);
  // The index follows the order bitonal front 0, bitonal rear 1, colour front 2, colour rear 3.
  // The bitonal front has no case of its own: it shares the default with every bin not named here.
  switch (GetBinFromWindowBin(GetWindowBin())) {
    case DB_BIN_BITONAL_REAR:
      return 1;
    case DB_BIN_COLOR_FRONT:
      return 2;
    case DB_BIN_COLOR_REAR:
      return 3;
    default:
      return 0;
  }
}

int CDatabase::GetCameraEnable(EDBBIN a_edbbin) {
  DbLock lock(this);
  CDbDatum* enable = FindInBin(a_edbbin, DB_ID_CAMERAENABLE);
  // The setting holds 2 for an enabled camera. The answer is exactly 1 or 0, and a missing setting
  // counts as disabled, because callers add these results up to count cameras.
  return (enable && enable->GetCurrentLong() == 2) ? 1 : 0;
}

// Only a two-sided document counts the rear cameras.
int CDatabase::GetNumCameraEnable() {
  DbLock lock(this);
  int count = GetCameraEnable(DB_BIN_BITONAL_FRONT) + GetCameraEnable(DB_BIN_COLOR_FRONT);
  // With all four cameras enabled the result is 4 when the input document is 1, and 2 for any
  // other value.
  if (GetCurrentLongFromId(DB_ID_INPUTDOCUMENT) == 1)
    count += GetCameraEnable(DB_BIN_BITONAL_REAR) + GetCameraEnable(DB_BIN_COLOR_REAR);
  return count;
}

// Front before rear; between the two kinds of a side, the kind of the first
// item of the window-bin list.
void CDatabase::SetCurrentWindowBin() {
  DbLock lock(this);
  CDbDatum* windowbin = CDbDatum::DbDatumFind(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE);
  if (!windowbin) {
    OSLOG(OS_LOG_PROGRAM, "a_hdbdatum is NULL for DB_ID_WINDOWBIN");
    return;
  }
  bool e2 = GetCameraEnable(DB_BIN_BITONAL_FRONT), e3 = GetCameraEnable(DB_BIN_BITONAL_REAR);
  bool e4 = GetCameraEnable(DB_BIN_COLOR_FRONT), e5 = GetCameraEnable(DB_BIN_COLOR_REAR);
  // Only the kind of the first item matters, not its side: a list that starts with the bitonal
  // rear still selects the bitonal front when both front cameras are enabled.
  bool firstBitonal = IsBitonal(GetBinFromWindowBin(EnumGetItem(windowbin, 0)));
  // This value remains when no camera is enabled, and it is then composed into the window-bin like
  // a real bin.
  int bin = DB_BIN_LAST;
  if (e2 && e4)
    bin = firstBitonal ? DB_BIN_BITONAL_FRONT : DB_BIN_COLOR_FRONT;
  else if (e2)
    bin = DB_BIN_BITONAL_FRONT;
  else if (e4)
    bin = DB_BIN_COLOR_FRONT;
  else if (e3 && e5)
    bin = firstBitonal ? DB_BIN_BITONAL_REAR : DB_BIN_COLOR_REAR;
  else if (e3)
    bin = DB_BIN_BITONAL_REAR;
  else if (e5)
    bin = DB_BIN_COLOR_REAR;
  // The current window is kept and only the bin part changes.
  SetCurrentLong(windowbin, ComposeWindowBin(GetWindow(), (EDBBIN)bin), false);
}

namespace {

// A setting that exists per window has an object of its own in window 1.
bool IsPerWindow(int a_edbid) {
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
    CDbDatum* datum = CDbDatum::DbDatumFind(1, a_edbid, bin);
    // The object found must itself report window 1, and one of the four bins with a defined access
    // is enough to make the setting count as per window.
    if (datum && datum->GetWindow() == 1 && datum->GetAccess() != DB_ACCESS_UNDEFINED) return true;
  }
  return false;
}

// DeleteCurrentWindow uses this as its gate: unless a camera is enabled in window 1, there is no
// second window whose values could move down.
bool AnyCameraInWindowOne() {
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
    CDbDatum* enable = CDbDatum::DbDatumFind(1, DB_ID_CAMERAENABLE, bin);
    if (enable && enable->GetAccess() != DB_ACCESS_UNDEFINED && enable->GetCurrentLong() == 2) return true;
  }
  return false;
}

// The windows above a_iWindow move down by one, the values read as the
// device reports them; no rule pass runs between the moves.
void MoveWindowsDown(int a_edbid, int a_iWindow) {
  // Going upwards matters, since each source is read before it is overwritten: for window 1, the
  // value of 2 goes into 1, then that of 3 into 2. The loop stops one short of the end, so the
  // last window keeps its old values.
  for (int window = a_iWindow; window < DB_WINDOW_COUNT - 1; window++)
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      CDbDatum* to = CDbDatum::DbDatumFind(window, a_edbid, bin);
      CDbDatum* from = CDbDatum::DbDatumFind(window + 1, a_edbid, bin);
      // Only the target's access is tested; an undefined source still hands over its value.
      if (to && from && to->GetAccess() != DB_ACCESS_UNDEFINED) to->SetCurrentLong(from->GetCurrentLong());
    }
}

}  // namespace

EDBSTS CDatabase::DeleteCurrentWindow(EDBID_WINDOWBIN a_edbidwindowbin) {
  DbLock lock(this);
  // The window-bin must be selected before GetWindow is read below, because that call decides
  // which window goes. The selection stays in place even if the next check refuses the deletion.
  if (GetWindowBin() != a_edbidwindowbin) SetCurrentLongFromId(DB_ID_WINDOWBIN, a_edbidwindowbin, false);
  if (!AnyCameraInWindowOne()) return DB_STS_NOTAVAILABLE;
  int window = GetWindow();
  for (int id = 1; id < DB_ID_LAST; id++)
    if (IsPerWindow(id)) MoveWindowsDown(id, window);
  // After the move the last window still holds the values just copied to the one below it. Setting
  // its cameras to 1 turns them off, so the window does not live on as a duplicate.
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
    CDbDatum* enable = CDbDatum::DbDatumFind(DB_WINDOW_COUNT - 1, DB_ID_CAMERAENABLE, bin);
    if (enable && enable->GetAccess() != DB_ACCESS_UNDEFINED) enable->SetCurrentLong(1);
  }
  // Deleting window 2 leaves the user on window 1. Deleting window 0 keeps the selection, as the
  // values of window 1 have moved into it.
  if (window != 0) SetWindow(window - 1);
  return DB_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Flatbed, unit and device type.

bool CDatabase::NeedScanFromFlatbed(bool a_blIgnoreFlatbedModel) {
  // The tests run from strongest to weakest and the first that applies decides: a forced firmware
  // download, the scan state, the flatbed model, the preview rules, the input document and last
  // the paper source.
  DbLock lock(this);
  EDBID_FIRMWARE forced = GetEdbidFirmwareForceDownload();
  if (forced == DB_FIRMWARE_FLATBED) return true;
  if (forced == DB_FIRMWARE_ADF) return false;
  if (TestDbState(DB_STATE_SCAN)) return false;
  // Without a flatbed entry in the scanner configuration the answer is false, unless the caller
  // asks for that test to be skipped.
  if (!a_blIgnoreFlatbedModel && !ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)) return false;
  bool scanSourceFlatbed = (int)GetScanSource() == kScanSourceFlatbed;
  // Preview mode decides here only in the three cases below; a front camera outside a rescan falls
  // through to the ordinary tests.
  if (GetCurrentLongFromId(DB_ID_PREVIEWMODE) == kPreviewOn) {
    if (GetCurrentLongFromId(DB_ID_PREVIEWIMAGEACQUIRE) == 1) return scanSourceFlatbed;
    if (IsRear(GetBinFromWindowBin(GetWindowBin()))) return false;
    if (TestDbState(DB_STATE_PREVIEWRESCAN)) return scanSourceFlatbed;
  }
  CDbDatum* input = Find(DB_ID_INPUTDOCUMENT);
  // This has to come before the preview state, which would otherwise answer true for an input
  // document of 3 as well.
  if (input && input->GetCurrentLong() == 3) return false;
  if (TestDbState(DB_STATE_PREVIEW)) return true;
  CDbDatum* source = Find(DB_ID_PAPERSOURCE);
  return source && source->GetCurrentLong() == 3;
}

const char* CDatabase::GetCurrentDeviceType() {
  DbLock lock(this);
  // The firmware is asked first, so the flatbed entries of the configuration matter only when the
  // unit is not the ADF. Every path returns a string and none returns null.
  if (GetFirmware() == DB_FIRMWARE_ADF) return "adf";
  if (ConfigExists("inquiryflatbed", DB_CONFIG_TARGET_SCANNER)) return "flatbedviaadf";
  if (ConfigExists("devicetypeflatbed", DB_CONFIG_TARGET_SCANNER)) {
    const char* type = ConfigGetString("devicetypeflatbed", DB_CONFIG_TARGET_SCANNER);
    return type ? type : "";
  }
  OSLOGDBG(OS_LOG_ERROR, "Unrecognized devicetype");
  return "";
}

namespace {

// The last feeder-loaded answer of the device, shared by every database of
// the process.  Its age is measured on the monotonic clock, so a change of
// the wall clock neither freezes nor flushes it.
std::atomic<bool> g_blFeederRead{false};
// This value and its time mean something only once g_blFeederRead is set.
std::atomic<int> g_iFeederLoaded{0};
std::atomic<long long> g_i64FeederReadAt{0};

}  // namespace

int CDatabase::GetFeederLoaded() {
  DbLock lock(this);
  OSLOGDBG(OS_LOG_TRACE, ">>> CDatabase::GetFeederLoaded()");
  // The time is taken before the device is asked, so the age of the answer includes the duration
  // of the query.
  long long now = OsTimeMonotonicMs();
  // An answer stamped 10000 is reused up to 11999, and a call at 12000 asks again.
  if (g_blFeederRead.load() && now < g_i64FeederReadAt.load() + 2000) return g_iFeederLoaded.load();
  int loaded = GetCurrentLongFromId(DB_ID_FEEDERLOADED);
  // The database lock does not protect these globals against another database, so the order
  // counts. Value, time and flag are written in this order and read in reverse, so whoever sees
  // the new time also gets a value at least that recent.
  g_iFeederLoaded.store(loaded);
  g_i64FeederReadAt.store(now);
  g_blFeederRead.store(true);
  return loaded;
}

// ---------------------------------------------------------------------------
// Output images, crop boxes and frames.

int CDatabase::GetOutputImageCountGivenPageCount(int a_iPages) {
  DbLock lock(this);
  if (a_iPages < 1) return 0;
  // A single page with merging configured and set to anything but 0 or 1 yields one image, however
  // many cameras are enabled. With two or more pages the merge setting is not looked at.
  if (a_iPages == 1 && ConfigEnumGetFirst("imagemerge", DB_CONFIG_TARGET_SCANNER)) {
    CDbDatum* merge = FindInBin(DB_BIN_MACHINE, DB_ID_IMAGEMERGE);
    int value = merge ? merge->GetCurrentLong() : 0;
    if (merge && value != 0 && value != 1) return 1;
  }
  // A configuration with a sheet count gets 0 instead of a computed number, though a merged single
  // page has already been answered above.
  if (ConfigExists("sheetcount", DB_CONFIG_TARGET_SCANNER)) return 0;
  int images = 0;
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
    if (!GetCameraEnable((EDBBIN)bin)) continue;
    images++;
    CDbDatum* nondropped = FindInBin((EDBBIN)bin, DB_ID_ECDOINCLUDENONDROPPED);
    // A camera gives a second image when this setting is 2 and not hidden. Two enabled cameras,
    // one of them with it on, make 3 images a page, so 3 pages give 9.
    if (nondropped && nondropped->GetAccess() != DB_ACCESS_READWRITEHIDDEN && nondropped->GetCurrentLong() == 2)
      images++;
  }
  return images * a_iPages;
}

namespace {

// Automatic colour of a side: one of its cameras enabled and its content
// detection on in either kind.
bool AutoColorOn(CDatabase* a_pdatabase, int a_iBitonal, int a_iColor) {
  if (!a_pdatabase->GetCameraEnable((EDBBIN)a_iBitonal) && !a_pdatabase->GetCameraEnable((EDBBIN)a_iColor))
    return false;
  for (int bin : {a_iBitonal, a_iColor}) {
    CDbDatum* content = a_pdatabase->FindInBin((EDBBIN)bin, DB_ID_AUTOCOLORCONTENT);
    // Any value other than 1 counts as on, and a camera without the setting is passed over.
    if (content && content->GetCurrentLong() != 1) return true;
  }
  return false;
}

}  // namespace

int CDatabase::IsDefinedCropbox(EDBBIN a_edbbin) {
  DbLock lock(this);
  CDbDatum* cropping = FindInBin(a_edbbin, DB_ID_CROPPINGMODE);
  if (!cropping) return 0;
  CDbDatum* toggle = FindInBin(DB_BIN_MACHINE, DB_ID_TOGGLEPATCH);
  // A missing patch setting is read as 1, which the last test below takes as off.
  int togglePatch = toggle ? toggle->GetCurrentLong() : 1;
  bool autoColor = false;
  if (a_edbbin == DB_BIN_BITONAL_FRONT || a_edbbin == DB_BIN_COLOR_FRONT)
    autoColor = AutoColorOn(this, DB_BIN_BITONAL_FRONT, DB_BIN_COLOR_FRONT);
  else if (a_edbbin == DB_BIN_BITONAL_REAR || a_edbbin == DB_BIN_COLOR_REAR)
    autoColor = AutoColorOn(this, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_REAR);
  else
    OSLOG(OS_LOG_PROGRAM, "Unrecognized value...%d", (int)a_edbbin);
  int mode = cropping->GetCurrentLong();
  // These cropping modes have no crop box, whatever the cameras, patch toggling or automatic
  // colour say.
  if (mode == 1 || mode == 4 || mode == 8) return 0;
  if (GetCameraEnable(a_edbbin)) return 1;
  // A disabled camera can still have a crop box. With the colour front off, the bitonal front on
  // with content detection at 2, and cropping mode 2, the colour front answers 1.
  return (togglePatch != 1 || autoColor) ? 1 : 0;
}

namespace {

// One side of a frame kept within the scan area: reduced to end at the
// edge when it passes it, raised to the setting's minimum otherwise (on the
// feeder, in either case).
int ClipLength(int a_iOffset, int a_iLength, int a_iArea, int a_iMinimum, bool a_blFlatbed) {
  // Offset 200 and length 900 in an area of 1000 give 800. With a minimum of 850 the flatbed keeps
  // 800 while the feeder returns 850. The caller has already capped the offset at the area, so the
  // difference is not negative.
  if (a_iOffset + a_iLength > a_iArea) {
    a_iLength = a_iArea - a_iOffset;
    if (a_blFlatbed) return a_iLength;
  }
  return a_iLength < a_iMinimum ? a_iMinimum : a_iLength;
}

}  // namespace

int CDatabase::GetAdjustedFrame(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  if (!a_pdbdatum) return 0;
  // All four frame settings come from the bin of the given datum, because a width can only be
  // clipped together with the offset of the same camera.
  EDBBIN bin = a_pdbdatum->GetBin();
  CDbDatum* x = FindInBin(bin, DB_ID_FRAMEXOFFSET);
  CDbDatum* y = FindInBin(bin, DB_ID_FRAMEYOFFSET);
  CDbDatum* width = FindInBin(bin, DB_ID_FRAMEWIDTH);
  CDbDatum* height = FindInBin(bin, DB_ID_FRAMEHEIGHT);
  if (!x || !y || !width || !height) {
    OSLOG(OS_LOG_ERROR, "Couldn't find all the frame in bin %d", (int)bin);
    return a_pdbdatum->GetCurrentLong();
  }
  // The scan area depends on the unit in use, so the same stored frame can be adjusted differently
  // once the source changes.
  bool flatbed = NeedScanFromFlatbed(false);
  EDBCONFIGTARGET target = flatbed ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF;
  int areaWidth = (int)ConfigRangeGetMax("sheetwidth", target);
  int areaHeight = (int)ConfigRangeGetMax("sheetheight", target);
  // An offset past the edge is pulled back to it: 9000 in an area of 8500 becomes 8500. A positive
  // width then has no room left and becomes 0 on the flatbed, or the minimum on the feeder.
  int xOffset = std::min(areaWidth, x->GetCurrentLong());
  int yOffset = std::min(areaHeight, y->GetCurrentLong());
  switch (a_pdbdatum->GetId()) {
    case DB_ID_FRAMEXOFFSET:
      return xOffset;
    case DB_ID_FRAMEYOFFSET:
      return yOffset;
    case DB_ID_FRAMEWIDTH:
      return ClipLength(xOffset, width->GetCurrentLong(), areaWidth, RangeGetCurrentMin(width), flatbed);
    case DB_ID_FRAMEHEIGHT:
      return ClipLength(yOffset, height->GetCurrentLong(), areaHeight, RangeGetCurrentMin(height), flatbed);
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized edbid %d ", (int)a_pdbdatum->GetId());
      return a_pdbdatum->GetCurrentLong();
  }
}

// ---------------------------------------------------------------------------
// Cropping and sleeves.

int CDatabase::GetCroppingForPreview(int a_edbidcroppingmode) {
  if (GetCurrentLongFromId(DB_ID_PREVIEWMODE) != kPreviewOn) {
    OSLOG(OS_LOG_PROGRAM, "GetCroppingForPreview must only be called in preview state");
    return 0;
  }
  // The modes are reduced to 1, 2, 4 and 8, so 7 becomes 2. A mode without a case, such as 6, is
  // logged and passed through unchanged.
  switch (a_edbidcroppingmode) {
    case 1:
    case 3:
    case 9:
      return 1;
    case 2:
    case 5:
    case 7:
      return 2;
    case 4:
    case 8:
      return a_edbidcroppingmode;
    default:
      OSLOG(OS_LOG_ERROR, "Unexpected DB_ID_CROPPINGMODE...%d", a_edbidcroppingmode);
      return a_edbidcroppingmode;
  }
}

int CDatabase::IsCroppingBoxAlignmentCenter(int a_edbidcroppingmode) {
  // Mode 2 depends on the paper source and is centred unless that is 3, the value
  // NeedScanFromFlatbed takes as the flatbed. Mode 5 is centred for every source.
  if (a_edbidcroppingmode == 2) return GetCurrentLongFromId(DB_ID_PAPERSOURCE) != 3 ? 1 : 0;
  return a_edbidcroppingmode == 5 ? 1 : 0;
}

// A folded sleeve is one image per side, without patch toggling or
// automatic colour.
void CDatabase::ValidateSleeveDocument() {
  DbLock lock(this);
  CDbDatum* sleeve = Find(DB_ID_SLEEVEDOCUMENT);
  // Only the folded state, value 2, has conditions to meet; any other value is left alone.
  if (!sleeve || sleeve->GetCurrentLong() != 2) return;
  OSLOGDBG(OS_LOG_INFO, "Validating SleeveDocument 'Folded' State...");
  CDbDatum* toggle = Find(DB_ID_TOGGLEPATCH);
  bool togglePatch = toggle && toggle->GetCurrentLong() != 1;
  if (togglePatch) OSLOGDBG(OS_LOG_INFO, "Sleeve cannot be 'FOLDED' when Toggle Patch is on");
  CDbDatum* content = Find(DB_ID_AUTOCOLORCONTENT);
  bool autoColor = content && content->GetCurrentLong() != 1;
  if (autoColor) OSLOGDBG(OS_LOG_INFO, "Sleeve cannot be 'FOLDED' when Auto Color Content is on");
  int front = GetCameraEnable(DB_BIN_BITONAL_FRONT) + GetCameraEnable(DB_BIN_COLOR_FRONT);
  // The rear count stays 0 unless the input document is 1, so enabled rear cameras do not unfold a
  // sleeve in any other document.
  int rear = 0;
  if (GetCurrentLongFromId(DB_ID_INPUTDOCUMENT) == 1) {
    rear = GetCameraEnable(DB_BIN_BITONAL_REAR) + GetCameraEnable(DB_BIN_COLOR_REAR);
    if (front >= 2 || rear >= 2) OSLOGDBG(OS_LOG_INFO, "Sleeve cannot be 'FOLDED' when there are multiple images per side");
  }
  // One broken condition is enough to unfold. Two front cameras count here for every input
  // document, although the message above is written only when it is 1.
  if (!togglePatch && !autoColor && front < 2 && rear < 2) return;
  // Value 1 is used only if the list currently offers it; otherwise the setting returns to its
  // default.
  SetCurrentLong(sleeve, EnumHasCurrentItem(sleeve, 1) ? 1 : sleeve->GetDefaultLong(), false);
}
