// The report inquiry: what the opened model can do, summed up for the host
// so that it can shape its user interface without asking setting by
// setting.  Rebuilt from scratch at every complete open from the model
// configuration and the settings database; no item fails the build, a
// missing key or setting only leaves its item out.
#include <cstdio>

#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "db/db_cdbsorter.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "os/os_coslog.h"
#include "os/os_cosxmlrelay.h"
#include "os/os_cosxmltask.h"

namespace {

const EDBCONFIGTARGET kScanner = DB_CONFIG_TARGET_SCANNER;

// The items' depths inside the task: the element itself sits at 1.
const unsigned int kItemDepth = 2;
const unsigned int kFlatbedItemDepth = 3;

bool HasText(const char* a_szText) { return a_szText && a_szText[0]; }

// Writes the report inquiry's items into one task.
class InquiryWriter {
 public:
  InquiryWriter(COsXmlTask* a_posxmltask, CDatabase* a_pdatabase)
      : m_posxmltask(a_posxmltask), m_pdatabase(a_pdatabase), m_ehalf(HalfTarget(a_pdatabase)) {}

  EDBCONFIGTARGET Half() const { return m_ehalf; }
  bool Has(const char* a_szKey, EDBCONFIGTARGET a_etarget = kScanner) {
    return m_pdatabase->ConfigExists(a_szKey, a_etarget);
  }
  bool HasValues(const char* a_szKey, EDBCONFIGTARGET a_etarget = kScanner) {
    return m_pdatabase->ConfigEnumGetFirst(a_szKey, a_etarget) != nullptr;
  }
  bool Supported(EDBID a_edbid) { return m_pdatabase->IsIdSupported(a_edbid); }

  // An enum of every value of the configuration enum, in its order;
  // nothing when it has none.  Returns the number of values.
  int AllValues(EDBCONFIGTARGET a_etarget, const char* a_szKey, const char* a_szId,
                unsigned int a_u32Depth = kItemDepth) {
    const char* value = m_pdatabase->ConfigEnumGetFirst(a_szKey, a_etarget);
    if (!value) return 0;
    int count = 0;
    Open("enum", a_szId, a_u32Depth);
    for (; value; value = m_pdatabase->ConfigEnumGetNext(a_szKey, value, a_etarget), count++)
      m_posxmltask->AddArgument("value", value);
    m_posxmltask->FinalizeCommand("enum");
    return count;
  }

  // An enum of one value; a null value gives the enum without one.
  void OneValue(const char* a_szId, const char* a_szValue) {
    Open("enum", a_szId, kItemDepth);
    if (a_szValue) m_posxmltask->AddArgument("value", a_szValue);
    m_posxmltask->FinalizeCommand("enum");
  }

  void String(const char* a_szId, const char* a_szValue) {
    Open("string", a_szId, kItemDepth);
    m_posxmltask->AddArgument("value", a_szValue);
    m_posxmltask->FinalizeCommand("string");
  }

  void Range(const char* a_szId, long a_lMin, long a_lMax) {
    Open("range", a_szId, kItemDepth);
    m_posxmltask->AddArgument("rangemin", a_lMin);
    m_posxmltask->AddArgument("rangemax", a_lMax);
    m_posxmltask->FinalizeCommand("range");
  }
  void ConfigRange(const char* a_szKey, EDBCONFIGTARGET a_etarget) {
    Range(a_szKey, m_pdatabase->ConfigRangeGetMin(a_szKey, a_etarget),
          m_pdatabase->ConfigRangeGetMax(a_szKey, a_etarget));
  }
  // The setting's current range, when the model supports the setting.
  void SettingRange(const char* a_szId, EDBID a_edbid) {
    if (!Supported(a_edbid)) return;
    CDbDatum* datum = m_pdatabase->Find(a_edbid);
    if (datum) Range(a_szId, m_pdatabase->RangeGetCurrentMin(datum), m_pdatabase->RangeGetCurrentMax(datum));
  }

