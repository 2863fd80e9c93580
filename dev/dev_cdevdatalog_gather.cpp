// Gathering what is known about a half: from the database and the device,
// or, for one device of the device list, from its data directory alone.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "db/db_cdatabase.h"
#include "db/db_cdbversion.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdatalog.h"
#include "dev/dev_cdevdatalog_text.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"

using devdatalog::CutCopy;
using devdatalog::ElementText;
using devdatalog::MarkupSafe;

namespace {

// Where this is false pdatabase may be null, so each gathering step takes its device list branch
// before it touches the database.
bool ReadsDatabase(const LogInfo* a_plog) { return a_plog->u32Type != GLI_TYPE_DEVICELIST; }
// A device.xml document describes a single half, so for it the steps fill only the scanner slot
// that u32Half names. The other database layouts describe feeder and flatbed together.
bool IsDeviceXml(const LogInfo* a_plog) { return a_plog->u32Type == GLI_TYPE_DEVICEXML; }

// A text of device.xml (the record's copy), cut to the buffer; empty when
// there is no copy or no such element.
void FromDeviceXml(const LogInfo* a_plog, const char* a_szElement, char* a_szValue, unsigned long a_u32Size) {
  if (!ElementText(a_plog->pszDeviceXml, a_szElement, a_szValue, a_u32Size)) a_szValue[0] = 0;
}

// Whether the database holds the background setting of the bin with the
// white item.  A model whose background is not configurable holds none,
// which is no fault to report.
bool BackgroundWhite(CDatabase* a_pdatabase, EDBBIN a_edbbin) {
  CDbDatum* datum = a_pdatabase->FindInBin(a_edbbin, DB_ID_BACKGROUND);
  return datum && a_pdatabase->GetCurrentLong(datum) == DB_ID_BACKGROUND_ENUM_WHITE;
}

// The whole content must equal the word, upper and lower case alike: "TRUE" passes, " true" with a
// space does not. A missing element reads as empty and so gives false.
bool DeviceXmlSays(const LogInfo* a_plog, const char* a_szElement, const char* a_szWord) {
  char value[64];
  FromDeviceXml(a_plog, a_szElement, value, sizeof value);
  return strcasecmp(value, a_szWord) == 0;
}

// The version resource of a file into a version slot; the fallback resource
// is tried when the first gives nothing.
void FileVersion(const char* a_szFolder, const char* a_szName, const char* a_szSuffix, char* a_szVersion,
                 const char* a_szFallbackResource = nullptr) {
  // The path is built from folder, name and suffix, so "device" with ".so" in the home folder
  // gives home/device.so. The version buffer must have LOGINFO_SHORT_SIZE bytes, since that size
  // is passed on without asking the caller.
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, a_szFolder);
  COsFile::PathAppend(path, sizeof path, a_szName);
  COsString::SStrCat(path, sizeof path, a_szSuffix);
  // Emptied beforehand because the test for the fallback reads it, and it must not see an earlier
  // content if the first lookup writes nothing.
  a_szVersion[0] = 0;
  COsResource::GetVersion(path, a_szVersion, LOGINFO_SHORT_SIZE, "VERSION", true);
  if (!a_szVersion[0] && a_szFallbackResource)
    COsResource::GetVersion(path, a_szVersion, LOGINFO_SHORT_SIZE, a_szFallbackResource, true);
}

// The helper program's version: a file without one still shows a blank.
void QuorinVersion(const char* a_szFolder, char* a_szVersion) {
  FileVersion(a_szFolder, "quorin", "", a_szVersion);
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, a_szFolder);
  COsFile::PathAppend(path, sizeof path, "quorin");
  if (!a_szVersion[0] && COsFile::Exists(path)) CutCopy(a_szVersion, LOGINFO_SHORT_SIZE, " ");
}

}  // namespace

