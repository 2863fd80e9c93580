// The TWAIN Direct metadata of an output image, read back with Python's
// json: the counters across images, the computed image members, barcodes,
// the flattened report, and valid JSON whatever the report holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drv/drv_cdriver.h"
#include "os/os_cosmem.h"
#include "tests/drv/test_drv_support.h"

namespace {

// Each test builds a device report as text, has the driver turn it into metadata JSON, and
// compares values that a Python process prints from that JSON. Report makes the input, Metadata
// calls the driver and Read extracts the values, so a wrong number and JSON that does not parse
// both show up as a mismatch in the printed text. Calls within one test share the fixture's
// driver, so their order matters where counters are checked.
class MetadataTest : public drvtest::DriverObjectTest {
 protected:
  std::string Metadata(const std::string& a_report, bool a_blPacked = true) {
    char* text = m_driver->TwainDirectMetadata(a_report.c_str(), a_blPacked);
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value;
    // on null the helper goes on and gives "".
    EXPECT_NE(nullptr, text);
    std::string copy = text ? text : "";
    // The caller owns the returned buffer, so the text is copied before it is released here.
    OsMemFree(text);
    return copy;
  }

  // Python reads the JSON and prints the value at each path (a list of
  // keys and indices, separated by '/'), one per line; "" when json fails.
  std::string Read(const std::string& a_json, const std::string& a_paths) {
    // The counter gives each read a file of its own, so an earlier JSON in the test's folder is
    // not overwritten.
    const std::string file = m_dir / ("meta" + std::to_string(++m_iFile) + ".json");
    testsupport::WriteFileText(file, a_json);
    const char* script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "for p in sys.argv[2].split(','):\n"
        "  v=d\n"
        "  for k in p.split('/'):\n"
        "    v=v[int(k)] if isinstance(v,list) else v.get(k,'<none>') if isinstance(v,dict) else v\n"
        "  print(json.dumps(v) if not isinstance(v,str) else v)\n";
    std::string out;
    // With -c, sys.argv[0] is "-c" itself, so the file is argv[1] and the paths are argv[2].
    if (testsupport::RunProgram({"python3", "-c", script, file, a_paths}, &out) != 0) return "";
    return out;
  }

  // The arguments are spliced in unescaped. The line ends are mixed, CRLF first and LF after, so
  // flattening has to cope with both. a_extra goes last, directly before the closing tag.
  static std::string Report(const std::string& a_images, const std::string& a_sheets, const std::string& a_extra = "") {
    return "\t<reportimage>\r\n\t\t<outputimagecount>" + a_images + "</outputimagecount>\r\n" +
           "\t\t<outputsheetcount>" + a_sheets + "</outputsheetcount>\n\t\t<imagechunknumber>1</imagechunknumber>\n" +
           "\t\t<imagechunklast>true</imagechunklast>\n\t\t<cameratype>rear</cameratype>\n" +
           "\t\t<compressionmode>group4</compressionmode>\n\t\t<imageoffsetx>1200</imageoffsetx>\n" +
           "\t\t<imageoffsety>2400</imageoffsety>\n\t\t<imageformat>rgb</imageformat>\n" +
           "\t\t<imageheight>13200</imageheight>\n\t\t<imagewidth>10200</imagewidth>\n" +
           "\t\t<imageresolutionx>300_dpi</imageresolutionx>\n\t\t<imagesize>123456</imagesize>\n" +
           "\t\t<imagemerged>false</imagemerged>\n" + a_extra + "\t</reportimage>\n";
  }

