// The built-in TIFF headers: one little-endian header per pixel layout and
// compression, laid out at compile time, and their patching for one page.
#include <cstddef>
#include <cstdint>

#include "os/os_coscfg.h"
#include "os/os_cosimageimpl.h"

namespace {

// The field type codes of TIFF. TypeSize has to know the width of each one used in the entries
// below.
enum : uint16_t { kShort = 3, kLong = 4, kRational = 5, kUndefined = 7 };

// Entry values that the layout fills in: where the values that do not fit
// an entry lie, and where the image data begin.
enum : uint32_t {
  // The names after this one count up from it. Build compares entry values with them, so an entry
  // cannot use one of these numbers as a real value.
  kAtBitsPerSample = 0xFFFFFF01,
  kAtXResolution,
  kAtYResolution,
  kAtReferenceBlackWhite,
  kAtIccProfile,
  kAtImageData,
};
// The image data of a template with a profile begin behind the profile,
// whose length only the writer knows.
const uint32_t kIccDataPlaceholder = 999;

// One IFD entry before it is laid out. Build writes field by field into 12 bytes, so neither the
// padding of this struct nor the byte order of the machine reaches the file.
struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;
};

// File header of 8 bytes, entry count of 2, 12 for each entry and 4 for the offset of the next
// IFD: 14 entries end at 182.
constexpr size_t IfdEnd(size_t a_entries) { return 8 + 2 + 12 * a_entries + 4; }

// Has to add up the same parts that Build places. For colour JPEG with 17 entries: 218 for the
// IFD, 6 for the sample sizes, 16 for two resolutions, 24 for the reference values and 16 at the
// end make 280.
constexpr size_t TemplateSize(size_t a_entries, bool a_bps, bool a_rbw, bool a_icc) {
  return IfdEnd(a_entries) + (a_bps ? 6 : 0) + 16 + (a_rbw ? 24 : 0) + (a_icc ? 1 : 16);
}

template <size_t N>
struct TemplateBytes {
  unsigned char a[N];
};

// Stores the low byte first by shifting, so the template is little-endian on whatever machine
// compiles it.
template <size_t N>
constexpr void Put16(TemplateBytes<N>& a_t, size_t a_at, uint32_t a_v) {
  a_t.a[a_at] = (unsigned char)a_v;
  a_t.a[a_at + 1] = (unsigned char)(a_v >> 8);
}

template <size_t N>
constexpr void Put32(TemplateBytes<N>& a_t, size_t a_at, uint32_t a_v) {
  Put16(a_t, a_at, a_v & 0xFFFF);
  Put16(a_t, a_at + 2, a_v >> 16);
}

// Lays a template out: file header, IFD, then BitsPerSample, XResolution,
// YResolution, ReferenceBlackWhite and the profile as far as it has them,
// then the place where the image data begin.
template <size_t N, size_t E>
constexpr TemplateBytes<N> Build(const Entry (&a_entries)[E], bool a_bps, bool a_rbw, bool a_icc) {
  // Starts with all zeros. The next-IFD offset and the resolution numerators are not written below
  // and depend on this until they are patched.
  TemplateBytes<N> t{};
  t.a[0] = 'I';
  t.a[1] = 'I';
  Put16(t, 2, 42);
  // The IFD follows the 8-byte file header directly. CreateTiffMultiPage relies on this when it
  // leaves those 8 bytes out of a later page.
  Put32(t, 4, 8);
  // Each place follows from the one before, and a part that is absent adds nothing. For plain
  // colour with 14 entries the sample sizes lie at 182, the resolutions at 188 and 196, and the
  // tail at 204.
  const size_t bps = IfdEnd(E);
  const size_t xres = bps + (a_bps ? 6 : 0);
  const size_t yres = xres + 8;
  const size_t rbw = yres + 8;
  const size_t tail = rbw + (a_rbw ? 24 : 0);
  Put16(t, 8, E);
  for (size_t i = 0; i < E; ++i) {
    const size_t at = 10 + 12 * i;
    uint32_t value = a_entries[i].value;
    if (value == kAtBitsPerSample) value = (uint32_t)bps;
    else if (value == kAtXResolution) value = (uint32_t)xres;
    else if (value == kAtYResolution) value = (uint32_t)yres;
    else if (value == kAtReferenceBlackWhite) value = (uint32_t)rbw;
    else if (value == kAtIccProfile) value = (uint32_t)tail;
    else if (value == kAtImageData) value = a_icc ? kIccDataPlaceholder : (uint32_t)tail;
    Put16(t, at, a_entries[i].tag);
    Put16(t, at + 2, a_entries[i].type);
    Put32(t, at + 4, a_entries[i].count);
    // A short value is written as 32 bits too. In little-endian order it then sits in the first
    // two bytes of the field, where TIFF expects it.
    Put32(t, at + 8, value);
  }
  // Three 16-bit values take 6 bytes and do not fit the 4-byte value field, so they lie behind the
  // IFD.
  if (a_bps)
    for (size_t i = 0; i < 3; ++i) Put16(t, bps + 2 * i, 8);
  // The denominators of both resolutions. TiffPatch sets the numerators, so 300 is stored as
  // 300/1.
  Put32(t, xres + 4, 1);
  Put32(t, yres + 4, 1);
  if (a_rbw) {
    // Six values of 4 bytes fill the 24 bytes that TemplateSize sets aside for them.
    const uint32_t kReferenceBlackWhite[6] = {15, 235, 128, 240, 128, 240};
    for (size_t i = 0; i < 6; ++i) Put32(t, rbw + 4 * i, kReferenceBlackWhite[i]);
  }
  return t;
}

