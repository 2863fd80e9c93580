// The image object's bitmap and JPEG writers, with decompression through a
// registered function or the osrunner library, checked with PIL.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosimage.h"
#include "os/os_cosimageimpl.h"
#include "tests/os/test_cosimage_support.h"

using cosimagetest::ImageTest;

namespace {

class CosImageBitmap : public ImageTest {
 protected:
  // The osrunner stand-in beside a library path of the test's own.
  void InstallOsrunner() {
#ifdef DRV_OSRUNNER_PATH
    Run({"mkdir", "-p", Path("lib")});
    // The copy is named osrunner.so whatever the built file is called, and it sits in the same
    // directory as the driver path configured below. libdrv.so itself is not created here; only
    // its directory matters to this setup.
    Run({"cp", DRV_OSRUNNER_PATH, Path("lib/osrunner.so")});
    SetConfig(OS_CFGTAG_DRIVERPATH, Path("lib/libdrv.so"));
#endif
  }
  bool HaveOsrunner() const {
#ifdef DRV_OSRUNNER_PATH
    return true;
#else
    return false;
#endif
  }
};
// The empty subclasses share ImageTest's setup but give their tests suite names of their own, so
// they can be selected separately with a test filter.
class CosImageJfif : public ImageTest {};
class CosImageThreads : public ImageTest {};

// PIL's view of a bitmap against raw rows (top row first), as 'L' or 'RGB'.
const char kBitmapPixels[] =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "assert im.format == 'BMP', im.format\n"
    "mode = sys.argv[3]\n"
    "raw = open(sys.argv[2], 'rb').read()\n"
    "want = Image.frombytes(mode, im.size, raw)\n"
    "got = im.convert('L' if mode == '1' else mode)\n"
    "want = want.convert('L' if mode == '1' else mode)\n"
    "assert got.tobytes() == want.tobytes(), 'pixels differ'\n"
    "print(im.size[0], im.size[1], im.info.get('dpi'))\n";

// What a decompression callback saw during its call, kept so the test can check it after Write has
// returned. The temporary output file is gone by then, so its permission bits have to be captured
// here.
struct Recorded {
  std::string input, output;
  unsigned size = 0, width = 0, height = 0;
  EOSIMAGECOMPRESSION compression = OS_IMAGECOMPRESSION_UNKNOWN;
  unsigned mode = 0;
  void* context = nullptr;
};
// The callbacks are plain functions, so they exchange data with the test through these two
// globals. Nothing resets them between tests: g_rows must be filled before Write, and g_recorded
// holds values from the latest callback.
Recorded g_recorded;
std::vector<uint8_t> g_rows;

// Stands in for a real decoder: it records its arguments, then delivers g_rows as the decompressed
// picture and reports their byte count through a_pu32Size. The compressed input is never opened,
// so its content can be arbitrary.
EOSSTS RecordingDecompress(void* a_pvContext, const char* a_szInput, unsigned int a_u32Size,
                           EOSIMAGECOMPRESSION a_eCompression, EOSIMAGEFORMAT, unsigned int a_u32Width,
                           unsigned int a_u32Height, const char* a_szOutput, unsigned int* a_pu32Size) {
  g_recorded.input = a_szInput;
  g_recorded.output = a_szOutput;
  g_recorded.size = a_u32Size;
  g_recorded.width = a_u32Width;
  g_recorded.height = a_u32Height;
  g_recorded.compression = a_eCompression;
  g_recorded.context = a_pvContext;
  struct stat st;
  // Taken before anything is written, so the mode is the one the caller gave the file. The mask
  // keeps the permission bits and drops the file type.
  if (stat(a_szOutput, &st) == 0) g_recorded.mode = st.st_mode & 07777;
  // "r+b" opens an existing file and never creates one, so the callback fails unless the caller
  // has already made the output file.
  FILE* f = fopen(a_szOutput, "r+b");
  if (!f) return OS_STS_FAIL;
  fwrite(g_rows.data(), 1, g_rows.size(), f);
  fclose(f);
  *a_pu32Size = (unsigned)g_rows.size();
  return OS_STS_SUCCESS;
}

// Records the output path, so the test can look for leftovers, and returns 7, a value distinct
// enough to show that the callback's own status reaches the caller of Write.
EOSSTS FailingDecompress(void*, const char*, unsigned int, EOSIMAGECOMPRESSION, EOSIMAGEFORMAT, unsigned int,
                         unsigned int, const char* a_szOutput, unsigned int*) {
  g_recorded.output = a_szOutput;
  return (EOSSTS)7;
}

}  // namespace

