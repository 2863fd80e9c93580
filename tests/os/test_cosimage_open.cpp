// Opening image files: identification, the header readers, the report that
// describes the file, header and data bytes, and Save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_cosimage.h"
#include "os/os_cosimageimpl.h"
#include "tests/os/test_cosimage_support.h"

using cosimagetest::ImageTest;

namespace {

// Puts TIFF, JPEG, BMP, PDF/raster and raw files through an image object's Open, both whole and
// damaged, and compares the resulting fields, report text and bytes with known values. Inputs are
// assembled byte by byte, written by an image object first, or made with PIL. One helper runs Open
// and returns the report, after which the tests read the object's public fields for the
// description of that file. Order matters: GetHeaderData fails before a Create or Open, and Save
// fails again once Close has run. Failures are checked by result code and often also by the logged
// message.
class CosImageOpen : public ImageTest {
 protected:
  // Uses EXPECT because a function that returns a value cannot contain ASSERT, so the text comes
  // back even when the result code is wrong. The path is added to the message to tell several
  // calls in one test apart.
  std::string OpenReport(COsImageImpl& a_image, const std::string& a_file, EOSSTS a_expected = OS_STS_SUCCESS,
                         EOSIMAGEFILEFORMAT* a_pformat = nullptr) {
    // The preset text shows whether Open wrote a report at all: a caller that gets "untouched"
    // back knows the buffer was left alone.
    char report[2048] = "untouched";
    EXPECT_EQ(a_expected, a_image.Open(a_file.c_str(), report, sizeof report, a_pformat)) << a_file;
    return report;
  }
  // A JFIF stream with the given density units and value, and its start-of-
  // frame after a filler segment of the given length.
  static std::vector<uint8_t> Jfif(uint8_t a_units, unsigned a_density, unsigned a_filler, uint8_t a_sof = 0xC0) {
    // Twenty bytes: the start marker, then a segment whose length 16 counts itself but not its
    // marker. The units byte lands at offset 13 and the density, high byte first, at 14 and 15,
    // repeated for the vertical direction. A density of 300 becomes 1, 44.
    std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, a_units,
                              (uint8_t)(a_density >> 8), (uint8_t)a_density, (uint8_t)(a_density >> 8),
                              (uint8_t)a_density, 0, 0};
    // A comment segment pushes the start-of-frame back. Its length field includes its own two
    // bytes, so 100 bytes of filler are announced as 102; with zero filler the whole segment is
    // left out.
    if (a_filler) {
      j.insert(j.end(), {0xFF, 0xFE, (uint8_t)((a_filler + 2) >> 8), (uint8_t)(a_filler + 2)});
      j.insert(j.end(), a_filler, 0x20);
    }
    // The frame header stores the height, 31, before the width, 45, so a reader that swaps them is
    // caught. Length 17 is 8 fixed bytes plus 3 for each of the three components, and three
    // components are what make the image count as colour.
    j.insert(j.end(), {0xFF, a_sof, 0, 17, 8, 0, 31, 0, 45, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    j.insert(j.end(), {0xFF, 0xD9});
    return j;
  }
};

}  // namespace

TEST_F(CosImageOpen, TiffWrittenHereReadsBack) {
  // One byte per pixel, so the image size expected below is 2550 * 3300 = 8,415,000. The report
  // gives lengths in 1/1200 inch: at 300 dpi, 2550 pixels become 2550 * 1200 / 300 = 10200, and
  // 3300 become 13200.
  std::string report = RawInput("g.raw", "gray_8", 2550, 3300, Pattern(2550, 3300));
  COsImageImpl writer;
  ASSERT_EQ(OS_STS_SUCCESS, Write(writer, Path("g.tif"), report, OS_IMAGEFILEFORMAT_TIFF));
  COsImageImpl image;
  EOSIMAGEFILEFORMAT format = OS_IMAGEFILEFORMAT_UNKNOWN;
  std::string text = OpenReport(image, Path("g.tif"), OS_STS_SUCCESS, &format);
  EXPECT_EQ(OS_IMAGEFILEFORMAT_TIFF, format);
  EXPECT_EQ(198u, image.m_u32HeaderLength);
  EXPECT_EQ(8415000u, image.m_u32ImageSize);
  EXPECT_EQ(300u, image.m_u32Resolution);
  EXPECT_EQ(OS_IMAGECOMPRESSION_NONE, image.m_eosimagecompression);
  // The whole text is compared, tabs and line breaks included, so any change to the report's
  // layout fails here. The plain path appears without CDATA, unlike the name with markup below.
  EXPECT_EQ("\t<reportimage>\n\t\t<compressionmode>none</compressionmode>\n\t\t<imagefilename>" + Path("g.tif") +
                "</imagefilename>\n\t\t<imageformat>gray_8</imageformat>\n\t\t<imagewidth>10200</imagewidth>\n"
                "\t\t<imageheight>13200</imageheight>\n\t\t<imagesize>8415000</imagesize>\n"
                "\t\t<imageresolutionx>300_dpi</imageresolutionx>\n\t</reportimage>",
            text);
  // The report is one the writers take again, also for a name with markup.
  ASSERT_EQ(OS_STS_SUCCESS, image.ParseReportImage(text.c_str()));
  EXPECT_EQ(2550u, image.m_u32Width);
  testsupport::RunProgram({"cp", Path("g.tif"), Path("a<b&c.tif")}, nullptr);
  text = OpenReport(image, Path("a<b&c.tif"));
  // A bare < or & in the name would break the XML, so it has to be wrapped in CDATA. Parsing the
  // report again must then give the name back without the wrapper.
  EXPECT_NE(std::string::npos, text.find("<imagefilename><![CDATA[" + Path("a<b&c.tif") + "]]></imagefilename>"))
      << text;
  ASSERT_EQ(OS_STS_SUCCESS, image.ParseReportImage(text.c_str()));
  EXPECT_EQ(Path("a<b&c.tif"), image.m_szImageFile);

  // A group-4 page: bitonal, header 222.
  std::vector<uint8_t> g4 = {0x26, 0xA0, 0x00, 0x10, 0x01};
  WriteBytes(Path("p.g4"), g4);
  ASSERT_EQ(OS_STS_SUCCESS,
            Write(writer, Path("b.tif"), Report("group4", Path("p.g4"), "bw", 64, 8, 5, 200), OS_IMAGEFILEFORMAT_TIFF));
  OpenReport(image, Path("b.tif"));
  EXPECT_EQ(OS_IMAGEFORMAT_BITONAL, image.m_eosimageformat);
  EXPECT_EQ(OS_IMAGECOMPRESSION_GROUP4, image.m_eosimagecompression);
  EXPECT_EQ(222u, image.m_u32HeaderLength);
  EXPECT_EQ(200u, image.m_u32Resolution);
  // The buffer is larger than the five bytes of data on purpose: the call must succeed with a
  // short count instead of demanding an exact fit or reading past the image.
  std::vector<uint8_t> data(16);
  unsigned long got = 0;
  ASSERT_EQ(OS_STS_SUCCESS, image.GetImageData(data.data(), 0, data.size(), &got));
  EXPECT_EQ(5u, got);
  EXPECT_TRUE(std::equal(g4.begin(), g4.end(), data.begin()));
}

TEST_F(CosImageOpen, UnknownFilesAndRawData) {
  std::vector<uint8_t> bytes(1000, 7);
  // MM is the mark of a big-endian TIFF. Such a file is not identified in spite of its extension,
  // and the caller's format variable, preset to TIFF, must be overwritten with UNKNOWN.
  bytes[0] = 'M', bytes[1] = 'M';
  WriteBytes(Path("mm.tif"), bytes);
  COsImageImpl image;
  EOSIMAGEFILEFORMAT format = OS_IMAGEFILEFORMAT_TIFF;
  OpenReport(image, Path("mm.tif"), OS_STS_FAIL, &format);
  EXPECT_EQ(OS_IMAGEFILEFORMAT_UNKNOWN, format);
  EXPECT_TRUE(Logged("We can't auto-identify this image..."));
  // The format variable is also an input: with RAW in it the same file is accepted without
  // identification. All 1000 bytes then count as image data, there is no header, and no report is
  // written.
  format = OS_IMAGEFILEFORMAT_RAW;
  EXPECT_EQ("untouched", OpenReport(image, Path("mm.tif"), OS_STS_SUCCESS, &format));
  EXPECT_EQ(0u, image.m_u32HeaderLength);
  EXPECT_EQ(1000u, image.m_u32ImageSize);
  OpenReport(image, Path("missing.tif"), OS_STS_FAIL);
  EXPECT_TRUE(Logged("Unable to open file...<" + Path("missing.tif") + ">"));
  // Two bytes carry the little-endian mark but not even a complete TIFF header.
  WriteBytes(Path("tiny.tif"), {'I', 'I'});
  OpenReport(image, Path("tiny.tif"), OS_STS_FAIL);
  // A complete 8-byte TIFF header whose directory offset is 8, exactly the end of the file, so the
  // directory it points to is not there.
  WriteBytes(Path("short.tif"), {'I', 'I', 42, 0, 8, 0, 0, 0});
  OpenReport(image, Path("short.tif"), OS_STS_FAIL);
  EXPECT_TRUE(Logged("ParseTiffHeader failed..."));
  char report[8];
  // The three calls break one argument each: no file name, no report buffer, and a report buffer
  // of size zero.
  EXPECT_EQ(OS_STS_FAIL, image.Open(nullptr, report, sizeof report, nullptr));
  EXPECT_EQ(OS_STS_FAIL, image.Open(Path("mm.tif").c_str(), nullptr, 8, nullptr));
  EXPECT_EQ(OS_STS_FAIL, image.Open(Path("mm.tif").c_str(), report, 0, nullptr));
  EXPECT_TRUE(Logged("a_sizetReportImage is zero..."));
}

TEST_F(CosImageOpen, JfifDensityUnitsAndStartOfFrame) {
  struct Case {
    uint8_t units;
    unsigned density;
    unsigned resolution;
  } cases[] = {{1, 300, 300}, {2, 118, 299}, {0, 1, 1}};
  for (const Case& c : cases) {
    WriteBytes(Path("j.jpg"), Jfif(c.units, c.density, 100));
    COsImageImpl image;
    std::string text = OpenReport(image, Path("j.jpg"));
    EXPECT_EQ(c.resolution, image.m_u32Resolution) << (int)c.units;
    EXPECT_EQ(45u, image.m_u32Width);
    EXPECT_EQ(31u, image.m_u32Height);
    EXPECT_EQ(OS_IMAGEFORMAT_COLOR, image.m_eosimageformat);
    EXPECT_EQ(0u, image.m_u32HeaderLength);
    EXPECT_NE(std::string::npos, text.find("<compressionmode>jpeg</compressionmode>")) << text;
  }
  // A real stream from PIL, with its density in dots per centimetre.
  Python("import sys\nfrom PIL import Image\nim = Image.new('L', (20, 10))\n"
         "im.save(sys.argv[1], 'JPEG', dpi=(300, 300))\nd = bytearray(open(sys.argv[1], 'rb').read())\n"
         "d[13] = 2; d[14:16] = (118).to_bytes(2, 'big')\nopen(sys.argv[1], 'wb').write(d)\n",
         {Path("pil.jpg")});
  COsImageImpl pil;
  OpenReport(pil, Path("pil.jpg"));
  EXPECT_EQ(299u, pil.m_u32Resolution);
  EXPECT_EQ(OS_IMAGEFORMAT_GRAY, pil.m_eosimageformat);

  COsImageImpl image;
  // With 16400 bytes of filler the start-of-frame begins at offset 20 + 4 + 16400 = 16424, which
  // the reader's search does not reach, while 100 bytes of filler did no harm above.
  WriteBytes(Path("far.jpg"), Jfif(1, 300, 16400));
  OpenReport(image, Path("far.jpg"), OS_STS_FAIL);
  EXPECT_TRUE(Logged("failed to find SOF marker..."));
  // 0xC2 marks a progressive frame. It sits close to the start, so the refusal is due to the kind
  // of frame and not to the distance.
  WriteBytes(Path("prog.jpg"), Jfif(1, 300, 10, 0xC2));
  OpenReport(image, Path("prog.jpg"), OS_STS_FAIL);
  WriteBytes(Path("units.jpg"), Jfif(3, 300, 0));
  OpenReport(image, Path("units.jpg"), OS_STS_FAIL);
  EXPECT_TRUE(Logged("unrecognized units...3"));
  std::vector<uint8_t> cut = Jfif(1, 300, 0);
  // 25 bytes end just after the precision byte of the frame header, before height and width, so
  // the marker is found but the dimensions are missing.
  cut.resize(25);
  WriteBytes(Path("cut.jpg"), cut);
  OpenReport(image, Path("cut.jpg"), OS_STS_FAIL);
}

TEST_F(CosImageOpen, BitmapsWithAndWithoutFileHeader) {
  std::string report = RawInput("g.raw", "gray_8", 100, 100, Pattern(100, 100));
  COsImageImpl writer;
  ASSERT_EQ(OS_STS_SUCCESS, Write(writer, Path("g.dib"), report, OS_IMAGEFILEFORMAT_DIB));
  COsImageImpl image;
  OpenReport(image, Path("g.dib"), OS_STS_FAIL);  // without BM a file is not identified
  // Written and kept mapped, the DIB saves as a BMP with its file header.
  ASSERT_EQ(OS_STS_SUCCESS, Write(writer, Path("k.dib"), report, OS_IMAGEFILEFORMAT_DIB, OS_IMAGEMULTIPAGE_NONE, true));
  // A 40-byte info header plus a palette of 256 entries of 4 bytes gives 1064. Rows of 100 bytes
  // are already a multiple of four, so the data stays at 10000 bytes without padding.
  EXPECT_EQ(1064u, writer.m_u32HeaderLength);
  EXPECT_EQ(10000u, writer.m_u32ImageSize);
  ASSERT_EQ(OS_STS_SUCCESS, writer.Save(Path("saved.bmp").c_str()));
  std::vector<uint8_t> saved = ReadBytes(Path("saved.bmp"));
  // Save puts the 14-byte file header in front: 14 + 1064 + 10000 = 11078. The offset field at
  // byte 10 must count that header too, hence 1078.
  ASSERT_EQ(11078u, saved.size());
  EXPECT_EQ(1078u, Le32(saved, 10));
  Python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
         "assert im.size == (100, 100) and im.format == 'BMP'\n",
         {Path("saved.bmp")});
  ASSERT_EQ(OS_STS_SUCCESS, writer.Save(Path("saved.bmp").c_str())) << "an existing target is emptied first";
  EXPECT_EQ(11078u, ReadBytes(Path("saved.bmp")).size());