// Two 16-bit values in one entry.
constexpr uint32_t Pair(uint32_t a_first, uint32_t a_second) { return a_first | a_second << 16; }

// TIFF wants the entries of an IFD in ascending tag order. These groups are cut so that the tables
// can put 258 to 266 between head and strips and still keep it; a new entry must go in its
// numerical place.
#define TIFF_HEAD {254, kLong, 1, 0}, {255, kShort, 1, 1}, {256, kLong, 1, 0}, {257, kLong, 1, 0}
// The image is a single strip: TiffPatch sets the rows per strip to the full height and the
// strip's byte count to the image size.
#define TIFF_STRIPS(samples) \
  {273, kLong, 1, kAtImageData}, {277, kShort, 1, samples}, {278, kLong, 1, 0}, {279, kLong, 1, 0}
#define TIFF_RESOLUTION {282, kRational, 1, kAtXResolution}, {283, kRational, 1, kAtYResolution}

// Serves both uncompressed and group 4 data. TiffPatch changes the compression, the meaning of 0
// and 1 bits and the tag 292 to fit.
constexpr Entry kBitonal[] = {TIFF_HEAD,           {258, kShort, 1, 1}, {259, kShort, 1, 0}, {262, kShort, 1, 1},
                              {266, kShort, 1, 1}, TIFF_STRIPS(1),      TIFF_RESOLUTION,     {292, kLong, 1, 0},
                              {296, kShort, 1, 2}};
// The 0 in tag 259 means that the compression is still to be filled in; TiffPatch leaves a value
// other than 0 alone, as in the JPEG tables.
constexpr Entry kGray[] = {TIFF_HEAD,      {258, kShort, 1, 8}, {259, kShort, 1, 0}, {262, kShort, 1, 1},
                           TIFF_STRIPS(1), TIFF_RESOLUTION,     {296, kShort, 1, 2}};
constexpr Entry kGrayJpeg6[] = {TIFF_HEAD,           {258, kShort, 1, 8}, {259, kShort, 1, 6},
                                {262, kShort, 1, 1}, TIFF_STRIPS(1),      TIFF_RESOLUTION,
                                {296, kShort, 1, 2}, {512, kShort, 1, 1}, {530, kShort, 2, Pair(1, 1)}};
constexpr Entry kGrayJpeg7[] = {TIFF_HEAD,           {258, kShort, 1, 8}, {259, kShort, 1, 7},
                                {262, kShort, 1, 1}, TIFF_STRIPS(1),      TIFF_RESOLUTION,
                                {296, kShort, 1, 2}, {530, kShort, 2, Pair(1, 1)}};
