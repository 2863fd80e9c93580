// Frame geometry: rotated scan frames checked against the scanner's
// physical area, their vertical extent, the page-size presets as frames and
// back, native resolutions in dots per inch, and the user-defined page
// sizes of the configuration.  Lengths are in 1/1200 inch, angles in
// ten-thousandths of a degree.
#ifndef DB_CDBFRAME_H
#define DB_CDBFRAME_H

#include "db/db_def.h"

typedef int EDBID_SUPPORTEDSIZES;
typedef int EDBID_XNATIVERESOLUTION;

// One page-size preset: its value, width and height.
struct DbSupportedSize {
  int iValue;
  int iWidth;
  int iHeight;
};

class CDbFrame {
 public:
  CDbFrame() {}
  ~CDbFrame() {}

  static int IsValidFrame(int a_iXOffset, int a_iYOffset, int a_iWidth, int a_iHeight, int a_iAngle, int a_iMinWidth,
                          int a_iMinHeight, int a_iPhysicalWidth, int a_iPhysicalHeight);
  static int GetMaxHeight(int a_iXOffset, int a_iYOffset, int a_iWidth, int a_iHeight, int a_iAngle);
  static EDBID_SUPPORTEDSIZES SupportedSizesFromCurrentFrame(int a_iXOffset, int a_iYOffset, int a_iWidth,
                                                             int a_iHeight);
  static int Cvt1200FromSupportedSizes(EDBID_SUPPORTEDSIZES a_iPreset, bool a_blCentre, int a_iWidth, int a_iHeight,
                                       EDBID a_edbidSide);
  static int CvtLongFromEdbidXnativeResolution(EDBID_XNATIVERESOLUTION a_iResolution);
  static void LoadCustomSupportedSizes();
  // One configuration line "name unit a b c d": the size in 1/1200 inch;
  // false when a token is missing or a number does not fit.
  static bool ParseUserSize(const char* a_szLine, int* a_piWidth, int* a_piHeight);

  // The row of a preset value, 0 to 85.
  static DbSupportedSize GetSupportedSize(int a_iPreset);

  // The presets: rows 0 and 85 end the table, 75 to 84 are the user's.
  static const int kRows = 86;
  static const int kNone = 1;
  static const int kFirstUser = 75;
  static const int kLastPreset = 84;
};

#endif