TEST_F(CosImageBitmap, BitonalWorkedExample) {
  // 1000 one-bit pixels fill 125 bytes, which pad to 128 in the bitmap. Two rows make 256 bytes,
  // and 14 (file header) + 40 (info header) + 8 (two palette entries) = 62 go before them, 318 in
  // all.
  std::vector<uint8_t> raw = Pattern(125, 2);
  std::string report = RawInput("bw.raw", "bw", 1000, 2, raw);
  COsImageImpl image;
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("bw.bmp"), report, OS_IMAGEFILEFORMAT_AUTO));
  std::vector<uint8_t> file = ReadBytes(Path("bw.bmp"));
  // Fatal on a mismatch, because the checks below index the vector at fixed offsets and would read
  // past the end of a shorter file.
  ASSERT_EQ(318u, file.size());
  EXPECT_EQ('B', file[0]);
  EXPECT_EQ(318u, Le32(file, 2));
  EXPECT_EQ(62u, Le32(file, 10));
  EXPECT_EQ(1000u, Le32(file, 18));
  EXPECT_EQ(2u, Le32(file, 22));
  EXPECT_EQ(1u, Le16(file, 28));
  EXPECT_EQ(256u, Le32(file, 34));
  // Resolution is stored in pixels per metre: 300 dpi / 0.0254 = 11811 after rounding.
  EXPECT_EQ(11811u, Le32(file, 38));
  EXPECT_EQ(11811u, Le32(file, 42));
  EXPECT_EQ(2u, Le32(file, 46));
  // The second palette entry is white, so a set bit shows as white.
  EXPECT_EQ(0xFFFFFFFFu, Le32(file, 58));
  // Rows exchanged (bottom-up), each padded with three zero bytes.
  EXPECT_TRUE(std::equal(raw.begin() + 125, raw.end(), file.begin() + 62));
  EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 125, file.begin() + 62 + 128));
  for (size_t pad : {62 + 125, 62 + 126, 62 + 127, 62 + 253, 62 + 254, 62 + 255}) EXPECT_EQ(0, file[pad]) << pad;
  EXPECT_EQ(62u, image.m_u32HeaderLength);
  EXPECT_EQ(256u, image.m_u32ImageSize);
  // The script rebuilds the picture from the unpadded raw file, so it checks row order, padding
  // and palette together through an independent reader. Its printed size is searched for below.
  std::string out = Python(kBitmapPixels, {Path("bw.bmp"), Path("bw.raw"), "1"});
  EXPECT_NE(std::string::npos, out.find("1000 2")) << out;

  // Formats 8 and 9 keep the device's order and have no file header.
  for (EOSIMAGEFILEFORMAT format : {OS_IMAGEFILEFORMAT_DIBDEVICEORDER, OS_IMAGEFILEFORMAT_RAWBMP}) {
    ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("bw.dib"), report, format));
    std::vector<uint8_t> dib = ReadBytes(Path("bw.dib"));
    // Without the 14-byte file header, 40 + 8 = 48 bytes come before the same 256 bytes of padded
    // rows.
    ASSERT_EQ(48u + 256, dib.size());
    EXPECT_EQ(40u, Le32(dib, 0));
    EXPECT_EQ(48u, image.m_u32HeaderLength);
    EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 125, dib.begin() + 48));
  }
}