  // The header reader, on the DIB as such and on the saved BMP.
  writer.ReleaseRetainedView();
  // Open refuses a file without BM, so the DIB is mapped by hand into the retained view and the
  // header reader is called directly. The earlier view is released first, because this assignment
  // overwrites the pointer.
  writer.m_pvRetained = g_posmem->SharedAlloc(OS_SHAREDALLOC_OPEN, Path("k.dib").c_str(), 0, 0, 4096,
                                              OS_SHAREDLOCK_NONE, OS_IMAGE_INPUT_ACCESS, __FILE__, __LINE__);
  ASSERT_EQ(OS_STS_SUCCESS, writer.ParseBmpHeader());
  EXPECT_EQ(1064u, writer.m_u32HeaderLength);
  EXPECT_EQ(OS_IMAGEFORMAT_GRAY, writer.m_eosimageformat);
  EXPECT_EQ(300u, writer.m_u32Resolution);
  std::string text = OpenReport(image, Path("saved.bmp"));
  EXPECT_EQ(1078u, image.m_u32HeaderLength);
  EXPECT_EQ(300u, image.m_u32Resolution);
  EXPECT_NE(std::string::npos, text.find("<imageformat>gray_8</imageformat>")) << text;
  // A bitmap whose header promises more than the file holds.
  std::vector<uint8_t> lying = ReadBytes(Path("saved.bmp"));
  // Bytes 34 to 37 hold the image size, low byte first. The new value is 0x0FFFFF, or 1,048,575,
  // where the file holds 10000 bytes. Open still succeeds; only reads that run past the real end
  // fail, such as 4096 bytes from offset 9000.
  lying[34] = 0xFF, lying[35] = 0xFF, lying[36] = 0x0F;
  WriteBytes(Path("lying.bmp"), lying);
  OpenReport(image, Path("lying.bmp"));
  std::vector<uint8_t> buffer(4096);
  unsigned long got = 0;
  ASSERT_EQ(OS_STS_SUCCESS, image.GetImageData(buffer.data(), 0, buffer.size(), &got));
  EXPECT_EQ(OS_STS_FAIL, image.GetImageData(buffer.data(), 9000, buffer.size(), &got));
  EXPECT_EQ(OS_STS_FAIL, image.Save(Path("lying-copy.bmp").c_str()));
  EXPECT_FALSE(testsupport::FileExists(Path("lying-copy.bmp"))) << "a failed save leaves no partial file";
}

