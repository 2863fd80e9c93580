// The configure action: every setting back to its default, then the
// settings of the first stream that pass 1 accepted, camera by camera.
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_capabilities.h"
#include "os/os_coslog.h"

namespace {

// The sides a stream uses and the pixel kinds a source uses, as bits.
enum : int { kSideTwo = 1, kSideFront = 2, kSideRear = 4 };
// Bits, so that the kinds met in one source can be collected with |= and tested together.
enum : int { kKindBitonal = 1, kKindGray = 2, kKindColor = 4 };

// One camera switch; a list of them has no count and runs until the entry with bin 0.
struct CameraCall {
  int iBin;  // 0 ends the list
  bool blOn;
};

// What a pixel format does to the cameras: the stream's first pixel format
// sets all four (in the order colour front, colour rear, bitonal front,
// bitonal rear); one of the other kind added to a source turns automatic
// colour on; any other turns sides different on and enables its cameras.
struct CameraCase {
  // Four cameras and the end entry: a first pixel format also switches off the cameras it does not
  // use, so nothing remains on from before.
  CameraCall afirst[5];
  bool blAddedSidesDifferent;
  int iAddedAutoColorBin;
  // At most the two cameras of a two-sided scan and the end entry; cameras that are not named keep
  // their state.
  CameraCall aother[3];
  int edbidwindowbin;
  const char* szDebug;
};

const CameraCase kTwoSidedBitonal = {
    {{4, false}, {5, false}, {2, true}, {3, true}, {0, false}}, false, 2, {{2, true}, {3, true}, {0, false}},
    DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_FRONT,
    "td> DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED / DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_FRONT"};
const CameraCase kTwoSidedColor = {
    {{4, true}, {5, true}, {2, false}, {3, false}, {0, false}}, false, 4, {{4, true}, {5, true}, {0, false}},
    DB_ID_WINDOWBIN_ENUM_BASE_COLOR_FRONT,
    "td> DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED / DB_ID_WINDOWBIN_ENUM_BASE_COLOR_FRONT"};
const CameraCase kFrontBitonal = {
    {{4, false}, {5, false}, {2, true}, {3, false}, {0, false}}, true, 2, {{2, true}, {0, false}},
    DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_FRONT,
    "td> DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT / DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_FRONT"};
const CameraCase kFrontColor = {
    {{4, true}, {5, false}, {2, false}, {3, false}, {0, false}}, true, 4, {{4, true}, {0, false}},
    DB_ID_WINDOWBIN_ENUM_BASE_COLOR_FRONT,
    "td> DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT / DB_ID_WINDOWBIN_ENUM_BASE_COLOR_FRONT"};
const CameraCase kRearBitonal = {
    {{4, false}, {5, false}, {2, false}, {3, true}, {0, false}}, true, 3, {{3, true}, {0, false}},
    DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_REAR,
    "td> DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR / DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_REAR"};
const CameraCase kRearColor = {
    {{4, false}, {5, true}, {2, false}, {3, false}, {0, false}}, true, 5, {{5, true}, {0, false}},
    DB_ID_WINDOWBIN_ENUM_BASE_COLOR_REAR,
    "td> DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR / DB_ID_WINDOWBIN_ENUM_BASE_COLOR_REAR"};

// Grey has no case of its own and shares the colour cameras: the rear side with kKindGray gives
// kRearColor. A side that is neither front nor rear gets the two-sided case.
const CameraCase& CaseOf(int a_iSide, int a_iKind) {
  const bool bitonal = a_iKind == kKindBitonal;
  if (a_iSide == kSideFront) return bitonal ? kFrontBitonal : kFrontColor;
  if (a_iSide == kSideRear) return bitonal ? kRearBitonal : kRearColor;
  return bitonal ? kTwoSidedBitonal : kTwoSidedColor;
}

int KindOf(int a_edbidimageformat) {
  if (a_edbidimageformat == DB_ID_IMAGEFORMAT_ENUM_GRAY_8) return kKindGray;
  // Relies on the RGB formats being numbered in one unbroken run; a format outside it that is not
  // 8-bit grey counts as bitonal.
  if (a_edbidimageformat >= DB_ID_IMAGEFORMAT_ENUM_RGB_24 && a_edbidimageformat <= DB_ID_IMAGEFORMAT_ENUM_RGB_24_STAGGERED)
    return kKindColor;
  return kKindBitonal;
}

// An input document that is neither one-sided front nor one-sided rear counts as two-sided.
int SideOf(int a_edbidinputdocument) {
  if (a_edbidinputdocument == DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT) return kSideFront;
  if (a_edbidinputdocument == DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR) return kSideRear;
  return kSideTwo;
}

// A pixel format of one kind added to a source that so far holds only the
// other kind.
bool IsAdded(int a_iKinds, int a_iKind) {
  // Grey and colour count as one kind here. With kinds 1 (bitonal), adding grey (2) is true; with
  // kinds 5 (bitonal and colour), adding either is false; with kinds 0, the start of a source, it
  // is false too.
  const int colour = kKindGray | kKindColor;
  if (a_iKind == kKindBitonal) return (a_iKinds & colour) && !(a_iKinds & kKindBitonal);
  return (a_iKinds & kKindBitonal) && !(a_iKinds & colour);
}

void SetCameras(CDatabase* a_pdatabase, const CameraCall* a_acalls) {
  for (const CameraCall* call = a_acalls; call->iBin; ++call)
    a_pdatabase->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, (EDBBIN)call->iBin,
                                         call->blOn ? DB_ID_CAMERAENABLE_ENUM_TRUE : DB_ID_CAMERAENABLE_ENUM_FALSE);
}

