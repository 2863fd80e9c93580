// The image object's report parsing, its choice of format and its TIFF
// writers, checked with libtiff's tools and PIL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_cosimage.h"
#include "os/os_cosimageimpl.h"
#include "tests/os/test_cosimage_support.h"

using cosimagetest::ImageTest;

namespace {

// Drives the image object from an XML report plus a raw data file to a finished image file, and
// compares that file byte by byte and through outside readers. The report tests call the parser
// directly and look at the fields it fills; the TIFF tests go through Write, then check offsets,
// sizes and tags. The expected offsets follow from the layout, in which the header and directory
// come first and the strip is copied behind them unchanged. Multi-page and kept outputs depend on
// the order of calls: first page, later pages, then Close where the output is kept.
class CosImageReport : public ImageTest {};
class CosImageTiff : public ImageTest {};

// Checks that PIL reads the file's first (or given) page as the raw rows.
const char kSamePixels[] =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1]); im.seek(int(sys.argv[4]))\n"
    "raw = open(sys.argv[2], 'rb').read()\n"
    "mode = sys.argv[3]\n"
    "if mode == '1':\n"
    "    want = Image.frombytes('1', im.size, raw)\n"
    "else:\n"
    "    want = Image.frombytes(mode, im.size, raw)\n"
    "assert im.mode == want.mode, (im.mode, want.mode)\n"
    "assert im.tobytes() == want.tobytes(), 'pixels differ'\n"
    "print(im.size[0], im.size[1], im.info.get('dpi'))\n";

}  // namespace

TEST_F(CosImageReport, ValuesAndTheirConversions) {
  COsImageImpl image;
  char value[32];
  // The CDATA wrapper is stripped, so the markup character inside it arrives as plain text.
  EXPECT_EQ(OS_STS_SUCCESS, COsImageImpl::GetXmlValue("<a><![CDATA[x<y]]></a>", "a", value, sizeof value));
  EXPECT_STREQ("x<y", value);
  EXPECT_EQ(OS_STS_SUCCESS, COsImageImpl::GetXmlValue("<a></a>", "a", value, sizeof value));
  EXPECT_STREQ("", value);
  // Forty characters against a buffer of 32: the call still reports success, so a caller can tell
  // an overlong value from an empty one by neither status nor content.
  EXPECT_EQ(OS_STS_SUCCESS, COsImageImpl::GetXmlValue(("<a>" + std::string(40, 'x') + "</a>").c_str(), "a", value,
                                                      sizeof value));
  EXPECT_STREQ("", value) << "a value that does not fit is not copied";
  // The opening tag is there but its closing tag is not, which counts as the element not being
  // found.
  EXPECT_EQ(OS_STS_FAIL, COsImageImpl::GetXmlValue("<a>1</b>", "a", value, sizeof value));
  EXPECT_TRUE(Logged("id not found...<a>"));

  // One report per row, and the enum values its two words must turn into. The words are matched by
  // how they begin: "jpegx" still counts as JPEG, while "groupfour" does not begin with "group4"
  // and "rgb" is too short for "rgb_24".
  struct Case {
    const char* compression;
    const char* format;
    EOSIMAGECOMPRESSION eCompression;
    EOSIMAGEFORMAT eFormat;
  } cases[] = {{"none", "gray_8", OS_IMAGECOMPRESSION_NONE, OS_IMAGEFORMAT_GRAY},
               {"group4", "bw", OS_IMAGECOMPRESSION_GROUP4, OS_IMAGEFORMAT_BITONAL},
               {"jpegx", "rgb_24", OS_IMAGECOMPRESSION_JPEG, OS_IMAGEFORMAT_COLOR},
               {"groupfour", "rgb_24", OS_IMAGECOMPRESSION_UNKNOWN, OS_IMAGEFORMAT_COLOR},
               {"jpeg", "rgb", OS_IMAGECOMPRESSION_JPEG, OS_IMAGEFORMAT_UNKNOWN}};
  for (const Case& c : cases) {
    std::string report = Report(c.compression, "/x/in.raw", c.format, 2550, 100, 765000, 300);
    // Parsing succeeds even when a word is unknown; the field is set to UNKNOWN, and it is Create
    // that refuses later.
    ASSERT_EQ(OS_STS_SUCCESS, image.ParseReportImage(report.c_str())) << c.compression;
    EXPECT_EQ(c.eCompression, image.m_eosimagecompression) << c.compression;
    EXPECT_EQ(c.eFormat, image.m_eosimageformat) << c.format;
    EXPECT_EQ(2550u, image.m_u32Width);
    EXPECT_EQ(100u, image.m_u32Height);
    EXPECT_EQ(300u, image.m_u32Resolution);
    EXPECT_STREQ("/x/in.raw", image.m_szImageFile);
  }
  // An unknown compression leaves every writer refusing the report.
  std::string report = Report("groupfour", Path("in.raw"), "gray_8", 10, 10, 100, 300);
  EXPECT_EQ(OS_STS_FAIL, image.Create(Path("o.tif").c_str(), report.c_str(), false, false, OS_IMAGEFILEFORMAT_TIFF,
                                      OS_IMAGEMULTIPAGE_NONE, false, false, 0, nullptr, nullptr, nullptr, false));
  EXPECT_TRUE(Logged("Parse data has a problem, something is missing from <reportimage>..."));
  // The refusal must come before an output file is made.
  EXPECT_FALSE(testsupport::FileExists(Path("o.tif")));
}