TEST_F(CosImageBitmap, GreyAndColourRowsAndWidths) {
  std::vector<uint8_t> grey = Pattern(1001, 3);
  std::string report = RawInput("g.raw", "gray_8", 1001, 3, grey);
  COsImageImpl image;
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("g.bmp"), report, OS_IMAGEFILEFORMAT_BMP));
  std::vector<uint8_t> file = ReadBytes(Path("g.bmp"));
  // 1078 is 14 + 40 + 256 palette entries of 4 bytes. Each 1001-byte row is padded to 1004.
  ASSERT_EQ(1078u + 3 * 1004, file.size());
  EXPECT_EQ(1001u, Le32(file, 18));
  EXPECT_EQ(0x05050505u, Le32(file, 54 + 5 * 4)) << "grey palette entries hold their index four times";
  Python(kBitmapPixels, {Path("g.bmp"), Path("g.raw"), "L"});
  // With this setting the header states the padded width, 1004 instead of 1001. A new image object
  // is used for the write that follows the configuration change.
  SetConfig(OS_CFGTAG_FORCE_BITMAPWIDTH, "2");
  COsImage wide;
  ASSERT_EQ(OS_STS_SUCCESS, Write(wide, Path("w.bmp"), report, OS_IMAGEFILEFORMAT_BMP));
  EXPECT_EQ(1004u, Le32(ReadBytes(Path("w.bmp")), 18));

  // Colour samples change to blue, green, red; one row needs no reordering.
  std::string colour = RawInput("c.raw", "rgb_24", 2, 1, {10, 20, 30, 40, 50, 60});
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("c.bmp"), colour, OS_IMAGEFILEFORMAT_BMP));
  std::vector<uint8_t> c = ReadBytes(Path("c.bmp"));
  // Two pixels take 6 bytes, so the row gets 2 zero bytes to reach a multiple of four.
  ASSERT_EQ(54u + 8, c.size());
  EXPECT_EQ((std::vector<uint8_t>{30, 20, 10, 60, 50, 40, 0, 0}), std::vector<uint8_t>(c.begin() + 54, c.end()));
  // 37 pixels take 111 bytes, one short of a multiple of four, so five rows exercise padding, row
  // reversal and the colour swap at once.
  std::vector<uint8_t> rgb = Pattern(3 * 37, 5);
  std::string big = RawInput("rgb.raw", "rgb_24", 37, 5, rgb);
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("rgb.bmp"), big, OS_IMAGEFILEFORMAT_BMP));
  Python(kBitmapPixels, {Path("rgb.bmp"), Path("rgb.raw"), "RGB"});
}

TEST_F(CosImageBitmap, RowsAlreadyPaddedByTheDeviceStayRows) {
  // 1,001-pixel grey rows delivered with 1,004 bytes each.
  std::vector<uint8_t> padded(1004 * 4, 0), packed;
  for (unsigned y = 0; y < 4; ++y)
    for (unsigned x = 0; x < 1001; ++x) {
      padded[y * 1004 + x] = (uint8_t)(x + 3 * y);
      packed.push_back((uint8_t)(x + 3 * y));
    }
  WriteBytes(Path("packed.raw"), packed);
  std::string report = RawInput("pad.raw", "gray_8", 1001, 4, padded);
  COsImage image;
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("pad.bmp"), report, OS_IMAGEFILEFORMAT_BMP));
  Python(kBitmapPixels, {Path("pad.bmp"), Path("packed.raw"), "L"});
}