void SetSidesDifferent(CDatabase* a_pdatabase) {
  a_pdatabase->SetCurrentLongFromId(DB_ID_SIDESDIFFERENT, DB_ID_SIDESDIFFERENT_ENUM_TRUE, false);
}

// The first test wins over the second. The last branch takes a further format of a kind the source
// already holds, and also the first format of a later source, since the kinds start again at 0
// there.
void SetCamerasOf(CDatabase* a_pdatabase, const CameraCase& a_case, bool a_blFirst, bool a_blAdded) {
  if (a_blFirst) {
    SetCameras(a_pdatabase, a_case.afirst);
  } else if (a_blAdded) {
    if (a_case.blAddedSidesDifferent) SetSidesDifferent(a_pdatabase);
    a_pdatabase->SetCurrentLongFromIdBin(DB_ID_AUTOCOLORCONTENT, (EDBBIN)a_case.iAddedAutoColorBin,
                                         DB_ID_AUTOCOLORCONTENT_ENUM_LOW);
  } else {
    SetSidesDifferent(a_pdatabase);
    SetCameras(a_pdatabase, a_case.aother);
  }
  OSLOGDBG(OS_LOG_INFO, "%s", a_case.szDebug);
}

// Automatic colour decides between the colour and the bitonal camera of a
// side: with both of them on, the colour camera goes off.
void KeepOneCameraUnderAutoColor(CDatabase* a_pdatabase, EDBBIN a_edbbinColor, EDBBIN a_edbbinBitonal) {
  int autocolor = a_pdatabase->GetCurrentLongFromIdBin(DB_ID_AUTOCOLORCONTENT, a_edbbinColor);
  // Without automatic colour both cameras may stay on, and the side then delivers both images.
  if (autocolor == 0 || autocolor == DB_ID_AUTOCOLORCONTENT_ENUM_NONE) return;
  if (a_pdatabase->GetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, a_edbbinColor) == DB_ID_CAMERAENABLE_ENUM_TRUE &&
      a_pdatabase->GetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, a_edbbinBitonal) == DB_ID_CAMERAENABLE_ENUM_TRUE)
    a_pdatabase->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, a_edbbinColor, DB_ID_CAMERAENABLE_ENUM_FALSE);
}

// The number of the first value of an own attribute, or -1 without one.
int FirstNumber(CSwordAttribute* a_pswordattribute) {
  // Takes the first value whatever its status; the caller treats a negative number as a missing
  // attribute.
  CSwordValue* value = a_pswordattribute ? a_pswordattribute->GetFirstValue() : nullptr;
  return value ? value->GetDbValueLong() : -1;
}

}  // namespace

// The device update state is held just around the profile reset and is cleared even when the reset
// fails. A failure is logged and not returned, so the configure action carries on with the
// settings as they are.
void CProcessSwordTask::ResetAll() {
  CDatabase* database = GetDatabase();
  OSLOGDBG(OS_LOG_INFO, "td> resetall");
  database->NotifyResetAll();
  database->SetDbState(DB_STATE_DEVICEUPDATE);
  if (database->ProfileReset(true) != DB_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "Failed to resetall");
  database->ClearDbState(DB_STATE_DEVICEUPDATE);
}