// Fills slot 0 for the feeder and slot 1 for the flatbed. The device list knows only one device
// and puts it in slot 0. Names pass through MarkupSafe because the record is also composed into
// XML.
void CDevDataLog::GetModelAndConnection(LogInfo* a_plog) {
  CDatabase* database = a_plog->pdatabase;
  LogInfoScanner* feeder = &a_plog->ascanner[0];
  LogInfoScanner* flatbed = &a_plog->ascanner[1];
  if (!ReadsDatabase(a_plog)) {
    char value[256];
    FromDeviceXml(a_plog, "model", value, sizeof value);
    MarkupSafe(feeder->szModel, sizeof feeder->szModel, value);
    FromDeviceXml(a_plog, "connection", value, LOGINFO_SHORT_SIZE);
    MarkupSafe(feeder->szConnection, sizeof feeder->szConnection, value);
    return;
  }
  // Only a flatbed with its own model folder gets a model and a connection here. One known by its
  // inquiry data alone leaves both empty in slot 1.
  bool separate = HaveFlatbed(a_plog, true);
  bool wantFeeder = !IsDeviceXml(a_plog) || a_plog->u32Half == DB_FIRMWARE_ADF;
  // For device.xml of the feeder half wantFeeder is true and wantFlatbed false; for the flatbed
  // half it is the other way round, provided the flatbed is separate. In the other layouts both
  // can be true.
  bool wantFlatbed = separate && (!IsDeviceXml(a_plog) || a_plog->u32Half == DB_FIRMWARE_FLATBED);
  char wire[DB_MODEL_NAME_SIZE];
  if (wantFeeder) {
    MarkupSafe(feeder->szModel, sizeof feeder->szModel, database->ConfigGetString("model", DB_CONFIG_TARGET_ADF));
    database->GetWire(DB_FIRMWARE_ADF, wire, sizeof wire);
    MarkupSafe(feeder->szConnection, sizeof feeder->szConnection, wire);
  }
  if (wantFlatbed) {
    MarkupSafe(flatbed->szModel, sizeof flatbed->szModel, database->ConfigGetString("model", DB_CONFIG_TARGET_FLATBED));
    database->GetWire(DB_FIRMWARE_FLATBED, wire, sizeof wire);
    MarkupSafe(flatbed->szConnection, sizeof flatbed->szConnection, wire);
  }
}

void CDevDataLog::GetSerialNumber(LogInfo* a_plog, const char* a_szDataDirectory) {
  if (!ReadsDatabase(a_plog)) {
    // The data directory is named after the serial number, so its last path component is taken:
    // /data/devices/12345 gives 12345. A path without a slash is used whole. The path must not end
    // in a slash, as the component after it would be empty.
    const char* slash = a_szDataDirectory ? strrchr(a_szDataDirectory, '/') : nullptr;
    MarkupSafe(a_plog->ascanner[0].szSerialNumber, sizeof a_plog->ascanner[0].szSerialNumber,
               slash ? slash + 1 : (a_szDataDirectory ? a_szDataDirectory : ""));
    return;
  }
  CDatabase* database = a_plog->pdatabase;
  if (!IsDeviceXml(a_plog) || a_plog->u32Half == DB_FIRMWARE_ADF) {
    MarkupSafe(a_plog->ascanner[0].szSerialNumber, sizeof a_plog->ascanner[0].szSerialNumber,
               CDevData::GetScannerConfigSerialNumber(DB_FIRMWARE_ADF, database));
    // The feeder's device.xml ends here and leaves slot 1 empty. For the flatbed's document the
    // block above is skipped, and slot 0 stays empty instead.
    if (IsDeviceXml(a_plog)) return;
  }
  // Unlike the model and the connection, the serial number is also fetched for a flatbed without a
  // model folder of its own.
  if (HaveFlatbed(a_plog, false))
    MarkupSafe(a_plog->ascanner[1].szSerialNumber, sizeof a_plog->ascanner[1].szSerialNumber,
               CDevData::GetScannerConfigSerialNumber(DB_FIRMWARE_FLATBED, database));
}

