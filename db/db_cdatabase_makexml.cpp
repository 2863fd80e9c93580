// The device configuration series: the machine settings, the sort
// manager's blocks, the stamp settings, one camera per side in use, one
// window per scan window and camera, and the order of the windows, each a
// short task written into the one device-XML task and handed to the send
// callbacks as soon as it is finished.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "db/db_cdatabase.h"
#include "db/db_cdatabasebody.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbia.h"
#include "db/db_cdbmakexml.h"
#include "db/db_cdbsorter.h"
#include "db/db_dbcontainer.h"
#include "db/db_dbxmltext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

const unsigned int kDeviceKind = DB_DEVICEDATA_FWADFFLATBED;
const int kCameraNameSize = 16;
const int kWindowIdSize = 64;
// The device library's answer for a disconnected device, and the series'.
const EOSSTS kSendOffline = (EOSSTS)7;
const EDBSTS kSeriesOffline = (EDBSTS)15;

// The machine settings of setconfig, in the order the device reads them.
const EDBID s_aedbidSetConfig[] = {
    DB_ID_TIMEDATE, DB_ID_TIMEDATEUTC, DB_ID_TRANSPORTAUTOSTART, DB_ID_FEEDERMODE, DB_ID_ADFACTIVEFEED,
    DB_ID_ADFSEPARATION, DB_ID_ADFTIMEOUTENABLED, DB_ID_TRANSPORTTIMEOUT, DB_ID_TRANSPORTTIMEOUTRESPONSE,
    DB_ID_PAPERJAMRESPONSE, DB_ID_BATCHCOUNTENABLED, DB_ID_BATCHCOUNT, DB_ID_BATCHLEVEL, DB_ID_BATCHSTARTFUNCTION,
    DB_ID_BATCHENDFUNCTION, DB_ID_COUNTONLYMODE, DB_ID_DUALSTACKINGENABLED, DB_ID_DUALSTACKINGLENGTHMODE,
    DB_ID_DUALSTACKINGLENGTH1, DB_ID_DUALSTACKINGLENGTH2, DB_ID_DUALSTACKINGMULTIFEED,
    DB_ID_DUALSTACKINGPATCHTRANSFER, DB_ID_DUALSTACKINGPATCHTYPE1, DB_ID_DUALSTACKINGPATCHTYPE2,
    DB_ID_DUALSTACKINGPATCHTYPE3, DB_ID_DUALSTACKINGPATCHTYPE4, DB_ID_DUALSTACKINGPATCHTYPE6,
    DB_ID_DUALSTACKINGPATCHTYPE10, DB_ID_DUALSTACKINGPATCHTYPE11, DB_ID_DUALSTACKINGPATCHTYPE12,
    DB_ID_DUALSTACKINGPATCHTYPE13, DB_ID_DUALSTACKINGPATCHTYPE14, DB_ID_DUALSTACKINGPATCHTYPE15,
    DB_ID_DUALSTACKINGSTACK, DB_ID_ECDOCUSTOMLEARN, DB_ID_ECDOCUSTOMCLEARDATA, DB_ID_FLATBEDMULTIDOCLOCATE,
    DB_ID_FUNCTIONKEY1, DB_ID_FUNCTIONKEY2, DB_ID_FUNCTIONKEY3, DB_ID_IMAGEADDRESS_A, DB_ID_IMAGEADDRESS_B,
    DB_ID_IMAGEADDRESS_C, DB_ID_IMAGEADDRESS_D, DB_ID_IMAGEADDRESS, DB_ID_IMAGEADDRESSSCANNER,
    DB_ID_IMAGEPROCESSINGTEST, DB_ID_INDEXINGDOCUMENT, DB_ID_INDEXINGFORMAT, DB_ID_INDEXINGPRINTONPATCH,
    DB_ID_INDEXINGSHEET, DB_ID_LEVELTOFOLLOW1, DB_ID_LEVELTOFOLLOW2, DB_ID_LEVELTOFOLLOW3, DB_ID_CHECKDIGIT,
    DB_ID_PAGECOUNT, DB_ID_XFERCOUNT, DB_ID_IMAGEMERGE, DB_ID_INTELLIGENTDOCUMENTPROTECTION, DB_ID_ENERGYSTAR,
    DB_ID_MULTIFEEDLENGTHENABLED, DB_ID_PAGESIZELIMIT, DB_ID_MULTIFEEDRESPONSE, DB_ID_MULTIFEEDSOUNDENABLED,
    DB_ID_MULTIFEEDSOUND, DB_ID_ULTRASONICSENSITIVITY, DB_ID_ULTRASONICSENSORZONEHEIGHT, DB_ID_ULTRASONICSENSORLEFT,
    DB_ID_ULTRASONICSENSORLEFTCENTER, DB_ID_ULTRASONICSENSORCENTER, DB_ID_ULTRASONICSENSORRIGHTCENTER,
    DB_ID_ULTRASONICSENSORRIGHT, DB_ID_AUTOSCAN, DB_ID_PAPERSOURCE, DB_ID_PATCHALARM, DB_ID_PATCHCODEDETECTIONENABLED,
    DB_ID_PATCHHEAD1, DB_ID_PATCHHEAD2, DB_ID_PATCHHEAD3, DB_ID_PATCHHEAD4, DB_ID_TOGGLEPATCH, DB_ID_PATCHFEATURE1,
    DB_ID_PATCHLEVEL2, DB_ID_PATCHLEVEL3, DB_ID_PATCHFEATURE4, DB_ID_PATCHFEATURE6, DB_ID_PATCHTRANSFER,
    DB_ID_PATCHTYPE10, DB_ID_PATCHTYPE11, DB_ID_PATCHTYPE12, DB_ID_PATCHTYPE13, DB_ID_PATCHTYPE14, DB_ID_PATCHTYPE15,
    DB_ID_PREVIEWIMAGEACQUIRE, DB_ID_PREVIEWMODE, DB_ID_PREVIEWQUALITY, DB_ID_PREVIEWSTYLE, DB_ID_PRINTERENABLED,
    DB_ID_PRINTERDATE, DB_ID_PRINTERDATEDELIMITER, DB_ID_PRINTERDATEFORMAT, DB_ID_PRINTERTIME,
    DB_ID_PRINTERTIMEFORMAT, DB_ID_PRINTERFONT, DB_ID_PRINTERFONTFORMAT, DB_ID_PRINTERFONTRESIZE,
    DB_ID_PRINTERIMAGEADDRESSFORMAT, DB_ID_PRINTERINDEX, DB_ID_PRINTERINDEXDIGITS, DB_ID_PRINTERINDEXFORMAT,
    DB_ID_PRINTERINDEXINCREMENT, DB_ID_PRINTERINDEXRESET, DB_ID_PRINTERINDEXRESETVALUE, DB_ID_PRINTERPOSITION,
    DB_ID_PRINTERWRITESEQUENCESTRING, DB_ID_PRINTERWRITESEQUENCEMESSAGE1, DB_ID_PRINTERWRITESEQUENCEMESSAGE2,
    DB_ID_PRINTERWRITESEQUENCEMESSAGE3, DB_ID_PRINTERWRITESEQUENCEMESSAGE4, DB_ID_PRINTERWRITESEQUENCEMESSAGE5,
    DB_ID_PRINTERWRITESEQUENCEMESSAGE6, DB_ID_PRINTERTEST, DB_ID_PRINTONIMAGEFRONT, DB_ID_PRINTONIMAGEPOSITIONX,
    DB_ID_PRINTONIMAGEPOSITIONY, DB_ID_PRINTONIMAGEREAR, DB_ID_PHYSICALHEIGHTADJUST, DB_ID_POWEROFFTIMEOUT,
    DB_ID_POWEROFFTIMEOUTENABLED, DB_ID_PAPERDESTINATION, DB_ID_SLEEVEDOCUMENT, DB_ID_SLEEVEMULTIDOCLOCATE,
    DB_ID_SPLITDOCUMENTCOUNT, DB_ID_SPLITDOCUMENTLENGTHMODE, DB_ID_SPLITDOCUMENTLENGTH1, DB_ID_SPLITDOCUMENTLENGTH2,
};