void CProcessSwordTask::ReportTaskProfile(const char* a_szWhere) {
  // The report is costly and serves the log alone, so it is skipped unless a debug level is set.
  // The lock is held until the profile has been freed.
  if (!g_poslog || !g_poslog->GetDebugLevel()) return;
  OSLOGDBG(OS_LOG_INFO, "td>>> task profile: %s", a_szWhere);
  CDatabase* database = GetDatabase();
  DbLock lock(database);
  database->ProfileReportDataFile("profileall");
  database->ProfileFree();
}

// Applies at most one stream, the first with status processed. If none has it, the action still
// succeeds and the scanner keeps the defaults from ResetAll. A stream that fails ends the action
// with its status, and no later stream is tried.
ESWORDSTATUS CProcessSwordTask::RunConfigure(CSwordAction* a_pswordaction) {
  ResetAll();
  CSwordStream* first = a_pswordaction->GetFirstStream();
  // A first stream without sources asks for the defaults: it succeeds as it stands, and the loop
  // condition then skips the streams after it.
  if (first && !first->GetFirstSource()) first->SetStatus(SWORD_STATUS_SUCCESS);
  for (CSwordStream* stream = first; stream && first->GetFirstSource(); stream = stream->GetNext()) {
    if (stream->GetStatus() != SWORD_STATUS_PROCESSED) continue;
    ESWORDSTATUS status = RunConfigureStream(stream);
    if (status != SWORD_STATUS_SUCCESS) {
      a_pswordaction->SetStatus(status);
      return status;
    }
    stream->SetStatus(SWORD_STATUS_SUCCESS);
    break;
  }
  a_pswordaction->SetStatus(SWORD_STATUS_SUCCESS);
  return SWORD_STATUS_SUCCESS;
}

// A value written on one camera of a two-sided scan goes to the other side
// and to the other image kind of each side at once.
void CProcessSwordTask::SpreadToSidesAndImages(EDBID a_edbid, int a_edbidinputdocument) {
  CDatabase* database = GetDatabase();
  CDbDatum* datum = database->Find(a_edbid);
  // Settings of the machine bin have no sides or images to spread to, and a one-sided scan keeps
  // the value on its own camera.
  if (!datum || database->GetBin(datum) == DB_BIN_MACHINE ||
      a_edbidinputdocument != DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED)
    return;
  CDbDatum* other = database->FindInBin(CDatabase::GetBinOtherSide((EDBBIN)database->GetBin(datum)), a_edbid);
  if (other) {
    // The other side must receive the value before it is copied on to that side's linked image, or
    // the old value would spread there.
    database->CopySideToSide(other, datum);
    database->CopyImageToImage(database->GetLinkedImage(datum), datum);
    database->CopyImageToImage(database->GetLinkedImage(other), other);
  } else {
    database->CopyImageToImage(database->GetLinkedImage(datum), datum);
  }
}

// Writes in the order of the capability table, not in the order of the task. For each setting the
// values are tried in turn until the database accepts one: if the first of three is rejected and
// the second taken, the second and the attribute become success and the third is never tried.
void CProcessSwordTask::WriteAttributeValues(CSwordPixelFormat* a_pswordpixelformat, int a_edbidinputdocument) {
  CDatabase* database = GetDatabase();
  for (int row = 1; row < s_idbidcapabilityorderingcount; ++row) {
    const SwordCapabilityOrder& order = s_adbidcapabilityordering[row];
    if (SwordCapabilityIsEnd(order)) break;
    const EDBID edbid = (EDBID)order.edbid;
    // These three are written by RunConfigureStream itself, before this method is called.
    if (!SwordCapabilityIsWritten(order) || edbid == DB_ID_IMAGEFORMAT || edbid == DB_ID_INPUTDOCUMENT ||
        edbid == DB_ID_PAPERSOURCE)
      continue;
    CSwordAttribute* attribute = a_pswordpixelformat->GetAttribute(edbid, true);
    if (!attribute || attribute->GetStatus() != SWORD_STATUS_PROCESSED) continue;
    for (CSwordValue* value = attribute->GetFirstValue(); value; value = value->GetNext()) {
      if (value->GetStatus() != SWORD_STATUS_PROCESSED || !database->IsIdSupported(edbid)) continue;
      // Starts as a failure so that a value of neither kind is passed over like a rejected one.
      EDBSTS result = DB_STS_FAIL;
      if (value->GetDbValueKind() == SWORD_DBVALUE_LONG) {
        result = database->SetCurrentLongFromId(edbid, value->GetDbValueLong(), false);
        if (result == DB_STS_SUCCESS) SpreadToSidesAndImages(edbid, a_edbidinputdocument);
      } else if (value->GetDbValueKind() == SWORD_DBVALUE_STRING) {
        result = database->SetCurrentStringFromId(edbid, value->GetDbValueString());
      }
      if (result == DB_STS_SUCCESS) {
        value->SetStatus(SWORD_STATUS_SUCCESS);
        attribute->SetStatus(SWORD_STATUS_SUCCESS);
        break;
      }
    }
  }
}