constexpr Entry kColor[] = {TIFF_HEAD,      {258, kShort, 3, kAtBitsPerSample}, {259, kShort, 1, 0}, {262, kShort, 1, 2},
                            TIFF_STRIPS(3), TIFF_RESOLUTION,                    {296, kShort, 1, 2}};
// The only table with two more entries than its JPEG-free parts need for subsampling and reference
// values: it also has tag 512, which goes with compression 6. Pair(2, 2) puts both subsampling
// factors in one value, 0x00020002.
constexpr Entry kColorJpeg6[] = {TIFF_HEAD,
                                 {258, kShort, 3, kAtBitsPerSample},
                                 {259, kShort, 1, 6},
                                 {262, kShort, 1, 6},
                                 TIFF_STRIPS(3),
                                 TIFF_RESOLUTION,
                                 {296, kShort, 1, 2},
                                 {512, kShort, 1, 1},
                                 {530, kShort, 2, Pair(2, 2)},
                                 {532, kLong, 6, kAtReferenceBlackWhite}};
constexpr Entry kColorJpeg7[] = {TIFF_HEAD,
                                 {258, kShort, 3, kAtBitsPerSample},
                                 {259, kShort, 1, 7},
                                 {262, kShort, 1, 6},
                                 TIFF_STRIPS(3),
                                 TIFF_RESOLUTION,
                                 {296, kShort, 1, 2},
                                 {530, kShort, 2, Pair(2, 2)},
                                 {532, kLong, 6, kAtReferenceBlackWhite}};
// The profile entry comes last, as 34675 is the highest tag. Its offset is fixed here, while the
// count of 1 is replaced by TiffSetCount.
constexpr Entry kGrayIcc[] = {TIFF_HEAD,       {258, kShort, 1, 8}, {259, kShort, 1, 0},
                              {262, kShort, 1, 1}, TIFF_STRIPS(1),  TIFF_RESOLUTION,
                              {296, kShort, 1, 2}, {34675, kUndefined, 1, kAtIccProfile}};
constexpr Entry kColorIcc[] = {TIFF_HEAD,           {258, kShort, 3, kAtBitsPerSample}, {259, kShort, 1, 0},
                               {262, kShort, 1, 2}, TIFF_STRIPS(3),                    TIFF_RESOLUTION,
                               {296, kShort, 1, 2}, {34675, kUndefined, 1, kAtIccProfile}};

// The flags go both to the size, which must be a constant, and to Build. Passing them once through
// the macro keeps the array length and the offsets in step.
#define TIFF_TEMPLATE(entries, bps, rbw, icc)                                                           \
  Build<TemplateSize(sizeof entries / sizeof entries[0], bps, rbw, icc)>(entries, bps, rbw, icc)

// The flags have to agree with the table: sample sizes for the colour tables, reference values for
// colour JPEG and the profile for the two tables with tag 34675.
constexpr auto s_osimagetiffbitonal = TIFF_TEMPLATE(kBitonal, false, false, false);
constexpr auto s_osimagetiffgray = TIFF_TEMPLATE(kGray, false, false, false);
constexpr auto s_osimagetiffgrayjpeg6 = TIFF_TEMPLATE(kGrayJpeg6, false, false, false);
constexpr auto s_osimagetiffgrayjpeg7 = TIFF_TEMPLATE(kGrayJpeg7, false, false, false);
constexpr auto s_osimagetiffcolor = TIFF_TEMPLATE(kColor, true, false, false);
constexpr auto s_osimagetiffcolorjpeg6 = TIFF_TEMPLATE(kColorJpeg6, true, true, false);
constexpr auto s_osimagetiffcolorjpeg7 = TIFF_TEMPLATE(kColorJpeg7, true, true, false);
constexpr auto s_osimagetiffgrayicc = TIFF_TEMPLATE(kGrayIcc, false, false, true);
constexpr auto s_osimagetiffcoloricc = TIFF_TEMPLATE(kColorIcc, true, false, true);