// The machine settings of stampconfig.
const EDBID s_aedbidStampConfig[] = {
    DB_ID_STAMPTEXT, DB_ID_STAMPTEXTSIZE, DB_ID_STAMPTEXTCOLORHEX, DB_ID_STAMPTEXTTEMPLATE, DB_ID_STAMPTEXTDATE,
    DB_ID_STAMPTEXTDATEDELIMITER, DB_ID_STAMPTEXTDATEFORMAT, DB_ID_STAMPTEXTTIME, DB_ID_STAMPTEXTTIMEFORMAT,
    DB_ID_STAMPTEXTINDEXDIGITS, DB_ID_STAMPTEXTINDEXFORMAT, DB_ID_STAMPTEXTMESSAGE1, DB_ID_STAMPTEXTMESSAGE2,
    DB_ID_STAMPTEXTMESSAGE3, DB_ID_STAMPTEXTMESSAGE4, DB_ID_STAMPTEXTMESSAGE5, DB_ID_STAMPTEXTMESSAGE6,
    DB_ID_STAMPGRAPHIC, DB_ID_STAMPGRAPHICFILENAME, DB_ID_STAMPGRAPHICALIGNMENT, DB_ID_STAMPBORDER,
    DB_ID_STAMPBORDERCOLORHEX, DB_ID_STAMPBORDERTHICKNESS, DB_ID_STAMPOPACITY, DB_ID_STAMPSIDE,
    DB_ID_STAMPFIRSTPAGEONLY, DB_ID_STAMPPOSITIONX, DB_ID_STAMPPOSITIONY, DB_ID_STAMPORIENTATION,
};