// The device list reads back what an earlier device.xml recorded. Otherwise the database is asked:
// the feeder half for simplex, printer, flatbed and background, the flatbed half for its
// background alone, with the other flags left false by InitLogInfo.
void CDevDataLog::GetAccessories(LogInfo* a_plog) {
  CDatabase* database = a_plog->pdatabase;
  if (!ReadsDatabase(a_plog)) {
    a_plog->blSimplex = DeviceXmlSays(a_plog, "simplex", "true");
    a_plog->blPrinter = DeviceXmlSays(a_plog, "printer", "true");
    a_plog->blFlatbed = DeviceXmlSays(a_plog, "flatbed", "true");
    char name[256];
    FromDeviceXml(a_plog, "flatbedname", name, sizeof name);
    if (name[0]) {
      // The name was written inside a CDATA section.
      char* text = name;
      // The opening mark is 9 characters long, so "<![CDATA[platen]]>" becomes "platen". Each mark
      // is handled separately: a name without them passes unchanged, and one whose closing mark
      // was cut off at 255 characters is kept up to the cut.
      if (strncmp(text, "<![CDATA[", 9) == 0) text += 9;
      char* end = strstr(text, "]]>");
      if (end) *end = 0;
      CutCopy(a_plog->szFlatbedName, sizeof a_plog->szFlatbedName, text);
      // A recorded name is proof enough of a flatbed, even where the flatbed element is missing or
      // does not say true.
      a_plog->blFlatbed = true;
    }
    a_plog->blBackgroundWhite = DeviceXmlSays(a_plog, "background", "white");
    a_plog->blBackgroundRearWhite = DeviceXmlSays(a_plog, "backgroundrear", "white");
    return;
  }
  if (a_plog->blAdf) {
    // Simplex is inferred from the absence of a duplex entry; no entry states it directly.
    a_plog->blSimplex = !database->ConfigExists("duplex", DB_CONFIG_TARGET_SCANNER);
    a_plog->blPrinter = database->ConfigExists("printer", DB_CONFIG_TARGET_SCANNER);
    // A flatbed with its own model folder is tested first, so a device holding both entries gets
    // the general platen label and not a name chosen by type.
    if (database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)) {
      a_plog->blFlatbed = true;
      CutCopy(a_plog->szFlatbedName, sizeof a_plog->szFlatbedName, LabelGet(a_plog, "enum_accessorylist_platen", "platen"));
    } else if (database->ConfigExists("inquiryflatbed", DB_CONFIG_TARGET_SCANNER)) {
      a_plog->blFlatbed = true;
      // Only a device that lists its flatbed by name reports one.
      const char* friendly = database->ConfigExists("devicefriendlyname", DB_CONFIG_TARGET_FLATBED)
                                 ? database->ConfigGetString("devicefriendlyname", DB_CONFIG_TARGET_FLATBED)
                                 : nullptr;
      const char* type = database->ConfigEnumGetFirst("flatbedtype", DB_CONFIG_TARGET_SCANNER);
      // The device's own name wins if it is not empty, then the flatbed type decides. The null
      // test on the type must come before the strcmp calls. A missing or unknown type gives
      // "platen".
      const char* name = friendly && friendly[0] ? friendly
                         : !type                  ? "platen"
                         : !strcmp(type, "a3")    ? "Velmora A3 Size Flatbed"
                         : !strcmp(type, "a4")    ? "Sistra A4/Legal Flatbed"
                         : !strcmp(type, "tamsel") ? "Sistra Tamsel Flatbed"
                                                   : "platen";
      CutCopy(a_plog->szFlatbedName, sizeof a_plog->szFlatbedName, name);
    }
    a_plog->blBackgroundWhite = BackgroundWhite(database, DB_BIN_COLOR_FRONT);
    // A simplex device has no rear side to report, so the flag keeps its false. This needs
    // blSimplex to be set already, as it is above.
    if (!a_plog->blSimplex) a_plog->blBackgroundRearWhite = BackgroundWhite(database, DB_BIN_COLOR_REAR);
  } else {
    a_plog->blBackgroundWhite =
        database->GetCurrentLongFromId(DB_ID_BACKGROUNDPLATEN) == DB_ID_BACKGROUNDPLATEN_ENUM_WHITE;
  }
}

// Tries two names in the folder twain/company/model: for model m100 first vsq.ds, then m100.ds. On
// true a_szPath holds the file that was found; on false it holds the second name tried, not an
// empty text.
bool CDevDataLog::ExistsTwainFile(LogInfo* a_plog, char* a_szPath, unsigned long a_u32Size) {
  const char* company = OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_COMPANYNAMESHORT);
  const char* model = OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL);
  COsFile::PathSet(a_szPath, a_u32Size, "/usr/local/lib/twain");
  COsFile::PathAppend(a_szPath, a_u32Size, company[0] ? company : "velmora");
  COsFile::PathAppend(a_szPath, a_u32Size, model);
  // The folder is kept in szWork because appending the first file name changes a_szPath in place,
  // and the second attempt starts from the folder again. Whatever szWork held before is
  // overwritten.
  CutCopy(a_plog->szWork, sizeof a_plog->szWork, a_szPath);
  COsFile::PathAppend(a_szPath, a_u32Size, "vsq.ds");
  if (COsFile::Exists(a_szPath)) return true;
  COsFile::PathSet(a_szPath, a_u32Size, a_plog->szWork);
  COsFile::PathAppend(a_szPath, a_u32Size, model);
  COsString::SStrCat(a_szPath, a_u32Size, ".ds");
  return COsFile::Exists(a_szPath);
}

