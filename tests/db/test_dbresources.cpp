// The library's own resources as the library loads them: the dictionary
// (LOOKUP) with its labels (LABELS), the default profile (DATABASE) and the
// simulated models (DBCONFIG).  The tables below are the words, values,
// defaults and accesses the settings are documented with; nothing here adds
// a word of its own.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/db_cdbenum.h"
#include "db/db_cdblabel.h"
#include "db/db_cdbrange.h"
#include "tests/db/test_dbprofile_support.h"

namespace {

using dbprofiletest::ProfileTest;

// A setting's lexicon (its word in tasks, profiles and the device's XML)
// and driver word (its name in profiles converted from INI files); a null
// driver word is not named by any of the settings' documents.
struct Words {
  // The id is the key of the row: the test fetches the setting's record with it and compares both
  // words against that one record. If the dictionary has no record for an id, the test stops at
  // that row, and the rows after it go unchecked.
  EDBID edbid;
  // Compared in one direction only, from the record to the word. A lexicon need not be unique:
  // "printer" stands both for DB_ID_CARTRIDGEDETECTED and for DB_ID_PRINTER, so a lookup by this
  // word could not be expected to return the row's own record.
  const char* szLexicon;
  // A word given here is checked both ways: the record must hold it, and a lookup by the word must
  // return that same record. Two settings therefore cannot share a driver word in this table. Null
  // leaves both checks out, so it makes no claim that the record's driver word is empty.
  const char* szDriverWord;
};

// The two words of a row often agree, but one must not be derived from the other, nor from the id.
// DB_ID_ORIENTATION is "orientation" in one column and "imageframelandscape" in the other,
// DB_ID_ECDO is "ecdo" and "ecdoenum", and DB_ID_AUTOSCAN has the lexicon "paperondemand". The
// order of the rows has no meaning to the test, which takes each row by itself. A change to a word
// here has to go with the same change in the LOOKUP resource, or the comparison fails.
const Words kWords[] = {
    {DB_ID_ADDBORDER, "addborder", "addborder"},
    {DB_ID_ADFACTIVEFEED, "adfactivefeed", nullptr},
    {DB_ID_ADFSEPARATION, "adfseparation", nullptr},
    {DB_ID_ADFTIMEOUTENABLED, "adftimeoutenabled", "adftimeoutenabled"},
    {DB_ID_ADFUNIQUE, "adfunique", "adfunique"},
    {DB_ID_ALARMVOLUME, "alarmvolume", nullptr},
    {DB_ID_AUTOCOLORAMOUNT, "autocoloramount", "autocoloramount"},
    {DB_ID_AUTOCOLORCONTENT, "autocolorcontent", "autocolorcontent"},
    {DB_ID_AUTOCOLORIGNOREBACKGROUND, "autocolorignorebackground", nullptr},
    {DB_ID_AUTOCOLORTHRESHOLD, "autocolorthreshold", "autocolorthreshold"},
    {DB_ID_AUTOMATICDESKEW, "imagedeskew", "imagedeskew"},
    {DB_ID_AUTOSCAN, "paperondemand", nullptr},
    {DB_ID_BACKGROUND, "background", nullptr},
    {DB_ID_BACKGROUNDADJUSTAGGRESSIVENESS, "backgroundadjustaggressiveness", "backgroundadjustaggressiveness"},
    {DB_ID_BACKGROUNDADJUSTAPPLYTO, "backgroundadjustapplyto", "backgroundadjustapplyto"},
    {DB_ID_BACKGROUNDADJUSTMODE, "backgroundadjustmode", "backgroundadjustmode"},
    {DB_ID_BACKGROUNDPLATEN, "backgroundflatbed", nullptr},
    {DB_ID_BARCODECOUNT, "barcodecount", nullptr},
    {DB_ID_BARCODEENABLE, "barcodeenable", nullptr},
    {DB_ID_BARCODEENHANCEMENT, "barcodeenhancement", nullptr},
    {DB_ID_BARCODESEARCHAREA, "barcodesearcharea", nullptr},
    {DB_ID_BARCODESEARCHMODE, "barcodesearchmode", nullptr},
    {DB_ID_BARCODESEARCHREGIONHEIGHT, "barcodesearchregionheight", nullptr},
    {DB_ID_BARCODESEARCHREGIONOFFSETX, "barcodesearchregionoffsetx", nullptr},
    {DB_ID_BARCODESEARCHREGIONOFFSETY, "barcodesearchregionoffsety", nullptr},
    {DB_ID_BARCODESEARCHREGIONWIDTH, "barcodesearchregionwidth", nullptr},
    {DB_ID_BARCODETYPE, "barcodetype", nullptr},
    {DB_ID_BATCHCOUNT, "batchcount", nullptr},
    {DB_ID_BATCHCOUNTENABLED, "batchcountenabled", nullptr},
    {DB_ID_BATCHENDFUNCTION, "batchendfunction", nullptr},
    {DB_ID_BATCHLEVEL, "batchlevel", nullptr},
    {DB_ID_BATCHSTARTFUNCTION, "batchstartfunction", nullptr},
    {DB_ID_BLANKPAGECONTENT, "blankimagecontent", "blankimagecontent"},
    {DB_ID_BLANKPAGEMODE, "blankimagemode", "blankimagemode"},
    {DB_ID_BLANKPAGESIZE, "blankimagesize", "blankimagesize"},
    {DB_ID_BRIGHTNESS, "colorbrightness", "colorbrightness"},
    {DB_ID_CALIBRATIONDIRECTORY, "calibrationdirectory", nullptr},
    {DB_ID_CAMERAENABLE, "windowenabled", "windowenabled"},
    {DB_ID_CARTRIDGEDETECTED, "printer", nullptr},
    {DB_ID_CHECKDIGIT, "iacheckdigit", nullptr},
    {DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, "colorbalanceautomaticaggressiveness", nullptr},
    {DB_ID_COLORBALANCEBLUE, "colorbalanceblue", "colorbalanceblue"},
    {DB_ID_COLORBALANCEGREEN, "colorbalancegreen", "colorbalancegreen"},
    {DB_ID_COLORBALANCEMODE, "colorbalancemode", "colorbalancemode"},
    {DB_ID_COLORBALANCERED, "colorbalancered", "colorbalancered"},
    {DB_ID_COLORBRIGHTNESSMODE, "colorbrightnessmode", nullptr},
    {DB_ID_COLOROUTPUTROMM, "coloroutputromm", "coloroutputromm"},
    {DB_ID_COLORSHARPEN, "colorsharpen", "colorsharpen"},
    {DB_ID_COLORTABLE, "colortable", nullptr},
    {DB_ID_COMPRESSION, "compressionmode", "compressionmode"},
    {DB_ID_CONTRAST, "contrast", "contrast"},
    {DB_ID_COUNTONLYMODE, "countonlymode", nullptr},
    {DB_ID_CROPPINGMODE, "imagecroppingmode", "imagecroppingmode"},
    {DB_ID_DEVICEONLINE, "deviceonline", nullptr},
    {DB_ID_DOCUMENTTYPE, "documenttype", "documenttype"},
    {DB_ID_DUALSTACKINGENABLED, "dualstackingenabled", nullptr},
    {DB_ID_DUALSTACKINGLENGTH1, "dualstackinglength1", nullptr},
    {DB_ID_DUALSTACKINGLENGTH2, "dualstackinglength2", nullptr},
    {DB_ID_DUALSTACKINGLENGTHMODE, "dualstackinglengthmode", nullptr},
    {DB_ID_DUALSTACKINGMULTIFEED, "dualstackingmultifeed", nullptr},
    {DB_ID_DUALSTACKINGPATCHTRANSFER, "dualstackingpatchtransfer", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE1, "dualstackingpatchtype1", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE10, "dualstackingpatchtype10", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE11, "dualstackingpatchtype11", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE12, "dualstackingpatchtype12", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE13, "dualstackingpatchtype13", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE14, "dualstackingpatchtype14", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE15, "dualstackingpatchtype15", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE2, "dualstackingpatchtype2", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE3, "dualstackingpatchtype3", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE4, "dualstackingpatchtype4", nullptr},
    {DB_ID_DUALSTACKINGPATCHTYPE6, "dualstackingpatchtype6", nullptr},
    {DB_ID_DUALSTACKINGSTACK, "dualstackingstack", nullptr},
    {DB_ID_ECDO, "ecdo", "ecdoenum"},
    {DB_ID_ECDOAGGRESSIVENESS, "ecdoaggressiveness", nullptr},
    {DB_ID_ECDOCUSTOM, "ecdocustom", nullptr},
    {DB_ID_ECDOCUSTOMCLEARDATA, "ecdocustomcleardata", nullptr},
    {DB_ID_ECDOCUSTOMLEARN, "ecdocustomlearn", nullptr},
    {DB_ID_ECDOINCLUDENONDROPPED, "ecdoincludenondropped", nullptr},
    {DB_ID_ECDOTREATASCOLOR, "ecdotreatascolor", nullptr},
    {DB_ID_ENERGYSTAR, "lowpowermodetimeout", "lowpowermodetimeout"},
    {DB_ID_FEEDERLOADED, "paperdetected", nullptr},
    {DB_ID_FEEDERMODE, "adfhandling", nullptr},
    {DB_ID_FILTERBACKGROUND, "ecdobackground", nullptr},
    {DB_ID_FILTERPROCESSING, "ecdoprocessing", nullptr},
    {DB_ID_FILTERTHRESHOLD, "ecdothreshold", nullptr},
    {DB_ID_FIRMWARE, "firmware", nullptr},
    {DB_ID_FLATBEDMULTIDOCLOCATE, "flatbedmultidoclocate", nullptr},
    {DB_ID_FORCEPREVIEWRESCAN, "forcepreviewrescan", nullptr},
    {DB_ID_FOREGROUNDBOLDNESSAGGRESSIVENESS, "foregroundboldnessaggressiveness", nullptr},
    {DB_ID_FOREGROUNDBOLDNESSMODE, "foregroundboldnessmode", nullptr},
    {DB_ID_FRAMEHEIGHT, "imageheight", "imageheight"},
    {DB_ID_FRAMEWIDTH, "imagewidth", "imagewidth"},
    {DB_ID_FRAMEXOFFSET, "imageoffsetx", "imageoffsetx"},
    {DB_ID_FRAMEYOFFSET, "imageoffsety", "imageoffsety"},
    {DB_ID_FUNCTIONKEY1, "functionkey1", nullptr},
    {DB_ID_FUNCTIONKEY2, "functionkey2", nullptr},
    {DB_ID_FUNCTIONKEY3, "functionkey3", nullptr},
    {DB_ID_HALFTONES, "binarizationmode", "binarizationmode"},
    {DB_ID_HOLEFILLENABLED, "holefillenabled", "holefillenabled"},
    {DB_ID_IMAGEADDRESS, "iastarting", nullptr},
    {DB_ID_IMAGEADDRESSSCANNER, "iascanner", nullptr},
    {DB_ID_IMAGEADDRESSTEMPLATES, "iatemplate", nullptr},
    {DB_ID_IMAGEADDRESSTEMPLATES_PREV, "iatemplateprevious", nullptr},
    {DB_ID_IMAGEADDRESS_A, "iatemplatea", nullptr},
    {DB_ID_IMAGEADDRESS_B, "iatemplateb", nullptr},
    {DB_ID_IMAGEADDRESS_C, "iatemplatec", nullptr},
    {DB_ID_IMAGEADDRESS_D, "iatemplated", nullptr},
    {DB_ID_IMAGEEDGEBOTTOM, "edgefillbottom", "edgefillbottom"},
    {DB_ID_IMAGEEDGEFILL, "edgefill", "edgefill"},
    {DB_ID_IMAGEEDGEFILLALLSIDES, "edgefillallsides", "edgefillallsides"},
    {DB_ID_IMAGEEDGEFILLALLSIZE, "edgefillallsize", nullptr},
    {DB_ID_IMAGEEDGELEFT, "edgefillleft", "edgefillleft"},
    {DB_ID_IMAGEEDGERIGHT, "edgefillright", "edgefillright"},
    {DB_ID_IMAGEEDGETOP, "edgefilltop", "edgefilltop"},
    {DB_ID_IMAGEFILTER, "filterimage", "filterimage"},
    {DB_ID_IMAGEFORMAT, "imageformat", "imageformat"},
    {DB_ID_IMAGEMERGE, "imagemerge", "imagemerge"},
    {DB_ID_IMAGEPROCESSINGTEST, "imageprocessingtest", nullptr},
    {DB_ID_IMAGESDIFFERENT, "imagesdifferent", nullptr},
    {DB_ID_IMAGESKEWANGLE, "imageskewangle", "imageskewangle"},
    {DB_ID_INDEXINGDOCUMENT, "indexingdocument", nullptr},
    {DB_ID_INDEXINGFORMAT, "indexingformat", nullptr},
    {DB_ID_INDEXINGPRINTONPATCH, "indexingprintonpatch", nullptr},
    {DB_ID_INDEXINGSHEET, "indexingsheet", nullptr},
    {DB_ID_INDICATORS, "indicators", nullptr},
    {DB_ID_INDICATORSMODE, "indicatorsmode", nullptr},
    {DB_ID_INDICATORSWARMUP, "indicatorswarmup", nullptr},
    {DB_ID_INPUTDOCUMENT, "inputdocument", nullptr},
    {DB_ID_INTELLIGENTDOCUMENTPROTECTION, "intelligentdocumentprotection", nullptr},
    {DB_ID_JPEGQUALITY, "compressionjpegquality", "compressionjpegquality"},
    {DB_ID_LANGUAGE, "language", nullptr},
    {DB_ID_LEVELTOFOLLOW1, "ialeveltofollow1", nullptr},
    {DB_ID_LEVELTOFOLLOW2, "ialeveltofollow2", nullptr},
    {DB_ID_LEVELTOFOLLOW3, "ialeveltofollow3", nullptr},
    {DB_ID_LOG, "logtype", nullptr},
    {DB_ID_LOWPOWERMODEUNIQUE, "lowpowermodeunique", "lowpowermodeunique"},
    {DB_ID_MEDIATYPE, "mediatype", "mediatype"},
    {DB_ID_MINIMUMHEIGHT, "minimumheight", nullptr},
    {DB_ID_MINIMUMWIDTH, "minimumwidth", nullptr},
    {DB_ID_MULTIFEEDLENGTHENABLED, "multifeedlengthenabled", "multifeedlengthenabled"},
    {DB_ID_MULTIFEEDRESPONSE, "multifeedresponse", "multifeedresponse"},
    {DB_ID_MULTIFEEDSOUND, "multifeedsound", "multifeedsound"},
    {DB_ID_MULTIFEEDSOUNDENABLED, "multifeedsoundenabled", "multifeedsoundenabled"},
    {DB_ID_NOISEFILTER, "filternoise", "filternoise"},
    {DB_ID_ORIENTATION, "orientation", "imageframelandscape"},
    {DB_ID_ORTHOGONALROTATE, "imagerotateorthogonal", "imagerotateorthogonal"},
    {DB_ID_PAGECOUNT, "sheetcount", nullptr},
    {DB_ID_PAGESIZELIMIT, "multifeedlength", "multifeedlength"},
    {DB_ID_PAPERDESTINATION, "paperdestination", nullptr},
    {DB_ID_PAPERJAMRESPONSE, "paperjamresponse", nullptr},
    {DB_ID_PAPERSOURCE, "papersource", "papersource"},
    {DB_ID_PATCHALARM, "patchalarm", "patchalarm"},
    {DB_ID_PATCHCODEDETECTIONENABLED, "patchcodedetectionenabled", nullptr},
    {DB_ID_PATCHFEATURE1, "patchtype1", nullptr},
    {DB_ID_PATCHFEATURE4, "patchtype4", nullptr},
    {DB_ID_PATCHFEATURE6, "patchtype6", nullptr},
    {DB_ID_PATCHHEAD1, "patchhead1", nullptr},
    {DB_ID_PATCHHEAD2, "patchhead2", nullptr},
    {DB_ID_PATCHHEAD3, "patchhead3", nullptr},
    {DB_ID_PATCHHEAD4, "patchhead4", nullptr},
    {DB_ID_PATCHLEVEL2, "patchtype2", nullptr},
    {DB_ID_PATCHLEVEL3, "patchtype3", nullptr},
    {DB_ID_PATCHTRANSFER, "patchtransfer", nullptr},
    {DB_ID_PATCHTYPE10, "patchtype10", nullptr},
    {DB_ID_PATCHTYPE11, "patchtype11", nullptr},
    {DB_ID_PATCHTYPE12, "patchtype12", nullptr},
    {DB_ID_PATCHTYPE13, "patchtype13", nullptr},
    {DB_ID_PATCHTYPE14, "patchtype14", nullptr},
    {DB_ID_PATCHTYPE15, "patchtype15", nullptr},
    {DB_ID_PHYSICALHEIGHTADJUST, "sheetheight", nullptr},
    {DB_ID_PHYSICALWIDTH, "physicalwidth", nullptr},
    {DB_ID_PIXELFLAVOR, "invertcolor", "invertcolor"},
    {DB_ID_PIXELFLAVORCODES, "pixelflavorcodes", "invertcolorgroup4"},
    {DB_ID_POWEROFFTIMEOUT, "powerofftimeout", nullptr},
    {DB_ID_POWEROFFTIMEOUTENABLED, "powerofftimeoutenabled", nullptr},
    {DB_ID_PREVIEWIMAGEACQUIRE, "previewimageacquire", nullptr},
    {DB_ID_PREVIEWMODE, "previewmode", nullptr},
    {DB_ID_PREVIEWQUALITY, "previewquality", nullptr},
    {DB_ID_PREVIEWSTYLE, "previewstyle", nullptr},
    {DB_ID_PREVIEWUPDATE, "previewupdate", nullptr},
    {DB_ID_PRINTER, "printer", nullptr},
    {DB_ID_PRINTERDATE, "printerdate", nullptr},
    {DB_ID_PRINTERDATEDELIMITER, "printerdatedelimiter", "printerdatedelimiter"},
    {DB_ID_PRINTERDATEFORMAT, "printerdateformat", "printerdateformat"},
    {DB_ID_PRINTERENABLED, "printerenabled", "printerenabled"},
    {DB_ID_PRINTERFONT, "printerfont", "printerfont"},
    {DB_ID_PRINTERFONTFORMAT, "printerfontformat", nullptr},
    {DB_ID_PRINTERFONTRESIZE, "printerfontresize", nullptr},
    {DB_ID_PRINTERIMAGEADDRESSFORMAT, "iapadding", "iapadding"},
    {DB_ID_PRINTERIMAGEADDRESSLEVEL, "printerimageaddresslevel", nullptr},
    {DB_ID_PRINTERINDEX, "printerindex", nullptr},
    {DB_ID_PRINTERINDEXDIGITS, "printerindexdigits", "printerindexdigits"},
    {DB_ID_PRINTERINDEXFORMAT, "printerindexformat", nullptr},
    {DB_ID_PRINTERINDEXINCREMENT, "printerindexincrement", nullptr},
    {DB_ID_PRINTERINDEXRESET, "printerindexreset", nullptr},
    {DB_ID_PRINTERINDEXRESETVALUE, "printerindexresetvalue", nullptr},
    {DB_ID_PRINTERMODE, "printermode", nullptr},
    {DB_ID_PRINTERPOSITION, "printerposition", "printerposition"},
    {DB_ID_PRINTERTEST, "printertest", nullptr},
    {DB_ID_PRINTERTIME, "printertime", nullptr},
    {DB_ID_PRINTERTIMEFORMAT, "printertimeformat", nullptr},
    {DB_ID_PRINTERWRITESEQUENCE, "printerwritesequence", "printerwritesequence"},
    {DB_ID_PRINTERWRITESEQUENCEMESSAGE1, "printerwritesequencemessage1", "printerwritesequencemessage1"},
    {DB_ID_PRINTERWRITESEQUENCEMESSAGE2, "printerwritesequencemessage2", "printerwritesequencemessage2"},
    {DB_ID_PRINTERWRITESEQUENCEMESSAGE3, "printerwritesequencemessage3", "printerwritesequencemessage3"},
    {DB_ID_PRINTERWRITESEQUENCEMESSAGE4, "printerwritesequencemessage4", "printerwritesequencemessage4"},
    {DB_ID_PRINTERWRITESEQUENCEMESSAGE5, "printerwritesequencemessage5", "printerwritesequencemessage5"},
    {DB_ID_PRINTERWRITESEQUENCEMESSAGE6, "printerwritesequencemessage6", "printerwritesequencemessage6"},
    {DB_ID_PRINTERWRITESEQUENCESTRING, "printerwritesequencestring", "printerwritesequencestring"},
    {DB_ID_PRINTONIMAGEFRONT, "printonimagefront", nullptr},
    {DB_ID_PRINTONIMAGEPOSITIONX, "printonimagepositionx", nullptr},
    {DB_ID_PRINTONIMAGEPOSITIONY, "printonimagepositiony", nullptr},
    {DB_ID_PRINTONIMAGEREAR, "printonimagerear", nullptr},
    {DB_ID_SERIALNUMBER, "serialnumber", nullptr},
    {DB_ID_SIDESDIFFERENT, "sidesdifferent", "sidesdifferent"},
    {DB_ID_SLEEVEDOCUMENT, "sleevedocument", nullptr},
    {DB_ID_SLEEVEMULTIDOCLOCATE, "sleevemultidoclocate", nullptr},
    {DB_ID_SPLITDOCUMENTCOUNT, "splitdocumentcount", nullptr},
    {DB_ID_SPLITDOCUMENTLENGTH1, "splitdocumentlength1", nullptr},
    {DB_ID_SPLITDOCUMENTLENGTH2, "splitdocumentlength2", nullptr},
    {DB_ID_SPLITDOCUMENTLENGTHMODE, "splitdocumentlengthmode", nullptr},
    {DB_ID_STAMPBORDER, "stampborder", nullptr},
    {DB_ID_STAMPBORDERCOLORHEX, "stampbordercolorhex", nullptr},
    {DB_ID_STAMPBORDERTHICKNESS, "stampborderthickness", nullptr},
    {DB_ID_STAMPFIRSTPAGEONLY, "stampfirstpageonly", nullptr},
    {DB_ID_STAMPGRAPHIC, "stampgraphic", nullptr},
    {DB_ID_STAMPGRAPHICALIGNMENT, "stampgraphicalignment", nullptr},
    {DB_ID_STAMPGRAPHICFILENAME, "stampgraphicfilename", nullptr},
    {DB_ID_STAMPOPACITY, "stampopacity", nullptr},
    {DB_ID_STAMPORIENTATION, "stamporientation", nullptr},
    {DB_ID_STAMPPOSITIONX, "stamppositionx", nullptr},
    {DB_ID_STAMPPOSITIONY, "stamppositiony", nullptr},
    {DB_ID_STAMPSIDE, "stampside", nullptr},
    {DB_ID_STAMPTEXT, "stamptext", nullptr},
    {DB_ID_STAMPTEXTCOLORHEX, "stamptextcolorhex", nullptr},
    {DB_ID_STAMPTEXTDATE, "stamptextdate", nullptr},
    {DB_ID_STAMPTEXTDATEDELIMITER, "stamptextdatedelimiter", nullptr},
    {DB_ID_STAMPTEXTDATEFORMAT, "stamptextdateformat", nullptr},
    {DB_ID_STAMPTEXTINDEXDIGITS, "stamptextindexdigits", nullptr},
    {DB_ID_STAMPTEXTINDEXFORMAT, "stamptextindexformat", nullptr},
    {DB_ID_STAMPTEXTMESSAGE1, "stamptextmessage1", nullptr},
    {DB_ID_STAMPTEXTMESSAGE2, "stamptextmessage2", nullptr},
    {DB_ID_STAMPTEXTMESSAGE3, "stamptextmessage3", nullptr},
    {DB_ID_STAMPTEXTMESSAGE4, "stamptextmessage4", nullptr},
    {DB_ID_STAMPTEXTMESSAGE5, "stamptextmessage5", nullptr},
    {DB_ID_STAMPTEXTMESSAGE6, "stamptextmessage6", nullptr},
    {DB_ID_STAMPTEXTSIZE, "stamptextsize", nullptr},
    {DB_ID_STAMPTEXTTEMPLATE, "stamptexttemplate", nullptr},
    {DB_ID_STAMPTEXTTIME, "stamptexttime", nullptr},
    {DB_ID_STAMPTEXTTIMEFORMAT, "stamptexttimeformat", nullptr},
    {DB_ID_STREAKREMOVALAGGRESSIVENESS, "streakremovalaggressiveness", "streakremovalaggressiveness"},
    {DB_ID_STREAKREMOVALENABLED, "streakremoval", "streakremoval"},
    {DB_ID_SUPPORTEDSIZES, "imagepreset", "imagepreset"},
    {DB_ID_TEXTENHANCEMENT, "textenhancement", nullptr},
    {DB_ID_THINTHICKENAMOUNT, "thinthickenamount", nullptr},
    {DB_ID_THRESHOLD, "binarizationthreshold", "binarizationthreshold"},
    {DB_ID_TIMEDATE, "timedate", nullptr},
    {DB_ID_TIMEDATEUTC, "timedateutc", nullptr},
    {DB_ID_TOGGLEPATCH, "patchtogglemode", "patchtogglemode"},
    {DB_ID_TRANSPORTAUTOSTART, "adfautostart", "adfautostart"},
    {DB_ID_TRANSPORTTIMEOUT, "adftimeout", "adftimeout"},
    {DB_ID_TRANSPORTTIMEOUTRESPONSE, "adftimeoutresponse", "adftimeoutresponse"},
    {DB_ID_ULTRASONICSENSITIVITY, "multifeeduddssensitivity", "multifeeduddssensitivity"},
    {DB_ID_ULTRASONICSENSORCENTER, "multifeeduddssensorcenter", "multifeeduddssensorcenter"},
    {DB_ID_ULTRASONICSENSORLEFT, "multifeeduddssensorleft", "multifeeduddssensorleft"},
    {DB_ID_ULTRASONICSENSORLEFTCENTER, "multifeeduddssensorleftcenter", nullptr},
    {DB_ID_ULTRASONICSENSORRIGHT, "multifeeduddssensorright", "multifeeduddssensorright"},
    {DB_ID_ULTRASONICSENSORRIGHTCENTER, "multifeeduddssensorrightcenter", nullptr},
    {DB_ID_ULTRASONICSENSORZONEHEIGHT, "multifeeduddssensorzoneheight", nullptr},
    {DB_ID_UNITS, "units", nullptr},
    {DB_ID_WINDOW, "windowenum", nullptr},
    {DB_ID_WINDOWBIN, "windowtag", "windowtag"},
    {DB_ID_WINDOWSIZE, "windowsize", nullptr},
    {DB_ID_XFERCOUNT, "imagecount", nullptr},
    {DB_ID_XNATIVERESOLUTION, "resolutionxoptical", nullptr},
    {DB_ID_XRESOLUTION, "imageresolutionx", "imageresolutionx"},
};

// The values of an enumerated setting with their words.
struct Values {
  // Selects the record in which the numbers below are looked up. A number has a meaning only
  // within its setting: 2 is "white" for DB_ID_BACKGROUND but "none" for DB_ID_ECDO.
  EDBID edbid;
  // Each pair is the stored number and the word expected for it. The number is the value itself
  // and not a position in the list, so gaps are normal: DB_ID_COMPRESSION goes from 1 to 6 and 7.
  std::vector<std::pair<int, const char*>> values;
};

// A row need not be complete. The test looks up the pairs listed and says nothing of further
// values a setting may have, so a single pair such as DB_ID_ADFUNIQUE with 1 as "false" is a valid
// row. Do not assume that 1 means "false" everywhere: DB_ID_AUTOSCAN has 1 as "true" and 2 as
// "false", and DB_ID_WINDOW has its one value at 0. Because these numbers also appear in the
// default-profile table further down, the two tables can be read together.
const Values kValues[] = {
    {DB_ID_ACDLEARNMODE, {{2, "true"}}},
    {DB_ID_ADDBORDER, {{1, "false"}, {2, "true"}}},
    {DB_ID_ADFACTIVEFEED, {{1, "none"}, {2, "gentle"}, {3, "normal"}}},
    {DB_ID_ADFSEPARATION, {{1, "off"}, {2, "on"}}},
    {DB_ID_ADFTIMEOUTENABLED, {{1, "false"}, {2, "true"}}},
    {DB_ID_ADFUNIQUE, {{1, "false"}}},
    {DB_ID_AUTOCOLORCONTENT, {{1, "none"}, {2, "low"}, {3, "medium"}, {4, "high"}, {5, "custom"}}},
    {DB_ID_AUTOCOLORIGNOREBACKGROUND, {{1, "false"}, {2, "true"}}},
    {DB_ID_AUTOMATICDESKEW, {{1, "false"}, {2, "true"}}},
    {DB_ID_AUTOSCAN, {{1, "true"}, {2, "false"}}},
    {DB_ID_BACKGROUND, {{1, "black"}, {2, "white"}}},
    {DB_ID_BACKGROUNDADJUSTAPPLYTO, {{1, "all"}, {2, "neutral"}, {3, "predominate"}}},
    {DB_ID_BACKGROUNDADJUSTMODE, {{1, "none"}, {2, "automaticbasic"}, {3, "automatic"}, {4, "changetowhite"}}},
    {DB_ID_BACKGROUNDPLATEN, {{1, "black"}, {2, "white"}}},
    {DB_ID_BARCODEENABLE, {{1, "false"}, {2, "true"}}},
    {DB_ID_BARCODEENHANCEMENT, {{1, "false"}, {2, "true"}}},
    {DB_ID_BARCODESEARCHAREA, {{1, "entiredocument"}, {2, "partialdocument"}}},
    {DB_ID_BARCODESEARCHMODE, {{1, "horizontal"}, {2, "vertical"}, {3, "horizontalandvertical"}}},
    {DB_ID_BATCHCOUNTENABLED, {{1, "false"}, {2, "true"}}},
    {DB_ID_BATCHENDFUNCTION, {{1, "none"}, {2, "stopfeeder"}, {3, "endofjob"}, {4, "newbatch"}}},
    {DB_ID_BATCHLEVEL, {{1, "level1"}, {2, "level2"}, {3, "level3"}}},
    {DB_ID_BATCHSTARTFUNCTION, {{1, "none"}, {2, "level1"}, {3, "level2"}, {4, "level3"}}},
    {DB_ID_BLANKPAGEMODE, {{1, "size"}, {2, "none"}, {3, "content"}}},
    {DB_ID_CALIBRATEKEEPIMAGE, {{1, "false"}, {2, "true"}}},
    {DB_ID_CALIBRATIONTYPE, {{1, "image"}, {2, "mechanical"}, {3, "udds"}, {4, "magnification"}, {5, "magnificationtest"}, {6, "lcdcontrast"}, {7, "getrawimage"}, {8, "imagenotarget"}, {9, "patchreader"}, {10, "microphonetest"}, {11, "touchscreen"}}},
    {DB_ID_CAMERAENABLE, {{1, "false"}, {2, "true"}}},
    {DB_ID_CARTRIDGEDETECTED, {{1, "none"}, {2, "postimagefront"}, {3, "postimagerear"}, {4, "preimagefront"}, {5, "preimagerear"}}},
    {DB_ID_CHECKDIGIT, {{1, "false"}, {2, "true"}}},
    {DB_ID_COLORBALANCEMODE, {{1, "none"}, {2, "manual"}, {3, "automaticbasic"}, {4, "automatic"}}},
    {DB_ID_COLORBRIGHTNESSMODE, {{1, "none"}, {2, "manual"}, {3, "automaticbasic"}}},
    {DB_ID_COLORTABLE, {{3, "file01"}, {4, "file02"}, {5, "file03"}}},
    {DB_ID_COMPRESSION, {{1, "none"}, {6, "group4"}, {7, "jpeg"}}},
    {DB_ID_CROPPINGMODE, {{1, "automatic"}, {2, "fixed"}, {3, "relative"}, {4, "aggressive"}, {5, "longpaper"}, {7, "none"}, {8, "photo"}, {9, "photoinroi"}}},
    {DB_ID_DIAGBACKGROUNDFRONT, {{1, "black"}, {2, "white"}, {3, "cycle"}}},
    {DB_ID_DIAGBACKGROUNDREAR, {{1, "black"}, {2, "white"}, {3, "cycle"}}},
    {DB_ID_DIAGCLEANMODE, {{1, "off"}, {2, "on"}}},
    {DB_ID_DIAGCOOLINGFAN, {{1, "off"}, {2, "on"}, {3, "cycle"}}},
    {DB_ID_DIAGELEVATOR, {{1, "down"}, {2, "up"}, {3, "cycle"}}},
    {DB_ID_DIAGFEEDERCLUTCH, {{1, "off"}, {2, "on"}, {3, "cycle"}}},
    {DB_ID_DIAGFLATBED, {{1, "home"}, {2, "middle"}, {3, "end"}, {4, "cycle"}}},
    {DB_ID_DIAGFRONTLAMPS, {{1, "off"}, {2, "on"}, {3, "cycle"}}},
    {DB_ID_DIAGIMAGETEST, {{1, "off"}, {2, "on"}}},
    {DB_ID_DIAGLOCKCAMERA, {{1, "off"}, {2, "on"}}},
    {DB_ID_DIAGREAREXIT, {{1, "close"}, {2, "open"}, {3, "cycle"}}},
    {DB_ID_DIAGREARLAMPS, {{1, "off"}, {2, "on"}, {3, "cycle"}}},
    {DB_ID_DIAGTRANSPORTMOTOR, {{1, "off"}, {2, "on"}, {3, "cycle"}}},
    {DB_ID_DIAGTRAY, {{1, "lower"}, {2, "upper"}, {3, "cycle"}}},
    {DB_ID_DOCUMENTTYPE, {{1, "photo"}, {2, "textwithgraphics"}, {3, "text"}, {4, "textwithphoto"}, {5, "discovery"}}},
    {DB_ID_DUALSTACKINGENABLED, {{1, "false"}, {2, "true"}}},
    {DB_ID_DUALSTACKINGLENGTHMODE, {{1, "none"}, {2, "lessthan"}, {3, "greaterthan"}, {4, "between"}}},
    {DB_ID_DUALSTACKINGMULTIFEED, {{1, "false"}, {2, "true"}}},
    {DB_ID_DUALSTACKINGPATCHTRANSFER, {{1, "false"}, {2, "true"}}},
    {DB_ID_DUALSTACKINGPATCHTYPE6, {{1, "false"}, {2, "true"}}},
    {DB_ID_DUALSTACKINGSTACK, {{1, "stack1"}, {2, "stack2"}}},
    {DB_ID_ECDO, {{1, "unknown"}, {2, "none"}}},
    {DB_ID_ECDOCUSTOM, {{1, "unknown"}, {2, "none"}}},
    {DB_ID_ECDOCUSTOMCLEARDATA, {{1, "false"}, {2, "true"}}},
    {DB_ID_ECDOINCLUDENONDROPPED, {{1, "false"}, {2, "true"}}},
    {DB_ID_ECDOTREATASCOLOR, {{1, "false"}, {2, "true"}}},
    {DB_ID_FEEDERMODE, {{1, "normal"}, {2, "special"}, {3, "stackingimproved"}, {4, "stackingbest"}, {5, "fragile"}, {6, "lightweight"}, {7, "thick"}, {8, "thin"}}},
    {DB_ID_FILTERPROCESSING, {{1, "lowres"}, {2, "normal"}}},
    {DB_ID_FIRMWARE, {{1, "adf"}, {2, "flatbed"}}},
    {DB_ID_FLATBEDMULTIDOCLOCATE, {{1, "off"}, {2, "on"}}},
    {DB_ID_FOREGROUNDBOLDNESSMODE, {{1, "none"}, {2, "automaticbasic"}, {3, "automatic"}}},
    {DB_ID_HALFTONES, {{1, "none"}, {2, "atp"}, {3, "fixed"}, {4, "3levelscreen"}, {5, "16levelscreen"}, {6, "32levelscreen"}, {7, "64levelscreen"}, {8, "4levelbayerdither"}, {9, "16levelbayerdither"}, {10, "64levelbayerdither"}, {11, "64level45degreeclusterdot"}, {12, "64leveldisperseddot"}, {22, "chromathr"}, {23, "errordiffusion"}, {24, "lumacut"}, {25, "lumacutwithqualitycheck"}}},
    {DB_ID_IMAGEADDRESSTEMPLATES, {{1, "custom"}, {2, "none"}}},
    {DB_ID_IMAGEEDGEFILL, {{1, "none"}, {2, "white"}, {3, "black"}, {4, "automatic"}, {5, "automaticwithtear"}}},
    {DB_ID_IMAGEEDGEFILLALLSIDES, {{1, "false"}, {2, "true"}}},
    {DB_ID_IMAGEEDGEFILLALLSIZE, {{1, "false"}, {2, "true"}}},
    {DB_ID_IMAGEFILTER, {{1, "none"}, {2, "auto"}, {3, "halftoneremoval"}, {4, "bandpass"}, {5, "highpass"}}},
    {DB_ID_IMAGEFORMAT, {{1, "bw"}, {2, "gray_8"}, {3, "rgb_24"}, {4, "rgb_24_raster"}, {5, "rgb_24_staggered"}}},
    {DB_ID_IMAGEMERGE, {{1, "none"}, {2, "frontontop"}, {3, "frontonbottom"}, {4, "frontonleft"}, {5, "frontonright"}}},
    {DB_ID_IMAGESDIFFERENT, {{1, "false"}, {2, "true"}}},
    {DB_ID_INDEXINGFORMAT, {{1, "none"}, {2, "singlepage"}, {3, "multiplepage"}, {4, "batesstamp"}, {5, "imageaddress"}}},
    {DB_ID_INDEXINGPRINTONPATCH, {{1, "false"}, {2, "true"}}},
    {DB_ID_INDICATORS, {{1, "false"}, {2, "true"}}},
    {DB_ID_INDICATORSMODE, {{1, "none"}, {2, "info"}, {3, "warning"}, {4, "error"}, {5, "warmup"}}},
    {DB_ID_INDICATORSWARMUP, {{1, "false"}, {2, "true"}}},
    {DB_ID_INPUTDOCUMENT, {{1, "twosided"}, {2, "onesidedfront"}, {3, "onesidedrear"}}},
    {DB_ID_INTELLIGENTDOCUMENTPROTECTION, {{1, "none"}, {2, "minimum"}, {3, "normal"}, {4, "maximum"}}},
    {DB_ID_LOG, {{1, "activity"}, {2, "operator"}, {3, "service"}, {4, "trace"}, {5, "version"}, {6, "info"}, {7, "eol"}, {8, "driverdebug"}, {9, "imagingdebug"}, {10, "scannerdebug"}, {11, "general_xml"}, {12, "about"}, {13, "meter"}}},
    {DB_ID_MEDIATYPE, {{1, "cardstock"}, {2, "glossypaper"}, {3, "magazine"}, {4, "plainpaper"}, {5, "thinpaper"}}},
    {DB_ID_MULTIFEEDLENGTHENABLED, {{1, "false"}, {2, "true"}}},
    {DB_ID_MULTIFEEDRESPONSE, {{1, "continue"}, {2, "endofjob"}, {3, "endofjobleavepaper"}, {4, "stopfeeder"}, {5, "stopfeederleavepaper"}, {6, "endofjobgenerateimage"}, {7, "endofjobholdpaperatexit"}, {8, "stopfeederholdpaperatexit"}, {9, "interactiveholdpaperatexit"}}},
    {DB_ID_MULTIFEEDSOUNDENABLED, {{1, "false"}, {2, "true"}}},
    {DB_ID_NOISEFILTER, {{1, "none"}, {2, "auto"}, {3, "lonepixel"}, {4, "majorityrule"}, {5, "background"}}},
    {DB_ID_ORIENTATION, {{1, "false"}, {2, "true"}, {3, "rot180"}, {4, "rot270"}}},
    {DB_ID_ORTHOGONALROTATE, {{1, "0_degrees"}, {3, "90_degrees"}, {4, "180_degrees"}, {5, "270_degrees"}, {8, "auto_270_degrees"}}},
    {DB_ID_PAPERDESTINATION, {{1, "uppertray"}, {2, "lowertray"}, {3, "rearexit"}}},
    {DB_ID_PAPERJAMRESPONSE, {{1, "stopfeeder"}, {2, "endofjob"}}},
    {DB_ID_PAPERSOURCE, {{1, "adfflatbed"}, {2, "adf"}, {3, "flatbed"}, {4, "elevator500"}, {10, "elevator500flatbed"}}},
    {DB_ID_PATCHCODEDETECTIONENABLED, {{1, "false"}, {2, "true"}}},
    {DB_ID_PATCHFEATURE1, {{1, "false"}, {2, "true"}}},
    {DB_ID_PATCHFEATURE4, {{1, "false"}, {2, "true"}}},
    {DB_ID_PATCHFEATURE6, {{1, "false"}, {2, "true"}}},
    {DB_ID_PATCHLEVEL2, {{1, "false"}, {2, "true"}}},
    {DB_ID_PATCHLEVEL3, {{1, "false"}, {2, "true"}}},
    {DB_ID_PATCHTRANSFER, {{1, "false"}, {2, "treataslevel2"}, {3, "treataslevel3"}}},
    {DB_ID_PIXELFLAVOR, {{1, "false"}, {2, "true"}}},
    {DB_ID_PIXELFLAVORCODES, {{1, "chocolate"}, {2, "vanilla"}}},
    {DB_ID_POWEROFFTIMEOUTENABLED, {{1, "false"}, {2, "true"}}},
    {DB_ID_PREVIEWMODE, {{1, "false"}, {2, "true"}}},
    {DB_ID_PREVIEWQUALITY, {{1, "normal"}, {2, "high"}}},
    {DB_ID_PREVIEWUPDATE, {{1, "false"}, {2, "true"}}},
    {DB_ID_PRINTER, {{1, "preimagefront"}, {2, "postimagefront"}, {3, "preimagerear"}, {4, "postimagerear"}, {5, "endorsertopbefore"}, {6, "endorsertopafter"}, {7, "endorserbottombefore"}, {8, "endorserbottomafter"}}},
    {DB_ID_PRINTERDATEDELIMITER, {{1, "none"}, {2, "forwardslash"}, {3, "hyphen"}, {4, "period"}, {5, "blank"}}},
    {DB_ID_PRINTERDATEFORMAT, {{1, "mmddyyyy"}, {2, "mmddyy"}, {3, "ddmmyyyy"}, {4, "ddmmyy"}, {5, "yyyymmdd"}, {6, "yymmdd"}, {7, "ddd"}, {8, "yyyyddd"}, {9, "yyddd"}}},
    {DB_ID_PRINTERENABLED, {{1, "false"}, {2, "true"}}},
    {DB_ID_PRINTERFONT, {{1, "largecomic"}, {2, "largecine"}, {3, "largecomic180"}, {4, "largecine180"}, {5, "smallcomic"}, {6, "smallcine"}, {7, "smallcomic180"}, {8, "smallcine180"}, {9, "extraboldcomic"}, {10, "extraboldcine"}, {11, "extraboldcomic180"}, {12, "extraboldcine180"}, {13, "boldsmallcomic"}, {14, "boldsmallcine"}, {15, "boldsmallcomic180"}, {16, "boldsmallcine180"}}},
    {DB_ID_PRINTERFONTFORMAT, {{1, "normal"}, {2, "block"}}},
    {DB_ID_PRINTERIMAGEADDRESSFORMAT, {{1, "displayleadingzeros"}, {2, "suppressleadingzeros"}, {3, "compressleadingzeros"}}},
    {DB_ID_PRINTERIMAGEADDRESSLEVEL, {{1, "none"}, {2, "alllevels"}, {3, "level0"}, {4, "level1"}, {5, "level2"}, {6, "level3"}}},
    {DB_ID_PRINTERINDEXFORMAT, {{1, "compressleadingzeros"}, {2, "displayleadingzeros"}, {3, "suppressleadingzeros"}}},
    {DB_ID_PRINTERINDEXINCREMENT, {{1, "everysheet"}, {2, "patchtransfer"}, {3, "patchtype1"}, {4, "patchtype2"}, {5, "patchtype3"}, {6, "patchtype6"}}},
    {DB_ID_PRINTERINDEXRESET, {{1, "never"}, {2, "patchtransfer"}, {3, "patchtype1"}, {4, "patchtype2"}, {5, "patchtype3"}, {6, "patchtype6"}}},
    {DB_ID_PRINTERTEST, {{1, "false"}, {2, "true"}}},
    {DB_ID_PRINTERTIMEFORMAT, {{1, "hhmm24"}, {2, "hhmmss24"}, {3, "hhmmssxx24"}, {4, "hhmm12"}, {5, "hhmmss12"}, {6, "hhmmssxx12"}, {7, "hhmmtt"}, {8, "hhmmsstt"}, {9, "hhmmssxxtt"}}},
    {DB_ID_PRINTERWRITESEQUENCE, {{1, "none"}, {2, "fulliaalldelimiters"}, {3, "fullianodelimiters"}, {4, "fulliafixeddelimiters"}, {5, "delimiter"}, {6, "fixedia"}, {7, "indexia"}, {8, "currentlevelia"}, {9, "date"}, {10, "day"}, {11, "time"}, {12, "documentcount"}, {22, "space"}, {23, "text"}, {24, "index"}, {25, "mmddyyyy"}, {26, "ddmmyyyy"}, {27, "yyyymmdd"}, {30, "imageaddressa"}, {31, "imageaddressb"}, {32, "imageaddressc"}, {33, "imageaddressd"}, {34, "indexingdocument"}, {35, "indexingsheet"}}},
    {DB_ID_PRINTONIMAGEFRONT, {{1, "false"}, {2, "true"}}},
    {DB_ID_PRINTONIMAGEREAR, {{1, "false"}, {2, "true"}}},
    {DB_ID_SIDESDIFFERENT, {{1, "false"}, {2, "true"}}},
    {DB_ID_SLEEVEDOCUMENT, {{1, "none"}, {2, "folded"}, {3, "twosided"}, {4, "onesidedfront"}, {5, "onesidedrear"}}},
    {DB_ID_SLEEVEMULTIDOCLOCATE, {{1, "off"}, {2, "on"}}},
    {DB_ID_SPLITDOCUMENTCOUNT, {{1, "none"}}},
    {DB_ID_SPLITDOCUMENTLENGTHMODE, {{1, "lessthan"}, {2, "greaterthan"}, {3, "between"}}},
    {DB_ID_STAMPBORDER, {{1, "off"}, {2, "on"}}},
    {DB_ID_STAMPFIRSTPAGEONLY, {{1, "off"}, {2, "on"}}},
    {DB_ID_STAMPGRAPHIC, {{1, "off"}, {2, "on"}}},
    {DB_ID_STAMPGRAPHICFILENAME, {{1, "none"}}},
    {DB_ID_STAMPORIENTATION, {{1, "0_degrees"}, {2, "180_degrees"}, {3, "270_degrees"}, {4, "90_degrees"}}},
    {DB_ID_STAMPSIDE, {{1, "bothsides"}, {2, "front"}, {3, "rear"}}},
    {DB_ID_STAMPTEXT, {{1, "off"}, {2, "on"}}},
    {DB_ID_STREAKREMOVALENABLED, {{2, "true"}}},
    {DB_ID_SUPPORTEDSIZES, {{1, "none"}}},
    {DB_ID_TEXTENHANCEMENT, {{1, "false"}, {2, "true"}}},
    {DB_ID_TOGGLEPATCH, {{1, "none"}, {2, "bothsides"}, {3, "frontside"}, {4, "sameside"}, {5, "detectonly"}}},
    {DB_ID_TRANSPORTTIMEOUTRESPONSE, {{1, "stopfeeder"}, {2, "waitforpaper"}, {3, "endofjob"}}},
    {DB_ID_ULTRASONICSENSITIVITY, {{1, "none"}, {2, "low"}, {3, "medium"}, {4, "high"}}},
    {DB_ID_ULTRASONICSENSORCENTER, {{1, "false"}, {2, "true"}, {3, "ignorezone"}}},
    {DB_ID_WINDOW, {{0, "base"}}},
    {DB_ID_WINDOWSIZE, {{1, "none"}}},
    {DB_ID_XNATIVERESOLUTION, {{1, "200_dpi"}, {2, "300_dpi"}, {3, "600_dpi"}, {4, "1200_dpi"}, {5, "2400_dpi"}}},
    {DB_ID_XRESOLUTION, {{1, "75_dpi"}, {2, "100_dpi"}, {3, "150_dpi"}, {4, "200_dpi"}, {5, "240_dpi"}, {6, "250_dpi"}, {7, "260_dpi"}, {8, "300_dpi"}, {9, "400_dpi"}, {10, "500_dpi"}, {11, "600_dpi"}, {12, "1200_dpi"}, {13, "2400_dpi"}, {14, "3600_dpi"}, {15, "4800_dpi"}, {16, "9600_dpi"}, {17, "19200_dpi"}}},
};

// A default-profile record in one bin: access, default and list (an enum)
// or default, minimum, maximum and step (a range).
struct Default {
  // Together with the bin this picks one cell of the setting table. The same id may have several
  // rows, one for each bin, when the bins differ or when more than one is to be checked.
  EDBID edbid;
  // Settings of the machine as a whole are looked up in DB_BIN_MACHINE, image settings in one of
  // the four bins for a side and a colour mode. The window is not part of the row, since the test
  // reads window 0 for all of them.
  int iBin;
  // Checked for every row, and it decides how much of the rest counts: with DB_ACCESS_UNDEFINED
  // the test ends the row here, and the default, the list and the device data are never compared.
  EDBACCESS access;
  // For an enumerated setting this is the number of the value and not what it stands for.
  // DB_ID_XRESOLUTION has the default 4, which the table of values above names "200_dpi". In rows
  // with undefined access the 0 is only a filler.
  int iDefault;
  // Compared as a whole vector, so order and length count as much as the members: {2, 1} does not
  // match a setting that lists {1, 2}. The row does not say whether it describes an enum or a
  // range. With three numbers it could be either, and the container type of the loaded datum
  // decides how the other side of the comparison is built.
  std::vector<int> list;
  // The expected device data, or kAny to leave it unchecked. Zero is not a way to skip it: a row
  // with 0, such as DB_ID_ACDLEARNMODE, demands that the datum's device data be zero.
  unsigned int u32DeviceData;
};

// Short names that keep each row of the table below on a line or two. They carry the library's own
// bin numbers, so a row stays right if the library renumbers its bins.
const int BF = DB_BIN_BITONAL_FRONT, BR = DB_BIN_BITONAL_REAR, CF = DB_BIN_COLOR_FRONT, CR = DB_BIN_COLOR_REAR;
const int M = DB_BIN_MACHINE;
// All bits set, used as a mark and not as a value to compare. A setting whose device data really
// had all bits set could not be checked through this table, because its row would be taken as one
// to skip.
const unsigned int kAny = ~0u;

// The rows show how one setting can differ from bin to bin. DB_ID_IMAGEFORMAT offers only 1 ("bw")
// in the bitonal front bin, but 3 and 2 ("rgb_24" and "gray_8") with default 3 in the colour front
// bin. DB_ID_PIXELFLAVOR can be written in the bitonal bin and is disabled in both colour bins.
// For a range the three numbers are minimum, maximum and step: DB_ID_FRAMEHEIGHT runs from 1200 to
// 40800 in steps of 12 and starts at its minimum.
const Default kDefaults[] = {
    {DB_ID_ACDLEARNMODE, M, DB_ACCESS_READWRITE, 1, {2, 1}, 0},
    {DB_ID_ADDBORDER, BF, DB_ACCESS_READWRITE, 1, {2, 1}, DB_DEVICEDATA_FWADFFLATBEDZIBRO},
    {DB_ID_ADDBORDER, CR, DB_ACCESS_READWRITE, 1, {2, 1}, DB_DEVICEDATA_FWADFFLATBEDZIBRO},
    {DB_ID_AUTOCOLORAMOUNT, CF, DB_ACCESS_READWRITE, 1, {1, 200, 1}, DB_DEVICEDATA_FWADFFLATBEDZIBRO},
    {DB_ID_CROPPINGMODE, BF, DB_ACCESS_READWRITE, 1, {1, 4, 8, 9, 2, 3, 5}, kAny},
    {DB_ID_CROPPINGMODE, CR, DB_ACCESS_READWRITE, 1, {1, 4, 8, 9, 2, 3, 5}, kAny},
    {DB_ID_AUTOMATICDESKEW, BR, DB_ACCESS_READWRITE, 2, {2, 1}, kAny},
    {DB_ID_AUTOMATICDESKEW, CF, DB_ACCESS_READWRITE, 2, {2, 1}, kAny},
    {DB_ID_ORTHOGONALROTATE, BF, DB_ACCESS_READWRITE, 1, {1, 2, 6, 7, 8, 3, 4, 5}, kAny},
    {DB_ID_ORTHOGONALROTATE, CR, DB_ACCESS_READWRITE, 1, {1, 2, 6, 7, 8, 3, 4, 5}, kAny},
    {DB_ID_BACKGROUNDPLATEN, M, DB_ACCESS_READWRITE, 1, {1, 2}, kAny},
    {DB_ID_BACKGROUND, BF, DB_ACCESS_UNDEFINED, 0, {}, kAny},
    {DB_ID_BACKGROUND, CF, DB_ACCESS_UNDEFINED, 0, {}, kAny},
    {DB_ID_PIXELFLAVOR, BF, DB_ACCESS_READWRITE, 1, {1, 2}, kAny},
    {DB_ID_PIXELFLAVOR, CF, DB_ACCESS_READWRITEDISABLED, 1, {1, 2}, kAny},
    {DB_ID_PIXELFLAVOR, CR, DB_ACCESS_READWRITEDISABLED, 1, {1, 2}, kAny},
    {DB_ID_PIXELFLAVORCODES, BF, DB_ACCESS_READWRITE, 1, {1, 2}, 0},
    {DB_ID_COMPRESSION, BF, DB_ACCESS_READWRITE, 1, {1, 6}, kAny},
    {DB_ID_COMPRESSION, CF, DB_ACCESS_READWRITE, 1, {1, 7}, kAny},
    {DB_ID_IMAGEFORMAT, BF, DB_ACCESS_READWRITE, 1, {1}, kAny},
    {DB_ID_IMAGEFORMAT, CF, DB_ACCESS_READWRITE, 3, {3, 2}, kAny},
    {DB_ID_JPEGQUALITY, BF, DB_ACCESS_UNDEFINED, 0, {}, kAny},
    {DB_ID_JPEGQUALITY, CF, DB_ACCESS_READWRITE, 12, {10, 12, 18, 20, 22}, kAny},
    {DB_ID_XRESOLUTION, BF, DB_ACCESS_READWRITE, 4, {2, 3, 4, 5, 6, 8, 9, 10, 11, 12}, kAny},
    {DB_ID_CAMERAENABLE, BF, DB_ACCESS_READWRITE, 2, {1, 2}, kAny},
    {DB_ID_CAMERAENABLE, CF, DB_ACCESS_READWRITE, 1, {1, 2}, kAny},
    {DB_ID_WINDOW, M, DB_ACCESS_READWRITE, 0, {0}, kAny},
    {DB_ID_WINDOWBIN, M, DB_ACCESS_READWRITE, 0, {0, 2, 1, 3}, kAny},
    {DB_ID_FRAMEHEIGHT, BF, DB_ACCESS_READWRITEDISABLED, 1200, {1200, 40800, 12}, kAny},
    {DB_ID_FRAMEWIDTH, CR, DB_ACCESS_READWRITEDISABLED, 1200, {1200, 14400, 12}, kAny},
    {DB_ID_FRAMEXOFFSET, CF, DB_ACCESS_READWRITEDISABLED, 0, {0, 13200, 12}, kAny},
    {DB_ID_FRAMEYOFFSET, BR, DB_ACCESS_READWRITEDISABLED, 0, {0, 39600, 12}, kAny},
    {DB_ID_IMAGESKEWANGLE, BF, DB_ACCESS_READWRITE, 0, {-3600000, 3600000, 1}, kAny},
    {DB_ID_SUPPORTEDSIZES, M, DB_ACCESS_READWRITEDISABLED, 2,
     {1, 5, 3, 2, 6, 53, 7, 18, 4, 9, 19, 27, 28, 29, 30, 38, 39, 40, 41, 42, 10, 11, 12, 49}, kAny},
    {DB_ID_WINDOWSIZE, CR, DB_ACCESS_READWRITE, 2,
     {1, 5, 3, 2, 6, 53, 7, 18, 4, 9, 19, 27, 28, 29, 30, 38, 39, 40, 41, 42, 10, 11, 12, 49}, kAny},
    {DB_ID_UNITS, M, DB_ACCESS_READWRITE, 1, {1, 2, 3}, kAny},
    {DB_ID_PHYSICALWIDTH, M, DB_ACCESS_READONLY, 14400, {14400, 14400, 0}, kAny},
    {DB_ID_LOG, M, DB_ACCESS_READWRITE, 6, {6, 2, 13, 1, 3, 5, 4, 7}, kAny},
    // The feeder is listed beside the flatbed: a session selects the half it
    // addresses before the model's rules reshape the list, and a value
    // outside the list would be refused.
    {DB_ID_FIRMWARE, M, DB_ACCESS_READWRITE, 2, {1, 2}, kAny},
    {DB_ID_PRINTERINDEX, M, DB_ACCESS_READWRITE, 0, {0, 999999999, 1}, kAny},
    {DB_ID_PATCHTYPE10, M, DB_ACCESS_READWRITE, 1, {1, 2, 3, 4}, kAny},
    {DB_ID_TOGGLEPATCH, M, DB_ACCESS_READWRITE, 1, {1, 2, 3, 4, 5}, kAny},
};

// Values and settings whose identifier is one plain English word, which is
// then also their English label.
const std::set<std::string> kPlainEnglishWords = {
    "(none)",   "About",    "Activity",   "Aggressive",  "All",        "Automatic",     "Background", "Best",      "Better",
    "Between",  "Black",      "Block",       "Brightness", "Close",         "Codabar",    "Compression", "Content",
    "Continue", "Contrast",   "Custom",      "Cycle",      "Date",          "Day",        "Delimiter", "Discovery",
    "Down",     "Draft",      "End",         "Error",      "False",         "Firmware",   "Fixed",     "Flatbed",
    "Folded",   "Fragile",    "Front",       "Gentle",     "Good",          "Help",       "High",      "Horizontal",
    "Hyphen",   "Image",      "Inches",      "Index",      "Indicators",    "Language",   "Lightweight", "Low",
    "Lower",    "Magazine",   "Magnification", "Manual",   "Maximum",       "Mechanical", "Medium",    "Middle",
    "Minimum",  "Neutral",    "Never",       "None",       "Normal",        "Off",        "On",        "Open",
    "Operator", "Page",       "Photo",       "Pixels",     "Printer",       "Rear",       "Service",   "Size",
    "Some",     "Space",      "Special",     "Superior",   "Text",          "Thick",      "Thin",      "Threshold",
    "Time",     "Trace",      "True",        "Units",      "Unknown",       "Up",         "Upper",     "Version",
    "Vertical", "Warning",    "White",       "Window",
    // The sides and the sheet a scan's statistics name.
    "Back",     "Sheet"};

// Words a German user reads as they are written in English: loan words
// German writes the same way, symbology and paper-size names, the unit of
// a resolution and language names German does not translate.  A German
// text may repeat the English only when each of its words (two or more
// lower-case letters) is one of these; numbers, format strings and
// upper-case names such as "A4", "ISO B5" or "JPEG" carry no such word.
const std::set<std::string> kSameInGerman = {
    "Afrikaans", "Codabar",  "Code",     "dpi",     "Executive",   "Firmware", "Hindi",       "Horizontal",
    "Information", "Ledger", "Legal",    "Letter",  "MaxiCode",    "Maximum",  "Minimum",     "Neutral",
    "Normal",    "Pakistan", "Statement", "Text",   "Urdu",        "Version"};

// The words of a text: runs of letters with at least two lower-case ones.
std::vector<std::string> WordsOf(const std::string& a_text) {
  // The text is walked once, byte by byte, with two things carried along: the run of letters so
  // far and how many of them are lower case. Any byte that is not a letter ends the run. "Code 39"
  // gives only "Code", "2/5 nicht verschachtelt" gives "nicht" and "verschachtelt", and "ISO B5"
  // gives nothing, since "ISO" and "B" have no lower-case letter.
  std::vector<std::string> words;
  std::string word;
  // Counts only for the current run and must be set back with it. If it carried over, the
  // lower-case letters of one word would let an upper-case name after it pass as a word.
  int lower = 0;
  // Runs one step past the last byte on purpose. That extra step sees a 0, which is not a letter,
  // and so ends a word that reaches to the end of the text. With "<" in place of "<=" the last
  // word would be lost, and a text of one word would seem to have none.
  for (size_t i = 0; i <= a_text.size(); i++) {
    // The conversion to unsigned char is needed before isalpha and islower, which are undefined
    // for negative values other than EOF. It also makes the comparison with 0x80 meaningful where
    // plain char is signed.
    const unsigned char c = i < a_text.size() ? (unsigned char)a_text[i] : 0;
    // Bytes from 0x80 up are the parts of a UTF-8 character outside ASCII. They are taken as
    // letters so that an umlaut does not split a word: "Weiß" stays one word and is not cut off at
    // "Wei".
    if (isalpha(c) || c >= 0x80) {
      word += (char)c;
      // In the C locale only a to z count here, so the bytes of an umlaut lengthen the word
      // without adding to the count. "Weiß" still passes, with "e" and "i" as its two.
      if (islower(c)) lower++;
      continue;
    }
    // The threshold keeps unit-like and upper-case names out while letting real words in: "dpi"
    // has three lower-case letters and counts as a word, "JPEG" has none. An empty run has a count
    // of 0 and is never added, so several separators in a row do no harm.
    if (lower >= 2) words.push_back(word);
    // Cleared whether or not the run was kept. Otherwise a dropped "ISO" would be glued to the
    // front of the next word.
    word.clear();
    lower = 0;
  }
  return words;
}

// Tells whether a German text may equal the English one, by splitting it and asking for every word
// in kSameInGerman. One word outside the set is enough to refuse: "Code 39" is accepted through
// "Code", whereas "Background" is refused. The set is matched exactly, including case, so "code"
// would not be found although "Code" is listed.
bool MeantToBeTheSame(const std::string& a_text) {
  for (const std::string& word : WordsOf(a_text))
    if (!kSameInGerman.count(word)) return false;
  // Also reached by a text without a single word, such as "A4" or a bare number, and by an empty
  // text: with nothing to translate, a copy is accepted.
  return true;
}

// A label id's last part as an identifier, capitalised ("enum_x_code3of9"
// gives "Code3of9"): what an English label must not be unless it is a
// plain word.
std::string CapitalisedIdentifier(const std::string& a_id) {
  // Without an underscore rfind gives npos, and adding 1 wraps that to 0, so the whole id is
  // taken: "acdlearnmode" stays as it is. With several underscores only the piece after the last
  // one counts, so "enum_language_de_aut" gives "aut" here and "Aut" in the end.
  std::string text = a_id.substr(a_id.rfind('_') + 1);
  // The check for an empty text covers an id that ends in an underscore, which leaves no first
  // letter to change.
  if (!text.empty()) text[0] = (char)toupper((unsigned char)text[0]);
  return text;
}

// The setting's name as an identifier, capitalised: what a label must not be.
std::string IdentifierLabel(const char* a_szName) {
  // Skips the prefix by its length without comparing it, so the name passed in must begin with
  // "DB_ID_". A shorter name would put the start beyond the end of the string.
  std::string text(a_szName + strlen("DB_ID_"));
  // Starts at 1 because the names are upper case already and the first letter is to stay so.
  // DB_ID_COLORTABLE becomes "Colortable", which the label "Colour table" then differs from. An
  // underscore further on is kept, so DB_ID_IMAGEADDRESS_A becomes "Imageaddress_a".
  for (size_t i = 1; i < text.size(); i++) text[i] = (char)tolower((unsigned char)text[i]);
  return text;
}

// The fixture adds only the means to read a setting's permitted values in the form the
// default-profile table uses. Folders, configuration and the loaded database come from
// ProfileTest. Its driver path points at the built library unless a test calls UseResources, which
// none here does, so the tests work on the resources the library really carries.
class Resources : public ProfileTest {
 protected:
  // Brings both kinds of setting to one vector, so that a single comparison serves enums and
  // ranges alike. For an enum it is the items in their current order, for a range exactly three
  // numbers.
  std::vector<int> List(CDbDatum* a_pdbdatum) {
    std::vector<int> values;
    // Has to be asked before either cast, because static_cast does not check the real type of the
    // object. Whatever is not a range is treated as an enum below, so the function must only be
    // given those two kinds. The test sees to that by leaving settings with undefined access
    // before it calls this.
    if (a_pdbdatum->GetContainerType() == DB_CONTAINERTYPE_RANGE) {
      CDbRange* range = static_cast<CDbRange*>(a_pdbdatum);
      // The order must stay minimum, maximum, step, as the rows of the default table give them.
      // With another order the ranges would fail even though their limits are right.
      return {range->GetMin(), range->GetMax(), range->GetStep()};
    }
    CDbEnum* list = static_cast<CDbEnum*>(a_pdbdatum);
    // Items are taken in the order in which the setting offers them and are not sorted, which is
    // what lets the table check that order, for instance 1, 4, 8, 9, 2, 3, 5 for
    // DB_ID_CROPPINGMODE. A setting with no items gives an empty vector.
    for (int i = 0; i < list->GetCurrentItemCount(); i++) values.push_back(list->GetCurrentItem(i));
    return values;
  }
};

// Goes from the id to the record and compares its words, then goes back from the driver word to
// the record. After the table it walks the whole span of ids, so a record missing from the
// dictionary is noticed even when no row above names it.
TEST_F(Resources, EverySettingCarriesItsLexiconAndDriverWord) {
  CDatabase* db = Loaded();
  for (const Words& w : kWords) {
    const DbLookup2* record = db->LookupEdbid(w.edbid);
    // An assertion and not an expectation, since the record is used right below. The number of the
    // id is printed because there is no record to take a name from.
    ASSERT_NE(nullptr, record) << w.edbid;
    if (w.szLexicon) {
      EXPECT_STREQ(w.szLexicon, record->szLexicon) << record->szName;
    }
    if (w.szDriverWord) {
      EXPECT_STREQ(w.szDriverWord, record->szDriverLexicon) << record->szName;
      // Compares addresses, not contents: the lookup by driver word must arrive at the very record
      // the id gave. A second setting with the same driver word would make one of the two fail
      // here even if both records held the right text.
      EXPECT_EQ(record, db->LookupDriverLexicon(w.szDriverWord)) << w.szDriverWord;
    }
  }
  // 156 and 157 name no setting; every other id has its record.
  for (int id = 1; id <= 314; id++) EXPECT_EQ(id == 156 || id == 157, db->LookupEdbid((EDBID)id) == nullptr) << id;
}

// Checks the words in the direction from number to word, each number within its own setting's
// record. Extra values in the dictionary do not fail the test, whereas a listed number that is
// missing ends it.
TEST_F(Resources, EnumeratedSettingsNameTheirValues) {
  CDatabase* db = Loaded();
  for (const Values& v : kValues) {
    DbLookup2* record = db->LookupEdbid(v.edbid);
    ASSERT_NE(nullptr, record) << v.edbid;
    for (const auto& value : v.values) {
      // The search is limited to the record given, because the same number occurs in nearly every
      // setting. For DB_ID_COMPRESSION the number 6 must lead to "group4", although only three
      // values are listed for it.
      const DbLookupEnum* entry = db->LookupDbEnum(record, value.first);
      // Stops before the entry is read on the next line. The setting's name and the number
      // together identify the pair, as the number alone would not.
      ASSERT_NE(nullptr, entry) << record->szName << " " << value.first;
      EXPECT_STREQ(value.second, entry->szLexicon) << record->szName << " " << value.first;
    }
  }
}

// Reads the setting table as it stands after the default profile, before any model is merged:
// Loaded is used and not LoadedModel, which would go on to merge a simulated model and fix the
// defaults again. The fixture's profile folders start empty and the test puts no profile in them.
TEST_F(Resources, DefaultProfileGivesTheDocumentedStart) {
  // The returned pointer is not needed, because the settings are found through a static function
  // of CDbDatum. The call itself is needed: it builds the database and loads the values that the
  // loop then reads.
  Loaded();
  for (const Default& d : kDefaults) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, d.edbid, d.iBin);
    // Applies to rows with undefined access too. Such a setting must still have its datum in the
    // bin, only with nothing usable in it. The check must come before the trace, which asks the
    // datum for its name.
    ASSERT_NE(nullptr, datum) << d.edbid;
    // Adds the setting and the bin to every failure in this round. Without it a failed access or
    // default could not be told apart from the same setting's other bins, since those expectations
    // print no name.
    SCOPED_TRACE(std::string(datum->GetName()) + " bin " + std::to_string(d.iBin));
    EXPECT_EQ(d.access, datum->GetAccess());
    // Leaves the row once the access has been confirmed. The 0 and the empty list in such rows are
    // fillers, and comparing them would test values that no setting offers.
    if (d.access == DB_ACCESS_UNDEFINED) continue;
    EXPECT_EQ(d.iDefault, datum->GetDefaultLong());
    // Catches a changed order as well as a changed member, and for a range a changed limit or
    // step. It is separate from the default above, so a wrong list is reported even when the
    // default is right.
    EXPECT_EQ(d.list, List(datum));
    if (d.u32DeviceData != kAny) {
      EXPECT_EQ(d.u32DeviceData, datum->GetDeviceData());
    }
  }
}

