// The PDF/raster writer through the writer library of the installation:
// each compression, the page metadata, password encryption, signing, the
// failures that must not pass for success, and reading the files back.
// Output is checked with qpdf and poppler's pdfimages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosimage.h"
#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"
#include "tests/os/test_cosimage_support.h"

using cosimagetest::ImageTest;

namespace {

// Writes PDF/raster files from raw, JPEG and group-4 input and has outside programs judge them, so
// that a mistake shared by this writer and its own reader does not go unnoticed. Each test makes
// an input file with a report, passes the report to Create and then inspects the file, the log or
// both. The setup places the writer and reader libraries in the test's own folder and points the
// configuration there. This has to happen before an image object is constructed, because the
// object looks for the libraries at that moment.
class CosImagePdfraster : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
#ifndef DRV_PDFRAS_WRITER_PATH
    // Skipping in SetUp also keeps the test body from running, so no test in this group has to
    // check for the libraries itself.
    GTEST_SKIP() << "the PDF/raster stand-in libraries were not built (OpenSSL missing)";
#else
    // The libraries beside a library path of the test's own.
    Run({"mkdir", "-p", Path("lib")});
    Run({"cp", DRV_PDFRAS_WRITER_PATH, Path("lib/libpdfras_writer.so")});
    Run({"cp", DRV_PDFRAS_READER_PATH, Path("lib/libpdfras_reader.so")});
    // Only the folder of this path matters here; no libdrv.so is created in it. The value 1 in the
    // next setting turns support on without regard to the environment, which the other tests rely
    // on.
    SetConfig(OS_CFGTAG_DRIVERPATH, Path("lib/libdrv.so"));
    SetConfig(OS_CFGTAG_FORCE_PDFRASTERSUPPORTED, "1");
#endif
  }

  static void SetMetadata(COsImageImpl& a_image, const std::string& a_text) {
    // The text is copied with its terminator, so "abc" takes 4 bytes. The copy comes from
    // OsMemAlloc and is not freed here once the image object has received the pointer.
    char* copy = static_cast<char*>(OsMemAlloc(a_text.size() + 1));
    memcpy(copy, a_text.c_str(), a_text.size() + 1);
    a_image.SetMetadata(copy);
  }
  static EOSSTS WritePdf(COsImageImpl& a_image, const std::string& a_out, const std::string& a_report,
                         const char* a_profile = nullptr, bool a_sign = false, const char* a_pfx = nullptr,
                         const char* a_password = nullptr, bool a_useFile = false) {
    // Deliberately returns the result code unchecked, since several tests expect a failure. The
    // fourth argument stays false, so nothing is kept mapped; the test that needs a kept image
    // calls Create directly.
    return a_image.Create(a_out.c_str(), a_report.c_str(), false, false, OS_IMAGEFILEFORMAT_PDFRASTER,
                          OS_IMAGEMULTIPAGE_NONE, a_useFile, false, 0, a_pfx, a_password, a_profile, a_sign);
  }
  // pdfimages' line for the one image: type, size, colour, bits, filter.
  static std::string ImageLine(const std::string& a_pdf, const std::string& a_password = "") {
    std::vector<std::string> args = {"pdfimages", "-list"};
    if (!a_password.empty()) args.insert(args.end(), {"-upw", a_password});
    args.push_back(a_pdf);
    std::string out = Run(args);
    // The row of dashes separates the column titles from the data, so the line after it describes
    // the first image. Without that row the search ends at npos and an empty string is returned,
    // which fails the caller's comparison.
    size_t line = out.find("\n", out.find("----"));
    if (line == std::string::npos) return "";
    std::string image = out.substr(line + 1, out.find('\n', line + 1) - line - 1);
    // page num type width height color comp bpc enc
    std::vector<std::string> words;
    size_t at = 0;
    // Columns are padded with a varying number of spaces, so words are collected by skipping runs
    // of them. At the end of the line the position becomes npos, and the next search from there
    // ends the loop.
    while (words.size() < 9 && (at = image.find_first_not_of(' ', at)) != std::string::npos) {
      size_t end = image.find(' ', at);
      words.push_back(image.substr(at, end - at));
      at = end;
    }
    std::string joined;
    // Starts at the third word, leaving out page and image number: "1 0 image 300 200 gray 1 8
    // image" becomes "image 300 200 gray 1 8 image".
    for (size_t i = 2; i < words.size(); ++i) joined += (i > 2 ? " " : "") + words[i];
    return joined;
  }
  // Returns the exit status without judging it, unlike Run, which fails the test on anything but
  // 0. The password checks need this because a refusal is the right outcome there.
  static int Status(const std::vector<std::string>& a_args) {
    std::string out;
    return testsupport::RunProgram(a_args, &out);
  }
  // A JPEG or group-4 stream made by PIL, as a device delivers it.
  std::string CompressedInput(const std::string& a_name, const std::string& a_kind, unsigned a_width,
                              unsigned a_height) {
    // PIL cannot save a bare group-4 stream, so a TIFF is written in memory and its strip cut out
    // by tags 273 (offset) and 279 (byte count). Only the first strip is taken, so the picture has
    // to fit into one.
    Python(
        "import sys, io\n"
        "from PIL import Image, ImageDraw\n"
        "w, h = int(sys.argv[3]), int(sys.argv[4])\n"
        "if sys.argv[2] == 'group4':\n"
        "  im = Image.new('1', (w, h), 1); ImageDraw.Draw(im).rectangle((w//4, h//4, w//2, h//2), fill=0)\n"
        "  b = io.BytesIO(); im.save(b, 'TIFF', compression='group4'); b.seek(0); t = Image.open(b)\n"
        "  o, n = t.tag_v2[273][0], t.tag_v2[279][0]; open(sys.argv[1], 'wb').write(b.getvalue()[o:o+n])\n"
        "else:\n"
        "  mode = 'RGB' if sys.argv[2] == 'rgb' else 'L'\n"
        "  im = Image.new(mode, (w, h)); ImageDraw.Draw(im).ellipse((0, 0, w - 1, h - 1), fill='white')\n"
        "  im.save(sys.argv[1], 'JPEG', quality=80)\n",
        {Path(a_name), a_kind, std::to_string(a_width), std::to_string(a_height)});
    const std::vector<uint8_t> bytes = ReadBytes(Path(a_name));
    const std::string format = a_kind == "group4" ? "bw" : a_kind == "rgb" ? "rgb_24" : "gray_8";
    // A compressed size cannot be worked out from the dimensions, so the report carries the real
    // file length, together with the fixed 200 dpi.
    return Report(a_kind == "group4" ? "group4" : "jpeg", Path(a_name), format, a_width, a_height,
                  (unsigned)bytes.size(), 200);
  }
  static std::string Text(const std::string& a_path) { return testsupport::ReadFileText(a_path); }
};

}  // namespace

