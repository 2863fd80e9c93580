// The database part of a converted legacy INI profile: each capability
// section read per camera and its values turned into the value names of
// the setting it maps to, one d element per setting in the order of the
// conversion table.
#include "db/db_dbprofileini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "db/db_cdbprofileitem.h"
#include "db/db_dbprofileini_tables.h"
#include "os/os_coscfg.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml_cdata.h"

namespace {

// What a row reads and writes: all four cameras, the colour or bitonal pair, or one machine value.
// kAlways rows are written whether or not the file has a section for them.
enum Layout { kFour, kColor, kBitonal, kMachine, kAlways };

// How a value read becomes the value written.
enum Kind {
  kAsRead,
  kLower,
  // Looked up by CDbProfileItem::LookupIni in the table the row names.
  kTable,
  kFalseIfZero,      // "0" false, anything else true
  kTrue,             // always "true"
  kPatchAlarm,       // "patchcode" true, anything else false
  kGrayscale,        // colour: "true" gray_8, else rgb_24; bitonal: bw
  kContrast,         // the number divided by 20
  kLandscape,        // TWOR_LANDSCAPE true, anything else false
  kRotation,         // 90, 180, 270 degrees, anything else 0
  kPageLimit,        // entry 0 of CAP_PAGESIZELIMIT as read, written always
  kSound,            // machine text, then multifeedsoundenabled
  kSequenceString,   // letters B C F S become " " S Y 1
  // This kind and the two below have writers of their own, because their output is not simply one
  // converted value per entry of one section.
  kBlankSize,
  kFrames,
  kCameraOrder,
};

struct Row {
  // Null in the kTrue rows, which read nothing.
  const char* szSection;
  Layout eLayout;
  Kind eKind;
  // Set for kTable rows only; null otherwise.
  const char* const* pszTable;
  // Null for kFrames, since WriteFrames names its four settings itself.
  const char* szSetting;
};

// Named once because two rows use it and WriteMachineRow compares against it to pick the smaller
// size.
const char kPageSizeLimit[] = "CAP_PAGESIZELIMIT";
// The one machine section whose value has a smaller place.
const unsigned long kPageSizeLimitSize = 64;

// The order of the rows is the order of the output. A section may feed two settings:
// CAP_TRANSPORTTIMEOUT with "0" gives adftimeoutenabled false and, further down, adftimeout "0". A
// new row needs a table exactly when its kind is kTable.
const Row kRows[] = {
    {"ICAP_ADDBORDER", kFour, kLower, nullptr, "addborder"},
    {"CAP_TRANSPORTTIMEOUT", kMachine, kFalseIfZero, nullptr, "adftimeoutenabled"},
    {nullptr, kAlways, kTrue, nullptr, "adfunique"},
    {"CAP_ALARMS", kMachine, kPatchAlarm, nullptr, "patchalarm"},
    {"ICAP_AUTOCOLORAMOUNT", kFour, kAsRead, nullptr, "autocoloramount"},
    {"ICAP_AUTOCOLORCONTENT", kFour, kTable, kTwcl, "autocolorcontent"},
    {"ICAP_AUTOCOLORTHRESHOLD", kFour, kAsRead, nullptr, "autocolorthreshold"},
    {"ICAP_AUTOMATICDESKEW", kFour, kLower, nullptr, "imagedeskew"},
    {"ICAP_BACKGROUNDADJUSTAGGRESSIVENESS", kColor, kAsRead, nullptr, "backgroundadjustaggressiveness"},
    {"ICAP_BACKGROUNDADJUSTAPPLYTO", kColor, kTable, kTwba, "backgroundadjustapplyto"},
    {"ICAP_BACKGROUNDADJUSTMODE", kColor, kTable, kTwbs, "backgroundadjustmode"},
    {"CAP_BLANKPAGECONTENT", kFour, kLower, nullptr, "blankimagecontent"},
    {"CAP_BLANKPAGEMODE", kFour, kTable, kTwbm, "blankimagemode"},
    {"CAP_BLANKPAGECOMPSIZEBW", kFour, kBlankSize, nullptr, "blankimagesize"},
    {"ICAP_BRIGHTNESS", kColor, kAsRead, nullptr, "colorbrightness"},
    {"CAP_CAMERAENABLE", kFour, kLower, nullptr, "windowenabled"},
    {"ICAP_COLORBALANCEBLUE", kColor, kAsRead, nullptr, "colorbalanceblue"},
    {"ICAP_COLORBALANCEGREEN", kColor, kAsRead, nullptr, "colorbalancegreen"},
    {"ICAP_COLORBALANCEMODE", kColor, kTable, kTwcbm, "colorbalancemode"},
    {"ICAP_COLORBALANCERED", kColor, kAsRead, nullptr, "colorbalancered"},
    {"ICAP_GAMMAENABLED", kColor, kLower, nullptr, "coloroutputromm"},
    {"ICAP_COLORSHARPEN", kColor, kAsRead, nullptr, "colorsharpen"},
    {"ICAP_COMPRESSION", kFour, kTable, kTwcp, "compressionmode"},
    {"ICAP_CONTRAST", kFour, kContrast, nullptr, "contrast"},
    {"ICAP_CROPPINGMODE", kFour, kTable, kTwcr, "imagecroppingmode"},
    {"ICAP_DOCUMENTTYPE", kFour, kTable, kTwdt, "documenttype"},
    {"ICAP_ECDO", kFour, kAsRead, nullptr, "ecdoenum"},
    {"ICAP_FRAMES", kFour, kFrames, nullptr, nullptr},
    {"ICAP_HALFTONES", kBitonal, kTable, kTwht, "binarizationmode"},
    {"ICAP_HOLEFILLENABLED", kFour, kLower, nullptr, "holefillenabled"},
    {"ICAP_IMAGEEDGEBOTTOM", kFour, kAsRead, nullptr, "edgefillbottom"},
    {"ICAP_IMAGEEDGEFILL", kFour, kTable, kTwie, "edgefill"},
    {"ICAP_IMAGEEDGEFILLALLSIZE", kFour, kLower, nullptr, "edgefillallsides"},
    {"ICAP_IMAGEEDGELEFT", kFour, kAsRead, nullptr, "edgefillleft"},
    {"ICAP_IMAGEEDGERIGHT", kFour, kAsRead, nullptr, "edgefillright"},
    {"ICAP_IMAGEEDGETOP", kFour, kAsRead, nullptr, "edgefilltop"},
    {"ICAP_IMAGEFILTER", kBitonal, kTable, kTwif, "filterimage"},
    {"ICAP_GRAYSCALE", kColor, kGrayscale, nullptr, "imageformat"},
    {"CAP_IMAGEMERGE", kMachine, kTable, kTwim, "imagemerge"},
    {"ICAP_SKEWANGLE", kFour, kAsRead, nullptr, "imageskewangle"},
    {"ICAP_JPEGQUALITY", kColor, kTable, kTwjq, "compressionjpegquality"},
    {nullptr, kAlways, kTrue, nullptr, "lowpowermodeunique"},
    {"CAP_ENERGYSTAR", kMachine, kAsRead, nullptr, "lowpowermodetimeout"},
    {"ICAP_MEDIATYPE", kFour, kTable, kTwmt, "mediatype"},
    {kPageSizeLimit, kMachine, kFalseIfZero, nullptr, "multifeedlengthenabled"},
    {"CAP_MULTIFEEDRESPONSE", kMachine, kTable, kTwmr, "multifeedresponse"},
    {"CAP_MULTIFEEDSOUND", kMachine, kSound, nullptr, "multifeedsound"},
    {"ICAP_NOISEFILTER", kBitonal, kTable, kTwnf, "filternoise"},
    {"ICAP_ORIENTATION", kFour, kLandscape, nullptr, "imageframelandscape"},
    {"ICAP_ROTATION", kFour, kRotation, nullptr, "imagerotateorthogonal"},
    {kPageSizeLimit, kAlways, kPageLimit, nullptr, "multifeedlength"},
    {"CAP_PAPERSOURCE", kMachine, kTable, kTwpu, "papersource"},
    {"ICAP_PIXELFLAVOR", kFour, kTable, kTwpfInvert, "invertcolor"},
    {"ICAP_PIXELFLAVORCODES", kFour, kTable, kTwpfGroup4, "invertcolorgroup4"},
    {"CAP_PRINTERDATEDELIMITER", kMachine, kTable, kTwpd, "printerdatedelimiter"},
    {"CAP_PRINTERDATEFORMAT", kMachine, kTable, kTwpe, "printerdateformat"},
    {"CAP_PRINTERENABLED", kMachine, kLower, nullptr, "printerenabled"},
    {"CAP_PRINTERFONT", kMachine, kTable, kTwpn, "printerfont"},
    {"CAP_PRINTERINDEXFORMAT", kMachine, kTable, kTwpi, "iapadding"},
    {"CAP_PRINTERINDEXDIGITS", kMachine, kAsRead, nullptr, "printerindexdigits"},
    {"CAP_PRINTERPOSITION", kMachine, kAsRead, nullptr, "printerposition"},
    {"CAP_PRINTERWRITESEQUENCE", kMachine, kTable, kTwpw, "printerwritesequence"},
    {"CAP_PRINTERWRITESEQUENCEMESSAGE1", kMachine, kAsRead, nullptr, "printerwritesequencemessage1"},
    {"CAP_PRINTERWRITESEQUENCEMESSAGE2", kMachine, kAsRead, nullptr, "printerwritesequencemessage2"},
    {"CAP_PRINTERWRITESEQUENCEMESSAGE3", kMachine, kAsRead, nullptr, "printerwritesequencemessage3"},
    {"CAP_PRINTERWRITESEQUENCEMESSAGE4", kMachine, kAsRead, nullptr, "printerwritesequencemessage4"},
    {"CAP_PRINTERWRITESEQUENCEMESSAGE5", kMachine, kAsRead, nullptr, "printerwritesequencemessage5"},
    {"CAP_PRINTERWRITESEQUENCEMESSAGE6", kMachine, kAsRead, nullptr, "printerwritesequencemessage6"},
    {"CAP_PRINTERWRITESEQUENCESTRING", kMachine, kSequenceString, nullptr, "printerwritesequencestring"},
    {"CAP_SIDESDIFFERENT", kMachine, kLower, nullptr, "sidesdifferent"},
    {"ICAP_STREAKREMOVALAGGRESSIVENESS", kFour, kAsRead, nullptr, "streakremovalaggressiveness"},
    {"ICAP_STREAKREMOVALENABLED", kFour, kLower, nullptr, "streakremoval"},
    {"ICAP_SUPPORTEDSIZES", kMachine, kTable, kTwss, "imagepreset"},
    {"ICAP_THRESHOLD", kBitonal, kAsRead, nullptr, "binarizationthreshold"},
    {"CAP_TOGGLEPATCH", kMachine, kTable, kTwtp, "patchtogglemode"},
    {"CAP_TRANSPORTAUTOSTART", kMachine, kLower, nullptr, "adfautostart"},
    {"CAP_TRANSPORTTIMEOUT", kMachine, kAsRead, nullptr, "adftimeout"},
    {"CAP_TRANSPORTTIMEOUTRESPONSE", kMachine, kTable, kTwtr, "adftimeoutresponse"},
    {"CAP_ULTRASONICSENSITIVITY", kMachine, kTable, kTwus, "multifeeduddssensitivity"},
    {"CAP_ULTRASONICSENSORCENTER", kMachine, kTable, kTwuo, "multifeeduddssensorcenter"},
    {"CAP_ULTRASONICSENSORLEFT", kMachine, kTable, kTwuo, "multifeeduddssensorleft"},
    {"CAP_ULTRASONICSENSORRIGHT", kMachine, kTable, kTwuo, "multifeeduddssensorright"},
    {"CAP_CAMERAORDER", kMachine, kCameraOrder, nullptr, "windowtag"},
    {"ICAP_XRESOLUTION", kFour, kTable, kResolution, "imageresolutionx"},
};

// The four camera values in the order of the four-camera form.
struct Cameras {
  // Indexed by the enumeration below; a value that could not be read is an empty text.
  char aszValue[4][DB_INI_CAMERA_SIZE];
};
// Three things depend on this order: the keys @0 to @3 in IniReadCamera, the tags in WriteFour,
// and the test camera >= kColorFront that tells colour from bitonal.
enum { kBitonalFront, kBitonalRear, kColorFront, kColorRear };

// Changes the letters A to Z only, whatever the locale, so the bytes of other UTF-8 characters
// pass untouched.
std::string Lower(const char* a_szText) {
  std::string text(a_szText);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return text;
}

// Whole-number division drops the fraction towards zero: "250" gives 12, "-250" gives -12 and "19"
// gives 0. Text without a leading number also gives 0.
std::string Contrast(const char* a_szText) { return std::to_string(strtol(a_szText, nullptr, 10) / 20); }

// The text's leading number decides, so "-90", "45" and an empty text all end as 0_degrees.
std::string Rotation(const char* a_szText) {
  switch (strtol(a_szText, nullptr, 10)) {
    case 90:
      return "90_degrees";
    case 180:
      return "180_degrees";
    case 270:
      return "270_degrees";
    default:
      return "0_degrees";
  }
}

// Each letter is replaced once, from its original value, so the S made from C is not turned into 1
// in its turn: "CSBF" becomes "S1 Y".
std::string SequenceString(const char* a_szText) {
  std::string text(a_szText);
  for (char& c : text) {
    if (c == 'B')
      c = ' ';
    else if (c == 'C')
      c = 'S';
    else if (c == 'F')
      c = 'Y';
    else if (c == 'S')
      c = '1';
  }
  return text;
}

// One value of a row as it is written; a_blColor for the camera kind where
// the row tells them apart.
std::string Convert(const Row& a_row, const char* a_szValue, bool a_blColor) {
  switch (a_row.eKind) {
    case kLower:
    case kBlankSize:
      return Lower(a_szValue);
    case kTable:
      return CDbProfileItem::LookupIni(a_szValue, a_row.pszTable);
    case kFalseIfZero:
      // Only the exact text "0" gives false; "00" gives true.
      return strcmp(a_szValue, "0") == 0 ? "false" : "true";
    case kTrue:
      return "true";
    case kPatchAlarm:
      return strcmp(a_szValue, "patchcode") == 0 ? "true" : "false";
    case kGrayscale:
      // The camera kind is tested first, so a bitonal camera is bw whatever its text; for colour,
      // the case of "true" does not matter.
      return !a_blColor ? "bw" : strcasecmp(a_szValue, "true") == 0 ? "gray_8" : "rgb_24";
    case kContrast:
      return Contrast(a_szValue);
    case kLandscape:
      return strcmp(a_szValue, "TWOR_LANDSCAPE") == 0 ? "true" : "false";
    case kRotation:
      return Rotation(a_szValue);
    case kSequenceString:
      return SequenceString(a_szValue);
    default:
      return a_szValue;
  }
}

// Opens the element only; the callers append the values and the closing tag.
void StartSetting(std::string* a_ptext, const char* a_szSetting) {
  *a_ptext += "\t\t<d i='";
  *a_ptext += a_szSetting;
  *a_ptext += "'>\n";
}

void AddValue(std::string* a_ptext, const char* a_szTag, const std::string& a_value) {
  *a_ptext += "\t\t\t<";
  *a_ptext += a_szTag;
  *a_ptext += ">";
  // Only the value goes through escaping: the tags and setting names are constants of this source.
  DbProfileIniAppendValue(a_ptext, a_value.c_str());
  *a_ptext += "</";
  *a_ptext += a_szTag;
  *a_ptext += ">\n";
}

void WriteFour(std::string* a_ptext, const char* a_szSetting, const std::string (&a_values)[4]) {
  // In the order of the camera enumeration; 00 is the base window.
  static const char* const kTags[4] = {"fb00", "rb00", "fc00", "rc00"};
  StartSetting(a_ptext, a_szSetting);
  for (int camera = 0; camera < 4; camera++) AddValue(a_ptext, kTags[camera], a_values[camera]);
  *a_ptext += "\t\t</d>\n";
}

void WritePair(std::string* a_ptext, const char* a_szSetting, bool a_blColor, const std::string& a_front,
               const std::string& a_rear) {
  StartSetting(a_ptext, a_szSetting);
  AddValue(a_ptext, a_blColor ? "fc00" : "fb00", a_front);
  AddValue(a_ptext, a_blColor ? "rc00" : "rb00", a_rear);
  *a_ptext += "\t\t</d>\n";
}

void WriteMachine(std::string* a_ptext, const char* a_szSetting, const std::string& a_value) {
  StartSetting(a_ptext, a_szSetting);
  AddValue(a_ptext, "m", a_value);
  *a_ptext += "\t\t</d>\n";
}

// Unlike WriteMachine, this passes the text through OsXmlCdataPieces even when it holds no markup
// characters.
void WriteMachineText(std::string* a_ptext, const char* a_szSetting, const char* a_szValue) {
  StartSetting(a_ptext, a_szSetting);
  *a_ptext += "\t\t\t<m>";
  OsXmlCdataPieces(a_szValue, [a_ptext](const char* a_pPiece, size_t a_length) { a_ptext->append(a_pPiece, a_length); });
  *a_ptext += "</m>\n\t\t</d>\n";
}

// The blank-page size: the bitonal values of one section, the colour ones
// of the grey section where they are not 0, else of the colour section.
void WriteBlankSize(const char* a_szPath, const Row& a_row, std::string* a_ptext) {
  Cameras cameras = {};
  char(&v)[4][DB_INI_CAMERA_SIZE] = cameras.aszValue;
  // The bitonal section decides: without its first entry the setting is not written at all.
  if (IniReadBitonalCamera(a_szPath, "CAP_BLANKPAGECOMPSIZEBW", v[kBitonalFront], v[kBitonalRear],
                           DB_INI_CAMERA_SIZE) != OS_STS_SUCCESS)
    return;
  // The status is not needed: a missing grey section leaves both texts empty, which is not "0", so
  // the colour section is not asked.
  IniReadColorCamera(a_szPath, "CAP_BLANKPAGECOMPSIZEGRAY", v[kColorFront], v[kColorRear], DB_INI_CAMERA_SIZE);
  if (strcmp(v[kColorFront], "0") == 0)
    IniReadEntry(a_szPath, "CAP_BLANKPAGECOMPSIZERGB", 0, v[kColorFront], DB_INI_CAMERA_SIZE);
  // The comma operator reads the colour entry first and then tests what came back. With grey "0"
  // and "0", colour @0 "50" and no @1, the front becomes "50" and the rear copies it. This must
  // follow the front's step, whose result it uses.
  if (strcmp(v[kColorRear], "0") == 0 &&
      (IniReadEntry(a_szPath, "CAP_BLANKPAGECOMPSIZERGB", 1, v[kColorRear], DB_INI_CAMERA_SIZE), !v[kColorRear][0]))
    COsString::SStrCpy(v[kColorRear], DB_INI_CAMERA_SIZE, v[kColorFront]);
  std::string values[4];
  for (int camera = 0; camera < 4; camera++) values[camera] = Convert(a_row, v[camera], camera >= kColorFront);
  WriteFour(a_ptext, a_row.szSetting, values);
}

// A frame per camera: "x y width height", runs of spaces counting as one;
// pieces beyond the fourth have no place and are left out.
void WriteFrames(const Cameras& a_cameras, std::string* a_ptext) {
  // Piece first, camera second, because each setting is written from one piece of all four
  // cameras.
  std::string pieces[4][4];
  for (int camera = 0; camera < 4; camera++) {
    const char* p = a_cameras.aszValue[camera];
    for (int piece = 0; piece < 4; piece++) {
      while (*p == ' ') p++;
      // strcspn stops at the end of the text too, so a short frame leaves its later pieces empty.
      // A piece is cut to 31 characters, but p moves on by its full length, so the rest is not
      // taken as the next piece.
      size_t length = strcspn(p, " ");
      pieces[piece][camera].assign(p, length < 31 ? length : 31);
      p += length;
    }
  }
  // Maps the pieces to settings in output order: "0 10 2550 3300" gives imageheight 3300,
  // imagewidth 2550, imageoffsetx 0 and imageoffsety 10.
  static const struct {
    const char* szSetting;
    int iPiece;
  } kFrame[] = {{"imageheight", 3}, {"imagewidth", 2}, {"imageoffsetx", 0}, {"imageoffsety", 1}};
  for (const auto& element : kFrame) WriteFour(a_ptext, element.szSetting, pieces[element.iPiece]);
}

void WriteCameraOrder(const char* a_szOrder, std::string* a_ptext) {
  // Compares the first 12 characters, the length of the name, so longer texts starting with it
  // match too. Any other text puts colour first; either way all four windows are listed, front
  // before rear.
  const bool bitonalFirst = strncmp(a_szOrder, "TWCM_BW_BOTH", 12) == 0;
  static const char* const kBitonalFirst[] = {"frontbitonal_00", "frontcolor_00", "rearbitonal_00", "rearcolor_00"};
  static const char* const kColorFirst[] = {"frontcolor_00", "frontbitonal_00", "rearcolor_00", "rearbitonal_00"};
  *a_ptext += "\t\t<d i='windowtag'>\n\t\t\t<enum>\n";
  for (const char* window : bitonalFirst ? kBitonalFirst : kColorFirst) {
    *a_ptext += "\t\t\t\t<v>";
    *a_ptext += window;
    *a_ptext += "</v>\n";
  }
  *a_ptext += "\t\t\t</enum>\n\t\t</d>\n";
}

void WriteMachineRow(const char* a_szPath, const Row& a_row, std::string* a_ptext) {
  char value[DB_INI_MACHINE_SIZE];
  // The limit matches the buffer DbProfileIniDatabase uses for the kPageLimit row, so both rows
  // take or drop the same text: one of 70 characters reads as missing in both.
  const unsigned long size = strcmp(a_row.szSection, kPageSizeLimit) == 0 ? kPageSizeLimitSize : sizeof value;
  // A missing section writes nothing, so the setting is absent from the result rather than empty.
  if (IniReadEntry(a_szPath, a_row.szSection, 0, value, size) != OS_STS_SUCCESS) return;
  if (a_row.eKind == kCameraOrder) {
    WriteCameraOrder(value, a_ptext);
  } else if (a_row.eKind == kSound) {
    WriteMachineText(a_ptext, a_row.szSetting, value);
    // The presence of the section switches the sound on, whatever its text.
    WriteMachineText(a_ptext, "multifeedsoundenabled", "true");
  } else {
    WriteMachine(a_ptext, a_row.szSetting, Convert(a_row, value, false));
  }
}

void WriteCameraRow(const char* a_szPath, const Row& a_row, std::string* a_ptext) {
  Cameras cameras = {};
  char(&v)[4][DB_INI_CAMERA_SIZE] = cameras.aszValue;
  if (a_row.eLayout == kFour) {
    // Only the status of entry @0 comes back, so a section without it is skipped even if other
    // entries exist.
    if (IniReadCamera(a_szPath, a_row.szSection, v[kBitonalFront], v[kBitonalRear], v[kColorFront], v[kColorRear],
                      DB_INI_CAMERA_SIZE) != OS_STS_SUCCESS)
      return;
    // Must come before the conversion: the row has no setting name to write under.
    if (a_row.eKind == kFrames) return WriteFrames(cameras, a_ptext);
    std::string values[4];
    for (int camera = 0; camera < 4; camera++) values[camera] = Convert(a_row, v[camera], camera >= kColorFront);
    return WriteFour(a_ptext, a_row.szSetting, values);
  }
  const bool color = a_row.eLayout == kColor;
  // Pointers into the four-camera array, so that the grey-scale case below finds the pair at its
  // usual places.
  char* front = color ? v[kColorFront] : v[kBitonalFront];
  char* rear = color ? v[kColorRear] : v[kBitonalRear];
  EOSSTS sts = color ? IniReadColorCamera(a_szPath, a_row.szSection, front, rear, DB_INI_CAMERA_SIZE)
                     : IniReadBitonalCamera(a_szPath, a_row.szSection, front, rear, DB_INI_CAMERA_SIZE);
  if (sts != OS_STS_SUCCESS) return;
  // One colour section yields all four cameras here. The bitonal texts stay empty from the
  // initializer and convert to bw; "TRUE" at @0 alone gives gray_8 for both colour cameras, as
  // ReadPair copies the front to the rear.
  if (a_row.eKind == kGrayscale) {
    std::string values[4];
    for (int camera = 0; camera < 4; camera++) values[camera] = Convert(a_row, v[camera], camera >= kColorFront);
    return WriteFour(a_ptext, a_row.szSetting, values);
  }
  WritePair(a_ptext, a_row.szSetting, color, Convert(a_row, front, color), Convert(a_row, rear, color));
}

// Reads both entries; an empty rear takes the front's value.
EOSSTS ReadPair(const char* a_szPath, const char* a_szSection, char* a_szFront, char* a_szRear,
                unsigned long a_u32Size) {
  // The front's status is the result; a missing rear is no failure.
  EOSSTS sts = IniReadEntry(a_szPath, a_szSection, 0, a_szFront, a_u32Size);
  IniReadEntry(a_szPath, a_szSection, 1, a_szRear, a_u32Size);
  if (!a_szRear[0]) COsString::SStrCpy(a_szRear, a_u32Size, a_szFront);
  return sts;
}

}  // namespace