TEST_F(CosImageReport, MissingElementsAndTheSizeCheck) {
  COsImageImpl image;
  std::string full = Report("none", "/x/in.raw", "gray_8", 2550, 100, 255000, 300);
  const char* names[] = {"compressionmode", "imagefilename", "imageformat", "imagewidth",
                         "imageheight",     "imagesize",     "imageresolutionx"};
  for (const char* name : names) {
    std::string cut = full;
    // Turns "<imagewidth>" into "<ximagewidth>", for example, so that a single element can no
    // longer be found while the rest of the report stays intact.
    cut.replace(cut.find(std::string("<") + name + ">"), 1, "<x");
    EXPECT_EQ(OS_STS_FAIL, image.ParseReportImage(cut.c_str())) << name;
    EXPECT_TRUE(Logged(std::string("Get ") + name + " failed...")) << name;
  }
  ASSERT_EQ(OS_STS_SUCCESS, image.ParseReportImage(full.c_str()));
  // Has to be checked before the odd report is parsed, as that one puts this very line into the
  // log.
  EXPECT_FALSE(Logged("Error in report image..."));
  // The sizes should agree as 2550 × 100 = 255000; this report claims 200 bytes more.
  std::string odd = Report("none", "/x/in.raw", "gray_8", 2550, 100, 255200, 300);
  EXPECT_EQ(OS_STS_SUCCESS, image.ParseReportImage(odd.c_str())) << "the check only logs";
  EXPECT_TRUE(Logged("Error in report image..."));
  // The optional profile name, and a height of 0 pixels that has no rows to check.
  std::string withIcc = Report("none", "/x/in.raw", "gray_8", 2550, 0, 10, 300,
                               "<iccprofilefilename>/x/p.icc</iccprofilefilename>");
  ASSERT_EQ(OS_STS_SUCCESS, image.ParseReportImage(withIcc.c_str()));
  EXPECT_STREQ("/x/p.icc", image.m_szIccProfile);
}

TEST_F(CosImageTiff, GreyA4PageAsTheWorkedExample) {
  const unsigned w = 2550, h = 3300;
  std::vector<uint8_t> raw = Pattern(w, h);
  std::string report = RawInput("grey.raw", "gray_8", w, h, raw);
  COsImageImpl image;
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("grey.tif"), report, OS_IMAGEFILEFORMAT_TIFF));
  std::vector<uint8_t> file = ReadBytes(Path("grey.tif"));
  // The sum of a 198-byte header and 2550 × 3300 = 8415000 bytes of pixels, one byte each.
  ASSERT_EQ(8415198u, file.size());
  EXPECT_EQ(198u, image.m_u32HeaderLength);
  // The pixels follow the header directly and in the order of the input, which the StripOffsets
  // and StripByteCounts values below must agree with.
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), file.begin() + 198));
  std::string dump = Run({"tiffdump", Path("grey.tif")});
  for (const char* tag : {"ImageWidth (256) LONG (4) 1<2550>", "ImageLength (257) LONG (4) 1<3300>",
                          "Compression (259) SHORT (3) 1<1>", "StripOffsets (273) LONG (4) 1<198>",
                          "RowsPerStrip (278) LONG (4) 1<3300>", "StripByteCounts (279) LONG (4) 1<8415000>",
                          "XResolution (282) RATIONAL (5) 1<300>", "YResolution (283) RATIONAL (5) 1<300>"})
    EXPECT_NE(std::string::npos, dump.find(tag)) << tag << "\n" << dump;
  // An independent reader must also arrive at the same pixels; "L" is PIL's mode for 8-bit grey,
  // and "0" selects the first page.
  Python(kSamePixels, {Path("grey.tif"), Path("grey.raw"), "L", "0"});
}

