// Shared by the image-object tests: the process-wide objects rooted in a
// private folder with a log directory, raw input images and their reports,
// and the third-party readers that check what was written.
#ifndef TEST_COSIMAGE_SUPPORT_H
#define TEST_COSIMAGE_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosimage.h"
#include "os/os_cosimageimpl.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace cosimagetest {

// Python with PIL, from the distribution (not a per-user interpreter).
constexpr const char* kPython = "/usr/bin/python3";

class ImageTest : public testsupport::PlatformTest {
 protected:
  ImageTest() : PlatformTest({"cosimagetest", "test.log", 1, nullptr, true, true}) {}
  void SetUp() override {
    PlatformTest::SetUp();
    MakeLogDirectory();
  }

  std::string Path(const std::string& a_name) const { return m_dir / a_name; }
  // Configuration values stay alive as long as the test.
  void SetConfig(unsigned int a_u32Tag, const std::string& a_value) {
    m_values.push_back(std::make_shared<std::string>(a_value));
    g_poscfg->Set(OS_CFGSECTION_MAIN, a_u32Tag, m_values.back()->c_str());
  }

  static void WriteBytes(const std::string& a_path, const std::vector<uint8_t>& a_bytes) {
    FILE* f = fopen(a_path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    if (!a_bytes.empty()) {
      ASSERT_EQ(a_bytes.size(), fwrite(a_bytes.data(), 1, a_bytes.size(), f));
    }
    fclose(f);
  }
  static std::vector<uint8_t> ReadBytes(const std::string& a_path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(a_path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(f);
    return bytes;
  }
  static uint32_t Le32(const std::vector<uint8_t>& a_b, size_t a_at) {
    return a_b[a_at] | a_b[a_at + 1] << 8 | a_b[a_at + 2] << 16 | (uint32_t)a_b[a_at + 3] << 24;
  }
  static uint32_t Le16(const std::vector<uint8_t>& a_b, size_t a_at) { return a_b[a_at] | a_b[a_at + 1] << 8; }

  // A raw image of the given row length whose bytes follow a pattern that
  // differs from row to row and from byte to byte.
  static std::vector<uint8_t> Pattern(size_t a_row, size_t a_height) {
    std::vector<uint8_t> bytes(a_row * a_height);
    for (size_t y = 0; y < a_height; ++y)
      for (size_t x = 0; x < a_row; ++x) bytes[y * a_row + x] = (uint8_t)(x * 7 + y * 13 + (x * y) % 5);
    return bytes;
  }

  // A report as the device writes it: sizes in 1/1200 inch.
  static std::string Report(const std::string& a_compression, const std::string& a_file, const std::string& a_format,
                            unsigned a_width, unsigned a_height, unsigned a_size, unsigned a_dpi,
                            const std::string& a_extra = "") {
    return "<reportimage><compressionmode>" + a_compression + "</compressionmode><imagefilename>" + a_file +
           "</imagefilename><imageformat>" + a_format + "</imageformat><imagewidth>" +
           std::to_string((unsigned long long)a_width * 1200 / a_dpi) + "</imagewidth><imageheight>" +
           std::to_string((unsigned long long)a_height * 1200 / a_dpi) + "</imageheight><imagesize>" +
           std::to_string(a_size) + "</imagesize><imageresolutionx>" + std::to_string(a_dpi) +
           "_dpi</imageresolutionx>" + a_extra + "</reportimage>";
  }

  // Writes a raw input and its report; the report is returned.
  std::string RawInput(const std::string& a_name, const std::string& a_format, unsigned a_width, unsigned a_height,
                       const std::vector<uint8_t>& a_bytes, unsigned a_dpi = 300) {
    WriteBytes(Path(a_name), a_bytes);
    return Report("none", Path(a_name), a_format, a_width, a_height, (unsigned)a_bytes.size(), a_dpi);
  }

  // The handle, or the body where a test looks at the description.
  template <class Image>
  EOSSTS Write(Image& a_image, const std::string& a_out, const std::string& a_report, EOSIMAGEFILEFORMAT a_format,
               EOSIMAGEMULTIPAGE a_page = OS_IMAGEMULTIPAGE_NONE, bool a_keep = false, bool a_useFile = false,
               bool a_icc = false) {
    return a_image.Create(a_out.c_str(), a_report.c_str(), false, a_keep, a_format, a_page, a_useFile, a_icc, 0,
                          nullptr, nullptr, nullptr, false);
  }

  // Runs a program; its output, and the test fails when it does not exit 0.
  static std::string Run(const std::vector<std::string>& a_args) {
    std::string out;
    int status = testsupport::RunProgram(a_args, &out);
    EXPECT_EQ(0, status) << a_args[0] << " " << (a_args.size() > 1 ? a_args[1] : "") << ": " << out;
    return out;
  }
  // A Python snippet with PIL; sys.argv[1:] are the arguments.
  static std::string Python(const std::string& a_code, const std::vector<std::string>& a_args) {
    std::vector<std::string> args = {kPython, "-c", a_code};
    args.insert(args.end(), a_args.begin(), a_args.end());
    return Run(args);
  }

  std::vector<std::shared_ptr<std::string>> m_values;
};

}  // namespace cosimagetest

#endif