// A value longer than its place is not taken: it reads as missing.
EOSSTS IniReadEntry(const char* a_szPath, const char* a_szSection, int a_iIndex, char* a_szValue,
                    unsigned long a_u32Size) {
  char key[16];
  snprintf(key, sizeof key, "@%d", a_iIndex);
  EOSSTS sts = g_poscfg ? g_poscfg->ProfileGet(a_szPath, a_szSection, key, a_szValue, a_u32Size, true) : OS_STS_FAIL;
  // Emptying the text on failure is what lets callers test the first character for a missing
  // value.
  if (sts != OS_STS_SUCCESS) a_szValue[0] = 0;
  return sts;
}

EOSSTS IniReadCamera(const char* a_szPath, const char* a_szSection, char* a_szBitonalFront, char* a_szBitonalRear,
                     char* a_szColorFront, char* a_szColorRear, unsigned long a_u32Size) {
  EOSSTS sts = IniReadEntry(a_szPath, a_szSection, 0, a_szBitonalFront, a_u32Size);
  IniReadEntry(a_szPath, a_szSection, 1, a_szBitonalRear, a_u32Size);
  IniReadEntry(a_szPath, a_szSection, 2, a_szColorFront, a_u32Size);
  IniReadEntry(a_szPath, a_szSection, 3, a_szColorRear, a_u32Size);
  // Without a third entry the section is read as the two-value form, @0 bitonal and @1 colour: "A"
  // and "B" give A, A, B, B. The bitonal rear must be overwritten last, because both colour values
  // are copied from it.
  if (!a_szColorFront[0]) {
    COsString::SStrCpy(a_szColorFront, a_u32Size, a_szBitonalRear);
    COsString::SStrCpy(a_szColorRear, a_u32Size, a_szBitonalRear);
    COsString::SStrCpy(a_szBitonalRear, a_u32Size, a_szBitonalFront);
  }
  return sts;
}