TEST_F(CosImagePdfraster, EachCompressionPassesQpdfAndPdfimages) {
  struct Case {
    const char* name;
    std::string report;
    const char* expected;
  };
  // Pattern takes the row length in bytes, not pixels: 120 colour pixels need 360 bytes, and 100
  // bitonal pixels need 12.5, rounded up to 13. The expected text ends with the filter, which
  // shows that JPEG and group-4 data went in compressed and were not unpacked on the way.
  const std::vector<Case> cases = {
      {"gray", RawInput("g.raw", "gray_8", 300, 200, Pattern(300, 200)), "image 300 200 gray 1 8 image"},
      {"color", RawInput("c.raw", "rgb_24", 120, 80, Pattern(360, 80)), "image 120 80 rgb 3 8 image"},
      {"bitonal", RawInput("b.raw", "bw", 100, 50, Pattern(13, 50)), "image 100 50 gray 1 1 image"},
      {"jpeg", CompressedInput("j.jpg", "gray", 320, 240), "image 320 240 gray 1 8 jpeg"},
      {"jpegrgb", CompressedInput("k.jpg", "rgb", 160, 120), "image 160 120 rgb 3 8 jpeg"},
      {"group4", CompressedInput("f.g4", "group4", 800, 600), "image 800 600 gray 1 1 ccitt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COsImageImpl image;
    const std::string out = Path(std::string(c.name) + ".pdf");
    ASSERT_EQ(OS_STS_SUCCESS, WritePdf(image, out, c.report));
    // This checks the structure of the document, while the next line checks what the image
    // dictionary says. Either could be right with the other wrong.
    Run({"qpdf", "--check", out});
    EXPECT_EQ(c.expected, ImageLine(out));
  }
}

TEST_F(CosImagePdfraster, ThroughFileAndKeptMappedGiveTheSameDocumentShape) {
  const std::string report = RawInput("g.raw", "gray_8", 64, 32, Pattern(64, 32));
  COsImageImpl image;
  // The last argument sends the output through a file; the Create call below leaves that off and
  // keeps the result mapped instead.
  ASSERT_EQ(OS_STS_SUCCESS, WritePdf(image, Path("f.pdf"), report, nullptr, false, nullptr, nullptr, true));
  Run({"qpdf", "--check", Path("f.pdf")});
  ASSERT_EQ(OS_STS_SUCCESS, image.Create(Path("k.pdf").c_str(), report.c_str(), false, true,
                                         OS_IMAGEFILEFORMAT_PDFRASTER, OS_IMAGEMULTIPAGE_NONE, false, false, 0,
                                         nullptr, nullptr, nullptr, false));
  // The kept copy is the whole document, and Close leaves it at its length.
  const unsigned int written = image.m_u32ImageSize;
  ASSERT_EQ(OS_STS_SUCCESS, image.Save(Path("s.pdf").c_str()));
  EXPECT_EQ(written, ReadBytes(Path("s.pdf")).size());
  image.Close(false, false, false);
  EXPECT_EQ(written, ReadBytes(Path("k.pdf")).size());
  Run({"qpdf", "--check", Path("k.pdf")});
  Run({"qpdf", "--check", Path("s.pdf")});
}

TEST_F(CosImagePdfraster, PaddedRowsArePackedBeforeTheLibrary) {
  // 1,001 grey pixels delivered in 1,004-byte rows.
  std::vector<uint8_t> padded = Pattern(1004, 10);
  // The report states the width and the total size but no row length. Only 10,040 bytes over 10
  // rows reveals the 1,004-byte rows, and thus 3 bytes of padding after each 1,001 pixels.
  const std::string report = RawInput("p.raw", "gray_8", 1001, 10, padded);
  COsImageImpl image;
  ASSERT_EQ(OS_STS_SUCCESS, WritePdf(image, Path("p.pdf"), report));
  // pdfimages adds the number and extension itself, which gives x-000.png. The picture is then
  // turned back into plain bytes, so pixels are compared and not PNG files.
  Run({"pdfimages", "-png", Path("p.pdf"), Path("x")});
  Python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nassert im.size == (1001, 10), im.size\n"
         "open(sys.argv[2], 'wb').write(im.convert('L').tobytes())\n",
         {Path("x-000.png"), Path("x.gray")});
  std::vector<uint8_t> expected;
  // Row y starts at y * 1004 and only its first 1001 bytes are kept. If padding reached the
  // library, each row after the first would be shifted by 3 more bytes.
  for (size_t y = 0; y < 10; ++y) expected.insert(expected.end(), padded.begin() + y * 1004, padded.begin() + y * 1004 + 1001);
  EXPECT_EQ(expected, ReadBytes(Path("x.gray")));
}

