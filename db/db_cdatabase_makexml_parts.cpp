// Parts of the device configuration that the GUI bridge also asks for on
// their own: the barcode sub-command of a camera, single arguments, the
// patch-toggle state of a bin, whether a preview keeps its rear image for
// the stamp, and whether a window of a bin is to be added.
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

// Finds the word by a linear search of the record's value table and returns the table's own
// string. A missing table and an unlisted value both give null, which the callers must test before
// using the word. The record itself must not be null.
const char* EnumWord(const DbLookup2* a_pdblookup2, int a_iValue) {
  for (unsigned int i = 0; a_pdblookup2->pdblookupenum && i < a_pdblookup2->u32EnumCount; i++)
    if ((int)a_pdblookup2->pdblookupenum[i].u32Value == a_iValue) return a_pdblookup2->pdblookupenum[i].szLexicon;
  return nullptr;
}

bool BarcodeSubCommandOff() {
  // With base 0, strtol reads both "1" and "0x1" as on. A missing configuration, a missing tag or
  // text that isn't a number leaves the sub-command on.
  const char* tag = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_BARCODESUBCOMMANDOFF) : nullptr;
  return tag && strtol(tag, nullptr, 0) != 0;
}

}  // namespace

// Writes window 0's current value of one setting into a command the caller has already started. 0
// means written or nothing to write, because the setting is absent or undefined; 1 means a logged
// failure with no argument added.
int CDatabase::MakeXmlAddArgument(COsXmlTask* a_posxmltask, EDBID a_edbid, EDBBIN a_edbbin, const char* a_szName) {
  // MakeXmlBarCodeSubCommand calls here with its own DbLock held, so the lock must let the same
  // thread enter again.
  DbLock lock(this);
  CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, a_edbbin);
  if (!datum || GetAccess(datum) == DB_ACCESS_UNDEFINED) return 0;
  const DbLookup2* record = datum->GetLookup2();
  if (!record) {
    OSLOG(OS_LOG_PROGRAM, "pdblookup2 is NULL (%d)", (int)a_edbid);
    return 1;
  }
  // A caller's name replaces the dictionary's, as the region offsets below need: they go out as
  // "imageoffsetx" and so on.
  const char* name = a_szName ? a_szName : record->szLexicon;
  const int value = datum->GetCurrentLong();
  switch (datum->GetContainerType()) {
    case DB_CONTAINERTYPE_RANGE:
      a_posxmltask->AddArgument(name, value);
      return 0;
    case DB_CONTAINERTYPE_ENUM: {
      const char* word = EnumWord(record, value);
      if (!word) {
        OSLOG(OS_LOG_ERROR, "pdblookupenum is NULL for the Id = %d; Value = %d", (int)a_edbid, value);
        return 1;
      }
      a_posxmltask->AddArgument(name, word);
      return 0;
    }
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized container type...");
      return 1;
  }
}