ESWORDSTATUS CProcessSwordTask::RunConfigureStream(CSwordStream* a_pswordstream) {
  if (!a_pswordstream) {
    ReportTaskProfile("end RunConfigureStream, no stream");
    return SWORD_STATUS_SUCCESS;
  }
  CDatabase* database = GetDatabase();
  CSwordSource* firstsource = a_pswordstream->GetFirstSource();
  CSwordPixelFormat* firstpixelformat = firstsource ? firstsource->GetFirstPixelFormat() : nullptr;
  // The sides are collected over the whole stream, while the kinds start again with each source.
  int sides = 0;
  for (CSwordSource* source = firstsource; source; source = source->GetNext()) {
    if (source->GetStatus() != SWORD_STATUS_PROCESSED) continue;
    int kinds = 0;
    for (CSwordPixelFormat* pf = source->GetFirstPixelFormat(); pf; pf = pf->GetNext()) {
      if (pf->GetStatus() != SWORD_STATUS_PROCESSED) continue;
      int papersource = FirstNumber(pf->GetAttribute(DB_ID_PAPERSOURCE, false));
      int inputdocument = FirstNumber(pf->GetAttribute(DB_ID_INPUTDOCUMENT, false));
      int imageformat = FirstNumber(pf->GetAttribute(DB_ID_IMAGEFORMAT, false));
      // Each accepted pixel format must carry all three settings; one missing fails the whole
      // stream, and what was written before it stays written.
      if (papersource < 0 || inputdocument < 0 || imageformat < 0) return SWORD_STATUS_FAIL;
      OSLOGDBG(OS_LOG_INFO, "td> edbidpapersource:%d edbidinputdocument:%d edbidimageformat:%d", papersource,
               inputdocument, imageformat);
      // Later pixel formats need a paper source too, but theirs is not written: one stream feeds
      // from one place.
      if (pf == firstpixelformat && database->SetCurrentLongFromId(DB_ID_PAPERSOURCE, papersource, false))
        return SWORD_STATUS_FAIL;
      const int kind = KindOf(imageformat), side = SideOf(inputdocument);
      // Runs before kinds takes in this format, because IsAdded compares the new kind with the
      // earlier ones.
      SetCamerasOf(database, CaseOf(side, kind), pf == firstpixelformat, IsAdded(kinds, kind));
      sides |= side;
      kinds |= kind;
      // The window bin moves to this format's camera first, since the image format and attribute
      // writes that follow name no bin themselves.
      database->SetCurrentLongFromId(DB_ID_WINDOWBIN, CaseOf(side, kind).edbidwindowbin, false);
      database->SetCurrentLongFromId(DB_ID_IMAGEFORMAT, imageformat, false);
      WriteAttributeValues(pf, inputdocument);
      if (!strcmp(source->GetFirstPixelFormat()->GetPixelFormat(), "any")) database->CopyImagesDifferent(true);
      pf->SetStatus(SWORD_STATUS_SUCCESS);
    }
    source->SetStatus(SWORD_STATUS_SUCCESS);
  }
  // True when all formats used the same side setting, or none was applied. Front and rear formats
  // in one stream give 2 | 4 = 6, and the copies are skipped so that the sides keep their separate
  // settings.
  if (!firstsource || sides == kSideTwo || sides == kSideFront || sides == kSideRear || sides == 0) {
    database->CopyImagesDifferent(false);
    database->CopySidesDifferent();
  }
  // Comes after all writes and copies, as it judges the cameras by their final state.
  KeepOneCameraUnderAutoColor(database, DB_BIN_COLOR_FRONT, DB_BIN_BITONAL_FRONT);
  KeepOneCameraUnderAutoColor(database, DB_BIN_COLOR_REAR, DB_BIN_BITONAL_REAR);
  ReportTaskProfile("end of RunConfigureStream");
  return SWORD_STATUS_SUCCESS;
}