// The settings of createcamera: machine ones, or the colour bin's of the side.
const EDBID s_aedbidCreateCamera[] = {
    DB_ID_BACKGROUND, DB_ID_AUTOCOLORAMOUNT, DB_ID_AUTOCOLORTHRESHOLD, DB_ID_AUTOCOLORCONTENT, DB_ID_BARCODEENABLE,
    DB_ID_AUTOCOLORIGNOREBACKGROUND,
};

// The per-window camera settings of windowadd.
const EDBID s_aedbidWindowAdd[] = {
    DB_ID_ADDBORDER, DB_ID_BACKGROUNDADJUSTAGGRESSIVENESS, DB_ID_BACKGROUNDADJUSTAPPLYTO, DB_ID_BACKGROUNDADJUSTMODE,
    DB_ID_HALFTONES, DB_ID_THRESHOLD, DB_ID_CONTRAST, DB_ID_COLORBRIGHTNESSMODE, DB_ID_COLORBALANCEMODE,
    DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, DB_ID_COLORBALANCEBLUE, DB_ID_COLORBALANCEGREEN, DB_ID_COLORBALANCERED,
    DB_ID_BRIGHTNESS, DB_ID_COLORSHARPEN, DB_ID_COLOROUTPUTROMM, DB_ID_COMPRESSION, DB_ID_JPEGQUALITY, DB_ID_ECDO,
    DB_ID_ECDOAGGRESSIVENESS, DB_ID_ECDOINCLUDENONDROPPED, DB_ID_ECDOTREATASCOLOR,
    DB_ID_FOREGROUNDBOLDNESSAGGRESSIVENESS, DB_ID_FOREGROUNDBOLDNESSMODE, DB_ID_IMAGEEDGEFILL, DB_ID_IMAGEEDGELEFT,
    DB_ID_IMAGEEDGERIGHT, DB_ID_IMAGEEDGETOP, DB_ID_IMAGEEDGEBOTTOM, DB_ID_IMAGEFILTER, DB_ID_NOISEFILTER,
    DB_ID_CROPPINGMODE, DB_ID_IMAGEFORMAT, DB_ID_AUTOMATICDESKEW, DB_ID_FRAMEXOFFSET, DB_ID_FRAMEYOFFSET,
    DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT, DB_ID_IMAGESKEWANGLE, DB_ID_XRESOLUTION, DB_ID_ORTHOGONALROTATE,
    DB_ID_PIXELFLAVOR, DB_ID_DOCUMENTTYPE, DB_ID_MEDIATYPE, DB_ID_HOLEFILLENABLED, DB_ID_BLANKPAGEMODE,
    DB_ID_BLANKPAGECONTENT, DB_ID_STREAKREMOVALENABLED, DB_ID_STREAKREMOVALAGGRESSIVENESS, DB_ID_TEXTENHANCEMENT,
    DB_ID_THINTHICKENAMOUNT, DB_ID_BARCODEENHANCEMENT,
};

template <size_t N>
int Count(const EDBID (&)[N]) {
  return (int)N;
}

}  // namespace

// What the series works out once at its start.
struct DbMakeXmlSeries {
  DbSendProc pfnZibro;
  DbSendProc pfnDevice;
  void* pvContext;
  bool blPreview;      // only the current window bin is configured
  bool blPatchToggle;  // patch sheets switch the image kind
  bool blLearnNoEcdo;  // a custom-document learn without a document type
  int iWindowFirst;
  int iWindowEnd;
  char aszCamera[2][kCameraNameSize];
};