TEST_F(CosImageTiff, EachLayoutReadsBackWithItsPixels) {
  // The width of 301 is chosen so that the bitonal row does not end on a byte: 301 bits need 38
  // bytes, with 3 bits of padding. A colour row takes 301 × 3 = 903 bytes.
  struct Case {
    const char* format;
    const char* mode;
    unsigned width, height, row;
    // Where the strip begins; it differs between the layouts because their headers differ in
    // length.
    unsigned dataAt;
    const char* photometric;
  } cases[] = {{"gray_8", "L", 301, 7, 301, 198, "min-is-black"},
               {"rgb_24", "RGB", 301, 7, 903, 204, "RGB color"},
               {"bw", "1", 301, 7, 38, 222, "min-is-black"}};
  for (const Case& c : cases) {
    std::string raw = std::string(c.format) + ".raw", out = std::string(c.format) + ".tif";
    std::string report = RawInput(raw, c.format, c.width, c.height, Pattern(c.row, c.height));
    COsImage image;
    ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path(out), report, OS_IMAGEFILEFORMAT_TIFF)) << c.format;
    std::string info = Run({"tiffinfo", Path(out)});
    EXPECT_NE(std::string::npos, info.find("Image Width: 301 Image Length: 7")) << info;
    EXPECT_NE(std::string::npos, info.find(c.photometric)) << info;
    EXPECT_NE(std::string::npos, info.find("Resolution: 300, 300 pixels/inch")) << info;
    // Nothing may follow the strip. For grey this is 198 + 301 × 7 = 2305 bytes, for bitonal 222 +
    // 38 × 7 = 488.
    EXPECT_EQ(c.dataAt + (size_t)c.row * c.height, ReadBytes(Path(out)).size());
    Python(kSamePixels, {Path(out), Path(raw), c.mode, "0"});
  }
}

