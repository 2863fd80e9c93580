#include "drv/drv_cdrvtwaindirect_source.h"

#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_pixelformat.h"
#include "drv/drv_cdrvtwaindirect_response.h"
#include "os/os_cosstring.h"

namespace {

// The paper source the feeder stands for when the default paper source is
// another: an elevator keeps its feeder side, a combined one loses its
// flatbed, anything else is the plain feeder.
int FeederForm(int a_edbidpapersource) {
  switch (a_edbidpapersource) {
    case DB_ID_PAPERSOURCE_ENUM_FLATBED:
    case DB_ID_PAPERSOURCE_ENUM_ELEVATOR500:
    case DB_ID_PAPERSOURCE_ENUM_ELEVATOR250:
    case DB_ID_PAPERSOURCE_ENUM_ELEVATOR100:
    case DB_ID_PAPERSOURCE_ENUM_ELEVATOR750:
    case DB_ID_PAPERSOURCE_ENUM_ELEVATOR300: return a_edbidpapersource;
    case DB_ID_PAPERSOURCE_ENUM_ELEVATOR100PLATEN: return DB_ID_PAPERSOURCE_ENUM_ELEVATOR100;
    case DB_ID_PAPERSOURCE_ENUM_ELEVATOR250PLATEN: return DB_ID_PAPERSOURCE_ENUM_ELEVATOR250;
    case DB_ID_PAPERSOURCE_ENUM_ELEVATOR500PLATEN: return DB_ID_PAPERSOURCE_ENUM_ELEVATOR500;
    case DB_ID_PAPERSOURCE_ENUM_ELEVATOR750PLATEN: return DB_ID_PAPERSOURCE_ENUM_ELEVATOR750;
    case DB_ID_PAPERSOURCE_ENUM_ELEVATOR300PLATEN: return DB_ID_PAPERSOURCE_ENUM_ELEVATOR300;
    default: return DB_ID_PAPERSOURCE_ENUM_ADF;
  }
}

// True when the first occurrence of the side word ends the text; then
// every occurrence is removed.
bool TakeSide(char* a_szText, unsigned long a_u32Size, const char* a_szSide) {
  const char* side = strstr(a_szText, a_szSide);
  if (!side || side[strlen(a_szSide)]) return false;
  COsString::SStrReplace(a_szText, a_u32Size, a_szSide, "", true);
  return true;
}

}  // namespace

CSwordSource::CSwordSource(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
                           const char* a_szJsonKey, const char* a_szName, const char* a_szSource,
                           const char* a_szException, const char* a_szVendor) {
  if (!m_node.Init(a_pprocessswordtask, a_pswordtaskresponse, a_szJsonKey, a_szException, a_szVendor)) return;
  SwordSetText(m_szName, sizeof m_szName, a_szName);
  SwordSetText(m_szSource, sizeof m_szSource, a_szSource);
  CDatabase* database = CProcessSwordTask::GetDatabase();
  m_edbidpapersource = database->GetDefaultLongFromId(DB_ID_PAPERSOURCE);
  m_edbidinputdocument = database->GetDefaultLongFromId(DB_ID_INPUTDOCUMENT);
  m_edbidimageformat = database->GetDefaultLongFromId(DB_ID_IMAGEFORMAT);
}

CSwordSource::~CSwordSource() {
  SwordDelete(m_pfirstpixelformat);
  SwordListDeleteFollowers(this);
}

void CSwordSource::GetSource(char* a_szBuffer, int a_iSize) const {
  COsString::SStrCpy(a_szBuffer, (unsigned long)a_iSize, m_szSource);
}

CSwordPixelFormat* CSwordSource::AppendPixelFormat(const char* a_szJsonKey, const char* a_szName,
                                                   const char* a_szPixelFormat, const char* a_szException,
                                                   const char* a_szVendor) {
  CSwordPixelFormat* pixelformat = SwordKeepOwn(
      SwordNew<CSwordPixelFormat>("CSwordPixelFormat", m_node.pprocessswordtask, m_node.pswordtaskresponse,
                                  a_szJsonKey, a_szName, a_szPixelFormat, a_szException, a_szVendor));
  if (pixelformat) SwordListAppend(&m_pfirstpixelformat, &m_plastpixelformat, pixelformat);
  return pixelformat;
}

