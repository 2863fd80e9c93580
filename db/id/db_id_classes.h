// The setting classes: one per setting, named "C" and the setting's name,
// built directly on its base kind.  Until a class gets rules of its own it
// keeps its base's behaviour whole, so it is declared here and needs no
// source: it adds no data and no constructor (the base's are inherited).
#ifndef DB_ID_CLASSES_H
#define DB_ID_CLASSES_H

#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "db/id/db_id_addborder.h"
#include "db/id/db_id_adfactivefeed.h"
#include "db/id/db_id_adfseparation.h"
#include "db/id/db_id_automaticdeskew.h"
#include "db/id/db_id_autoscan.h"
#include "db/id/db_id_background.h"
#include "db/id/db_id_backgroundplaten.h"
#include "db/id/db_id_cameraenable.h"
#include "db/id/db_id_colortable.h"
#include "db/id/db_id_compression.h"
#include "db/id/db_id_croppingmode.h"
#include "db/id/db_id_feedermode.h"
#include "db/id/db_id_frameheight.h"
#include "db/id/db_id_framewidth.h"
#include "db/id/db_id_framexoffset.h"
#include "db/id/db_id_frameyoffset.h"
#include "db/id/db_id_imageformat.h"
#include "db/id/db_id_imagemerge.h"
#include "db/id/db_id_imageskewangle.h"
#include "db/id/db_id_inputdocument.h"
#include "db/id/db_id_intelligentdocumentprotection.h"
#include "db/id/db_id_jpegquality.h"
#include "db/id/db_id_orthogonalrotate.h"
#include "db/id/db_id_pagecount.h"
#include "db/id/db_id_paperdestination.h"
#include "db/id/db_id_paperjamresponse.h"
#include "db/id/db_id_papersource.h"
#include "db/id/db_id_physicalwidth.h"
#include "db/id/db_id_pixelflavor.h"
#include "db/id/db_id_pixelflavorcodes.h"
#include "db/id/db_id_sidesdifferent.h"
#include "db/id/db_id_supportedsizes.h"
#include "db/id/db_id_units.h"
#include "db/id/db_id_window.h"
#include "db/id/db_id_windowbin.h"
#include "db/id/db_id_windowsize.h"
#include "db/id/db_id_xfercount.h"
#include "db/id/db_id_xresolution.h"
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

#endif