void CDevDataLog::GetVersions(LogInfo* a_plog) {
  LogInfoScanner* feeder = &a_plog->ascanner[0];
  LogInfoScanner* flatbed = &a_plog->ascanner[1];
  if (!IsDeviceXml(a_plog)) {
    const char* home = OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_HOMEDIRECTORY);
    const char* flatbedDir = a_plog->szFlatbedModelDir;
    char twain[OS_PATH_SIZE];
    if (ExistsTwainFile(a_plog, twain, sizeof twain))
      COsResource::GetVersion(twain, feeder->aszVersion[LOGINFO_VERSION_TWAIN], LOGINFO_SHORT_SIZE, "VERSION", true);
    CutCopy(feeder->aszVersion[LOGINFO_VERSION_DRIVER], LOGINFO_SHORT_SIZE, g_poscfg ? g_poscfg->GetVersion() : "");
    FileVersion(home, "scanpanel.exe", "", feeder->aszVersion[LOGINFO_VERSION_GUI]);
    FileVersion(home, "device", ".so", feeder->aszVersion[LOGINFO_VERSION_DEVICE]);
    FileVersion(home, "devicemanager", ".so", feeder->aszVersion[LOGINFO_VERSION_DEVICEMANAGER], "FWPKGVERSION");
    FileVersion(home, "assistpanel.exe", "", feeder->aszVersion[LOGINFO_VERSION_ASSISTANT]);
    FileVersion(home, "driverquorin", "", feeder->aszVersion[LOGINFO_VERSION_DRIVERQUORIN]);
    QuorinVersion(home, feeder->aszVersion[LOGINFO_VERSION_QUORIN]);
    FileVersion(home, "osrunner", ".so", feeder->aszVersion[LOGINFO_VERSION_OSRUNNER]);
    // GatherInfo leaves this path empty when the flatbed has no usable model folder, and slot 1
    // then gets no file versions.
    if (flatbedDir[0]) {
      FileVersion(flatbedDir, "device", ".so", flatbed->aszVersion[LOGINFO_VERSION_DEVICE]);
      FileVersion(flatbedDir, "devicemanager", ".so", flatbed->aszVersion[LOGINFO_VERSION_DEVICEMANAGER],
                  "FWPKGVERSION");
      QuorinVersion(flatbedDir, flatbed->aszVersion[LOGINFO_VERSION_QUORIN]);
    }
  }
  if (!ReadsDatabase(a_plog)) {
    char value[LOGINFO_SHORT_SIZE];
    FromDeviceXml(a_plog, "versionfirmware", value, sizeof value);
    MarkupSafe(feeder->aszVersion[LOGINFO_VERSION_FIRMWARE], LOGINFO_SHORT_SIZE, value);
    return;
  }
  CDbVersion* versions = a_plog->pdatabase->GetDbVersion();
  // Without version data in the database, the file versions gathered above still stand.
  if (!versions) return;
  bool feederToo = !IsDeviceXml(a_plog) || a_plog->u32Half == DB_FIRMWARE_ADF;
  bool flatbedToo = !IsDeviceXml(a_plog) || a_plog->u32Half == DB_FIRMWARE_FLATBED;
  if (feederToo) {
    MarkupSafe(feeder->aszVersion[LOGINFO_VERSION_ZIBRO], LOGINFO_SHORT_SIZE, versions->GetVersionZibroAdf());
    MarkupSafe(feeder->aszVersion[LOGINFO_VERSION_FIRMWARE], LOGINFO_SHORT_SIZE, versions->GetVersionFirmwareAdf());
  }
  // This version needs a flatbed with its own model folder, while the firmware version below is
  // also taken for one known by its inquiry data alone.
  if (flatbedToo && HaveFlatbed(a_plog, true))
    MarkupSafe(flatbed->aszVersion[LOGINFO_VERSION_ZIBRO], LOGINFO_SHORT_SIZE, versions->GetVersionZibroFlatbed());
  if (flatbedToo && HaveFlatbed(a_plog, false))
    MarkupSafe(flatbed->aszVersion[LOGINFO_VERSION_FIRMWARE], LOGINFO_SHORT_SIZE,
               versions->GetVersionFirmwareFlatbed());
}