TEST_F(CosImageBitmap, RegisteredDecompressionWritesThroughAPrivateFile) {
  // 96 one-bit pixels are 12 bytes, already a multiple of four, so the rows reach the bitmap
  // without padding and can be compared as one block.
  g_rows = Pattern(12, 4);
  WriteBytes(Path("in.g4"), {1, 2, 3});
  std::string report = Report("group4", Path("in.g4"), "bw", 96, 4, 3, 300);
  COsImageImpl image;
  int context = 0;
  image.RegisterDecompressionFunction(&context, RecordingDecompress);
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("d.bmp"), report, OS_IMAGEFILEFORMAT_BMPDEVICEORDER));
  EXPECT_EQ(Path("in.g4"), g_recorded.input);
  EXPECT_EQ(3u, g_recorded.size);
  EXPECT_EQ(96u, g_recorded.width);
  EXPECT_EQ(OS_IMAGECOMPRESSION_GROUP4, g_recorded.compression);
  EXPECT_EQ(&context, g_recorded.context);
  EXPECT_EQ(0u, g_recorded.output.find(m_logDir + "/osi")) << g_recorded.output;
  EXPECT_EQ(0600u, g_recorded.mode);
  EXPECT_FALSE(testsupport::FileExists(g_recorded.output)) << "the decompressed rows are removed";
  std::vector<uint8_t> file = ReadBytes(Path("d.bmp"));
  ASSERT_EQ(62u + 4 * 12, file.size());
  // The device-order format keeps the top row first, so the callback's rows appear unchanged after
  // the 62-byte header.
  EXPECT_TRUE(std::equal(g_rows.begin(), g_rows.end(), file.begin() + 62));
  // The member describes the picture as written, not the group-4 input named in the report.
  EXPECT_EQ(OS_IMAGECOMPRESSION_NONE, image.m_eosimagecompression);

  image.RegisterDecompressionFunction(nullptr, FailingDecompress);
  EXPECT_EQ((EOSSTS)7, Write(image, Path("f.bmp"), report, OS_IMAGEFILEFORMAT_BMP));
  EXPECT_TRUE(Logged("decompression function failed..."));
  // FailingDecompress has replaced the recorded path, so this checks the file of the failed run:
  // the temporary is removed on errors too.
  EXPECT_FALSE(testsupport::FileExists(g_recorded.output));
}

TEST_F(CosImageBitmap, WithoutOsrunnerNoDecompression) {
  // The directory is never created, so no osrunner library can be found beside this driver path.
  SetConfig(OS_CFGTAG_DRIVERPATH, Path("nolib/libdrv.so"));
  WriteBytes(Path("in.g4"), {1, 2, 3});
  std::string report = Report("group4", Path("in.g4"), "bw", 96, 4, 3, 300);
  COsImageImpl image;
  EXPECT_EQ(OS_STS_FAIL, Write(image, Path("n.bmp"), report, OS_IMAGEFILEFORMAT_BMP));
  EXPECT_TRUE(Logged("no compression function registered..."));
  EXPECT_TRUE(image.m_blCallbackLookup);
  // The flag is already set when this second write starts on the same object; the missing library
  // must still give a plain failure.
  EXPECT_EQ(OS_STS_FAIL, Write(image, Path("n.bmp"), report, OS_IMAGEFILEFORMAT_BMP));
}