TEST_F(CosImageTiff, Group4AndJpegStripsAreCopiedUnchanged) {
  // A group-4 strip made by libtiff.  Group 4 codes white as 0, so the
  // source is our bitonal page inverted and marked white-is-zero.
  std::vector<uint8_t> raw = Pattern(8, 16), inverted = raw;
  for (uint8_t& b : inverted) b = (uint8_t)~b;
  std::string report = RawInput("bw.raw", "bw", 64, 16, raw);
  std::string invReport = RawInput("inv.raw", "bw", 64, 16, inverted);
  COsImage plain;
  ASSERT_EQ(OS_STS_SUCCESS, Write(plain, Path("bw.tif"), report, OS_IMAGEFILEFORMAT_TIFF));
  ASSERT_EQ(OS_STS_SUCCESS, Write(plain, Path("inv.tif"), invReport, OS_IMAGEFILEFORMAT_TIFF));
  std::vector<uint8_t> inv = ReadBytes(Path("inv.tif"));
  // The seventh directory entry starts at byte 82: 8 for the file header, 2 for the entry count
  // and six entries of 12. The assertion guards the patch below against a changed order of tags.
  ASSERT_EQ(262u, Le16(inv, 8 + 2 + 6 * 12));
  // An entry's value lies 8 bytes into it, here at byte 90. The file is little-endian, so clearing
  // the low byte is enough.
  inv[8 + 2 + 6 * 12 + 8] = 0;  // PhotometricInterpretation: white is zero
  WriteBytes(Path("inv.tif"), inv);
  // With 16 rows per strip the whole picture lands in one strip, which lets the script below take
  // the first offset and length as the complete data.
  Run({"tiffcp", "-c", "g4", "-r", "16", Path("inv.tif"), Path("bwg4.tif")});
  Python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
         "o, n = im.tag_v2[273][0], im.tag_v2[279][0]\n"
         "d = open(sys.argv[1], 'rb').read()[o:o + n]\nopen(sys.argv[2], 'wb').write(d)\n",
         {Path("bwg4.tif"), Path("g4.raw")});
  std::vector<uint8_t> g4 = ReadBytes(Path("g4.raw"));
  ASSERT_FALSE(g4.empty());
  COsImageImpl image;
  std::string g4report = Report("group4", Path("g4.raw"), "bw", 64, 16, (unsigned)g4.size(), 300);
  // The extracted strip now serves as an input that is already compressed, so the writer has to
  // wrap it without touching a byte.
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("g4.tif"), g4report, OS_IMAGEFILEFORMAT_TIFF));
  std::vector<uint8_t> file = ReadBytes(Path("g4.tif"));
  ASSERT_EQ(222 + g4.size(), file.size());
  EXPECT_TRUE(std::equal(g4.begin(), g4.end(), file.begin() + 222));
  std::string dump = Run({"tiffdump", Path("g4.tif")});
  EXPECT_NE(std::string::npos, dump.find("Compression (259) SHORT (3) 1<4>")) << dump;
  EXPECT_NE(std::string::npos, dump.find("Photometric (262) SHORT (3) 1<0>")) << dump;
  EXPECT_NE(std::string::npos, dump.find("Group4Options (293) LONG (4) 1<0>")) << dump;
  // Tag 292 holds the Group 3 options in TIFF and has no place in a Group 4 page.
  EXPECT_EQ(std::string::npos, dump.find("(292)")) << dump;
  // libtiff decodes our group-4 page to the picture the uncompressed one shows.
  Python("import sys\nfrom PIL import Image\na = Image.open(sys.argv[1]); b = Image.open(sys.argv[2])\n"
         "assert a.convert('L').tobytes() == b.convert('L').tobytes()\n",
         {Path("g4.tif"), Path("bw.tif")});

  // JPEG strips: the template by ForceTiffVersion.
  Python("import sys\nfrom PIL import Image\n"
         "Image.new('RGB', (40, 24), (200, 30, 90)).save(sys.argv[1], 'JPEG', dpi=(200, 200))\n",
         {Path("c.jpg")});
  std::vector<uint8_t> jpeg = ReadBytes(Path("c.jpg"));
  std::string jreport = Report("jpeg", Path("c.jpg"), "rgb_24", 40, 24, (unsigned)jpeg.size(), 200);
  for (const char* version : {"7", "6"}) {
    // The setting has to be in place before Write, which picks the template by it.
    SetConfig(OS_CFGTAG_FORCE_TIFFVERSION, version);
    COsImage jimage;
    std::string out = Path(std::string("c") + version + ".tif");
    ASSERT_EQ(OS_STS_SUCCESS, Write(jimage, out, jreport, OS_IMAGEFILEFORMAT_TIFF));
    std::vector<uint8_t> bytes = ReadBytes(out);
    // The version 6 template carries one more directory entry of 12 bytes, which moves the data
    // from 252 to 264.
    const unsigned dataAt = version[0] == '6' ? 264 : 252;
    // The entry count is the first thing after the 8-byte file header.
    EXPECT_EQ(version[0] == '6' ? 17u : 16u, Le16(bytes, 8));
    ASSERT_EQ(dataAt + jpeg.size(), bytes.size());
    // The complete JPEG file, its own headers included, becomes the strip.
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), bytes.begin() + dataAt));
    std::string jdump = Run({"tiffdump", out});
    EXPECT_NE(std::string::npos, jdump.find(version[0] == '6' ? "Compression (259) SHORT (3) 1<6>"
                                                              : "Compression (259) SHORT (3) 1<7>"))
        << jdump;
    // Comparing the two truth values demands the tag for version 6 and its absence for version 7.
    EXPECT_EQ(version[0] == '6', jdump.find("(512) SHORT (3) 1<1>") != std::string::npos) << jdump;
    EXPECT_NE(std::string::npos, jdump.find("ReferenceBlackWhite (532) LONG (4) 6<15 235 128 240 128 240>"))
        << jdump;
  }
}