bool CSwordSource::ReadStandard(int* a_piPaperSource, int* a_piInputDocument, ETDKIND* a_petdkind) {
  *a_petdkind = TD_KIND_ANY;
  if (!m_szSource[0] || !strcmp(m_szSource, "any")) {
    SwordSetText(m_szSource, sizeof m_szSource, "any");
  } else if (!strcmp(m_szSource, "feeder")) {
    *a_piPaperSource = FeederForm(*a_piPaperSource);
    *a_petdkind = TD_KIND_FEEDER;
  } else if (!strcmp(m_szSource, "feederFront")) {
    *a_piPaperSource = FeederForm(*a_piPaperSource);
    *a_piInputDocument = DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT;
    *a_petdkind = TD_KIND_FEEDERFRONT;
  } else if (!strcmp(m_szSource, "feederRear")) {
    *a_piPaperSource = FeederForm(*a_piPaperSource);
    *a_piInputDocument = DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR;
    *a_petdkind = TD_KIND_FEEDERREAR;
  } else if (!strcmp(m_szSource, "flatbed")) {
    *a_petdkind = TD_KIND_FLATBED;
  } else {
    return false;
  }
  return true;
}

void CSwordSource::ReadOwn(int* a_piPaperSource, int* a_piInputDocument, ETDKIND* a_petdkind) const {
  char text[SWORD_TEXT_SIZE];
  COsString::SStrCpy(text, sizeof text, m_szSource);
  if (TakeSide(text, sizeof text, "Front"))
    *a_piInputDocument = DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT;
  else if (TakeSide(text, sizeof text, "Rear"))
    *a_piInputDocument = DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR;
  CDatabase* database = CProcessSwordTask::GetDatabase();
  const DbLookupEnum* entry = database->LookupLexiconEnum(database->LookupEdbid(DB_ID_PAPERSOURCE), text);
  if (entry) *a_piPaperSource = (int)entry->u32Value;
  if (*a_piPaperSource == DB_ID_PAPERSOURCE_ENUM_FLATBED)
    *a_petdkind = TD_KIND_FLATBED;
  else if (*a_piInputDocument == DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT)
    *a_petdkind = TD_KIND_FEEDERFRONT;
  else if (*a_piInputDocument == DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR)
    *a_petdkind = TD_KIND_FEEDERREAR;
  else
    *a_petdkind = TD_KIND_FEEDER;
}

ESWORDSTATUS CSwordSource::Process() {
  m_node.estatus = SWORD_STATUS_PROCESSED;
  SwordDefaultName(m_szName, sizeof m_szName, "source", m_node.szJsonKey);
  int papersource = m_edbidpapersource, inputdocument = m_edbidinputdocument;
  ETDKIND kind = TD_KIND_ANY;
  if (m_node.IsOwnVendor()) {
    ReadOwn(&papersource, &inputdocument, &kind);
  } else if (!ReadStandard(&papersource, &inputdocument, &kind)) {
    m_node.estatus = SWORD_STATUS_IGNORED;
    if (m_node.Refuse(".source") != SWORD_STATUS_IGNORED) return m_node.estatus;
    // Ignored, it stands for any source.
    SwordSetText(m_szSource, sizeof m_szSource, "any");
  }
  ETDCOLOR color = TD_COLOR_COLOR;
  if (m_edbidimageformat == DB_ID_IMAGEFORMAT_ENUM_BW)
    color = TD_COLOR_BW;
  else if (m_edbidimageformat == DB_ID_IMAGEFORMAT_ENUM_GRAY_8)
    color = TD_COLOR_GRAY;
  else if (m_edbidimageformat < DB_ID_IMAGEFORMAT_ENUM_RGB_24 ||
           m_edbidimageformat > DB_ID_IMAGEFORMAT_ENUM_RGB_24_STAGGERED) {
    m_node.estatus = SWORD_STATUS_IGNORED;
    if (m_node.Refuse(".source") != SWORD_STATUS_IGNORED) return m_node.estatus;
  }
  m_edbidpapersource = papersource;
  m_edbidinputdocument = inputdocument;
  m_etdbin = TdBinCompose(kind, color);
  for (CSwordPixelFormat* pixelformat = m_pfirstpixelformat; pixelformat; pixelformat = pixelformat->GetNext()) {
    ESWORDSTATUS status = pixelformat->Process(m_etdbin, m_node.szException, papersource, inputdocument);
    if (!SwordGoesOn(status)) return m_node.estatus = status;
  }
  return m_node.estatus;
}

bool CSwordSource::BuildTaskReply() {
  if (!m_node.Is(SWORD_STATUS_SUCCESS)) return true;
  CSwordTaskResponse* writer = m_node.pswordtaskresponse;
  writer->JSON_OBJ_BGN(6, "");
  if (m_node.IsOwnVendor()) writer->JSON_STR_SET(7, "vendor", ",", m_node.szVendor);
  writer->JSON_STR_SET(7, "source", ",", m_szSource);
  writer->JSON_STR_SET(7, "name", ",", m_szName);
  writer->JSON_ARR_BGN(7, "pixelFormats");
  for (CSwordPixelFormat* pixelformat = m_pfirstpixelformat; pixelformat; pixelformat = pixelformat->GetNext())
    if (!pixelformat->BuildTaskReply()) break;
  writer->JSON_ARR_END(7, "");
  writer->JSON_OBJ_END(6, ",");
  return true;
}