  // An enum named by the setting's word, of the words of its default
  // items; a setting the database lacks or has no record of is left out.
  void SettingEnum(EDBID a_edbid, bool a_blColor = false) {
    CDbDatum* datum = m_pdatabase->Find(a_edbid);
    if (!datum && a_blColor) datum = m_pdatabase->FindInBin(DB_BIN_COLOR_FRONT, a_edbid);
    if (!datum) return;
    DbLookup2* lookup = m_pdatabase->LookupGet(datum);
    if (!lookup || !HasText(lookup->szLexicon)) return;
    Open("enum", lookup->szLexicon, kItemDepth);
    const int count = m_pdatabase->EnumGetDefaultItemCount(datum);
    for (int index = 0; index < count; index++) {
      DbLookupEnum* value = m_pdatabase->LookupDbEnum(lookup, m_pdatabase->EnumGetDefaultItem(datum, index));
      if (value && value->szLexicon) m_posxmltask->AddArgument("value", value->szLexicon);
    }
    m_posxmltask->FinalizeCommand("enum");
  }
  void SettingEnumIfSupported(EDBID a_edbid) {
    if (Supported(a_edbid)) SettingEnum(a_edbid);
  }

  void OpenElement(const char* a_szName, unsigned int a_u32Depth) { m_posxmltask->StartCommand(a_szName, a_u32Depth); }
  void CloseElement(const char* a_szName) { m_posxmltask->FinalizeCommand(a_szName); }
  void Id(const char* a_szId) { m_posxmltask->AddArgument("id", a_szId); }

  CDatabase* Database() { return m_pdatabase; }

 private:
  // The feeder when the configuration names a feeder model, else the
  // flatbed when it names a flatbed model, else the feeder.
  static EDBCONFIGTARGET HalfTarget(CDatabase* a_pdatabase) {
    if (a_pdatabase->ConfigExists("model", DB_CONFIG_TARGET_ADF)) return DB_CONFIG_TARGET_ADF;
    if (a_pdatabase->ConfigExists("model", DB_CONFIG_TARGET_FLATBED)) return DB_CONFIG_TARGET_FLATBED;
    return DB_CONFIG_TARGET_ADF;
  }
  void Open(const char* a_szElement, const char* a_szId, unsigned int a_u32Depth) {
    m_posxmltask->StartCommand(a_szElement, a_u32Depth);
    m_posxmltask->AddArgument("id", a_szId);
  }