TEST_F(CosImageOpen, HeaderAndDataBytes) {
  std::vector<uint8_t> raw = Pattern(50, 20);
  std::string report = RawInput("g.raw", "gray_8", 50, 20, raw);
  COsImageImpl image;
  unsigned long got = 0;
  std::vector<uint8_t> buffer(2000);
  EXPECT_EQ(OS_STS_FAIL, image.GetHeaderData(buffer.data(), buffer.size(), &got));
  EXPECT_TRUE(Logged("must Create/Open before GetHeaderData..."));
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("g.tif"), report, OS_IMAGEFILEFORMAT_TIFF, OS_IMAGEMULTIPAGE_NONE, true));
  // A null buffer with size zero asks for the length only and succeeds. A real buffer that is too
  // small fails, but still reports the 198 bytes needed, so a caller can allocate and try again.
  EXPECT_EQ(OS_STS_SUCCESS, image.GetHeaderData(nullptr, 0, &got));
  EXPECT_EQ(198u, got);
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, image.GetHeaderData(buffer.data(), 100, &got));
  EXPECT_EQ(198u, got);
  ASSERT_EQ(OS_STS_SUCCESS, image.GetHeaderData(buffer.data(), buffer.size(), &got));
  std::vector<uint8_t> file = ReadBytes(Path("g.tif"));
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + 198, buffer.begin()));
  EXPECT_EQ(OS_STS_SUCCESS, image.GetImageData(nullptr, 0, 0, &got));
  EXPECT_EQ(1000u, got);
  // Only 10 of the 1000 bytes remain after offset 990, so a request for 100 is cut short and
  // counts as success. Offset 1001 lies beyond the end and is an error that reports the full size.
  ASSERT_EQ(OS_STS_SUCCESS, image.GetImageData(buffer.data(), 990, 100, &got));
  EXPECT_EQ(10u, got);
  EXPECT_TRUE(std::equal(raw.begin() + 990, raw.end(), buffer.begin()));
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, image.GetImageData(buffer.data(), 1001, 10, &got));
  EXPECT_TRUE(Logged("a_sizetOffset goes beyond end of image..."));
  EXPECT_EQ(1000u, got);
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, image.GetImageData(buffer.data(), 0, 0, &got));
  EXPECT_EQ(OS_STS_FAIL, image.GetImageData(buffer.data(), 0, 10, nullptr));
  // Save copies what was written.
  ASSERT_EQ(OS_STS_SUCCESS, image.Save(Path("copy.tif").c_str()));
  EXPECT_EQ(ReadBytes(Path("g.tif")), ReadBytes(Path("copy.tif")));
  image.Close(false, false, false);
  // Close has reset the format to 0, which is the number the message shows, so Save has nothing
  // left to write.
  EXPECT_EQ(OS_STS_FAIL, image.Save(Path("again.tif").c_str()));
  EXPECT_TRUE(Logged("Unsupported a_eosimagefileformat...0"));
}