// ---------------------------------------------------------------------------
// Meters.

namespace {

// Ties a meter's database id to its device.xml element and its field in LogInfo, so reading the
// saved values and asking the device walk one table and cannot disagree on the pairing.
struct MeterSlot {
  EDBID edbid;
  const char* szElement;
  long long LogInfo::*pi64Value;  // null for the first-scan text
};

// A further numeric meter needs a row here and its field among those InitLogInfo sets to -1. Only
// one row may have a null field, since both readers put such a row into szMeterFirstScan.
const MeterSlot kMeters[] = {
    {DB_ID_METERPOWER, "meterpower", &LogInfo::i64MeterPower},
    {DB_ID_METERTRANSPORT, "metertransport", &LogInfo::i64MeterTransport},
    {DB_ID_METERLAMPFRONT, "meterlampfront", &LogInfo::i64MeterLampFront},
    {DB_ID_METERLAMPREAR, "meterlamprear", &LogInfo::i64MeterLampRear},
    {DB_ID_METERFIRSTSCAN, "meterfirstscan", nullptr},
    {DB_ID_METERPAGECOUNT, "meterpagecount", &LogInfo::i64MeterPageCount},
    {DB_ID_METERREAREXIT, "meterrearexit", &LogInfo::i64MeterRearExit},
    {DB_ID_METERTRAY, "metertray", &LogInfo::i64MeterTray},
};

// Loads the values saved last time, which MeterFromDevice later compares with the current ones. An
// element that is missing leaves its meter at -1.
void MetersFromDeviceXml(LogInfo* a_plog) {
  if (!a_plog->pszDeviceXml) return;
  char value[64];
  for (const MeterSlot& meter : kMeters) {
    if (!ElementText(a_plog->pszDeviceXml, meter.szElement, value, sizeof value)) continue;
    if (meter.pi64Value)
      a_plog->*meter.pi64Value = atoi(value);
    else
      MarkupSafe(a_plog->szMeterFirstScan, sizeof a_plog->szMeterFirstScan, value);
  }
}

// Asks the device for one meter and takes the database's value; true when
// the device answered.
bool MeterFromDevice(LogInfo* a_plog, const MeterSlot& a_meter) {
  CDatabase* database = a_plog->pdatabase;
  // A meter the device does not support or that is hidden keeps its saved value and counts as
  // unanswered.
  if (!database->IsIdSupportedAndNotHidden(a_meter.edbid)) return false;
  EDBID_FIRMWARE half = (EDBID_FIRMWARE)a_plog->u32Half;
  // The command's status only decides the return value. The database's value is taken below in
  // either case.
  bool answered = a_plog->pdev->SendMeterCommand(half, DEV_CMDTYPE_GET, a_meter.edbid, nullptr) == DEV_STS_SUCCESS;
  if (a_meter.pi64Value) {
    long long value = database->GetCurrentLongNoCallback(database->Find(a_meter.edbid));
    // With 1200 saved in device.xml and 1250 in the database, the meter becomes 1250 and
    // blMetersChanged is set. Equal values leave both as they were.
    if (value != a_plog->*a_meter.pi64Value) {
      a_plog->blMetersChanged = true;
      a_plog->*a_meter.pi64Value = value;
    }
  } else {
    // The text is cut to the field's size and made markup safe before comparing, just as the saved
    // one was. Otherwise a longer text, or one with a replaced character, would differ each time
    // and report a change that did not happen.
    char text[sizeof a_plog->szMeterFirstScan];
    MarkupSafe(text, sizeof text, database->GetCurrentStringNoCallback(a_meter.edbid));
    if (strcmp(text, a_plog->szMeterFirstScan) != 0) {
      a_plog->blMetersChanged = true;
      CutCopy(a_plog->szMeterFirstScan, sizeof a_plog->szMeterFirstScan, text);
    }
  }
  return answered;
}

// The consumable meters of device.xml, and, when the device was asked, its
// own; a difference counts as a changed meter.
void ConsumableMeters(LogInfo* a_plog, bool a_blAsked) {
  char* saved = nullptr;
  const char* start = a_plog->pszDeviceXml ? strstr(a_plog->pszDeviceXml, "<reportconsumablemeters>") : nullptr;
  const char* end = start ? strstr(start, "</reportconsumablemeters>") : nullptr;
  if (end) {
    start += strlen("<reportconsumablemeters>");
    // The document's whole length is more than enough for a part of it and needs no separate
    // count.
    saved = (char*)OsMemAlloc((unsigned long)a_plog->iDeviceXmlLength + 1);
    if (saved) {
      memcpy(saved, start, (size_t)(end - start));
      saved[end - start] = 0;
    } else {
      OSLOG(OS_LOG_PROGRAM, "unable to alloc memory");
    }
  }
  CDatabase* database = a_plog->pdatabase;
  // Once the device is asked, its answer alone goes into the record. The saved text serves only
  // for the comparison and is released, even if the device gave nothing.
  if (a_blAsked && database && database->ConfigEnumGetFirst("consumablemetertype", DB_CONFIG_TARGET_SCANNER)) {
    char* text = nullptr;
    // A text may be set although the call failed; it is released here so that it is neither leaked
    // nor shown.
    if (a_plog->pdev->GetConsumableMeters(&text) != DEV_STS_SUCCESS && text) {
      OsMemFree(text);
      text = nullptr;
    }
    a_plog->pszConsumableMeters = text;
    // Both texts must be there to compare, so a first report with nothing saved is no change. The
    // saved one lacks its enclosing reportconsumablemeters tags and is compared in that form.
    if (saved && text && strcmp(saved, text) != 0) a_plog->blMetersChanged = true;
    OsMemFree(saved);
    return;
  }
  // The device was not asked, so the saved text passes to the record, which owns it until
  // GatherInfo releases it.
  a_plog->pszConsumableMeters = saved;
}

}  // namespace