// The barcode types, search mode and count, and the searched area of the
// camera's enabled image kind.
int CDatabase::MakeXmlBarCodeSubCommand(COsXmlTask* a_posxmltask, char* a_szCamera) {
  DbLock lock(this);
  if (BarcodeSubCommandOff()) {
    OSLOGDBG(OS_LOG_INFO, "Skipping <barcode> subcommand...");
    return 0;
  }
  // Any other name, "flatbed" and null included, takes the front bins.
  const bool rear = a_szCamera && strcmp(a_szCamera, "rear") == 0;
  const EDBBIN colour = rear ? DB_BIN_COLOR_REAR : DB_BIN_COLOR_FRONT;
  const EDBBIN bitonal = rear ? DB_BIN_BITONAL_REAR : DB_BIN_BITONAL_FRONT;
  // Colour wins when both image kinds of the side are enabled; bitonal is also the choice when
  // neither is.
  const EDBBIN bin = WindowLong(0, DB_ID_CAMERAENABLE, colour, 0) == 2 ? colour : bitonal;
  // Leaving before StartCommand keeps an empty barcode element out of the camera's document.
  if (WindowLong(0, DB_ID_BARCODEENABLE, bin, 0) != 2) return 0;
  a_posxmltask->StartCommand("barcode", 2);
  bool region = false;
  bool failed = false;
  CDbDatum* types = CDbDatum::DbDatumFind(0, DB_ID_BARCODETYPE, bin);
  if (types && GetAccess(types) != DB_ACCESS_UNDEFINED) {
    const DbLookup2* record = types->GetLookup2();
    if (!record) {
      OSLOG(OS_LOG_PROGRAM, "pdblookup2 is NULL (%d)", (int)DB_ID_BARCODETYPE);
      failed = true;
    }
    // Each selected type becomes its own argument under the same name, so three types give three
    // arguments. The first one without a word ends the list, but those already written stay.
    for (int i = 0; !failed && i < EnumGetCurrentItemCount(types); i++) {
      const int item = EnumGetCurrentItem(types, i);
      const char* word = EnumWord(record, item);
      if (!word) {
        OSLOG(OS_LOG_ERROR, "pdblookupenum is NULL for the Id = %d; Value = %d", (int)DB_ID_BARCODETYPE, item);
        failed = true;
        break;
      }
      a_posxmltask->AddArgument(record->szLexicon, word);
    }
  }
  // The short circuit stops further arguments after the first failure.
  failed = failed || MakeXmlAddArgument(a_posxmltask, DB_ID_BARCODESEARCHMODE, bin, nullptr) != 0 ||
           MakeXmlAddArgument(a_posxmltask, DB_ID_BARCODECOUNT, bin, nullptr) != 0;
  if (!failed && WindowLong(0, DB_ID_BARCODESEARCHAREA, bin, -1) != -1) {
    failed = MakeXmlAddArgument(a_posxmltask, DB_ID_BARCODESEARCHAREA, bin, nullptr) != 0;
    if (!failed && WindowLong(0, DB_ID_BARCODESEARCHAREA, bin, 0) == DB_ID_BARCODESEARCHAREA_ENUM_PARTIALDOCUMENT) {
      a_posxmltask->StartCommand("region", 3);
      // Set only once the region is open, so that the end of the method closes just what was
      // started.
      region = true;
      failed = MakeXmlAddArgument(a_posxmltask, DB_ID_BARCODESEARCHREGIONOFFSETX, bin, "imageoffsetx") != 0 ||
               MakeXmlAddArgument(a_posxmltask, DB_ID_BARCODESEARCHREGIONOFFSETY, bin, "imageoffsety") != 0 ||
               MakeXmlAddArgument(a_posxmltask, DB_ID_BARCODESEARCHREGIONWIDTH, bin, "imagewidth") != 0 ||
               MakeXmlAddArgument(a_posxmltask, DB_ID_BARCODESEARCHREGIONHEIGHT, bin, "imageheight") != 0;
    }
  }
  // Both commands are closed on failure too, the inner one first. MakeXmlCreateCamera only logs a
  // 1 from here and goes on to finish and send the document, which must still be well formed.
  if (region) a_posxmltask->FinalizeCommand("region");
  a_posxmltask->FinalizeCommand("barcode");
  return failed ? 1 : 0;
}

// With toggling in use, a bin whose camera is enabled in the current window gives "on" if it is
// alone on its side and "alwayson" if the side's other image kind is enabled as well. A bin that
// isn't enabled gives "off".
void CDatabase::GetPatchToggleState(EDBBIN a_edbbin, char* a_szBuffer, int a_iSize) {
  DbLock lock(this);
  const char* state = "on";
  const int window = GetWindow();
  if (!IsIdSupported(DB_ID_TOGGLEPATCH) || GetCurrentLongFromId(DB_ID_TOGGLEPATCH) == 1)
    state = "off";
  else if (WindowLong(window, DB_ID_CAMERAENABLE, a_edbbin, 0) != 2)
    state = "off";
  else if (WindowLong(window, DB_ID_CAMERAENABLE, GetBinSameSide(a_edbbin), 0) == 2)
    state = "alwayson";
  COsString::SStrCpy(a_szBuffer, (unsigned long)a_iSize, state);
}