TEST_F(CosImageBitmap, OsrunnerDecodesGroup4AndJpeg) {
  if (!HaveOsrunner()) GTEST_SKIP() << "the osrunner stand-in was not built (libtiff or libjpeg missing)";
  InstallOsrunner();
  // A group-4 page made by PIL from a picture, and the picture's rows.
  Python("import sys\nfrom PIL import Image, ImageDraw\n"
         "im = Image.new('1', (70, 20), 1); d = ImageDraw.Draw(im)\n"
         "d.rectangle((5, 3, 40, 12), fill=0); d.line((0, 19, 69, 0), fill=0)\n"
         "im.save(sys.argv[1], compression='group4', tiffinfo={278: 20})\n"
         "t = Image.open(sys.argv[1])\n"
         "o, n = t.tag_v2[273][0], t.tag_v2[279][0]\n"
         "open(sys.argv[2], 'wb').write(open(sys.argv[1], 'rb').read()[o:o + n])\n"
         "im.save(sys.argv[3])\n",
         {Path("src.tif"), Path("page.g4"), Path("src.png")});
  // Tag 278 (rows per strip) was set to 20, the full height, so the picture is a single strip and
  // the first offset and byte count cover the whole page.
  std::vector<uint8_t> g4 = ReadBytes(Path("page.g4"));
  ASSERT_FALSE(g4.empty());
  std::string report = Report("group4", Path("page.g4"), "bw", 70, 20, (unsigned)g4.size(), 300);
  COsImage image;
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("g4.bmp"), report, OS_IMAGEFILEFORMAT_BMP));
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("g4.tif"), report, OS_IMAGEFILEFORMAT_TIFF));
  // The bitmap and our group-4 TIFF show the same picture to PIL.
  Python("import sys\nfrom PIL import Image\n"
         "a = Image.open(sys.argv[1]).convert('L'); b = Image.open(sys.argv[2]).convert('L')\n"
         "assert a.size == b.size == (70, 20), (a.size, b.size)\n"
         "assert a.tobytes() == b.tobytes(), 'pictures differ'\n",
         {Path("g4.bmp"), Path("g4.tif")});

  // JPEG, grey and colour, decoded as PIL decodes them.
  for (const char* mode : {"L", "RGB"}) {
    std::string jpg = Path(std::string("j") + mode + ".jpg"), bmp = Path(std::string("j") + mode + ".bmp");
    Python("import sys\nfrom PIL import Image\n"
           "im = Image.new(sys.argv[2], (33, 17))\n"
           "im.putdata([((x * 7 + y * 3) % 256 if sys.argv[2] == 'L' else (x * 7 % 256, y * 15 % 256, 128))"
           " for y in range(17) for x in range(33)])\n"
           "im.save(sys.argv[1], 'JPEG', quality=95)\n",
           {jpg, mode});
    std::vector<uint8_t> jpeg = ReadBytes(jpg);
    std::string jreport =
        Report("jpeg", jpg, mode[0] == 'L' ? "gray_8" : "rgb_24", 33, 17, (unsigned)jpeg.size(), 300);
    ASSERT_EQ(OS_STS_SUCCESS, Write(image, bmp, jreport, OS_IMAGEFILEFORMAT_BMP)) << mode;
    // Lossy decoding may round differently between decoders, so samples may differ by up to 2. A
    // grey image yields one (min, max) pair, which the script wraps in a list to treat it like the
    // three colour bands.
    Python("import sys\nfrom PIL import Image, ImageChops\n"
           "a = Image.open(sys.argv[1]).convert(sys.argv[3]); b = Image.open(sys.argv[2]).convert(sys.argv[3])\n"
           "assert a.size == b.size, (a.size, b.size)\n"
           "d = ImageChops.difference(a, b).getextrema()\n"
           "ext = d if sys.argv[3] == 'RGB' else [d]\n"
           "assert max(e[1] for e in ext) <= 2, ext\n",
           {bmp, jpg, mode});
  }
}

TEST_F(CosImageJfif, CopiedByteForByteAndReadBack) {
  Python("import sys\nfrom PIL import Image\n"
         "Image.new('RGB', (45, 31), (9, 99, 199)).save(sys.argv[1], 'JPEG', dpi=(300, 300))\n",
         {Path("in.jpg")});
  std::vector<uint8_t> jpeg = ReadBytes(Path("in.jpg"));
  // The report's geometry is not what the stream says: the stream wins.
  std::string report = Report("jpeg", Path("in.jpg"), "rgb_24", 100, 100, (unsigned)jpeg.size(), 200);
  COsImageImpl image;
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("out"), report, OS_IMAGEFILEFORMAT_AUTO, OS_IMAGEMULTIPAGE_NONE, true));
  // The target was given as "out"; the automatic format chose JPEG and the name gained its
  // extension.
  EXPECT_EQ(jpeg, ReadBytes(Path("out.jpg")));
  EXPECT_EQ(0u, image.m_u32HeaderLength);
  EXPECT_EQ(OS_IMAGECOMPRESSION_JPEG, image.m_eosimagecompression);
  EXPECT_EQ(OS_IMAGEFORMAT_COLOR, image.m_eosimageformat);
  EXPECT_EQ(45u, image.m_u32Width);
  EXPECT_EQ(31u, image.m_u32Height);
  EXPECT_EQ(300u, image.m_u32Resolution);
  EXPECT_TRUE(image.m_blOutputRetained);
  // Save works from the retained output, so it has to come before the next Write, which leaves
  // nothing retained.
  ASSERT_EQ(OS_STS_SUCCESS, image.Save(Path("saved.jpg").c_str()));
  EXPECT_EQ(jpeg, ReadBytes(Path("saved.jpg")));
  // Through a file: the same bytes, nothing read back.
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("file.jpg"), report, OS_IMAGEFILEFORMAT_JFIF, OS_IMAGEMULTIPAGE_NONE,
                                  false, true));
  EXPECT_EQ(jpeg, ReadBytes(Path("file.jpg")));
  EXPECT_FALSE(image.m_blOutputRetained);
  Python("import sys\nfrom PIL import Image\nassert Image.open(sys.argv[1]).size == (45, 31)\n", {Path("file.jpg")});
}

