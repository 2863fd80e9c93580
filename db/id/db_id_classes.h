// The setting classes: one per setting, named "C" and the setting's name,
// built directly on its base kind.  Until a class gets rules of its own it
// keeps its base's behaviour whole, so it is declared here and needs no
// source: it adds no data and no constructor (the base's are inherited).
#ifndef DB_ID_CLASSES_H
#define DB_ID_CLASSES_H

#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"

#define DB_SETTING(level, NAME, BASE)    \
  class C##NAME : public BASE {          \
   public:                               \
    using BASE::BASE;                    \
    ~C##NAME() override {}               \
  };
// Classes with rules of their own are declared in their own headers.
#define DB_SETTING_OWN(level, NAME, BASE)
#include "db/id/db_id_settings.h"
#undef DB_SETTING_OWN
#undef DB_SETTING

// Document handling, device state, colour and image-processing rules.
#include "db/id/db_id_autocoloramount.h"
#include "db/id/db_id_autocolorcontent.h"
#include "db/id/db_id_autocolorignorebackground.h"
#include "db/id/db_id_autocolorthreshold.h"
#include "db/id/db_id_backgroundadjustaggressiveness.h"
#include "db/id/db_id_backgroundadjustapplyto.h"
#include "db/id/db_id_backgroundadjustmode.h"
#include "db/id/db_id_blankpagecontent.h"
#include "db/id/db_id_blankpagemode.h"
#include "db/id/db_id_blankpagesize.h"
#include "db/id/db_id_brightness.h"
#include "db/id/db_id_colorbalanceautomaticaggressiveness.h"
#include "db/id/db_id_colorbalanceblue.h"
#include "db/id/db_id_colorbalancegreen.h"
#include "db/id/db_id_colorbalancemode.h"
#include "db/id/db_id_colorbalancered.h"
#include "db/id/db_id_colorbrightnessmode.h"
#include "db/id/db_id_contrast.h"
#include "db/id/db_id_documenttype.h"
#include "db/id/db_id_ecdo.h"
#include "db/id/db_id_ecdoaggressiveness.h"
#include "db/id/db_id_ecdocustom.h"
#include "db/id/db_id_ecdocustomcleardata.h"
#include "db/id/db_id_ecdocustomlearn.h"
#include "db/id/db_id_ecdoincludenondropped.h"
#include "db/id/db_id_ecdotreatascolor.h"
#include "db/id/db_id_filterbackground.h"
#include "db/id/db_id_filterprocessing.h"
#include "db/id/db_id_filterthreshold.h"
#include "db/id/db_id_firmware.h"
#include "db/id/db_id_flatbedmultidoclocate.h"
#include "db/id/db_id_foregroundboldnessaggressiveness.h"
#include "db/id/db_id_foregroundboldnessmode.h"
#include "db/id/db_id_halftones.h"
#include "db/id/db_id_imageedgebottom.h"
#include "db/id/db_id_imageedgefill.h"
#include "db/id/db_id_imageedgefillallsides.h"
#include "db/id/db_id_imageedgefillallsize.h"
#include "db/id/db_id_imageedgeleft.h"
#include "db/id/db_id_imageedgeright.h"
#include "db/id/db_id_imageedgetop.h"
#include "db/id/db_id_imagefilter.h"
#include "db/id/db_id_indicators.h"
#include "db/id/db_id_indicatorsmode.h"
#include "db/id/db_id_indicatorswarmup.h"
#include "db/id/db_id_language.h"
#include "db/id/db_id_log.h"
#include "db/id/db_id_mediatype.h"
#include "db/id/db_id_multifeedlengthenabled.h"
#include "db/id/db_id_multifeedresponse.h"
#include "db/id/db_id_multifeedsound.h"
#include "db/id/db_id_multifeedsoundenabled.h"
#include "db/id/db_id_noisefilter.h"
#include "db/id/db_id_orientation.h"
#include "db/id/db_id_pagesizelimit.h"
#include "db/id/db_id_powerofftimeout.h"
#include "db/id/db_id_powerofftimeoutenabled.h"
#include "db/id/db_id_previewupdate.h"
#include "db/id/db_id_serialnumber.h"
#include "db/id/db_id_sleevedocument.h"
#include "db/id/db_id_sleevemultidoclocate.h"
#include "db/id/db_id_splitdocumentcount.h"
#include "db/id/db_id_splitdocumentlength1.h"
#include "db/id/db_id_splitdocumentlength2.h"
#include "db/id/db_id_splitdocumentlengthmode.h"
#include "db/id/db_id_streakremovalaggressiveness.h"
#include "db/id/db_id_textenhancement.h"
#include "db/id/db_id_thinthickenamount.h"
#include "db/id/db_id_threshold.h"
#include "db/id/db_id_transporttimeout.h"
#include "db/id/db_id_transporttimeoutresponse.h"
#include "db/id/db_id_ultrasonicsensitivity.h"
#include "db/id/db_id_ultrasonicsensorcenter.h"
#include "db/id/db_id_ultrasonicsensorleft.h"
#include "db/id/db_id_ultrasonicsensorleftcenter.h"
#include "db/id/db_id_ultrasonicsensorright.h"
#include "db/id/db_id_ultrasonicsensorrightcenter.h"
#include "db/id/db_id_ultrasonicsensorzoneheight.h"
// End of document handling, device state, colour and image-processing rules.

#endif