// True when a text or graphic stamp goes on the rear and a rear camera is enabled in window 0.
// MakeXmlAll then doesn't limit the preview to the current window bin, and MakeXmlBinOrder may put
// the rear bins first.
bool CDatabase::KeepStampingPreviewImageRear() {
  DbLock lock(this);
  auto on = [this](EDBID a_edbid, int a_iValue) {
    // An unsupported setting counts as not matching, and its value is not read.
    return IsIdSupported(a_edbid) && GetCurrentLongFromId(a_edbid) == a_iValue;
  };
  if (!on(DB_ID_STAMPSIDE, DB_ID_STAMPSIDE_ENUM_REAR) || GetScanSource() == (EDBSCANSOURCE)4) return false;
  if (!on(DB_ID_STAMPTEXT, 2) && !on(DB_ID_STAMPGRAPHIC, 2)) return false;
  return WindowLong(0, DB_ID_CAMERAENABLE, DB_BIN_COLOR_REAR, 0) == 2 ||
         WindowLong(0, DB_ID_CAMERAENABLE, DB_BIN_BITONAL_REAR, 0) == 2;
}

bool CDatabase::GetNeedSendWindowAdd(EDBBIN a_edbbin, EDBID_WINDOW a_edbidwindow, unsigned int, char* a_szBuffer,
                                     int a_iSize) {
  DbLock lock(this);
  if (a_edbbin < DB_BIN_BITONAL_FRONT || a_edbbin > DB_BIN_COLOR_REAR) {
    OSLOG(OS_LOG_ERROR, "Unrecognized bin %d...", (int)a_edbbin);
    COsString::SStrCpy(a_szBuffer, (unsigned long)a_iSize, "rgb_24");
    return false;
  }
  const bool rear = a_edbbin == DB_BIN_BITONAL_REAR || a_edbbin == DB_BIN_COLOR_REAR;
  // This return comes before the format is copied, so the caller's buffer keeps its old content.
  if (rear && (NeedScanFromFlatbed(false) || WindowLong(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE, 0) == 3)) return false;
  const int window = GetWindow();
  const char* format = "bw";
  if (a_edbbin == DB_BIN_COLOR_FRONT || a_edbbin == DB_BIN_COLOR_REAR)
    format = WindowLong(window, DB_ID_IMAGEFORMAT, a_edbbin, 0) == 2 ? "rgb_24" : "gray_8";
  COsString::SStrCpy(a_szBuffer, (unsigned long)a_iSize, format);
  if (WindowLong(a_edbidwindow, DB_ID_CAMERAENABLE, a_edbbin, 0) == 2) return true;
  // From here the bin's own camera is off, and it is wanted only as the partner of the enabled
  // image kind on its side. MakeXmlBinInUse decides much the same for the series, but only for
  // window 0, and it also counts a learn.
  if (WindowLong(a_edbidwindow, DB_ID_CAMERAENABLE, GetBinSameSide(a_edbbin), 0) != 2) return false;
  if (WindowLong(window, DB_ID_AUTOCOLORCONTENT, a_edbbin, 1) != 1) return true;
  const int toggle = IsIdSupported(DB_ID_TOGGLEPATCH) ? GetCurrentLongFromId(DB_ID_TOGGLEPATCH) : 1;
  // The same rule as blPatchToggle in MakeXmlAll, so the two must change together. With colour
  // front off, bitonal front on and content 1, a toggle of 5 gives false and a toggle of 2 gives
  // true.
  return toggle != 1 && toggle != 5;
}