namespace {

COsXmlTask* Task() {
  CDbMakeXml* holder = CDbDatum::GetDbMakeXml();
  return holder ? holder->GetXmlTask() : nullptr;
}

EOSSTS Send(DbSendProc a_pfnSend, void* a_pvContext) { return a_pfnSend ? a_pfnSend(a_pvContext) : OS_STS_SUCCESS; }

// Ends the document; false (logged) when it is not one the device side can
// read, or not all of it (a piece the builder had no room for), in which
// case the series stops before sending it.
bool FinishDocument(COsXmlTask* a_posxmltask, const char* a_szCommand) {
  a_posxmltask->FinalizeTask();
  if (!a_posxmltask->IsError(true) && DbXmlDocumentIsWellFormed(a_posxmltask->GetTaskBuffer())) return true;
  OSLOG(OS_LOG_ERROR, "%s is not well-formed XML...", a_szCommand);
  return false;
}

// Sends the finished task to the device library and then to the image
// processing; 1 with the command's message when either refuses it.
EDBSTS SendBoth(const DbMakeXmlSeries& a_series, const char* a_szCommand) {
  if (Send(a_series.pfnDevice, a_series.pvContext) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "%s for Device DLL failed...", a_szCommand);
    return DB_STS_FAIL;
  }
  if (Send(a_series.pfnZibro, a_series.pvContext) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "%s for Zibro DLL failed...", a_szCommand);
    return DB_STS_FAIL;
  }
  return DB_STS_SUCCESS;
}

// Sends to the device library alone; a disconnected device gives 15.
EDBSTS SendDevice(const DbMakeXmlSeries& a_series, const char* a_szCommand) {
  EOSSTS answer = Send(a_series.pfnDevice, a_series.pvContext);
  if (answer == OS_STS_SUCCESS) return DB_STS_SUCCESS;
  if (answer == kSendOffline) {
    OSLOG(OS_LOG_ERROR, "%s for Device DLL failed...offline", a_szCommand);
    return kSeriesOffline;
  }
  OSLOG(OS_LOG_ERROR, "%s for Device DLL failed...%d", a_szCommand, (int)answer);
  return DB_STS_FAIL;
}

}  // namespace

namespace {

// The value a setting class writes: a string setting's text, else the number.
long XmlValue(CDbString*, CDbDatum* a_pdbdatum) { return (long)a_pdbdatum->GetCurrentString(); }
long XmlValue(CDbDatum*, CDbDatum* a_pdbdatum) { return a_pdbdatum->GetCurrentLong(); }

}  // namespace

// One setting written by its window-0 object's class with the value of the
// given object (a window's own, or the same).
void CDatabase::MakeXmlDatum(CDbDatum* a_pdbdatumWriter, CDbDatum* a_pdbdatumValue) {
  if (!DbWithContainer(a_pdbdatumWriter, [&](auto* a_pwriter) {
        a_pwriter->MakeXml(XmlValue(a_pwriter, a_pdbdatumValue), kDeviceKind);
      }))
    OSLOG(OS_LOG_ERROR, "Unrecognized container type...");
}

// The settings of a list, window 0 of one bin, as the setting classes
// write them; unsupported settings and those the device does not keep are
// left out.
void CDatabase::MakeXmlSettings(const EDBID* a_aedbid, int a_iCount, int a_edbbin) {
  for (int i = 0; i < a_iCount; i++) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, a_aedbid[i], a_edbbin);
    if (!datum || GetAccess(datum) == DB_ACCESS_UNDEFINED || datum->GetDeviceData() == 0) continue;
    MakeXmlDatum(datum, datum);
  }
}