  COsXmlTask* m_posxmltask;
  CDatabase* m_pdatabase;
  EDBCONFIGTARGET m_ehalf;
};

// The model's name and the barcode items, read for the half.
void WriteModelAndBarcode(InquiryWriter& a_writer) {
  CDatabase* database = a_writer.Database();
  const EDBCONFIGTARGET half = a_writer.Half();
  const char* model = database->ConfigGetString("model", half);
  if (HasText(model)) a_writer.String("model", model);
  // Models whose barcodes the image-processing component reads name them
  // under its own key.
  if (!a_writer.AllValues(half, "barcodetype", "barcodetype"))
    a_writer.AllValues(half, "zibro_barcodetype", "barcodetype");
  a_writer.AllValues(half, "barcodesearchmode", "barcodesearchmode");
  a_writer.AllValues(half, "barcodesearcharea", "barcodesearcharea");
  char key[64];
  snprintf(key, sizeof key, "barcodecount%s_rangemax", half == DB_CONFIG_TARGET_FLATBED ? "_flatbed" : "_adf");
  if (a_writer.Has(key)) a_writer.ConfigRange("barcodecount", half);
}

// Cameras, consumables, diagnostics, sides, formats and the printer.
void WriteDeviceLists(InquiryWriter& a_writer) {
  CDatabase* database = a_writer.Database();
  if (!a_writer.AllValues(kScanner, "cameratype", "cameratype")) a_writer.OneValue("cameratype", nullptr);
  a_writer.AllValues(kScanner, "consumablemetertype", "consumablemetertype");
  if (a_writer.Supported(DB_ID_DIAGCLEANMODE)) a_writer.OneValue("diagnostictype", "diagcleanmode");
  const char* front = database->ConfigEnumGetFirst("frontside", a_writer.Half());
  if (!HasText(front)) front = database->ConfigEnumGetFirst("frontside", kScanner);
  a_writer.OneValue("frontside", front);
  if (!a_writer.AllValues(kScanner, "imageformat", "imageformat")) a_writer.OneValue("imageformat", nullptr);
  if (database->ConfigEnumExists("indexingformat", "none", kScanner))
    a_writer.AllValues(kScanner, "indexingformat", "indexingformat");
  if (a_writer.Has("printer")) a_writer.OneValue("printer", database->ConfigGetString("printer", kScanner));
}

// The imprinter's and the feeder's ranges, as the settings allow them now.
void WriteSettingRanges(InquiryWriter& a_writer) {
  const bool printOnImage = a_writer.Has("printonimage");
  a_writer.SettingRange("multifeedlength", DB_ID_PAGESIZELIMIT);
  a_writer.SettingRange("printerposition", DB_ID_PRINTERPOSITION);
  if (printOnImage) {
    a_writer.SettingRange("printonimagepositionx", DB_ID_PRINTONIMAGEPOSITIONX);
    a_writer.SettingRange("printonimagepositiony", DB_ID_PRINTONIMAGEPOSITIONY);
  }
  a_writer.SettingRange("printerindexresetvalue", DB_ID_PRINTERINDEXRESETVALUE);
  if (printOnImage || a_writer.Has("printer")) a_writer.SettingRange("printerfontresize", DB_ID_PRINTERFONTRESIZE);
}

// Patches, resolution, alignment and the sheet's size.
void WriteGeometry(InquiryWriter& a_writer) {
  CDatabase* database = a_writer.Database();
  const EDBCONFIGTARGET half = a_writer.Half();
  if (a_writer.Supported(DB_ID_PATCHTYPE10)) a_writer.AllValues(kScanner, "patchtypeaction", "patchtypeaction");
  a_writer.OneValue("resolutionxoptical", database->ConfigEnumGetFirst("resolutionxoptical", kScanner));
  // Read only when the key exists: a missing key's read is logged as an error.
  if (a_writer.Has("sheetalignment", DB_CONFIG_TARGET_FLATBED)) {
    const char* alignment = database->ConfigGetString("sheetalignment", DB_CONFIG_TARGET_FLATBED);
    if (HasText(alignment)) a_writer.OneValue("sheetalignment", alignment);
  }
  // Without a configured maximum the longest sheet is what the height
  // adjustment allows now.
  const long heightMax = a_writer.Has("usesheetheight") ? database->ConfigRangeGetMax("sheetheight", half)
                                                         : database->GetCurrentLongFromId(DB_ID_PHYSICALHEIGHTADJUST);
  a_writer.Range("sheetheight", database->ConfigRangeGetMin("sheetheight", half), heightMax);
  a_writer.ConfigRange("sheetwidth", half);
  if (a_writer.Supported(DB_ID_THINTHICKENAMOUNT)) a_writer.ConfigRange("thinthickenamount", kScanner);
  if (a_writer.Supported(DB_ID_SPLITDOCUMENTLENGTH1)) a_writer.ConfigRange("splitdocumentlength", kScanner);
  for (const char* key : {"ocpconfigurability", "backgroundsidessame"}) {
    const char* first = database->ConfigEnumGetFirst(key, kScanner);
    if (HasText(first)) a_writer.OneValue(key, first);
  }
}

// The value lists of the settings that differ most between models.
void WriteSettingEnums(InquiryWriter& a_writer) {
  for (EDBID edbid : {DB_ID_FEEDERMODE, DB_ID_BACKGROUND, DB_ID_BLANKPAGEMODE, DB_ID_DOCUMENTTYPE})
    a_writer.SettingEnum(edbid);
  if (a_writer.HasValues("filternoise") && a_writer.Supported(DB_ID_NOISEFILTER))
    a_writer.SettingEnum(DB_ID_NOISEFILTER);
  for (EDBID edbid : {DB_ID_CROPPINGMODE, DB_ID_ORTHOGONALROTATE, DB_ID_MULTIFEEDRESPONSE}) a_writer.SettingEnum(edbid);
  a_writer.SettingEnumIfSupported(DB_ID_PAPERJAMRESPONSE);
  for (EDBID edbid : {DB_ID_PAPERSOURCE, DB_ID_TOGGLEPATCH}) a_writer.SettingEnum(edbid);
  // These two live in the colour bins only.
  a_writer.SettingEnum(DB_ID_COLORBRIGHTNESSMODE, true);
  a_writer.SettingEnum(DB_ID_COLORBALANCEMODE, true);
  a_writer.SettingEnum(DB_ID_IMAGEEDGEFILL);
  if (a_writer.Has("printer") || a_writer.Has("printonimage")) a_writer.SettingEnumIfSupported(DB_ID_PRINTERFONT);
  for (EDBID edbid : {DB_ID_PRINTERINDEXFORMAT, DB_ID_PRINTERINDEXINCREMENT, DB_ID_PRINTERINDEXRESET,
                      DB_ID_TRANSPORTTIMEOUTRESPONSE, DB_ID_ADFACTIVEFEED, DB_ID_ADFSEPARATION, DB_ID_SLEEVEDOCUMENT,
                      DB_ID_SLEEVEMULTIDOCLOCATE, DB_ID_FLATBEDMULTIDOCLOCATE})
    a_writer.SettingEnumIfSupported(edbid);
  if (a_writer.Supported(DB_ID_SPLITDOCUMENTCOUNT)) {
    a_writer.SettingEnum(DB_ID_SPLITDOCUMENTCOUNT);
    a_writer.SettingEnumIfSupported(DB_ID_SPLITDOCUMENTLENGTHMODE);
  }
  a_writer.SettingEnumIfSupported(DB_ID_INTELLIGENTDOCUMENTPROTECTION);
}

// Output trays, stamp graphics and the flatbed's types.
void WriteAccessoryLists(InquiryWriter& a_writer) {
  a_writer.AllValues(kScanner, "paperdestination", "paperdestination");
  if (a_writer.Has("stamp")) a_writer.AllValues(kScanner, "stampgraphicfileformat", "stampgraphicfileformat");
  if (a_writer.Has("inquiryflatbed") && a_writer.HasValues("flatbedtype")) {
    a_writer.OpenElement("inquiryflatbed", kItemDepth);
    a_writer.AllValues(kScanner, "flatbedtype", "flatbedtype", kFlatbedItemDepth);
    a_writer.CloseElement("inquiryflatbed");
  }
}

// The features the model supports, each by its word.
void WriteSupported(InquiryWriter& a_writer) {
  CDatabase* database = a_writer.Database();
  struct Feature {
    const char* szId;
    bool blSupported;
  };
  const bool ecdo = a_writer.Supported(DB_ID_ECDO);
  CDbDatum* ecdoDatum = ecdo ? database->Find(DB_ID_ECDO) : nullptr;
  const bool dualStacking = a_writer.Has("dualstacking");
  const Feature features[] = {
      {"autocolorcontent", a_writer.Supported(DB_ID_AUTOCOLORCONTENT)},
      {"autocolorignorebackground", a_writer.Supported(DB_ID_AUTOCOLORIGNOREBACKGROUND)},
      {"barcodeenhancement", a_writer.Supported(DB_ID_BARCODEENHANCEMENT)},
      {"ecdoenum", ecdoDatum && database->EnumGetCurrentItemCount(ecdoDatum) > 1},
      {"ecdoincludenondropped", ecdo && a_writer.Supported(DB_ID_ECDOINCLUDENONDROPPED)},
      {"holefillenabled", a_writer.Supported(DB_ID_HOLEFILLENABLED)},
      {"ia", a_writer.Has("ia")},
      {"iacheckdigit", a_writer.Supported(DB_ID_CHECKDIGIT)},
      {"paperdetectable", a_writer.Has("paperdetectable")},
      {"powerofftimeoutenabled", a_writer.Supported(DB_ID_POWEROFFTIMEOUTENABLED)},
      {"preview", a_writer.Has("preview")},
      {"printerhighres", a_writer.Has("printerhighres")},
      {"printerwritesequencemessage1", a_writer.Supported(DB_ID_PRINTERWRITESEQUENCEMESSAGE1)},
      {"printerwritesequencemessage2", a_writer.Supported(DB_ID_PRINTERWRITESEQUENCEMESSAGE2)},
      {"printerwritesequencemessage3", a_writer.Supported(DB_ID_PRINTERWRITESEQUENCEMESSAGE3)},
      {"printerwritesequencemessage4", a_writer.Supported(DB_ID_PRINTERWRITESEQUENCEMESSAGE4)},
      {"printerwritesequencemessage5", a_writer.Supported(DB_ID_PRINTERWRITESEQUENCEMESSAGE5)},
      {"printerwritesequencemessage6", a_writer.Supported(DB_ID_PRINTERWRITESEQUENCEMESSAGE6)},
      {"printonimage", a_writer.Has("printonimage")},
      {"prompttostart", a_writer.Has("prompttostart")},
      {"dualstacking", dualStacking},
      {"dualstackingpatchtype10thru15", dualStacking && a_writer.Has("dualstackingpatchtype10thru15")},
      {"cartridgedetect", a_writer.Has("cartridgedetect")},
      {"textenhancement", a_writer.Supported(DB_ID_TEXTENHANCEMENT)},
      {"endofsheet", true},
      {"stamp", a_writer.Has("stamp")},
  };
  a_writer.OpenElement("supported", kItemDepth);
  for (const Feature& feature : features)
    if (feature.blSupported) a_writer.Id(feature.szId);
  a_writer.CloseElement("supported");
}

// The sorter's capabilities and the sort application's own text.  The
// sorter's blocks are the device's inquiry as it was checked when it came;
// the sort application's is kept as a text of elements of its own, whose
// elements are written again (a block that cannot be read is left out).
void WriteSorting(COsXmlTask* a_posxmltask, CDatabase* a_pdatabase) {
  CDbSorter* sorter = a_pdatabase->GetDbSorter();
  if (sorter && sorter->UpdateReportInquiry(a_posxmltask) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "CreateReportInquiry: error adding Sorter data to <reportinquiry>...");
  if (!a_pdatabase->ConfigExists("sortapp", kScanner)) return;
  const char* sortapp = a_pdatabase->ConfigGetString("sortapp", kScanner);
  COsXmlRelay block("the report inquiry's sortapp");
  if (HasText(sortapp) && block.Read(sortapp)) block.Write(a_posxmltask, kItemDepth);
}

}  // namespace