TEST_F(CosImageOpen, PdfRasterHeaderAndMetadata) {
  std::string data(300, 'x');
  std::string pdf = "%PDF-1.4\r\n1 0 obj << /ColorSpace /DeviceGray /Length 300 >>\r\nstream\r\n" + data +
                    "\r\nendstream\r\nendobj\r\n<twaindirect:twaindirect><![CDATA["
                    "<s:compression>none</s:compression><n:resolution>200</n:resolution>"
                    "<n:pixelWidth>30</n:pixelWidth><n:pixelHeight>10</n:pixelHeight>"
                    "<s:pixelFormat>gray8</s:pixelFormat>]]></twaindirect:twaindirect>\r\n%%EOF\r\n";
  testsupport::WriteFileText(Path("p.pdf"), pdf);
  COsImageImpl image;
  EOSIMAGEFILEFORMAT format = OS_IMAGEFILEFORMAT_UNKNOWN;
  std::string text = OpenReport(image, Path("p.pdf"), OS_STS_SUCCESS, &format);
  EXPECT_EQ(OS_IMAGEFILEFORMAT_PDFRASTER, format);
  // The header length covers everything before the pixel data. The first match is the opening
  // keyword, since endstream comes later, and 8 is the length of the keyword with its line end.
  EXPECT_EQ(pdf.find("stream\r\n") + 8, image.m_u32HeaderLength);
  EXPECT_EQ(300u, image.m_u32ImageSize);
  EXPECT_EQ(30u, image.m_u32Width);
  EXPECT_EQ(200u, image.m_u32Resolution);
  EXPECT_NE(std::string::npos, text.find("<imageformat>gray_8</imageformat>")) << text;
  std::vector<uint8_t> buffer(400);
  unsigned long got = 0;
  ASSERT_EQ(OS_STS_SUCCESS, image.GetImageData(buffer.data(), 0, buffer.size(), &got));
  EXPECT_EQ(data, std::string(buffer.begin(), buffer.begin() + got));

  // The metadata the writer embeds (Base64 in twaindirect:metadata) is not
  // what this reader looks for.
  std::string encoded = pdf.substr(0, pdf.find("<twaindirect:twaindirect>")) +
                        "<twaindirect:metadata>PHg+</twaindirect:metadata>\r\n%%EOF\r\n";
  testsupport::WriteFileText(Path("e.pdf"), encoded);
  OpenReport(image, Path("e.pdf"), OS_STS_FAIL);
  EXPECT_TRUE(Logged("Grabbing the metadata failed..."));
  testsupport::WriteFileText(Path("n.pdf"), "%PDF-1.4\r\nnothing here\r\n");
  OpenReport(image, Path("n.pdf"), OS_STS_FAIL);
  EXPECT_TRUE(Logged("Couldn't find the stream..."));
  std::string odd = pdf;
  // The replacement has the same length, so every offset in the file stays valid and only the
  // pixel format value is wrong.
  odd.replace(odd.find(">gray8<"), 7, ">gray9<");
  testsupport::WriteFileText(Path("o.pdf"), odd);
  OpenReport(image, Path("o.pdf"), OS_STS_FAIL);
  EXPECT_TRUE(Logged("unrecognized pixelFormat: <gray9>"));
}
