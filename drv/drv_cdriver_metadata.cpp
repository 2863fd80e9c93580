// The TWAIN Direct metadata of an output image: a JSON text built from the
// image's report and the per-scan counters, carried inside the encrypted
// PDF/raster copy of the image.  Every text taken from the report is
// escaped, and the result is sized from what it holds, so that any report
// gives valid JSON.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drv/drv_cdriver.h"
#include "drv/drv_cdriverstate.h"
#include "drv/drv_cdrvtwaindirect_jsontext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

// The maker's TWAIN Direct vendor identifier.
const char kVendorId[] = "{7c4b1e52-93a0-4d6f-b8e1-5a2c90f3d716}";

// The image's numbers come from the device's report, so any two of them
// may be multiplied: the product of two 64-bit values always fits in 128
// bits, and JSON takes a number of any length, so the result is written
// whole rather than cut to a type.
using Wide = __int128;

std::string WideText(Wide a_value) {
  const bool negative = a_value < 0;
  // The magnitude, taken in unsigned arithmetic so that the smallest value
  // of the type has one too.
  unsigned __int128 magnitude = negative ? 0 - (unsigned __int128)a_value : (unsigned __int128)a_value;
  std::string digits;
  do {
    digits.insert(digits.begin(), (char)('0' + (int)(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude);
  return negative ? "-" + digits : digits;
}

// A report length in 1/1200 inch as pixels at the resolution, truncated
// toward zero.
Wide Pixels(long long a_llLength, long long a_llResolution) { return (Wide)a_llLength * a_llResolution / 1200; }

// A floating-point value truncated to a whole number, as JSON digits; one
// beyond what 64 bits hold is written with all its digits.
std::string TruncatedText(double a_dValue) {
  const double whole = std::trunc(a_dValue);
  if (std::fabs(whole) < 9.0e18) return std::to_string((long long)whole);
  char text[400];
  snprintf(text, sizeof text, "%.0f", whole);
  return text;
}

// Writes JSON in the packed form, or one member per line indented with
// tabs.  Commas go between members, never after the last one.
class JsonOut {
 public:
  explicit JsonOut(bool a_blPacked) : m_blPacked(a_blPacked) {}

  void Open(const char* a_szName, char a_cBracket) {
    Member(a_szName);
    m_out += a_cBracket;
    m_iDepth++;
    m_blFirst = true;
  }
  void Close(char a_cBracket) {
    m_iDepth--;
    if (!m_blPacked && !m_blFirst) NewLine();
    m_out += a_cBracket;
    m_blFirst = false;
  }
  void Number(const char* a_szName, long long a_llValue) {
    Member(a_szName);
    m_out += std::to_string(a_llValue);
  }
  // A number already written as JSON digits.
  void Digits(const char* a_szName, const std::string& a_szDigits) {
    Member(a_szName);
    m_out += a_szDigits;
  }
  // A number as the report wrote it, when it is a plain decimal integer;
  // any other text is written as the number it starts with.
  void NumberText(const char* a_szName, const std::string& a_szText) {
    if (IsPlainInteger(a_szText)) {
      Member(a_szName);
      m_out += a_szText;
    } else {
      Number(a_szName, strtoll(a_szText.c_str(), nullptr, 10));
    }
  }
  void Bool(const char* a_szName, bool a_blValue) {
    Member(a_szName);
    m_out += a_blValue ? "true" : "false";
  }
  void Text(const char* a_szName, const std::string& a_szText) {
    Member(a_szName);
    m_out += '"';
    const size_t at = m_out.size();
    m_out.resize(at + SwordJsonEscapedLength(a_szText.c_str()));
    SwordJsonEscape(&m_out[at], a_szText.c_str());
    m_out += '"';
  }
  const std::string& Result() const { return m_out; }

 private:
  static bool IsPlainInteger(const std::string& a_szText) {
    size_t i = a_szText[0] == '-' ? 1 : 0;
    if (i >= a_szText.size() || a_szText.size() - i > 18) return false;
    if (a_szText[i] == '0' && a_szText.size() - i > 1) return false;
    for (; i < a_szText.size(); ++i)
      if (a_szText[i] < '0' || a_szText[i] > '9') return false;
    return true;
  }
  void NewLine() {
    m_out += '\n';
    m_out.append((size_t)m_iDepth, '\t');
  }
  void Member(const char* a_szName) {
    if (!m_blFirst) m_out += ',';
    m_blFirst = false;
    if (!m_blPacked && m_iDepth > 0) NewLine();
    if (!a_szName) return;
    m_out += '"';
    m_out += a_szName;
    m_out += m_blPacked ? "\":" : "\": ";
  }

  std::string m_out;
  bool m_blPacked;
  int m_iDepth = 0;
  bool m_blFirst = true;
};

// The text of the first element of that name in [a_pBegin, a_pEnd), or "".
std::string ElementIn(const char* a_pBegin, const char* a_pEnd, const char* a_szName) {
  const std::string open = std::string("<") + a_szName + ">", close = std::string("</") + a_szName + ">";
  const std::string range(a_pBegin, a_pEnd);
  const size_t start = range.find(open);
  if (start == std::string::npos) return "";
  const size_t end = range.find(close, start + open.size());
  return end == std::string::npos ? "" : range.substr(start + open.size(), end - start - open.size());
}

// The report without its barcode blocks: the image's own offsets are not a
// barcode's.
std::string WithoutBarcodes(const char* a_szReport) {
  std::string out;
  const char* p = a_szReport;
  for (;;) {
    const char* open = strstr(p, "<barcode>");
    if (!open) break;
    out.append(p, open);
    const char* close = strstr(open, "</barcode>");
    if (!close) return out;
    p = close + strlen("</barcode>");
  }
  return out + p;
}

long long Decimal(const std::string& a_szText) { return strtoll(a_szText.c_str(), nullptr, 10); }

// Advances a counter when the report's count moved on since the last image.
void Advance(std::string* a_pszLast, const std::string& a_szNow, int* a_piCounter) {
  if (*a_pszLast == a_szNow) return;
  *a_pszLast = a_szNow;
  ++*a_piCounter;
}

// The data of a barcode, read from the block the report names, in Base64;
// "" when the block cannot be read.
std::string BarcodeData(const std::string& a_szFile, long long a_llSize) {
  if (a_szFile.empty() || a_llSize <= 0 || a_llSize > (1LL << 30)) return "";
  // Only a regular file that holds the whole block is read: a name from the
  // report must not make the driver wait on a device or a pipe.
  const int fd = open(a_szFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "";
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < a_llSize) {
    close(fd);
    return "";
  }
  std::vector<unsigned char> data((size_t)a_llSize);
  size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = read(fd, data.data() + got, data.size() - got);
    if (n <= 0) break;
    got += (size_t)n;
  }
  close(fd);
  if (got != data.size()) return "";
  std::vector<unsigned char> encoded(4 * ((data.size() + 2) / 3) + 1);
  int length = 0;
  if (COsMem::ConvertToBase64(encoded.data(), (int)encoded.size(), &length, data.data(), (int)data.size(), false) !=
      OS_STS_SUCCESS)
    return "";
  return std::string((const char*)encoded.data(), (size_t)length);
}

void WriteBarcodes(JsonOut* a_pjson, const char* a_szReport) {
  a_pjson->Open("barcodes", '[');
  for (const char* p = strstr(a_szReport, "<barcode>"); p; p = strstr(p, "<barcode>")) {
    const char* body = p + strlen("<barcode>");
    const char* end = strstr(body, "</barcode>");
    if (!end) break;
    p = end;
    if (end == body) continue;
    a_pjson->Open(nullptr, '{');
    a_pjson->Text("base64Data", BarcodeData(ElementIn(body, end, "filename"), Decimal(ElementIn(body, end, "datasize"))));
    a_pjson->Text("pixelOffsetX", ElementIn(body, end, "imageoffsetx"));
    a_pjson->Text("pixelOffsetY", ElementIn(body, end, "imageoffsety"));
    a_pjson->Text("type", ElementIn(body, end, "barcodetype"));
    a_pjson->Close('}');
  }
  a_pjson->Close(']');
}

void ReplaceAll(std::string* a_psz, const char* a_szFrom, const char* a_szTo) {
  const size_t from = strlen(a_szFrom), to = strlen(a_szTo);
  for (size_t at = a_psz->find(a_szFrom); at != std::string::npos; at = a_psz->find(a_szFrom, at + to))
    a_psz->replace(at, from, a_szTo);
}

// The report as the vendor member carries it: on one line, quotes and
// backslashes replaced, the tab indentation between elements removed.
std::string FlatReport(const char* a_szReport) {
  std::string copy;
  copy.reserve(strlen(a_szReport));
  for (const char* p = a_szReport; *p; ++p) {
    if (*p == '\r' || *p == '\n') continue;
    copy += *p == '"' ? '\'' : *p == '\\' ? '/' : *p;
  }
  ReplaceAll(&copy, ">\t\t\t<", "><");
  ReplaceAll(&copy, ">\t\t<", "><");
  ReplaceAll(&copy, ">\t<", "><");
  return copy;
}

void WriteImage(JsonOut* a_pjson, const std::string& a_szFields) {
  const char* begin = a_szFields.c_str();
  const char* end = begin + a_szFields.size();
  auto field = [&](const char* a_szName) { return ElementIn(begin, end, a_szName); };
  std::string resolutionText = field("imageresolutionx");
  resolutionText = resolutionText.substr(0, resolutionText.find('_'));
  const long long resolution = Decimal(resolutionText);
  const Wide pixelOffsetX = Pixels(Decimal(field("imageoffsetx")), resolution);
  const Wide pixelOffsetY = Pixels(Decimal(field("imageoffsety")), resolution);
  const std::string format = field("imageformat"), merged = field("imagemerged");
  a_pjson->Open("image", '{');
  a_pjson->Text("compression", field("compressionmode"));
  a_pjson->Text("imageMerged", merged[0] == 'f' ? "notMerged" : "merged");
  // The offsets in micrometres are worked out from the pixel offsets.
  a_pjson->Digits("offsetX", TruncatedText((double)pixelOffsetX / 1200.0 * 25400.0));
  a_pjson->Digits("offsetY", TruncatedText((double)pixelOffsetY / 1200.0 * 25400.0));
  a_pjson->Text("pixelFormat", format[0] == 'g' ? "gray8" : format[0] == 'r' ? "rgb24" : "bw1");
  a_pjson->Digits("pixelHeight", WideText(Pixels(Decimal(field("imageheight")), resolution)));
  a_pjson->Digits("pixelOffsetX", WideText(pixelOffsetX));
  a_pjson->Digits("pixelOffsetY", WideText(pixelOffsetY));
  a_pjson->Digits("pixelWidth", WideText(Pixels(Decimal(field("imagewidth")), resolution)));
  a_pjson->NumberText("resolution", resolutionText);
  a_pjson->NumberText("size", field("imagesize"));
  a_pjson->Close('}');
}

}  // namespace

char* CDriver::TwainDirectMetadata(const char* a_szReport, bool a_blPacked) {
  if (!m_pdriverstate || !a_szReport) return nullptr;
  DriverMetadataState& state = m_pdriverstate->metadata;
  const std::string fields = WithoutBarcodes(a_szReport);
  const char* begin = fields.c_str();
  const char* end = begin + fields.size();
  auto field = [&](const char* a_szName) { return ElementIn(begin, end, a_szName); };

  JsonOut json(a_blPacked);
  json.Open(nullptr, '{');
  json.Open("metadata", '{');
  json.Open("status", '{');
  json.Bool("success", true);
  json.Close('}');
  int imageNumber, imagePart, sheetNumber;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    Advance(&state.szOutputImageCount, field("outputimagecount"), &state.iImageNumber);
    Advance(&state.szImageChunkNumber, field("imagechunknumber"), &state.iImagePart);
    Advance(&state.szOutputSheetCount, field("outputsheetcount"), &state.iSheetNumber);
    imageNumber = state.iImageNumber;
    imagePart = state.iImagePart;
    sheetNumber = state.iSheetNumber;
  }
  json.Open("address", '{');
  json.Number("imageNumber", imageNumber);
  json.Number("imagePart", imagePart);
  const std::string camera = field("cameratype");
  const char side = camera.size() > 1 ? camera[1] : 0;
  json.Text("moreParts", field("imagechunklast")[0] == 't' ? "lastPartInFile" : "lastPartInFileMorePartsPending");
  json.Number("sheetNumber", sheetNumber);
  json.Text("source", side == 'e' ? "feederRear" : side == 'l' ? "flatbed" : "feederFront");
  json.Text("streamName", "stream0");
  json.Text("sourceName", "source0");
  json.Text("pixelFormatName", "pixelFormat0");
  json.Close('}');
  if (strstr(a_szReport, "<barcode>")) WriteBarcodes(&json, a_szReport);
  WriteImage(&json, fields);
  json.Open("vendors", '[');
  json.Open(nullptr, '{');
  json.Text("vendor", kVendorId);
  json.Text("reportimage", FlatReport(a_szReport));
  json.Close('}');
  json.Close(']');
  json.Close('}');
  json.Close('}');

  const std::string& text = json.Result();
  char* result = static_cast<char*>(OsMemAlloc(text.size() + 1));
  if (!result) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed");
    return nullptr;
  }
  memcpy(result, text.c_str(), text.size() + 1);
  OSLOGDBG(OS_LOG_INFO, "meta <%s>", result);
  return result;
}

void CDriver::ResetMetadata() {
  if (!m_pdriverstate) return;
  DriverMetadataState& state = m_pdriverstate->metadata;
  std::lock_guard<std::mutex> lock(state.mutex);
  state.szOutputImageCount.clear();
  state.szOutputSheetCount.clear();
  state.szImageChunkNumber.clear();
  state.iImageNumber = 0;
  state.iSheetNumber = 0;
  state.iImagePart = 0;
}
