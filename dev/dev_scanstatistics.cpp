// The statistics of delivered images.
#include "dev/dev_scanstatistics.h"

// Folds one delivered image into the running totals; the bytes are added before the rate and the
// average are worked out, since both divide the new total.
void DevStatisticsAdd(DevStatistics* a_pstatistics, long long a_i64Size, int a_iImage, int a_iRemaining,
                      long long a_i64Now) {
  DevStatistics& statistics = *a_pstatistics;
  statistics.u32ImagesThisScan++;
  statistics.i64TotalBytes += a_i64Size;
  statistics.iImageNumber = a_iImage;
  statistics.iImagesExpected = a_iRemaining;
  statistics.iElapsedSeconds = (int)(a_i64Now - statistics.i64StartTime);
  // Whole-number division: 900 bytes after 2 seconds give 450, after 0 seconds 900.
  statistics.i64BytesPerSecond =
      statistics.iElapsedSeconds ? statistics.i64TotalBytes / statistics.iElapsedSeconds : statistics.i64TotalBytes;
  // Zero means no size taken yet, so the first image sets it.
  if (statistics.i64Smallest == 0 || a_i64Size < statistics.i64Smallest) statistics.i64Smallest = a_i64Size;
  if (a_i64Size > statistics.i64Largest) statistics.i64Largest = a_i64Size;
  statistics.i64Average = a_iImage ? statistics.i64TotalBytes / a_iImage : statistics.i64TotalBytes;
}