  int m_iFile = 0;
};

TEST_F(MetadataTest, ImageMembersAreComputedFromTheReport) {
  const std::string json = Metadata(Report("1", "1"));
  // Holds for the whole packed text, the embedded report included, because no value in this report
  // contains a blank.
  EXPECT_EQ(std::string::npos, json.find_first_of(" \n\t")) << json;
  EXPECT_EQ(
      "true\n1\n1\n1\nlastPartInFile\nfeederRear\nstream0\n<none>\n"
      "group4\nnotMerged\n6350\n12700\nrgb24\n3300\n300\n600\n2550\n300\n123456\n",
      Read(json,
           "metadata/status/success,metadata/address/imageNumber,metadata/address/imagePart,"
           "metadata/address/sheetNumber,metadata/address/moreParts,metadata/address/source,"
           "metadata/address/streamName,metadata/barcodes,"
           "metadata/image/compression,metadata/image/imageMerged,metadata/image/offsetX,metadata/image/offsetY,"
           "metadata/image/pixelFormat,metadata/image/pixelHeight,metadata/image/pixelOffsetX,"
           "metadata/image/pixelOffsetY,metadata/image/pixelWidth,metadata/image/resolution,metadata/image/size"));
}

// Images 1, 2 and 3 lie on sheets 1, 1 and 2, so the second step moves only the image number and
// the third moves both.
TEST_F(MetadataTest, CountersFollowTheReportedCountsAndStartAgainWithTheDriver) {
  Metadata(Report("1", "1"));
  const std::string second = Metadata(Report("2", "1"));
  EXPECT_EQ("2\n1\n", Read(second, "metadata/address/imageNumber,metadata/address/sheetNumber"));
  const std::string third = Metadata(Report("3", "2"));
  EXPECT_EQ("3\n2\n", Read(third, "metadata/address/imageNumber,metadata/address/sheetNumber"));
}

TEST_F(MetadataTest, TheReportIsCarriedFlatWithoutQuotesBackslashesOrIndentation) {
  const std::string json =
      Metadata(Report("1", "1", "\t\t<imagefilename>C:\\scan\\\"a\"\\img.tif</imagefilename>\n"), true);
  std::string report = Read(json, "metadata/vendors/0/reportimage");
  // Stops here on a failed read, since pop_back on an empty string is undefined.
  ASSERT_FALSE(report.empty()) << json;
  // Drops the newline Python's print added, which the search for line breaks below would otherwise
  // find.
  report.pop_back();
  EXPECT_EQ(std::string::npos, report.find_first_of("\"\\\r\n"));
  // Backslashes arrive as slashes and double quotes as apostrophes, and the line break and tab
  // before the closing tag are gone.
  EXPECT_NE(std::string::npos, report.find("<imagefilename>C:/scan/'a'/img.tif</imagefilename></reportimage>"))
      << report;
  EXPECT_NE(std::string::npos, report.find("</outputimagecount><outputsheetcount>")) << report;
  EXPECT_NE(std::string::npos, Read(json, "metadata/vendors/0/vendor").find('{'));
}

// Texts the Part copies into the JSON unchanged: quotes, backslashes,
// control characters and non-numbers must still give valid JSON, in both
// forms.
TEST_F(MetadataTest, AnyReportGivesValidJson) {
  // The quote, backslash and \x01 must be escaped in the JSON, as Python's json rejects a raw
  // control character inside a string. The second barcode is empty and is covered only by the text
  // still parsing.
  const std::string hostile =
      "<reportimage><compressionmode>a\"b\\c\x01\"</compressionmode><imageresolutionx>3,\"x\":1_dpi"
      "</imageresolutionx><imagesize>12}</imagesize><cameratype>\"l</cameratype>"
      "<barcode><imageoffsetx>9\"</imageoffsetx><barcodetype>qr\\\"</barcodetype><filename>/nonexistent</filename>"
      "<datasize>4</datasize></barcode><barcode></barcode></reportimage>";
  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed);
    const std::string json = Metadata(hostile, packed);
    // Resolution and size keep just their leading digits, 3 and 12, whereas the barcode's offset
    // stays text with its quote. The unreadable barcode file gives empty base64 data despite its
    // datasize of 4, and the missing image count gives 0.
    EXPECT_EQ("a\"b\\c\x01\"\n3\n12\n9\"\nqr\\\"\n\n0\n",
              Read(json,
                   "metadata/image/compression,metadata/image/resolution,metadata/image/size,"
                   "metadata/barcodes/0/pixelOffsetX,metadata/barcodes/0/type,metadata/barcodes/0/base64Data,"
                   "metadata/address/imageNumber"))
        << json;
  }
  // An empty report still gives the whole structure.
  EXPECT_EQ("0\nfeederFront\n", Read(Metadata(""), "metadata/image/resolution,metadata/address/source"));
}

