// The statistics of the images a scan delivered, kept across scans until
// reset, and their update for one delivered image at a given time.
#ifndef DEV_SCANSTATISTICS_H
#define DEV_SCANSTATISTICS_H

const int DEV_STATISTICS_TEXT_SIZE = 512;

struct DevStatistics {
  int iImageNumber;
  unsigned int u32ImagesThisScan;
  int iImagesExpected;
  int iElapsedSeconds;
  long long i64StartTime;
  long long i64TotalBytes;
  long long i64BytesPerSecond;
  long long i64Smallest;
  long long i64Largest;
  long long i64Average;
  char szPageText[DEV_STATISTICS_TEXT_SIZE];
  char szSheetText[DEV_STATISTICS_TEXT_SIZE];
};

// One image of a_i64Size bytes, numbered a_iImage, delivered at the
// calendar second a_i64Now while a_iRemaining images are still expected:
// the counts, the sizes, the seconds since the start and the throughput
// (the total itself while no second has passed).  The texts are the
// caller's.
void DevStatisticsAdd(DevStatistics* a_pstatistics, long long a_i64Size, int a_iImage, int a_iRemaining,
                      long long a_i64Now);

#endif