// The machine settings, once per unit.  A scanner whose paper sources
// include both the feeder and the flatbed gets them twice, the forced unit
// naming the feeder and then the flatbed.
EDBSTS CDatabase::MakeXmlSetConfig(const DbMakeXmlSeries& a_series) {
  for (int pass = 1; pass <= MakeXmlSetConfigPasses(); pass++) {
    EDBSTS status = DB_STS_SUCCESS;
    {
      DbLock lock(this);
      if (MakeXmlSetConfigPasses() == 2) SetEdbidFirmwareForceDownload((EDBID_FIRMWARE)pass);
      COsXmlTask* task = Task();
      task->StartTask(0, 0, nullptr);
      task->StartCommand("setconfig", 1);
      MakeXmlSettings(s_aedbidSetConfig, Count(s_aedbidSetConfig), DB_BIN_MACHINE);
      task->FinalizeCommand("setconfig");
      if (!FinishDocument(task, "setconfig")) status = DB_STS_FAIL;
    }
    if (status == DB_STS_SUCCESS) status = SendDevice(a_series, "setconfig");
    if (status == DB_STS_SUCCESS && Send(a_series.pfnZibro, a_series.pvContext) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "setconfig for Zibro DLL failed...");
      status = DB_STS_FAIL;
    }
    if (status != DB_STS_SUCCESS) {
      SetEdbidFirmwareForceDownload(DB_FIRMWARE_NONE);
      return status;
    }
  }
  SetEdbidFirmwareForceDownload(DB_FIRMWARE_NONE);
  return DB_STS_SUCCESS;
}

int CDatabase::MakeXmlSetConfigPasses() {
  DbLock lock(this);
  CDbDatum* source = CDbDatum::DbDatumFind(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE);
  const bool both = source && source->GetContainerType() == DB_CONTAINERTYPE_ENUM &&
                    EnumHasDefaultItem(source, DB_ID_PAPERSOURCE_ENUM_ADF) &&
                    EnumHasDefaultItem(source, DB_ID_PAPERSOURCE_ENUM_FLATBED);
  return both && ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER) ? 2 : 1;
}

EDBSTS CDatabase::MakeXmlSorter(const DbMakeXmlSeries& a_series) {
  CDbSorter* sorter = GetDbSorter();
  for (int feature = DB_SORTER_FEATURE_BARCODE; sorter && feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    char command[32];
    snprintf(command, sizeof command, "<%s>", CDbSorter::GetFeatureName(which));
    {
      DbLock lock(this);
      if (!sorter->FeatureExists(which)) continue;
      char* xml = sorter->ReconstructXML(which, false);
      if (!xml) continue;
      COsXmlTask* task = Task();
      task->StartTask(0, 0, nullptr);
      task->AddPassThrough(xml, 0, 1);
      OsMemFree(xml);
      if (!FinishDocument(task, command)) return DB_STS_FAIL;
    }
    EDBSTS status = SendDevice(a_series, command);
    if (status != DB_STS_SUCCESS) return status;
  }
  return DB_STS_SUCCESS;
}

EDBSTS CDatabase::MakeXmlStampConfig(const DbMakeXmlSeries& a_series) {
  {
    DbLock lock(this);
    if (!ConfigExists("stamp", DB_CONFIG_TARGET_SCANNER)) return DB_STS_SUCCESS;
    COsXmlTask* task = Task();
    task->StartTask(0, 0, nullptr);
    task->StartCommand("stampconfig", 1);
    MakeXmlSettings(s_aedbidStampConfig, Count(s_aedbidStampConfig), DB_BIN_MACHINE);
    task->FinalizeCommand("stampconfig");
    if (!FinishDocument(task, "stampconfig")) return DB_STS_FAIL;
  }
  return SendDevice(a_series, "stampconfig");
}

// Whether a camera bin of a window is scanned: its camera is enabled, or,
// in window 0, the other image kind of its side is and this one is still
// needed for automatic colour, patch toggling or a learn.
bool CDatabase::MakeXmlBinInUse(const DbMakeXmlSeries& a_series, int a_iWindow, int a_edbbin) {
  if (WindowLong(a_iWindow, DB_ID_CAMERAENABLE, a_edbbin, 0) == 2) return true;
  if (a_iWindow != 0 || WindowLong(0, DB_ID_CAMERAENABLE, GetBinSameSide((EDBBIN)a_edbbin), 0) != 2) return false;
  const int content = WindowLong(0, DB_ID_AUTOCOLORCONTENT, a_edbbin, 1);
  return content != 1 || a_series.blPatchToggle || a_series.blLearnNoEcdo;
}

bool CDatabase::MakeXmlSkipsBin(const DbMakeXmlSeries& a_series, int a_iWindow, int a_edbbin) {
  return a_series.blPreview && ComposeWindowBin(a_iWindow, (EDBBIN)a_edbbin) != GetWindowBin();
}