// A device's report is outside input: lengths and a resolution as large as
// 64 bits hold (or larger, read as the largest), multiplied, are written
// whole, and the metadata stays JSON that Python reads to the same
// numbers, in both forms.  (The expected numbers are Python's own integer
// arithmetic, truncated toward zero; the micrometre offsets go through
// floating point as the Part says.)
TEST_F(MetadataTest, TheDevicesLargestNumbersAreWorkedOutWhole) {
  const std::string kLargest = "9223372036854775807";
  // In the first case the resolution is read as 9223372036854775807, so the offset 1200 gives that
  // number, 2400 gives twice it, and the width 10200 gives 8.5 times it with the half cut off. In
  // the last case the vertical offset is capped the same way, so it equals the second case's pixel
  // height.
  const struct {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string expected;  // offsetX, pixelOffsetX, pixelOffsetY, pixelHeight, pixelWidth
  } cases[] = {
      {{{"imageresolutionx", "30255555555555555400_dpi"}},
       "195228041446759432192\n9223372036854775807\n18446744073709551614\n101457092405402533877\n"
       "78398662313265594359\n"},
      {{{"imageresolutionx", kLargest + "_dpi"}, {"imageheight", kLargest}, {"imagewidth", "-9223372036854775808"}},
       "195228041446759432192\n9223372036854775807\n18446744073709551614\n"
       "70892159775195513206164089820193751\n-70892159775195513213850233184239397\n"},
      {{{"imageresolutionx", kLargest + "_dpi"},
        {"imageoffsetx", "-9223372036854775808"},
        {"imageoffsety", "99999999999999999999"}},
       "-1500550715241638580942752235927896064\n-70892159775195513213850233184239397\n"
       "70892159775195513206164089820193751\n101457092405402533877\n78398662313265594359\n"},
  };
  for (const auto& c : cases) {
    std::string report = Report("1", "1");
    for (const auto& field : c.fields) {
      const std::string open = "<" + field.first + ">", close = "</" + field.first + ">";
      // Each named field must already occur in Report, because the result of find is not checked.
      const size_t start = report.find(open) + open.size();
      report.replace(start, report.find(close) - start, field.second);
    }
    for (bool packed : {true, false}) {
      SCOPED_TRACE(report + (packed ? " packed" : ""));
      const std::string json = Metadata(report, packed);
      EXPECT_EQ(c.expected, Read(json,
                                 "metadata/image/offsetX,metadata/image/pixelOffsetX,metadata/image/pixelOffsetY,"
                                 "metadata/image/pixelHeight,metadata/image/pixelWidth"))
          << json;
    }
  }
}

TEST_F(MetadataTest, BarcodesCarryTheirDataInBase64AndLeaveTheImageOffsetsAlone) {
  // The datasize in the barcode below matches the five bytes of "hello", which become eight base64
  // characters, one of them padding.
  const std::string data = m_dir / "barcode.bin";
  testsupport::WriteFileText(data, "hello");
  const std::string barcode = "<barcode><imageoffsetx>77</imageoffsetx><imageoffsety>88</imageoffsety>"
                              "<barcodetype>code39</barcodetype><datasize>5</datasize><filename>" +
                              data + "</filename></barcode>";
  // The barcode comes before the image's own offsets.
  std::string report = Report("1", "1");
  // Placed first, the barcode's 77 is the first imageoffsetx in the report, so a plain search for
  // that tag would take it for the image's own.
  report.insert(report.find("<outputimagecount>"), barcode);
  const std::string json = Metadata(report, false);
  EXPECT_NE(std::string::npos, json.find("\n\t\t\"address\": {")) << json;
  // The final 300 comes from the image's offset 1200 at 300 dpi; taking the barcode's 77 instead
  // would give 19.
  EXPECT_EQ("aGVsbG8=\n77\n88\ncode39\n300\n", Read(json,
                                                   "metadata/barcodes/0/base64Data,metadata/barcodes/0/pixelOffsetX,"
                                                   "metadata/barcodes/0/pixelOffsetY,metadata/barcodes/0/type,"
                                                   "metadata/image/pixelOffsetX"));
}

}  // namespace
