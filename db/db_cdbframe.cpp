// Frame geometry and the page-size table.
#include "db/db_cdbframe.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"

namespace {

// Row 1 (none) is never matched or converted by size; the user rows are
// filled from the configuration.
DbSupportedSize s_dbsupportedsizes[CDbFrame::kRows] = {
    {0, 0, 0},           {1, 14400, 31200},   {2, 10200, 13200},   {3, 10200, 16800},   {4, 6984, 9912},
    {5, 13200, 20400},   {6, 8700, 12600},    {7, 14028, 19836},   {8, 16668, 23616},   {9, 4956, 6984},
    {10, 10812, 15300},  {11, 7644, 10812},   {12, 5376, 7644},    {13, 79464, 112344}, {14, 56172, 79464},
    {15, 39732, 56172},  {16, 28056, 39732},  {17, 19836, 28056},  {18, 9912, 14028},   {19, 3492, 4956},
    {20, 2448, 3492},    {21, 1740, 2448},    {22, 1224, 1740},    {23, 47244, 66792},  {24, 33396, 47244},
    {25, 23616, 33396},  {26, 16668, 23616},  {27, 11808, 16668},  {28, 8304, 11808},   {29, 5904, 8304},
    {30, 4152, 5904},    {31, 2928, 4152},    {32, 2076, 2928},    {33, 1464, 2076},    {34, 48660, 68784},
    {35, 34392, 48660},  {36, 24324, 34392},  {37, 17196, 24324},  {38, 12132, 17196},  {39, 8592, 12132},
    {40, 6036, 8592},    {41, 4296, 6036},    {42, 3012, 4296},    {43, 2124, 3012},    {44, 1500, 2124},
    {45, 43320, 61272},  {46, 30612, 43320},  {47, 21636, 30612},  {48, 15300, 21636},  {49, 3816, 5376},
    {50, 2688, 3816},    {51, 1884, 2688},    {52, 1320, 1884},    {53, 6600, 10200},   {54, 4248, 2376},
    {55, 7200, 6000},    {56, 14400, 14400},  {57, 4200, 6000},    {58, 4800, 7200},    {59, 6000, 8400},
    {60, 9600, 12000},   {61, 4800, 8400},    {62, 4800, 12000},   {63, 4716, 7080},    {64, 6000, 8352},
    {65, 4248, 6132},    {66, 5748, 8004},    {67, 6000, 4200},    {68, 7200, 4800},    {69, 8400, 6000},
    {70, 8400, 4800},    {71, 7080, 4716},    {72, 8352, 6000},    {73, 6132, 4248},    {74, 8004, 5748},
    {75, 0, 0},          {76, 0, 0},          {77, 0, 0},          {78, 0, 0},          {79, 0, 0},
    {80, 0, 0},          {81, 0, 0},          {82, 0, 0},          {83, 0, 0},          {84, 0, 0},
    {0, 0, 0},
};

// The user rows are written by the configuration load while other threads
// may read the table.
std::mutex s_mutexTable;

// Angles are in ten-thousandths of a degree, so this is one full turn, allowed in either
// direction.
const int kMaxAngle = 3600000;

// Callers join this to their result with a comma operator, logging the reason and returning in one
// statement.
void Note(const char* a_szText) { OSLOGDBG(OS_LOG_INFO, "%s", a_szText); }

// The first five tests, shared by the validity check and the extent.
bool PlainFrameValid(int a_iXOffset, int a_iYOffset, int a_iWidth, int a_iHeight, int a_iAngle) {
  // The tests run in order, and only the first failure is logged. A zero offset passes, a zero
  // width or height does not.
  if (a_iXOffset < 0) return Note("a_lFrameXoffset < 0"), false;
  if (a_iYOffset < 0) return Note("a_lFrameYoffset < 0"), false;
  if (a_iWidth <= 0) return Note("a_lFrameWidth <= 0"), false;
  if (a_iHeight <= 0) return Note("a_lFrameHeight <= 0"), false;
  if (a_iAngle < -kMaxAngle || a_iAngle > kMaxAngle) return Note("a_lFrameAngle out of range"), false;
  return true;
}

// Each product is truncated toward zero before it is added.  The corners
// are worked out in 64 bits: an offset near the top of the int range plus
// a length is still a corner, one that lies outside every scan area.
long long Trunc(double a_d) { return (long long)std::trunc(a_d); }

// The cosine and sine of one angle, worked out once and used for each corner.
struct Rotation {
  double c;
  double s;
};

Rotation RotationOf(int a_iAngle) {
  // An angle of 450000 is 45 degrees, about 0.785 radians, so both results are about 0.7071.
  double r = (double)a_iAngle / 10000.0 * M_PI / 180.0;
  return {cos(r), sin(r)};
}

// A number token of a user size: an integer that fits.
bool ReadNumber(const char* a_szToken, long* a_plValue) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  long value = strtol(a_szToken, &end, 10);
  // A token without digits leaves end at its start, and one such as "12x" leaves it at the x. The
  // range test matters where long is wider than int. The output is written only after all tests
  // pass.
  if (errno || end == a_szToken || *end || value < INT_MIN || value > INT_MAX) return false;
  *a_plValue = value;
  return true;
}

}  // namespace