TEST_F(CosImagePdfraster, XmpPacketCarriesTheMetadataInBase64) {
  const std::string report = RawInput("g.raw", "gray_8", 40, 20, Pattern(40, 20));
  COsImageImpl image;
  SetMetadata(image, "abc");
  ASSERT_EQ(OS_STS_SUCCESS, WritePdf(image, Path("m.pdf"), report));
  Run({"qpdf", "--check", Path("m.pdf")});
  const std::string pdf = Text(Path("m.pdf"));
  // Three bytes of input make exactly four Base64 characters, so "abc" gives YWJj with no padding
  // at the end.
  EXPECT_NE(std::string::npos, pdf.find("<twaindirect:metadata>YWJj</twaindirect:metadata>"));
  EXPECT_NE(std::string::npos, pdf.find("<?xpacket begin=\"?\""));
  EXPECT_NE(std::string::npos, pdf.find("/Type /Metadata"));
  // The packet is the page's metadata.
  const std::string page = Run({"qpdf", "--show-object=7", Path("m.pdf")});
  EXPECT_NE(std::string::npos, page.find("/Type /Page")) << page;
  EXPECT_NE(std::string::npos, page.find("/Metadata")) << page;
}

TEST_F(CosImagePdfraster, Aes256OpensOnlyWithThePassword) {
  const std::string report = RawInput("g.raw", "gray_8", 80, 60, Pattern(80, 60));
  COsImageImpl image;
  SetMetadata(image, "{\"secret\":\"metadata\"}");
  // The user password contains a space and is wrapped in CDATA, so the parser must remove the
  // wrapper but keep the space. The two passwords differ so that each can be tried on its own.
  const char* profile =
      "<name>p</name><profile>x</profile><type>password</type><passwordUser><![CDATA[us3r pw]]></passwordUser>"
      "<passwordOwner>0wnerPw9</passwordOwner>";
  ASSERT_EQ(OS_STS_SUCCESS, WritePdf(image, Path("e.pdf"), report, profile));
  const std::string out = Path("e.pdf");
  EXPECT_EQ(0, Status({"qpdf", "--password=us3r pw", "--check", out}));
  EXPECT_EQ(0, Status({"qpdf", "--password=0wnerPw9", "--check", out}));
  EXPECT_NE(0, Status({"qpdf", "--check", out}));
  EXPECT_NE(0, Status({"qpdf", "--password=wrong", "--check", out}));
  const std::string show = Run({"qpdf", "--password=us3r pw", "--show-encryption", out});
  // Revision 6 of the standard security handler is the one that uses AES with 256-bit keys, so
  // this rules out a weaker method that would also ask for a password.
  EXPECT_NE(std::string::npos, show.find("R = 6")) << show;
  EXPECT_EQ("image 80 60 gray 1 8 image", ImageLine(out, "us3r pw"));
  // Neither the metadata nor the passwords show in the file or the log.
  const std::string pdf = Text(out);
  // The tag name can be searched for because an unencrypted file carries it as plain text, as the
  // metadata test shows.
  EXPECT_EQ(std::string::npos, pdf.find("twaindirect"));
  EXPECT_FALSE(Logged("0wnerPw9"));
  EXPECT_FALSE(Logged("us3r pw"));
}