TEST_F(CosImageTiff, EmbeddedProfileOnlyWhenAsked) {
  // An odd length, so that the padding after the profile comes into play.
  std::vector<uint8_t> profile(3145);
  for (size_t i = 0; i < profile.size(); ++i) profile[i] = (uint8_t)(i * 31);
  WriteBytes(Path("p.icc"), profile);
  std::vector<uint8_t> raw = Pattern(20, 5);
  WriteBytes(Path("g.raw"), raw);
  std::string report = Report("none", Path("g.raw"), "gray_8", 20, 5, 100, 300,
                              "<iccprofilefilename>" + Path("p.icc") + "</iccprofilefilename>");
  COsImageImpl image;
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("icc.tif"), report, OS_IMAGEFILEFORMAT_TIFF, OS_IMAGEMULTIPAGE_NONE,
                                  false, false, true));
  // The profile starts at 210 and ends at 210 + 3145 = 3355; one byte of padding brings the pixels
  // to the even offset 3356.
  EXPECT_EQ(3356u, image.m_u32HeaderLength);
  std::vector<uint8_t> file = ReadBytes(Path("icc.tif"));
  ASSERT_EQ(3356u + 100, file.size());
  EXPECT_TRUE(std::equal(profile.begin(), profile.end(), file.begin() + 210));
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), file.begin() + 3356));
  std::string dump = Run({"tiffdump", Path("icc.tif")});
  EXPECT_NE(std::string::npos, dump.find("ICC Profile (34675) UNDEFINED (7) 3145<")) << dump;
  EXPECT_NE(std::string::npos, dump.find("StripOffsets (273) LONG (4) 1<3356>")) << dump;
  Python(kSamePixels, {Path("icc.tif"), Path("g.raw"), "L", "0"});
  // Without the flag the plain template, though the report names a profile;
  // a named profile that is missing fails the write.
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("plain.tif"), report, OS_IMAGEFILEFORMAT_TIFF));
  // Back to the plain header of 198 bytes: the same image object keeps nothing of the profile from
  // the write before.
  EXPECT_EQ(198u + 100, ReadBytes(Path("plain.tif")).size());
  std::string missing = Report("none", Path("g.raw"), "gray_8", 20, 5, 100, 300,
                               "<iccprofilefilename>" + Path("none.icc") + "</iccprofilefilename>");
  EXPECT_EQ(OS_STS_FAIL, Write(image, Path("m.tif"), missing, OS_IMAGEFILEFORMAT_TIFF, OS_IMAGEMULTIPAGE_NONE, false,
                               false, true));
  EXPECT_TRUE(Logged("icc profile not found...<" + Path("none.icc") + ">"));
}

TEST_F(CosImageTiff, ThreePagesChainedPageByPage) {
  std::vector<std::string> reports;
  // The pages have 4, 5 and 6 rows, so that each has a size of its own and a mix-up of pages would
  // shift the offsets.
  std::vector<unsigned> sizes = {300 * 4, 300 * 5, 300 * 6};
  for (int p = 0; p < 3; ++p)
    reports.push_back(RawInput("p" + std::to_string(p) + ".raw", "gray_8", 300, 4 + p, Pattern(300, 4 + p)));
  COsImageImpl image;
  const EOSIMAGEMULTIPAGE kinds[] = {OS_IMAGEMULTIPAGE_FIRST, OS_IMAGEMULTIPAGE_MIDDLE, OS_IMAGEMULTIPAGE_LAST};
  // One object writes the three pages into the same file in this order; the kind tells it whether
  // to start the file, to go on with it or to end the chain.
  for (int p = 0; p < 3; ++p)
    ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("multi.tif"), reports[p], OS_IMAGEFILEFORMAT_TIFFMULTIPAGE, kinds[p]));
  std::vector<uint8_t> file = ReadBytes(Path("multi.tif"));
  // A later page has no file header and so takes 198 − 8 = 190 bytes before its pixels. The second
  // starts at 198 + 1200 = 1398 and the third at 1398 + 190 + 1500 = 3088.
  const size_t p2 = 198 + sizes[0], p3 = p2 + 190 + sizes[1];
  ASSERT_EQ(p3 + 190 + sizes[2], file.size());
  EXPECT_EQ(8u, Le32(file, 4));
  // The link to the next directory follows the 14 entries: 8 + 2 + 14 × 12 = 178. On later pages
  // the same sum without the file header gives 170.
  EXPECT_EQ(p2, Le32(file, 178)) << "first page's next IFD";
  EXPECT_EQ(p3, Le32(file, p2 + 170)) << "second page's next IFD";
  EXPECT_EQ(0u, Le32(file, p3 + 170)) << "the last page ends the chain";
  // The second page's XResolution points at its own copy.
  EXPECT_EQ(p2 + 174, Le32(file, p2 + 2 + 11 * 12 + 8));
  std::string info = Run({"tiffinfo", Path("multi.tif")});
  for (int p = 0; p < 3; ++p) {
    EXPECT_NE(std::string::npos, info.find("TIFF Directory at offset 0x")) << info;
    EXPECT_NE(std::string::npos, info.find("Image Width: 300 Image Length: " + std::to_string(4 + p))) << info;
    // Reading each page by its number proves that an outside reader can walk the chain and finds
    // the right pixels behind every link.
    Python(kSamePixels, {Path("multi.tif"), Path("p" + std::to_string(p) + ".raw"), "L", std::to_string(p)});
  }
  EXPECT_NE(std::string::npos, info.find("multi-page document")) << info;

  // A page kind outside the enum must be refused and named in the log.
  EXPECT_EQ(OS_STS_FAIL, Write(image, Path("multi.tif"), reports[0], OS_IMAGEFILEFORMAT_TIFFMULTIPAGE,
                               (EOSIMAGEMULTIPAGE)5));
  EXPECT_TRUE(Logged("Unrecognized a_eosimagemultipage...5"));
}