// Every setting's label is words a user reads, in English and in German;
// the German column is a translation, not a copy, wherever the two
// languages write the text differently.
TEST_F(Resources, SettingLabelsAreWordsInEachLanguage) {
  // Must come first, as it creates the locale object that the test later switches to German. Until
  // then m_locale is null. It also sets English, the language the first half of the test expects.
  UseLocale();
  CDatabase* db = Loaded();
  // Fetches the labels for the language that is set now. The records take their texts from this
  // call, so it has to follow each change of language before a label is read.
  ASSERT_EQ(OS_STS_SUCCESS, db->UpdateLabels());
  // One more than the highest id, so that an id serves directly as the index. Slot 0 and the slots
  // of ids that are skipped stay empty.
  std::vector<std::string> english(315);
  for (int id = 1; id <= 314; id++) {
    DbLookup2* record = db->LookupEdbid((EDBID)id);
    // The order of the two conditions matters: ids 156 and 157 have no record, and the second
    // condition would read through a null pointer. Records with an empty lexicon are passed over,
    // so they are not held to having a readable label.
    if (!record || !record->szLexicon[0]) continue;
    // Takes a copy of the text, so the stored English label does not depend on what the record's
    // label points to after the next update.
    english[id] = record->szLabel;
    EXPECT_STRNE("???", record->szLabel) << record->szName;
    // Some labels rightly equal the capitalised identifier. "Contrast" for DB_ID_CONTRAST is the
    // natural English word and is in the set, so it is let through. "Colortable" is not, and as
    // the label of DB_ID_COLORTABLE it would fail. A new setting named by one plain word needs
    // that word added to the set.
    if (!kPlainEnglishWords.count(english[id])) {
      EXPECT_NE(IdentifierLabel(record->szName), english[id]) << record->szName;
    }
  }
  // The loop above shows only what a label is not. These two name exact texts, one of a setting
  // and one of a value, and so prove that both kinds of label are filled in.
  EXPECT_STREQ("Colour table", db->LookupEdbid(DB_ID_COLORTABLE)->szLabel);
  EXPECT_STREQ("Black and white", db->LookupDbEnum(db->LookupEdbid(DB_ID_IMAGEFORMAT), 1)->szLabel);

  // Setting the language does not by itself promise new texts in the records; the update that
  // follows is what the comparisons below rely on.
  m_locale->SetLanguage("de_deu");
  ASSERT_EQ(OS_STS_SUCCESS, db->UpdateLabels());
  // The records are looked up again and not kept from the English half, so nothing depends on
  // whether the update leaves old pointers to the labels valid.
  EXPECT_STREQ("Farbtabelle", db->LookupEdbid(DB_ID_COLORTABLE)->szLabel);
  // The comparison is byte for byte, so this source file must be stored in the same encoding as
  // the label texts, or the "ß" would fail although it looks right.
  EXPECT_STREQ("Schwarzweiß", db->LookupDbEnum(db->LookupEdbid(DB_ID_IMAGEFORMAT), 1)->szLabel);
  EXPECT_STREQ("Hintergrund", db->LookupEdbid(DB_ID_BACKGROUND)->szLabel);
  // Value 2 of the background is the one whose lexicon is "white" in the table above. Only the
  // label is translated; the lexicon is the word used in tasks and profiles.
  EXPECT_STREQ("Weiß", db->LookupDbEnum(db->LookupEdbid(DB_ID_BACKGROUND), 2)->szLabel);
}