// Pins the sizes so that a changed table is noticed when compiling. One more entry adds 12 bytes,
// as from 214 for plain grey to 226 and 238 for its two JPEG tables.
static_assert(sizeof s_osimagetiffbitonal == 238 && sizeof s_osimagetiffgray == 214, "template sizes");
static_assert(sizeof s_osimagetiffgrayjpeg6 == 238 && sizeof s_osimagetiffgrayjpeg7 == 226, "template sizes");
static_assert(sizeof s_osimagetiffcolor == 220 && sizeof s_osimagetiffcolorjpeg6 == 280, "template sizes");
static_assert(sizeof s_osimagetiffcolorjpeg7 == 268, "template sizes");
static_assert(sizeof s_osimagetiffgrayicc == 211 && sizeof s_osimagetiffcoloricc == 217, "template sizes");

// Plain grey gives 214 - 16 = 198 as the start of its data, grey with profile 211 - 1 = 210 as the
// start of the profile. The pointer refers to a constant at namespace scope and stays valid.
template <size_t N>
osimage::TiffLayout LayoutOf(const TemplateBytes<N>& a_t, bool a_blIcc) {
  // A template without profile ends with 16 bytes at the data's place; one
  // with a profile ends with one byte at the profile's place.
  return {a_t.a, (unsigned int)N, a_blIcc ? (unsigned int)N - 1 : (unsigned int)N - 16};
}

unsigned int TypeSize(unsigned int a_u32Type) {
  switch (a_u32Type) {
    case kShort: return 2;
    case kLong: return 4;
    case kRational: return 8;
    default: return 1;
  }
}

}  // namespace