// A kept output stays open on the object between pages, so its final length is checked only after
// Close. The second half closes with the flag that deletes the file instead.
TEST_F(CosImageTiff, KeptPagesAreCutAtCloseUnlessDeleted) {
  std::string report = RawInput("p.raw", "gray_8", 100, 3, Pattern(100, 3));
  COsImageImpl image;
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("k.tif"), report, OS_IMAGEFILEFORMAT_TIFFMULTIPAGE,
                                  OS_IMAGEMULTIPAGE_FIRST, true));
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("k.tif"), report, OS_IMAGEFILEFORMAT_TIFFMULTIPAGE,
                                  OS_IMAGEMULTIPAGE_LAST, true));
  EXPECT_TRUE(image.m_blOutputRetained);
  unsigned long header = 0;
  // With no buffer and a size of 0 the call just reports the length of the header.
  EXPECT_EQ(OS_STS_SUCCESS, image.GetHeaderData(nullptr, 0, &header));
  EXPECT_EQ(190u, header) << "a later page has no file header of its own";
  image.Close(false, false, false);
  // Two pages of 300 pixel bytes with their headers, 988 bytes in total; anything beyond that
  // would be space left over from the mapping.
  EXPECT_EQ(198u + 300 + 190 + 300, ReadBytes(Path("k.tif")).size());
  Run({"tiffinfo", Path("k.tif")});

  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("d.tif"), report, OS_IMAGEFILEFORMAT_TIFFMULTIPAGE,
                                  OS_IMAGEMULTIPAGE_FIRST, true));
  image.Close(false, true, false);
  EXPECT_FALSE(testsupport::FileExists(Path("d.tif")));
  // A file about to be deleted should not produce a complaint about cutting it to length.
  EXPECT_FALSE(Logged("Failed to truncate"));
}

TEST_F(CosImageTiff, FormatByExtensionOrFirstBytes) {
  std::string report = RawInput("g.raw", "gray_8", 10, 2, Pattern(10, 2));
  COsImage image;
  // The extension decides, and its case does not matter.
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("upper.TIFF"), report, OS_IMAGEFILEFORMAT_AUTO));
  Run({"tiffinfo", Path("upper.TIFF")});
  std::vector<uint8_t> bm = Pattern(10, 2);
  // Without an extension the first two data bytes decide. "BM" selects BMP, and the matching
  // extension is added to the name.
  bm[0] = 'B', bm[1] = 'M';
  std::string bmReport = RawInput("bm.raw", "gray_8", 10, 2, bm);
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("noext"), bmReport, OS_IMAGEFILEFORMAT_AUTO));
  EXPECT_TRUE(testsupport::FileExists(Path("noext.bmp")));
  // An extension that is not known is kept and ".tif" is appended to it, so the result is
  // other.xyz.tif.
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("other.xyz"), report, OS_IMAGEFILEFORMAT_AUTO));
  EXPECT_TRUE(testsupport::FileExists(Path("other.xyz.tif")));
  EXPECT_EQ(OS_STS_FAIL, Write(image, Path("z.tif"), report, OS_IMAGEFILEFORMAT_UNKNOWN));
  EXPECT_TRUE(Logged("unrecognized a_eosimagefileformat...0"));
  // The extension is recognised, but its writer reports that it is not supported, so the call
  // fails instead of falling back to TIFF.
  EXPECT_EQ(OS_STS_FAIL, Write(image, Path("z.pdf"), report, OS_IMAGEFILEFORMAT_AUTO));
  EXPECT_TRUE(Logged("COsImageImpl::CreatePdfraster not supported..."));
}