// The saved values are loaded first, as the comparison with the device needs them in place.
// Returns true only if the device answered at least one meter command; without a device the saved
// meters remain in the record and the result is false.
bool CDevDataLog::GetMeters(LogInfo* a_plog) {
  MetersFromDeviceXml(a_plog);
  if (!ReadsDatabase(a_plog)) {
    ConsumableMeters(a_plog, false);
    return false;
  }
  if (!a_plog->pdev) {
    OSLOG(OS_LOG_PROGRAM, "pointer is NULL");
    return false;
  }
  CDatabase* database = a_plog->pdatabase;
  bool always = IsDeviceXml(a_plog) || a_plog->u32Half == DB_FIRMWARE_FLATBED;
  // SetUpdateMeters stands on the left so that it is called even when the meters are read anyway.
  // With the operands swapped, || would skip the call.
  bool ask = a_plog->pdev->SetUpdateMeters(false) || always;
  const char* timedate = database->GetCurrentStringFromId(DB_ID_TIMEDATE);
  CutCopy(a_plog->szTimeDate, sizeof a_plog->szTimeDate, timedate);
  bool answered = false;
  // MeterFromDevice likewise comes first in the ||, so all the meters are asked. The other way
  // round, the first answer would end the asking and leave the rest at their saved values.
  if (ask)
    for (const MeterSlot& meter : kMeters) answered = MeterFromDevice(a_plog, meter) || answered;
  if (a_plog->blAdf && database->ConfigExists("multifeedcount", DB_CONFIG_TARGET_SCANNER))
    a_plog->i64MultifeedCount = database->ConfigGetNumber("multifeedcount", DB_CONFIG_TARGET_SCANNER);
  if (database->IsIdSupported(DB_ID_TOGGLEPATCH)) {
    a_plog->i64PatchCountFront = database->ConfigGetNumber("patchcountfront", DB_CONFIG_TARGET_SCANNER);
    // blSimplex comes from GetAccessories, which must have run before. On a simplex device the
    // rear count stays at -1, meaning unknown.
    if (!a_plog->blSimplex)
      a_plog->i64PatchCountRear = database->ConfigGetNumber("patchcountrear", DB_CONFIG_TARGET_SCANNER);
  }
  // Given ask, and not answered: the device's consumable meters are fetched even if it answered
  // none of the meter commands.
  ConsumableMeters(a_plog, ask);
  return answered;
}