TEST_F(CosImagePdfraster, EncryptionOrSigningThatCannotBeAppliedFailsTheWrite) {
  const std::string report = RawInput("g.raw", "gray_8", 16, 16, Pattern(16, 16));
  testsupport::WriteFileText(Path("cert.pfx"), "not really a certificate");
  SetConfig(OS_CFGTAG_PDFRASTERPFXPASSWORD00, "pfx-secret");
  struct Case {
    const char* name;
    const char* profile;
    const char* configuredPfx;
    const char* logged;
  };
  // Held in a variable of its own because the table below stores only a pointer to its characters,
  // which must stay valid through the loops.
  const std::string missing = Path("missing.pfx");
  const Case cases[] = {
      {"empty owner", "<type>password</type><passwordUser>u</passwordUser><passwordOwner></passwordOwner>", nullptr,
       "Encryption profile cannot be applied..."},
      {"no key", "<type>password</type>", nullptr, "Encryption profile cannot be applied..."},
      {"unknown type", "<type>rot13</type>", nullptr, "Unrecognized encryption profile type...<rot13>"},
      {"other algorithm", "<type>publicKey</type><publicKeyType>rc4</publicKeyType><publicKey>c.pem</publicKey>",
       nullptr, "Unrecognized encryption algorithm...<rc4>"},
      {"public key unavailable",
       "<type>publicKey</type><publicKeyType>AES256</publicKeyType><publicKey>c.pem</publicKey>", nullptr,
       "Encryption profile cannot be applied..."},
      {"missing certificate", nullptr, missing.c_str(), "Can't find PdfrasterPfxFile..."},
  };
  for (const Case& c : cases) {
    // Every case runs both ways, 12 writes in all, since each output path has to clean up after a
    // failure on its own.
    for (bool throughFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (throughFile ? " through a file" : " mapped"));
      // The empty value clears the certificate setting for cases without one. Signing is requested
      // in every case, but without a certificate that alone does not fail, so the profile is what
      // stops those writes.
      SetConfig(OS_CFGTAG_PDFRASTERPFXFILE00, c.configuredPfx ? c.configuredPfx : "");
      COsImageImpl image;
      EXPECT_EQ(OS_STS_FAIL, WritePdf(image, Path("x.pdf"), report, c.profile, true, nullptr, nullptr, throughFile));
      EXPECT_TRUE(Logged(c.logged));
      EXPECT_FALSE(testsupport::FileExists(Path("x.pdf"))) << "no stub under the requested name";
    }
  }
  EXPECT_FALSE(Logged("pfx-secret"));
}