// The last two flags given to Write here are keep and write-through-file. Both routes must produce
// identical bytes, so the mapped output serves as the reference for the other.
TEST_F(CosImageTiff, ThroughAFileAsThroughAMapping) {
  std::string report = RawInput("c.raw", "rgb_24", 33, 9, Pattern(99, 9));
  COsImage image;
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("mapped.tif"), report, OS_IMAGEFILEFORMAT_TIFF));
  // An older, longer file of the same name leaves nothing behind.
  WriteBytes(Path("file.tif"), std::vector<uint8_t>(5000, 0xEE));
  ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("file.tif"), report, OS_IMAGEFILEFORMAT_TIFF, OS_IMAGEMULTIPAGE_NONE,
                                  false, true));
  EXPECT_EQ(ReadBytes(Path("mapped.tif")), ReadBytes(Path("file.tif")));
  // Keeping the output mapped and writing it through a file exclude each other, so asking for both
  // is an error.
  EXPECT_EQ(OS_STS_FAIL, Write(image, Path("f.tif"), report, OS_IMAGEFILEFORMAT_TIFF, OS_IMAGEMULTIPAGE_NONE, true,
                               true));
  EXPECT_TRUE(Logged("Flag error..."));
}

// A mapped write over an older file of the same name, longer or shorter,
// leaves exactly the bytes it writes to a fresh name, also when the output
// stays mapped.
TEST_F(CosImageTiff, MappedWriteOverAnOlderFileLeavesOnlyItsOwnBytes) {
  std::string report = RawInput("g.raw", "gray_8", 40, 30, Pattern(40, 30));
  COsImage fresh;
  ASSERT_EQ(OS_STS_SUCCESS, Write(fresh, Path("fresh.tif"), report, OS_IMAGEFILEFORMAT_TIFF));
  const std::vector<uint8_t> expected = ReadBytes(Path("fresh.tif"));
  // The expected file has 198 + 40 × 30 = 1398 bytes, so the older ones have 4194 and 699: one has
  // to be cut down, the other has to grow.
  for (size_t older : {expected.size() * 3, expected.size() / 2}) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::to_string(older) + (keep ? " kept" : ""));
      // The filler 0xEE makes any byte left over from the older file stand out in the comparison.
      WriteBytes(Path("over.tif"), std::vector<uint8_t>(older, 0xEE));
      COsImage image;
      ASSERT_EQ(OS_STS_SUCCESS, Write(image, Path("over.tif"), report, OS_IMAGEFILEFORMAT_TIFF,
                                      OS_IMAGEMULTIPAGE_NONE, keep));
      // A kept output gets its final length here, so the comparison has to come after it.
      image.Close(false, false, false);
      EXPECT_EQ(expected, ReadBytes(Path("over.tif")));
    }
  }
}

// The report agrees with itself, as 100 × 50 = 5000, but the file holds just 200 bytes. Only a
// check against the real size of the file can refuse it, and each writer must do so before it
// reads past the end.
TEST_F(CosImageTiff, ReportPromisingMoreThanTheFileHoldsIsRefused) {
  WriteBytes(Path("short.raw"), Pattern(100, 2));
  std::string report = Report("none", Path("short.raw"), "gray_8", 100, 50, 5000, 300);
  COsImage image;
  for (EOSIMAGEFILEFORMAT format : {OS_IMAGEFILEFORMAT_TIFF, OS_IMAGEFILEFORMAT_TIFFMULTIPAGE,
                                    OS_IMAGEFILEFORMAT_JFIF, OS_IMAGEFILEFORMAT_BMP})
    EXPECT_EQ(OS_STS_FAIL, Write(image, Path("out"), report, format, OS_IMAGEMULTIPAGE_FIRST)) << format;
}
