// The indicator settings that decide which messages the GUI shows: read
// from the database, a missing database or setting reading as off.
#ifndef DRV_CDRVGUIINDICATORS_H
#define DRV_CDRVGUIINDICATORS_H

#include "db/db_cdatabase.h"

struct DrvGuiIndicators {
  CDatabase* pdatabase;
  bool Is(EDBID a_edbid, int a_iValue) const {
    return pdatabase && pdatabase->Find(a_edbid) && pdatabase->GetCurrentLongFromId(a_edbid) == a_iValue;
  }
  // Whether the indicators mode holds one of its items: 2 info, 3 warning,
  // 4 error, 5 warmup.
  bool ModeHas(int a_iItem) const {
    CDbDatum* mode = pdatabase ? pdatabase->Find(DB_ID_INDICATORSMODE) : nullptr;
    return mode && pdatabase->EnumHasCurrentItem(mode, a_iItem);
  }
  bool On() const { return Is(DB_ID_INDICATORS, 2); }
  bool WarmupOn() const { return Is(DB_ID_INDICATORSWARMUP, 2); }
  bool PreviewWithoutImage() const { return Is(DB_ID_PREVIEWMODE, 2) && !Is(DB_ID_PREVIEWIMAGEACQUIRE, 2); }
};

#endif