TEST_F(CosImagePdfraster, SigningIsRecordedWithTheCertificate) {
  const std::string report = RawInput("g.raw", "gray_8", 16, 16, Pattern(16, 16));
  testsupport::WriteFileText(Path("cert.pfx"), "not really a certificate");
  {
    // No certificate configured: the sign flag alone writes an unsigned file.
    COsImageImpl image;
    ASSERT_EQ(OS_STS_SUCCESS, WritePdf(image, Path("u.pdf"), report, nullptr, true));
    EXPECT_EQ(std::string::npos, Text(Path("u.pdf")).find("/SignatureRecord"));
  }
  SetConfig(OS_CFGTAG_PDFRASTERPFXFILE00, Path("cert.pfx"));
  SetConfig(OS_CFGTAG_PDFRASTERPFXPASSWORD00, "pfx-secret");
  // The first pass takes certificate and password from the configuration and needs the sign flag.
  // The second passes both as arguments with the flag off, which shows that an explicit
  // certificate is enough to request signing.
  for (bool configured : {true, false}) {
    COsImageImpl image;
    const std::string out = Path(configured ? "c.pdf" : "a.pdf");
    const std::string pfx = Path("cert.pfx");
    ASSERT_EQ(OS_STS_SUCCESS, configured ? WritePdf(image, out, report, nullptr, true)
                                         : WritePdf(image, out, report, nullptr, false, pfx.c_str(), "arg-secret"));
    Run({"qpdf", "--check", out});
    const std::string pdf = Text(out);
    EXPECT_NE(std::string::npos, pdf.find("/SignatureRecord (signature recorded, not applied: name DIVOZ-Ivurov-iz-UVIZA"));
    // The common part "secret" covers both passwords, the configured one and the one given as an
    // argument.
    EXPECT_EQ(std::string::npos, pdf.find("secret"));
  }
  EXPECT_FALSE(Logged("secret"));
}

TEST_F(CosImagePdfraster, OutputThatDoesNotFitFailsTheWrite) {
  // A metadata packet that outgrows the output block: the library's bytes
  // cannot all be written, and the write must not pass for success.
  const std::string report = RawInput("g.raw", "gray_8", 16, 16, Pattern(16, 16));
  COsImageImpl image;
  // Base64 turns every 3 bytes into 4 characters, so 60,000 bytes of metadata grow to 80,000,
  // while the image itself has only 256 bytes.
  SetMetadata(image, std::string(60000, 'm'));
  EXPECT_EQ(OS_STS_FAIL, WritePdf(image, Path("big.pdf"), report));
  EXPECT_TRUE(Logged("unable to open <" + Path("big.pdf") + "> for writing"));
  EXPECT_FALSE(testsupport::FileExists(Path("big.pdf")));
}

TEST_F(CosImagePdfraster, SupportFollowsTheConfigurationAndTheTwainProtocol) {
  const std::string report = RawInput("g.raw", "gray_8", 16, 16, Pattern(16, 16));
  SetConfig(OS_CFGTAG_FORCE_PDFRASTERSUPPORTED, "2");
  // Removed first in case the environment the tests were started from has it set. With the setting
  // at 2, support depends on this variable, and without it the write must be refused.
  unsetenv("VSQ_TWAINPROTOCOL");
  {
    COsImageImpl image;
    EXPECT_EQ(OS_STS_FAIL, WritePdf(image, Path("n.pdf"), report));
    EXPECT_TRUE(Logged("COsImageImpl::CreatePdfraster not supported..."));
  }
  setenv("VSQ_TWAINPROTOCOL", "twaindirect", 1);
  {
    COsImageImpl image;
    EXPECT_EQ(OS_STS_SUCCESS, WritePdf(image, Path("y.pdf"), report));
  }
  // Cleared again so that later tests in the same process do not see it. The checks above use
  // EXPECT, so a failed one does not skip this line.
  unsetenv("VSQ_TWAINPROTOCOL");
  // Without the libraries in the installation's folders there is no support,
  // whatever the configuration asks.
  SetConfig(OS_CFGTAG_FORCE_PDFRASTERSUPPORTED, "1");
  SetConfig(OS_CFGTAG_DRIVERPATH, Path("elsewhere/libdrv.so"));
  COsImageImpl image;
  // Checked before any write: the constructor alone decides whether the writer library is there,
  // so changed settings take effect only for a new object.
  EXPECT_EQ(nullptr, image.m_posfilePdfWriter);
  EXPECT_EQ(OS_STS_FAIL, WritePdf(image, Path("z.pdf"), report));
}

