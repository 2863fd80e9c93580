// Writing an A4 page at 300 dpi (grey 8.4 MB, colour 25 MB) to a TIFF file
// with the image object, beside libtiff's TIFFWriteRawStrip and a bare
// write() of the same bytes (into an emptied file, and over the older file
// in place), measured in the same program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/os_cosimage.h"
#include "os/os_cosmem.h"

namespace {

// Times four ways of putting the same page bytes on disk. PageOf builds a page once for grey and
// once for colour and keeps it for the whole run, so generating the pixels and writing the raw
// input file stay outside the timed loops. The image object gets its page as an XML report that
// names the raw file, while the other three writers take the bytes straight from memory. Output
// goes to the folder that Folder makes on first use, and main removes it once the benchmarks have
// run.
const unsigned kWidth = 2550, kHeight = 3300, kDpi = 300;

struct Page {
  std::string input, report, output;
  std::vector<unsigned char> bytes;
};

// The scratch folder, the tracked memory the mappings are recorded in, and
// one raw input file per kind of page.
const std::string& Folder() {
  static std::string s_folder = [] {
    // Made once, with the folder, and never deleted, so it is there for as long as a benchmark may
    // use it.
    static COsMem* s_mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    (void)s_mem;
    // mkdtemp writes the chosen name into this array, so it has to be a writable copy and not a
    // pointer to a literal.
    char pattern[] = "/tmp/benchimage.XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return s_folder;
}

// Returns the page for grey (slot 0) or colour (slot 1). A non-empty bytes vector marks the slot
// as built, so later calls return before touching the files again.
Page& PageOf(bool a_blColour) {
  static Page s_pages[2];
  Page& page = s_pages[a_blColour];
  if (!page.bytes.empty()) return page;
  const unsigned samples = a_blColour ? 3 : 1;
  page.bytes.resize((size_t)kWidth * samples * kHeight);
  // 31 times i repeats every 256 bytes, and i / 4099 shifts that pattern by one every 4099 bytes.
  // Byte 4099 is thus 94 where the plain product would give 93, and the rows are not all alike.
  for (size_t i = 0; i < page.bytes.size(); ++i) page.bytes[i] = (unsigned char)(i * 31 + i / 4099);
  page.input = Folder() + (a_blColour ? "/colour.raw" : "/grey.raw");
  page.output = Folder() + (a_blColour ? "/colour.tif" : "/grey.tif");
  FILE* f = fopen(page.input.c_str(), "wb");
  if (f) {
    fwrite(page.bytes.data(), 1, page.bytes.size(), f);
    fclose(f);
  }
  // Width and height are given in units of 1/1200 inch, not in pixels: 2550 * 1200 / 300 = 10200
  // and 3300 * 1200 / 300 = 13200. Multiplying before dividing keeps the integer result exact for
  // other resolutions too. The image size is the byte count, 8415000 for grey.
  page.report = "<reportimage><compressionmode>none</compressionmode><imagefilename>" + page.input +
                "</imagefilename><imageformat>" + (a_blColour ? "rgb_24" : "gray_8") +
                "</imageformat><imagewidth>" + std::to_string(kWidth * 1200 / kDpi) + "</imagewidth><imageheight>" +
                std::to_string(kHeight * 1200 / kDpi) + "</imageheight><imagesize>" +
                std::to_string(page.bytes.size()) + "</imagesize><imageresolutionx>300_dpi</imageresolutionx>" +
                "</reportimage>";
  return page;
}

void BM_CosImageTiff(benchmark::State& a_state) {
  Page& page = PageOf(a_state.range(0) != 0);
  const bool throughFile = a_state.range(1) != 0;
  // One image object serves all rounds, so its construction is not part of the measured time.
  COsImage image;
  for (auto _ : a_state) {
    EOSSTS sts = image.Create(page.output.c_str(), page.report.c_str(), false, false, OS_IMAGEFILEFORMAT_TIFF,
                              OS_IMAGEMULTIPAGE_NONE, throughFile, false, 0, nullptr, nullptr, nullptr, false);
    if (sts != OS_STS_SUCCESS) a_state.SkipWithError("Create failed");
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)page.bytes.size());
}
// Arguments: colour, write through a file instead of a mapping.
BENCHMARK(BM_CosImageTiff)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->UseRealTime();

void BM_LibtiffWriteRawStrip(benchmark::State& a_state) {
  const bool colour = a_state.range(0) != 0;
  Page& page = PageOf(colour);
  std::string out = Folder() + "/libtiff.tif";
  for (auto _ : a_state) {
    TIFF* tif = TIFFOpen(out.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, colour ? 3 : 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // Rows per strip equal to the height declares the page as a single strip, which is why strip 0
    // is handed the whole buffer below.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, (float)kDpi);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, (float)kDpi);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFWriteRawStrip(tif, 0, page.bytes.data(), (tmsize_t)page.bytes.size());
    TIFFClose(tif);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)page.bytes.size());
}
BENCHMARK(BM_LibtiffWriteRawStrip)->Arg(0)->Arg(1)->UseRealTime();

void BM_BareWrite(benchmark::State& a_state) {
  Page& page = PageOf(a_state.range(0) != 0);
  std::string out = Folder() + "/bare.raw";
  for (auto _ : a_state) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done until the page is out.
    // A failed open skips the loop, and an error or a zero count ends it.
    while (fd >= 0 && done < page.bytes.size()) {
      ssize_t put = write(fd, page.bytes.data() + done, page.bytes.size() - done);
      if (put <= 0) break;
      done += (size_t)put;
    }
    if (fd >= 0) close(fd);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)page.bytes.size());
}
BENCHMARK(BM_BareWrite)->Arg(0)->Arg(1)->UseRealTime();

// The same bytes written over the file of the previous round without
// emptying it first, then cut to their length.
void BM_BareOverwrite(benchmark::State& a_state) {
  Page& page = PageOf(a_state.range(0) != 0);
  std::string out = Folder() + "/bare.raw";
  for (auto _ : a_state) {
    // No O_TRUNC here: the blocks of the older file stay allocated and are written over. The file
    // is shared with BM_BareWrite, and the first round creates it if that one has not run.
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    size_t done = 0;
    while (fd >= 0 && done < page.bytes.size()) {
      ssize_t put = pwrite(fd, page.bytes.data() + done, page.bytes.size() - done, (off_t)done);
      if (put <= 0) break;
      done += (size_t)put;
    }
    // Matters when the older file is longer: a grey round after a colour one cuts 25245000 bytes
    // down to 8415000. Between rounds of the same page the length does not change.
    if (fd >= 0 && ftruncate(fd, (off_t)done) != 0) a_state.SkipWithError("ftruncate failed");
    if (fd >= 0) close(fd);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)page.bytes.size());
}
BENCHMARK(BM_BareOverwrite)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The scratch files go with the run.
  std::string folder = Folder();
  // rmdir removes only an empty folder, so a benchmark that writes a new file needs its name in
  // this list. Names that were not produced in this run just make unlink fail, which does no harm.
  for (const char* name : {"grey.raw", "colour.raw", "grey.tif", "colour.tif", "libtiff.tif", "bare.raw"})
    unlink((folder + "/" + name).c_str());
  rmdir(folder.c_str());
  return 0;
}
