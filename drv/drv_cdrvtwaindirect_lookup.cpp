// The standard attribute names a task may use and the settings they stand
// for; 0 marks an attribute this driver knows but has no setting for.
#include <cstring>

#include "drv/drv_cdrvtwaindirecttypes.h"

// The search runs from the top and the row with the empty name ends it, so new rows go above that
// one. Names are unique but settings are not: doubleFeedDetection and
// doubleFeedDetectionSensitivity share one, so a setting does not lead back to a single name.
const TwainDirectLookup s_atwaindirectlookup[] = {
    {"***UNDEFINED***", DB_ID_UNDEFINED},
    {"alarms", DB_ID_UNDEFINED},
    {"alarmVolume", DB_ID_ALARMVOLUME},
    {"automaticDeskew", DB_ID_AUTOMATICDESKEW},
    {"automaticSize", DB_ID_UNDEFINED},
    {"barcodes", DB_ID_UNDEFINED},
    {"bitDepthReduction", DB_ID_HALFTONES},
    {"brightness", DB_ID_BRIGHTNESS},
    {"compression", DB_ID_COMPRESSION},
    {"continuousScan", DB_ID_AUTOSCAN},
    {"contrast", DB_ID_CONTRAST},
    {"cropping", DB_ID_CROPPINGMODE},
    {"discardBlankImages", DB_ID_BLANKPAGEMODE},
    {"doubleFeedDetection", DB_ID_ULTRASONICSENSITIVITY},
    {"doubleFeedDetectionLength", DB_ID_PAGESIZELIMIT},
    {"doubleFeedDetectionResponse", DB_ID_MULTIFEEDRESPONSE},
    {"doubleFeedDetectionSensitivity", DB_ID_ULTRASONICSENSITIVITY},
    {"flipRotation", DB_ID_UNDEFINED},
    {"height", DB_ID_FRAMEHEIGHT},
    {"imageMerge", DB_ID_IMAGEMERGE},
    {"imageMergeHeightThreshold", DB_ID_UNDEFINED},
    {"invert", DB_ID_PIXELFLAVOR},
    {"jpegQuality", DB_ID_JPEGQUALITY},
    {"micr", DB_ID_UNDEFINED},
    {"mirror", DB_ID_UNDEFINED},
    {"noiseFilter", DB_ID_NOISEFILTER},
    {"overScan", DB_ID_UNDEFINED},
    {"numberOfSheets", DB_ID_PAGECOUNT},
    {"offsetX", DB_ID_FRAMEXOFFSET},
    {"offsetY", DB_ID_FRAMEYOFFSET},
    {"patchCodes", DB_ID_UNDEFINED},
    {"resolution", DB_ID_XRESOLUTION},
    {"rotation", DB_ID_ORTHOGONALROTATE},
    {"sheetHandling", DB_ID_FEEDERMODE},
    {"sheetSize", DB_ID_SUPPORTEDSIZES},
    {"threshold", DB_ID_THRESHOLD},
    {"uncalibratedImage", DB_ID_UNDEFINED},
    {"width", DB_ID_FRAMEWIDTH},
    {"", DB_ID_UNDEFINED},
};

// Callers have to tell two results apart: null means the name is not in the table, while a row
// holding DB_ID_UNDEFINED means it is listed without a setting. The comparison is exact and
// case-sensitive, so "Brightness" finds nothing. The name must not be null.
const TwainDirectLookup* TwainDirectLookupFind(const char* a_szName) {
  for (const TwainDirectLookup* row = s_atwaindirectlookup; row->szName[0]; ++row)
    if (strcmp(row->szName, a_szName) == 0) return row;
  // An empty name ends here too, as the loop stops before comparing the closing row.
  return nullptr;
}