TEST_F(CosImageThreads, TwoWritersKeepTheLogLevel) {
  // Each writer works quietly on its own; neither touches the process-wide
  // level that the other thread's lines depend on.
  m_log->SetDebugLevel(1);
  // Both inputs are packed rows: 64 * 3 = 192 bytes for colour, and 300 bits rounded up to 38
  // bytes for bitonal.
  std::string a = RawInput("a.raw", "rgb_24", 64, 40, Pattern(192, 40));
  std::string b = RawInput("b.raw", "bw", 300, 40, Pattern(38, 40));
  std::atomic<int> failures{0};
  // Each thread has its own image object, report and output name. Failures go to an atomic counter
  // that both threads share, and it is checked on the main thread after the joins.
  auto writer = [&](const std::string& a_report, const std::string& a_name) {
    COsImage image;
    for (int i = 0; i < 20; ++i)
      if (Write(image, Path(a_name), a_report, OS_IMAGEFILEFORMAT_BMP) != OS_STS_SUCCESS) ++failures;
  };
  std::thread first(writer, a, "a.bmp"), second(writer, b, "b.bmp");
  first.join();
  second.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(1, m_log->GetDebugLevel());
  Python(kBitmapPixels, {Path("b.bmp"), Path("b.raw"), "1"});
}

TEST_F(CosImageBitmap, RowsOfLargeImagesAreReachedOneViewEachQuietly) {
  // Images of 128 MiB or more reach each row through its own view; those
  // remaps stay out of the log without the log level being touched.
  WriteBytes(Path("rows.bin"), std::vector<uint8_t>(10 + 4 * 4096, 0));
  // The first view covers only 2048 bytes, while row 3 starts at 10 + 12288 = 12298. The accesses
  // below therefore cannot be served from it and need a remap.
  void* view = g_posmem->SharedAlloc(OS_SHAREDALLOC_OPEN, Path("rows.bin").c_str(), 0, 0, 2048, OS_SHAREDLOCK_NONE,
                                     0, __FILE__, __LINE__);
  ASSERT_NE(nullptr, view);
  OsImageRowView rows = {view, 10, true};
  std::vector<uint8_t> row(4096, 0xAB), back(4096, 0);
  const std::string before = LogText();
  // The last argument selects the direction: true copies the buffer into the mapped row, false
  // copies the row out into the buffer.
  ASSERT_EQ(OS_STS_SUCCESS, COsImageImpl::RowAccess(rows, 3 * 4096, row.data(), row.size(), true));
  ASSERT_EQ(OS_STS_SUCCESS, COsImageImpl::RowAccess(rows, 3 * 4096, back.data(), back.size(), false));
  EXPECT_EQ(row, back);
  // The search starts where the log ended before the two accesses, so earlier remap lines do not
  // count.
  EXPECT_EQ(std::string::npos, LogText().find("mem>>> remap:", before.size()));
  EXPECT_EQ(1, m_log->GetDebugLevel());
  // Freed through rows.pvView, the field that holds the current view, rather than the pointer
  // first returned. The file is read only afterwards.
  g_posmem->Free(rows.pvView, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  std::vector<uint8_t> file = ReadBytes(Path("rows.bin"));
  EXPECT_TRUE(std::equal(row.begin(), row.end(), file.begin() + 10 + 3 * 4096));
}