void CDatabase::MakeXmlCameraNames(DbMakeXmlSeries* a_pseries) {
  DbLock lock(this);
  const bool flatbed = NeedScanFromFlatbed(false);
  for (int window = a_pseries->iWindowFirst; window < a_pseries->iWindowEnd; window++)
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      if (MakeXmlSkipsBin(*a_pseries, window, bin) || !MakeXmlBinInUse(*a_pseries, window, bin)) continue;
      const bool front = bin == DB_BIN_BITONAL_FRONT || bin == DB_BIN_COLOR_FRONT;
      if (front)
        COsString::SStrCpy(a_pseries->aszCamera[0], kCameraNameSize, flatbed ? "flatbed" : "front");
      else if (!flatbed)
        COsString::SStrCpy(a_pseries->aszCamera[1], kCameraNameSize, "rear");
    }
}

EDBSTS CDatabase::MakeXmlCreateCamera(const DbMakeXmlSeries& a_series, char* a_szCamera) {
  {
    DbLock lock(this);
    const bool flatbed = NeedScanFromFlatbed(false);
    const EDBCONFIGTARGET unit = flatbed && ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)
                                     ? DB_CONFIG_TARGET_FLATBED
                                     : DB_CONFIG_TARGET_ADF;
    const int colourBin = strcmp(a_szCamera, "rear") == 0 ? DB_BIN_COLOR_REAR : DB_BIN_COLOR_FRONT;
    COsXmlTask* task = Task();
    task->StartTask(0, 0, nullptr);
    task->StartCommand("createcamera", 1);
    task->AddArgument("cameratype", a_szCamera);
    task->AddArgument("cameraid", a_szCamera);
    task->AddArgument("illumination", ConfigEnumGetFirst("illumination", unit));
    for (int i = 0; i < Count(s_aedbidCreateCamera); i++) {
      const EDBID id = s_aedbidCreateCamera[i];
      MakeXmlSettings(&id, 1, CDbDatum::DbDatumFind(0, id, DB_BIN_MACHINE) ? DB_BIN_MACHINE : colourBin);
    }
    if (MakeXmlBarCodeSubCommand(task, a_szCamera) != 0) OSLOG(OS_LOG_ERROR, "MakeXmlBarCodeSubCommand() failed...");
    task->FinalizeCommand("createcamera");
    if (!FinishDocument(task, "createcamera")) return DB_STS_FAIL;
  }
  return SendBoth(a_series, "createcamera");
}

// One window of one camera: its identity, then its settings as the
// window's own objects hold them.
EDBSTS CDatabase::MakeXmlWindowAdd(const DbMakeXmlSeries& a_series, int a_iWindow, int a_edbbin, int* a_piCount) {
  {
    DbLock lock(this);
    if (a_series.blPreview && !TestDbState(DB_STATE_ECDOLEARN) && MakeXmlSkipsBin(a_series, a_iWindow, a_edbbin))
      return DB_STS_SUCCESS;
    if (!MakeXmlBinInUse(a_series, a_iWindow, a_edbbin)) return DB_STS_SUCCESS;
    EDBSTS built = MakeXmlWindowAddDocument(a_series, a_iWindow, a_edbbin);
    if (built != DB_STS_SUCCESS) return built == DB_STS_NOTAVAILABLE ? DB_STS_SUCCESS : built;
  }
  EDBSTS status = SendBoth(a_series, "windowadd");
  if (status == DB_STS_SUCCESS) ++*a_piCount;
  return status;
}