namespace osimage {

// Selects by format first and compression second. The profile flag matters only for uncompressed
// grey and colour, and the layout is left as it was when the function returns false.
bool TiffChoose(EOSIMAGEFORMAT a_eFormat, EOSIMAGECOMPRESSION a_eCompression, bool a_blIcc, TiffLayout* a_playout) {
  // Grey and colour each have a plain, a profile and two JPEG headers.
  struct Family {
    TiffLayout plain, icc, jpeg6, jpeg7;
  };
  // Stays unset for bitonal, which is why both tests after the switch exclude that format before
  // they read it.
  Family family;
  switch (a_eFormat) {
    case OS_IMAGEFORMAT_BITONAL:
      if (a_eCompression != OS_IMAGECOMPRESSION_NONE && a_eCompression != OS_IMAGECOMPRESSION_GROUP4) break;
      *a_playout = LayoutOf(s_osimagetiffbitonal, false);
      return true;
    case OS_IMAGEFORMAT_GRAY:
      family = {LayoutOf(s_osimagetiffgray, false), LayoutOf(s_osimagetiffgrayicc, true),
                LayoutOf(s_osimagetiffgrayjpeg6, false), LayoutOf(s_osimagetiffgrayjpeg7, false)};
      break;
    case OS_IMAGEFORMAT_COLOR:
      family = {LayoutOf(s_osimagetiffcolor, false), LayoutOf(s_osimagetiffcoloricc, true),
                LayoutOf(s_osimagetiffcolorjpeg6, false), LayoutOf(s_osimagetiffcolorjpeg7, false)};
      break;
    default:
      IMGLOG(OS_LOG_PROGRAM, "unrecognized m_eosimageformat...");
      return false;
  }
  if (a_eFormat != OS_IMAGEFORMAT_BITONAL && a_eCompression == OS_IMAGECOMPRESSION_NONE) {
    *a_playout = a_blIcc ? family.icc : family.plain;
    return true;
  }
  // The JPEG header is the compression 7 one unless the configuration says 6; other numbers also
  // lead to 7.
  if (a_eFormat != OS_IMAGEFORMAT_BITONAL && a_eCompression == OS_IMAGECOMPRESSION_JPEG) {
    *a_playout = ConfigNumber(OS_CFGTAG_FORCE_TIFFVERSION, 7) == 6 ? family.jpeg6 : family.jpeg7;
    return true;
  }
  IMGLOG(OS_LOG_PROGRAM, "Unrecognized pod.m_eosimagecompression...%d", (int)a_eCompression);
  return false;
}

namespace {

// The base is the place of template offset 0. For an appended page that is 8 bytes before the
// page, so the bytes in front of offset 8 belong to the page before and are not touched.
unsigned char* FindEntry(unsigned char* a_pu8Base, unsigned int a_u32Tag) {
  const unsigned int count = GetLe16(a_pu8Base + 8);
  for (unsigned int i = 0; i < count; ++i) {
    unsigned char* entry = a_pu8Base + 10 + 12 * i;
    if (GetLe16(entry) == a_u32Tag) return entry;
  }
  return nullptr;
}

}  // namespace

// Replaces all 32 bits of the value field and leaves type and count alone. A template without the
// tag stays unchanged and gives false.
bool TiffSetTag(unsigned char* a_pu8Base, unsigned int a_u32Tag, unsigned int a_u32Value) {
  unsigned char* entry = FindEntry(a_pu8Base, a_u32Tag);
  if (entry) PutLe32(entry + 8, a_u32Value);
  return entry != nullptr;
}

bool TiffSetCount(unsigned char* a_pu8Base, unsigned int a_u32Tag, unsigned int a_u32Count) {
  unsigned char* entry = FindEntry(a_pu8Base, a_u32Tag);
  if (entry) PutLe32(entry + 4, a_u32Count);
  return entry != nullptr;
}

// The field comes right after the last entry: with 14 entries at offset 178, four bytes before
// IfdEnd.
unsigned char* TiffNextIfdField(unsigned char* a_pu8Base) { return a_pu8Base + 10 + 12 * GetLe16(a_pu8Base + 8); }

// Fills one page's header from the image object, whose sizes, page start and header length must be
// set before. With a rebase, offsets of values longer than 4 bytes are moved: three shorts (6
// bytes) or one rational (8) are, while two shorts or one long stay in the entry.
void TiffPatch(unsigned char* a_pu8Base, const COsImageImpl& a_image, long long a_i64Rebase) {
  const bool bitonal = a_image.m_eosimageformat == OS_IMAGEFORMAT_BITONAL;
  const bool group4 = a_image.m_eosimagecompression == OS_IMAGECOMPRESSION_GROUP4;
  const unsigned int count = GetLe16(a_pu8Base + 8);
  for (unsigned int i = 0; i < count; ++i) {
    unsigned char* entry = a_pu8Base + 10 + 12 * i;
    const unsigned int tag = GetLe16(entry);
    // Read before the switch changes the entry, because the resolution case and the rebasing at
    // the end both need the template's own offset.
    const unsigned int value = GetLe32(entry + 8);
    switch (tag) {
      case 256: PutLe32(entry + 8, a_image.m_u32Width); break;
      case 257:
      case 278: PutLe32(entry + 8, a_image.m_u32Height); break;
      case 279: PutLe32(entry + 8, a_image.m_u32ImageSize); break;
      // This is already an offset from the start of the file. As a single long it is not rebased,
      // so the page start has to be added here.
      case 273: PutLe32(entry + 8, a_image.m_u32PageStart + a_image.m_u32HeaderLength); break;
      case 259:
        // In TIFF 4 is group 4 and 1 is uncompressed. Only a 0 is replaced, so the 6 or 7 of the
        // JPEG templates survives.
        if (!value) PutLe32(entry + 8, bitonal && group4 ? 4 : 1);
        break;
      case 262:
        // With 0 in this tag a 0 bit is white, with 1 it is black. Group 4 data get the first,
        // uncompressed data the second.
        if (bitonal) PutLe32(entry + 8, group4 ? 0 : 1);
        break;
      case 292:
      // Changes the tag number itself, since TIFF keeps the group 4 options under 293. Both
      // numbers lie between 283 and 296, so the order of the entries holds.
      case 293: PutLe16(entry, group4 ? 293 : 292); break;
      case 282:
      // Writes the numerator through the offset inside the view, so it must use the value from
      // before rebasing.
      case 283: PutLe32(a_pu8Base + value, a_image.m_u32Resolution); break;
      default: break;
    }
    // Values that do not fit the entry lie behind the IFD: on a later page
    // of a multi-page file they point at that page's own copy.
    if (a_i64Rebase && GetLe32(entry + 4) * TypeSize(GetLe16(entry + 2)) > 4)
      PutLe32(entry + 8, (unsigned int)(value + a_i64Rebase));
  }
}

}  // namespace osimage