// Every text of the labels, id by id, in the language the locale names.
std::map<std::string, std::string> LabelTexts(COsLocale* a_plocale, const char* a_szLanguage) {
  // Collects the texts through a CDbLabel of its own and not through the database's records. That
  // way it also reaches labels that belong to no setting, such as "profiles_modified". Ids become
  // the keys of a sorted map, and if an id came twice, the later text would replace the earlier.
  std::map<std::string, std::string> texts;
  // Done before the labels are opened, so that opening and reading both take place under the
  // wanted language. The locale belongs to the caller and is left in this language afterwards.
  a_plocale->SetLanguage(a_szLanguage);
  CDbLabel labels;
  // A failed opening is reported, but the function goes on, since an assertion that returns cannot
  // be used in a function with a result. The callers therefore check the size of what they get.
  EXPECT_EQ(OS_STS_SUCCESS, labels.Open());
  // Has no upper limit of its own, because the number of labels is not known here. It ends at the
  // first index for which no id comes back.
  for (int i = 0;; i++) {
    // With no id given, the label is picked by its index alone. The pointer that comes back is to
    // the id, not to the text.
    const char* id = labels.Get(nullptr, i);
    if (!id) break;
    // The text lies directly behind the id and its terminating NUL. For "acdlearnmode", with 12
    // letters, it begins 13 bytes after the start of the id. Both are copied into the map, which
    // is why the labels can be closed before the map is returned.
    texts[id] = id + strlen(id) + 1;
  }
  labels.Close();
  return texts;
}