// Reads a name, a unit and four numbers: the whole part and hundredths of the width, then the same
// for the height. The results are in 1200ths of an inch, and the outputs stay untouched on
// failure.
bool CDbFrame::ParseUserSize(const char* a_szLine, int* a_piWidth, int* a_piHeight) {
  char copy[1024];
  if (!a_szLine || strlen(a_szLine) >= sizeof copy) return false;
  // strtok_r writes into the text it splits, so it works on a copy; a line that does not fit has
  // been refused above, not cut.
  memcpy(copy, a_szLine, strlen(a_szLine) + 1);
  char* save = nullptr;
  const char* tokens[6] = {};
  int count = 0;
  // Runs of blanks and tabs count as one separator, and whatever follows the sixth token is
  // ignored.
  for (char* token = strtok_r(copy, " \t", &save); token && count < 6; token = strtok_r(nullptr, " \t", &save))
    tokens[count++] = token;
  if (count < 6) return false;
  long n[4];
  for (int i = 0; i < 4; i++)
    if (!ReadNumber(tokens[2 + i], &n[i])) return false;
  bool inches = strcasecmp(tokens[1], "inches") == 0;
  // For inches, 8 and 50 give 9600 + 600 = 10200. Another unit word is taken as centimetres: 21
  // and 0 give 2520000 / 254 = 9921, the fraction dropped. The LL constants keep the products in
  // 64 bits, so that the range test below sees the true value.
  long long width = inches ? n[0] * 1200LL + n[1] * 12LL : (n[0] * 120000LL + n[1] * 1200LL) / 254;
  long long height = inches ? n[2] * 1200LL + n[3] * 12LL : (n[2] * 120000LL + n[3] * 1200LL) / 254;
  if (width < INT_MIN || width > INT_MAX || height < INT_MIN || height > INT_MAX) return false;
  *a_piWidth = (int)width;
  *a_piHeight = (int)height;
  return true;
}

