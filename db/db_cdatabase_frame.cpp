// The frame geometry under the database's name, and the page-size preset
// that the current frames of all windows amount to.
#include "db/db_cdatabase.h"
#include "db/db_cdatabasebody.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbframe.h"

int CDatabase::IsValidFrame(int a_iXOffset, int a_iYOffset, int a_iWidth, int a_iHeight, int a_iAngle, int a_iMinWidth,
                            int a_iMinHeight, int a_iPhysicalWidth, int a_iPhysicalHeight) {
  return m_pdatabasebody->pdbframe->IsValidFrame(a_iXOffset, a_iYOffset, a_iWidth, a_iHeight, a_iAngle, a_iMinWidth,
                                                 a_iMinHeight, a_iPhysicalWidth, a_iPhysicalHeight);
}

int CDatabase::ConvertWindowSizeFromFrame(int a_iXOffset, int a_iYOffset, int a_iWidth, int a_iHeight) {
  return m_pdatabasebody->pdbframe->SupportedSizesFromCurrentFrame(a_iXOffset, a_iYOffset, a_iWidth, a_iHeight);
}

int CDatabase::Convert1200FromSupportedSizes(int a_edbidsupportedsizes, bool a_blCentre, int a_iWidth, int a_iHeight,
                                             EDBID a_edbidSide) {
  return m_pdatabasebody->pdbframe->Cvt1200FromSupportedSizes(a_edbidsupportedsizes, a_blCentre, a_iWidth, a_iHeight,
                                                              a_edbidSide);
}

void CDatabase::ConvertLoadCustomSupportedSizes() { m_pdatabasebody->pdbframe->LoadCustomSupportedSizes(); }

namespace {

// The first value found becomes the reference; a later one that differs
// from it means the windows describe no single page.
bool SameAsReference(int a_iValue, int* a_piReference) {
  if (*a_piReference == 0) {
    *a_piReference = a_iValue;
    return true;
  }
  return a_iValue == *a_piReference;
}

}  // namespace

int CDatabase::ConvertSupportedSizesFromCurrentFrame() {
  int width = 0, height = 0;
  for (int window = 0; window < GetWindowMax(); window++)
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      // A frame value of a window and camera the model supports.
      auto value = [&](EDBID a_edbid, int* a_piValue) {
        CDbDatum* datum = OwnInWindowBin(window, (EDBBIN)bin, a_edbid, true);
        if (datum) *a_piValue = datum->GetCurrentLong();
        return datum != nullptr;
      };
      int read = 0;
      if (value(DB_ID_IMAGESKEWANGLE, &read) && read != 0) return CDbFrame::kNone;
      if (value(DB_ID_FRAMEYOFFSET, &read) && read != 0) return CDbFrame::kNone;
      if (value(DB_ID_FRAMEWIDTH, &read) && !SameAsReference(read, &width)) return CDbFrame::kNone;
      if (value(DB_ID_FRAMEHEIGHT, &read) && !SameAsReference(read, &height)) return CDbFrame::kNone;
    }
  return ConvertWindowSizeFromFrame(0, 0, width, height);
}