// Each label reads as a user reads it: the English is not the identifier
// capitalised and the German is written in German, not copied.
TEST_F(Resources, EveryLabelIsWrittenForItsReader) {
  UseLocale();
  Loaded();
  // Both languages are read completely before anything is compared. The two calls change the same
  // locale one after the other, so the texts could not be fetched side by side inside the loop.
  const std::map<std::string, std::string> english = LabelTexts(m_locale, "en_usa");
  const std::map<std::string, std::string> german = LabelTexts(m_locale, "de_deu");
  // Guards the loop below against passing for want of labels: with an empty map it would compare
  // nothing and succeed.
  ASSERT_GT(english.size(), 1500u);
  // Together with the lookup of every English id in the German map, equal sizes mean that both
  // languages have exactly the same ids. The size check is what notices an id that exists in
  // German only.
  ASSERT_EQ(english.size(), german.size());
  for (const auto& label : english) {
    const std::string& text = label.second;
    // The second condition spares names without a word in them. An id ending in "_a4" capitalises
    // to "A4", which is also the proper label, and it would be wrong to ask for it among the plain
    // English words.
    if (text == CapitalisedIdentifier(label.first) && !WordsOf(text).empty()) {
      EXPECT_TRUE(kPlainEnglishWords.count(text)) << label.first << ": \"" << text << "\"";
    }
    // at throws if the German map lacks the id, which fails the test, whereas operator[] could not
    // be used on a const map. Only texts that are equal in both languages are looked into; whether
    // a differing German text is a good translation is not judged here.
    if (german.at(label.first) == text) {
      // "Code 39" in both languages passes because "Code" is in the set. A new label that German
      // really writes the same way needs its words added there, each one separately.
      EXPECT_TRUE(MeantToBeTheSame(text)) << label.first << " repeats the English \"" << text << "\"";
    }
  }
  // Fixed samples of texts that the rules above cannot judge. Here the id ends in "code3of9", and
  // a label that merely put a space into it would pass the loop but not this line.
  EXPECT_EQ("Code 39", english.at("enum_barcodetype_code3of9"));
  EXPECT_EQ("Luminance cut with quality check", english.at("enum_binarizationmode_lumacutwithqualitycheck"));
  EXPECT_EQ("2/5 nicht verschachtelt", german.at("enum_barcodetype_2of5noninterleaved"));
  EXPECT_EQ("Deutsch (Österreich)", german.at("enum_language_de_aut"));
  EXPECT_EQ("Zu entfernende Farbe lernen", german.at("acdlearnmode"));
  // The angle brackets belong to the text the user sees. The sample shows that they come through
  // the resource's markup as plain characters and together with a letter outside ASCII.
  EXPECT_EQ("<geändert>", german.at("profiles_modified"));
}