// Answers 1 when the frame, turned about its offset corner, lies wholly within the physical area,
// and 0 otherwise. The minimum sizes apply to the frame's own width and height, not to its extent
// after turning.
int CDbFrame::IsValidFrame(int a_iXOffset, int a_iYOffset, int a_iWidth, int a_iHeight, int a_iAngle,
                           int a_iMinWidth, int a_iMinHeight, int a_iPhysicalWidth, int a_iPhysicalHeight) {
  if (!PlainFrameValid(a_iXOffset, a_iYOffset, a_iWidth, a_iHeight, a_iAngle)) return 0;
  if (a_iWidth < a_iMinWidth) return Note("a_lFrameWidth < a_lMinWidth"), 0;
  if (a_iHeight < a_iMinHeight) return Note("a_lFrameHeight < a_lMinHeight"), 0;
  Rotation rot = RotationOf(a_iAngle);
  const long long x = a_iXOffset, y = a_iYOffset, width = a_iWidth, height = a_iHeight;
  const long long corners[8] = {x,
                                y,
                                x + Trunc(rot.c * width),
                                y + Trunc(rot.s * width),
                                x + Trunc(-height * rot.s),
                                y + Trunc(rot.c * height),
                                x + Trunc(rot.c * width - height * rot.s),
                                y + Trunc(rot.s * width + rot.c * height)};
  OSLOGDBG(OS_LOG_INFO,
           "a_lFrameXoffset:%d a_lFrameYoffset:%d a_lFrameWidth:%d a_lFrameHeight:%d a_lFrameAngle:%d "
           "a_lPhysicalWidth:%d a_lPhysicalHeight:%d  (x,y):(%lld,%lld);(%lld,%lld);(%lld,%lld);(%lld,%lld)",
           a_iXOffset, a_iYOffset, a_iWidth, a_iHeight, a_iAngle, a_iPhysicalWidth, a_iPhysicalHeight, corners[0],
           corners[1], corners[2], corners[3], corners[4], corners[5], corners[6], corners[7]);
  // Even entries are x and odd ones y, so i / 2 is the corner's number in the log. A corner
  // exactly on the limit passes. At angle 0, an x offset of 100 and a width of 10200 reach 10300,
  // which fails against a physical width of 10200.
  for (int i = 0; i < 8; i++) {
    bool isX = i % 2 == 0;
    long long limit = isX ? a_iPhysicalWidth : a_iPhysicalHeight;
    if (corners[i] < 0 || corners[i] > limit) {
      OSLOGDBG(OS_LOG_INFO, "(%c%d < 0) || (%c%d > %s)", isX ? 'X' : 'Y', i / 2, isX ? 'X' : 'Y', i / 2,
               isX ? "a_lPhysicalWidth" : "a_lPhysicalHeight");
      return 0;
    }
  }
  return 1;
}

// An extent beyond the int range is no frame's: it reads as invalid (0).
int CDbFrame::GetMaxHeight(int a_iXOffset, int a_iYOffset, int a_iWidth, int a_iHeight, int a_iAngle) {
  // An unturned frame answers its height at once, before the validity tests, so those apply only
  // to turned frames.
  if (a_iAngle == 0) return a_iHeight;
  if (!PlainFrameValid(a_iXOffset, a_iYOffset, a_iWidth, a_iHeight, a_iAngle)) return 0;
  Rotation rot = RotationOf(a_iAngle);
  const long long y = a_iYOffset, width = a_iWidth, height = a_iHeight;
  // Starting from the offset corner means that corners turned above it do not count. A frame 100
  // wide and 50 high, turned by 900000, reaches 100 below its offset, so the extent is 100.
  long long bottom = y;
  for (long long corner :
       {y + Trunc(rot.s * width), y + Trunc(rot.c * height), y + Trunc(rot.c * height + rot.s * width)})
    if (corner > bottom) bottom = corner;
  const long long extent = bottom - y;
  if (extent > INT_MAX) {
    Note("frame extent out of range");
    return 0;
  }
  return (int)extent;
}

// The x offset plays no part: a preset says nothing of where the page lies
// across the feeder.
EDBID_SUPPORTEDSIZES CDbFrame::SupportedSizesFromCurrentFrame(int a_iXOffset, int a_iYOffset, int a_iWidth,
                                                              int a_iHeight) {
  OSLOGDBG(OS_LOG_INFO, "a_lFrameXoffset:%d a_lFrameYoffset:%d a_lFrameWidth:%d a_lFrameHeight:%d", a_iXOffset,
           a_iYOffset, a_iWidth, a_iHeight);
  // A preset starts at the top of the page, so a frame that is moved down matches none.
  if (a_iYOffset != 0) return kNone;
  std::lock_guard<std::mutex> lock(s_mutexTable);
  // Sizes must match exactly, and the lowest number wins when two rows hold the same size. Rows
  // with a zero side, such as unset user rows, are passed over.
  for (int preset = 2; preset <= kLastPreset; preset++) {
    const DbSupportedSize& row = s_dbsupportedsizes[preset];
    if (row.iWidth >= 1 && row.iHeight >= 1 && row.iWidth == a_iWidth && row.iHeight == a_iHeight) return preset;
  }
  return kNone;
}