void CDevImpl::CreateReportInquiry() {
  COsXmlTask* task = m_pstate->posxmltaskReportInquiry;
  CDatabase* database = m_pstate->pdatabase;
  if (!task || !database) {
    OSLOG(OS_LOG_ERROR, "CreateReportInquiry: no task or database...");
    return;
  }
  task->StartNonTask("reportinquiry", 1);
  InquiryWriter writer(task, database);
  WriteModelAndBarcode(writer);
  WriteDeviceLists(writer);
  WriteSettingRanges(writer);
  WriteGeometry(writer);
  WriteSettingEnums(writer);
  WriteAccessoryLists(writer);
  WriteSupported(writer);
  WriteSorting(task, database);
  task->FinalizeNonTask("reportinquiry");
}

int CDevImpl::AddReportInquiryEnum(EDBCONFIGTARGET a_etarget, const char* a_szKey, const char* a_szId) {
  COsXmlTask* task = m_pstate->posxmltaskReportInquiry;
  if (!task || !m_pstate->pdatabase || !a_szKey || !a_szId) return 0;
  InquiryWriter writer(task, m_pstate->pdatabase);
  return writer.AllValues(a_etarget, a_szKey, a_szId);
}

const char* CDevImpl::GetReportInquiry() {
  COsXmlTask* task = m_pstate->posxmltaskReportInquiry;
  return task ? task->GetTaskBuffer() : nullptr;
}