// The simulated models offer a setting only words of its dictionary: each
// key that names a setting (by lexicon or driver word) lists its values.
TEST_F(Resources, SimulatedModelsUseDictionaryWords) {
  // The database is loaded for its dictionary alone. The models are not merged into it; their text
  // is parsed separately below and only its words are looked up.
  CDatabase* db = Loaded();
  pugi::xml_document doc;
  // Kept in a variable of its own, as the parser needs both the address and the size of the same
  // bytes.
  const std::string text = LibraryResource("DBCONFIG");
  // The parse result counts as true only when the whole text was read without an error. Going on
  // after a failure would search an incomplete tree and could miss models.
  ASSERT_TRUE(doc.load_buffer(text.data(), text.size()));
  int checked = 0;
  // Finds the enum elements at any depth, so the check covers all models in the text and does not
  // depend on how they are nested.
  for (pugi::xpath_node node : doc.select_nodes("//enum")) {
    // An element without an id child gives an empty string and not a null pointer, so the key can
    // be used without a check.
    const std::string key = node.node().child_value("id");
    // The lexicon is tried first and the driver word only if that finds nothing. A key that fits
    // as a lexicon is therefore always checked against that setting's values.
    DbLookup2* record = db->LookupLexicon(key.c_str());
    if (!record) record = db->LookupDriverLexicon(key.c_str());
    // Two kinds of key are left out: those that name no setting, and settings whose record has no
    // enumerated values, for which there is no list of words to compare with.
    if (!record || !record->u32EnumCount) continue;
    for (pugi::xml_node value : node.node().children("value")) {
      // Counts the values compared, not the keys, and does so before the expectation, so that
      // failing values count as well.
      checked++;
      // The word is looked up within the setting's own record, so a word that belongs only to some
      // other setting does not pass. A failure prints the key and the word and the loop carries
      // on, which lists all unknown words in one run.
      EXPECT_NE(nullptr, db->LookupLexiconEnum(record, value.child_value())) << key << " " << value.child_value();
    }
  }
  // Keeps the loop from passing without having done its work, for example if the elements were
  // renamed in the resource and the search found none. It is a lower bound, so models can be added
  // without changing it.
  EXPECT_GT(checked, 30);
  // Keys of the models that name neither a setting nor a model fact the
  // rules read are not carried.
  for (const char* unread : {"imprinter", "ultrasonic", "patchtype"})
    EXPECT_TRUE(doc.select_nodes(("//id[text()='" + std::string(unread) + "']").c_str()).empty()) << unread;
}

}  // namespace