// The document of one window, or 14 when the window is not sent.
EDBSTS CDatabase::MakeXmlWindowAddDocument(const DbMakeXmlSeries& a_series, int a_iWindow, int a_edbbin) {
  const bool flatbed = NeedScanFromFlatbed(false);
  const char* camera = nullptr;
  const char* type = nullptr;
  switch (a_edbbin) {
    case DB_BIN_BITONAL_FRONT:
      if (a_series.blLearnNoEcdo) return DB_STS_NOTAVAILABLE;
      camera = a_series.aszCamera[0], type = "bitonal";
      break;
    case DB_BIN_BITONAL_REAR:
      if (flatbed) return DB_STS_NOTAVAILABLE;
      camera = a_series.aszCamera[1], type = "bitonal";
      break;
    case DB_BIN_COLOR_FRONT:
      camera = a_series.aszCamera[0], type = "color";
      break;
    case DB_BIN_COLOR_REAR:
      if (flatbed) return DB_STS_NOTAVAILABLE;
      camera = a_series.aszCamera[1], type = "color";
      break;
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized bin...%d", a_edbbin);
      return DB_STS_FAIL;
  }
  char windowid[kWindowIdSize];
  snprintf(windowid, sizeof windowid, "window_%02d%d", a_iWindow, a_edbbin);
  COsXmlTask* task = Task();
  task->StartTask(0, 0, nullptr);
  task->StartCommand("windowadd", 1);
  task->AddArgument("cameraid", camera);
  task->AddArgument("windowtype", type);
  task->AddArgument("windowid", windowid);
  MakeXmlFindRegions(task);
  for (int i = 0; i < Count(s_aedbidWindowAdd); i++) {
    const EDBID id = s_aedbidWindowAdd[i];
    CDbDatum* datum = CDbDatum::DbDatumFind(a_iWindow, id, a_edbbin);
    CDbDatum* base = CDbDatum::DbDatumFind(0, id, a_edbbin);
    if (!datum || !base || base->GetDeviceData() == 0) continue;
    const EDBACCESS access = GetAccess(datum);
    if (access == DB_ACCESS_UNDEFINED || (access == DB_ACCESS_DISABLED && id != DB_ID_AUTOMATICDESKEW)) continue;
    MakeXmlDatum(base, datum);
  }
  char toggle[16];
  GetPatchToggleState((EDBBIN)a_edbbin, toggle, sizeof toggle);
  task->AddArgument("patchtogglestate", toggle);
  task->FinalizeCommand("windowadd");
  return FinishDocument(task, "windowadd") ? DB_STS_SUCCESS : DB_STS_FAIL;
}

// Outside a preview the device side finds no regions.  In a preview it is
// told "none" unless the preview crops the whole area (preview cropping 2);
// which regions such a preview should ask for is not settled, so then the
// argument is left out.
void CDatabase::MakeXmlFindRegions(COsXmlTask* a_posxmltask) {
  if (GetCurrentLongFromId(DB_ID_PREVIEWMODE) == 2 &&
      GetCroppingForPreview(GetCurrentLongFromId(DB_ID_CROPPINGMODE)) == 2)
    return;
  a_posxmltask->AddArgument("findregions", "none");
}

// Colour before bitonal unless the window bins list a bitonal bin first;
// front before rear unless a preview keeps the rear image for its stamp.
void CDatabase::MakeXmlBinOrder(int* a_aiOrder) {
  static const int colourFirst[] = {4, 2, 5, 3};
  static const int bitonalFirst[] = {2, 4, 3, 5};
  static const int colourRearFirst[] = {5, 3, 4, 2};
  static const int bitonalRearFirst[] = {3, 5, 2, 4};
  const int* order = colourFirst;
  CDbDatum* windowbin = CDbDatum::DbDatumFind(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE);
  if (IsIdSupported(DB_ID_WINDOWBIN) && windowbin) {
    EDBID_WINDOW window = 0;
    EDBBIN bin = DB_BIN_SEARCH;
    DecomposeWindowBin(EnumGetItem(windowbin, 0), &window, &bin);
    const bool bitonal = bin == DB_BIN_BITONAL_FRONT || bin == DB_BIN_BITONAL_REAR;
    const bool rearFirst = GetCurrentLongFromId(DB_ID_PREVIEWMODE) == 2 && KeepStampingPreviewImageRear();
    order = bitonal ? (rearFirst ? bitonalRearFirst : bitonalFirst) : (rearFirst ? colourRearFirst : colourFirst);
  }
  memcpy(a_aiOrder, order, 4 * sizeof(int));
}

EDBSTS CDatabase::MakeXmlWindowOrder(const DbMakeXmlSeries& a_series) {
  {
    DbLock lock(this);
    if (!MakeXmlWindowOrderDocument(a_series)) return DB_STS_FAIL;
  }
  return SendBoth(a_series, "setwindoworder");
}