EOSSTS IniReadColorCamera(const char* a_szPath, const char* a_szSection, char* a_szFront, char* a_szRear,
                          unsigned long a_u32Size) {
  // A colour section of its own has its pair at @0 and @1, not at the @2 and @3 of the four-camera
  // form.
  return ReadPair(a_szPath, a_szSection, a_szFront, a_szRear, a_u32Size);
}

EOSSTS IniReadBitonalCamera(const char* a_szPath, const char* a_szSection, char* a_szFront, char* a_szRear,
                            unsigned long a_u32Size) {
  return ReadPair(a_szPath, a_szSection, a_szFront, a_szRear, a_u32Size);
}

void DbProfileIniAppendValue(std::string* a_ptext, const char* a_szValue) {
  // A lone '>' needs no care: "a>b" is appended as it stands, while "a&b" goes through
  // OsXmlCdataPieces.
  if (!strpbrk(a_szValue, "<&") && !strstr(a_szValue, "]]>")) {
    *a_ptext += a_szValue;
    return;
  }
  OsXmlCdataPieces(a_szValue, [a_ptext](const char* a_pPiece, size_t a_length) { a_ptext->append(a_pPiece, a_length); });
}

// Appends after whatever a_ptext already holds. Each row passes through one branch, and the caller
// is not told which sections could not be read.
void DbProfileIniDatabase(const char* a_szPath, std::string* a_ptext) {
  *a_ptext += "\t<database>\n";
  for (const Row& row : kRows) {
    // Kinds are tested before layouts: the kBlankSize row is laid out as kFour and would otherwise
    // go to WriteCameraRow, and kTrue rows have no section name to read.
    if (row.eKind == kBlankSize) {
      WriteBlankSize(a_szPath, row, a_ptext);
    } else if (row.eKind == kTrue) {
      WriteMachine(a_ptext, row.szSetting, "true");
    } else if (row.eKind == kPageLimit) {
      char value[kPageSizeLimitSize];
      // The status is ignored because the row is always written; without the section IniReadEntry
      // leaves an empty text, and multifeedlength is written empty.
      IniReadEntry(a_szPath, kPageSizeLimit, 0, value, sizeof value);
      WriteMachine(a_ptext, row.szSetting, value);
    } else if (row.eLayout == kMachine) {
      WriteMachineRow(a_szPath, row, a_ptext);
    } else {
      WriteCameraRow(a_szPath, row, a_ptext);
    }
  }
  *a_ptext += "\t</database>\n";
}