TEST_F(CosImagePdfraster, ImageObjectOpensItsOwnFiles) {
  struct Case {
    const char* name;
    std::string report;
    EOSIMAGEFORMAT format;
    EOSIMAGECOMPRESSION compression;
    unsigned width, height, dpi;
    // The default spares the cases from naming their metadata; only the last one replaces it.
    std::string metadata = "{\"metadata\":{}}";
  };
  const std::vector<Case> cases = {
      {"gray", RawInput("g.raw", "gray_8", 300, 200, Pattern(300, 200)), OS_IMAGEFORMAT_GRAY,
       OS_IMAGECOMPRESSION_NONE, 300, 200, 300},
      {"color", RawInput("c.raw", "rgb_24", 120, 80, Pattern(360, 80), 200), OS_IMAGEFORMAT_COLOR,
       OS_IMAGECOMPRESSION_NONE, 120, 80, 200},
      {"jpeg", CompressedInput("j.jpg", "gray", 320, 240), OS_IMAGEFORMAT_GRAY, OS_IMAGECOMPRESSION_JPEG, 320, 240,
       200},
      {"group4", CompressedInput("f.g4", "group4", 800, 600), OS_IMAGEFORMAT_BITONAL, OS_IMAGECOMPRESSION_GROUP4, 800,
       600, 200},
      // Metadata that puts the end of the image stream far from the end of
      // the file.
      {"long metadata", RawInput("l.raw", "gray_8", 64, 32, Pattern(64, 32)), OS_IMAGEFORMAT_GRAY,
       OS_IMAGECOMPRESSION_NONE, 64, 32, 300, "{\"metadata\":\"" + std::string(6000, 'm') + "\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Path(std::string(c.name) + ".pdf");
    std::string input;
    {
      COsImageImpl writer;
      SetMetadata(writer, c.metadata);
      ASSERT_EQ(OS_STS_SUCCESS, WritePdf(writer, out, c.report));
      // This is the name of the input from the report, not of the PDF. It is copied out because
      // the writer is destroyed at the end of this block, before the file is opened again.
      input = writer.m_szImageFile;
    }
    COsImageImpl image;
    EOSIMAGEFILEFORMAT format = OS_IMAGEFILEFORMAT_UNKNOWN;
    char text[2048];
    ASSERT_EQ(OS_STS_SUCCESS, image.Open(out.c_str(), text, sizeof text, &format));
    EXPECT_EQ(OS_IMAGEFILEFORMAT_PDFRASTER, format);
    EXPECT_EQ(c.format, image.m_eosimageformat);
    EXPECT_EQ(c.compression, image.m_eosimagecompression);
    EXPECT_EQ(c.width, image.m_u32Width);
    EXPECT_EQ(c.height, image.m_u32Height);
    EXPECT_EQ(c.dpi, image.m_u32Resolution);
    // The image bytes are the device's, as they were handed over.
    const std::vector<uint8_t> original = ReadBytes(input);
    // An ASSERT, because the read below uses the original's size for its buffer. Equal sizes also
    // show that compressed input was stored as it came and not encoded again.
    ASSERT_EQ(original.size(), image.m_u32ImageSize);
    std::vector<uint8_t> data(original.size());
    unsigned long got = 0;
    ASSERT_EQ(OS_STS_SUCCESS, image.GetImageData(data.data(), 0, data.size(), &got));
    EXPECT_EQ(original, data);
  }
}