bool CDatabase::MakeXmlWindowOrderDocument(const DbMakeXmlSeries& a_series) {
  COsXmlTask* task = Task();
  task->StartTask(0, 0, nullptr);
  task->StartCommand("setwindoworder", 1);
  char windowid[kWindowIdSize];
  if (a_series.blPreview && !TestDbState(DB_STATE_ECDOLEARN)) {
    EDBID_WINDOW window = 0;
    EDBBIN bin = DB_BIN_SEARCH;
    DecomposeWindowBin(GetWindowBin(), &window, &bin);
    snprintf(windowid, sizeof windowid, "window_%02d%d", window, (int)bin);
    task->AddArgument("windowid", windowid);
  } else {
    int order[4];
    MakeXmlBinOrder(order);
    const bool flatbed = NeedScanFromFlatbed(false);
    for (int window = a_series.iWindowFirst; window < a_series.iWindowEnd; window++)
      for (int bin : order) {
        if (!MakeXmlBinInUse(a_series, window, bin)) continue;
        if (flatbed && (bin == DB_BIN_BITONAL_REAR || bin == DB_BIN_COLOR_REAR)) continue;
        snprintf(windowid, sizeof windowid, "window_%02d%d", window, bin);
        task->AddArgument("windowid", windowid);
      }
  }
  task->FinalizeCommand("setwindoworder");
  return FinishDocument(task, "setwindoworder");
}

// A starting address a host task set before its fields is checked here,
// once every set of the task has been stored.
bool CDatabase::MakeXmlStartingAddressValid() {
  CDbIa* rules = GetDbIa();
  if (!rules || !IsIdSupported(DB_ID_IMAGEADDRESS) ||
      GetCurrentLongFromId(DB_ID_INDEXINGFORMAT) != DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS)
    return true;
  const char* address = GetCurrentStringFromId(DB_ID_IMAGEADDRESS);
  if (!address || !address[0] || rules->ValidateStartingAddress(address) == OS_STS_SUCCESS) return true;
  OSLOG(OS_LOG_ERROR, "Starting image address refused...<%s>", address);
  return false;
}

// Each document is written under the database's lock and sent after it is
// released: the send procedures reach the device components, whose answers
// may come back into the database from their own threads.  The series lock
// keeps the one device-XML task to this series until its last send.
EDBSTS CDatabase::MakeXmlAll(DbSendProc a_pfnZibro, DbSendProc a_pfnDevice, void* a_pvContext) {
  std::lock_guard<std::mutex> series_lock(m_pdatabasebody->mutexSeries);
  if (!Task()) return DB_STS_FAIL;
  DbMakeXmlSeries series = {};
  series.pfnZibro = a_pfnZibro;
  series.pfnDevice = a_pfnDevice;
  series.pvContext = a_pvContext;
  {
    DbLock lock(this);
    if (!MakeXmlStartingAddressValid()) return DB_STS_FAIL;
    const bool preview = GetCurrentLongFromId(DB_ID_PREVIEWMODE) == 2;
    series.blPreview =
        preview && GetCurrentLongFromId(DB_ID_PREVIEWIMAGEACQUIRE) == 1 && !KeepStampingPreviewImageRear();
    series.iWindowFirst = preview ? GetWindow() : 0;
    series.iWindowEnd = preview ? GetWindow() + 1 : GetWindowMax();
    // A model without patch toggling has no such setting to read.
    const int toggle = IsIdSupported(DB_ID_TOGGLEPATCH) ? GetCurrentLongFromId(DB_ID_TOGGLEPATCH) : 1;
    series.blPatchToggle = toggle != 1 && toggle != 5;
    series.blLearnNoEcdo =
        TestDbState(DB_STATE_ECDOLEARN) && strcmp(GetEcdoCustomSettings()->szEcdo, "(none)") == 0;
  }

  EDBSTS status = MakeXmlSetConfig(series);
  if (status != DB_STS_SUCCESS || TestDbState(DB_STATE_MACHINEONLY)) return status;
  if ((status = MakeXmlSorter(series)) != DB_STS_SUCCESS) return status;
  if ((status = MakeXmlStampConfig(series)) != DB_STS_SUCCESS) return status;
  MakeXmlCameraNames(&series);
  for (char* camera : series.aszCamera)
    if (camera[0] && (status = MakeXmlCreateCamera(series, camera)) != DB_STS_SUCCESS) return status;
  int windows = 0;
  for (int window = series.iWindowFirst; window < series.iWindowEnd; window++)
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++)
      if ((status = MakeXmlWindowAdd(series, window, bin, &windows)) != DB_STS_SUCCESS) return status;
  if (windows == 0) {
    OSLOG(OS_LOG_ERROR, "windowadd failed, none were enabled...");
    return DB_STS_FAIL;
  }
  return MakeXmlWindowOrder(series);
}