// Gives one side of the frame for a preset. With no preset, the width and height passed in come
// back unchanged; for the x offset, the width passed in is the space in which the page is centred.
int CDbFrame::Cvt1200FromSupportedSizes(EDBID_SUPPORTEDSIZES a_iPreset, bool a_blCentre, int a_iWidth, int a_iHeight,
                                        EDBID a_edbidSide) {
  if (a_iPreset < kNone || a_iPreset > kLastPreset) {
    OSLOG(OS_LOG_ERROR, "bad a_edbidsupportedsizes...%d", a_iPreset);
    return 0;
  }
  // Works on a copy of the row, so the table's lock is not held during the conversion.
  DbSupportedSize row = GetSupportedSize(a_iPreset);
  switch (a_edbidSide) {
    case DB_ID_FRAMEHEIGHT:
      return a_iPreset == kNone ? a_iHeight : row.iHeight;
    case DB_ID_FRAMEWIDTH:
      return a_iPreset == kNone ? a_iWidth : row.iWidth;
    case DB_ID_FRAMEXOFFSET: {
      if (a_iPreset == kNone || !a_blCentre) return 0;
      // The centring offset, rounded toward zero to a multiple of 12.
      long long difference = (long long)a_iWidth - row.iWidth;
      // With 14500 available and a row 10200 wide, the difference 4300 halves to 2150, and 2150 /
      // 12 * 12 gives 2148.
      return (int)(difference / 2 / 12 * 12);
    }
    case DB_ID_FRAMEYOFFSET:
      return 0;
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized frame side...%d", (int)a_edbidSide);
      return 0;
  }
}

int CDbFrame::CvtLongFromEdbidXnativeResolution(EDBID_XNATIVERESOLUTION a_iResolution) {
  switch (a_iResolution) {
    case 1:
      return 200;
    case 2:
      return 300;
    case 3:
      return 600;
    default:
      // An unknown code answers 1 and not 0, so a division by the result stays defined.
      OSLOG(OS_LOG_ERROR, "Unrecognized xnativeresolution...%d", a_iResolution);
      return 1;
  }
}

// A later matching line overwrites an earlier one; a user row that no line
// sets keeps what it had.
void CDbFrame::LoadCustomSupportedSizes() {
  // Without a configuration the user rows stay as they are.
  if (!g_poscfg) return;
  const int kTags = 51;
  for (int n = 0; n <= 9; n++) {
    char name[8];
    snprintf(name, sizeof name, "USER%d", n);
    for (int tag = 0; tag < kTags; tag++) {
      const char* line = g_poscfg->Get(OS_CFGSECTION_SUPPORTEDSIZES, OS_CFGTAG_N0 + tag);
      // The first missing or empty entry ends the search for this name, so entries after a gap are
      // not read.
      if (!line || !line[0]) break;
      int width = 0, height = 0;
      // The name may stand anywhere in the line. A line that names the row but does not parse is
      // skipped and leaves the row alone. "USER3 inches 8 50 11 0" sets the fourth user row to
      // 10200 by 13200.
      if (!strstr(line, name) || !ParseUserSize(line, &width, &height)) continue;
      // Both sides are written under one lock, so a reader cannot see a new width with an old
      // height.
      std::lock_guard<std::mutex> lock(s_mutexTable);
      s_dbsupportedsizes[kFirstUser + n].iWidth = width;
      s_dbsupportedsizes[kFirstUser + n].iHeight = height;
    }
  }
}

DbSupportedSize CDbFrame::GetSupportedSize(int a_iPreset) {
  // A number outside the table answers an all-zero row, so callers need no separate check before
  // reading it.
  if (a_iPreset < 0 || a_iPreset >= kRows) return {0, 0, 0};
  // The row is returned by value, so the caller keeps a consistent copy while the table may
  // change. The mutex is not recursive, so this must not be called with it held.
  std::lock_guard<std::mutex> lock(s_mutexTable);
  return s_dbsupportedsizes[a_iPreset];
}
