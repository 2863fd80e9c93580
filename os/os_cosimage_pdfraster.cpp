// The PDF/raster writer: the image handed to the writer library as one strip,
// with the page's XMP metadata, optional password encryption and signing.
// A requested encryption or signature that cannot be applied, and any byte
// that does not reach the output, fail the write.
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosimageimpl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

// The input is first mapped with a view this small, since nothing reads pixels through it;
// PdfWriteStrip later moves the view over the image data. The shared output starts with the same
// view size, and PdfFinishOutput asks for it again when it cuts the mapping.
const unsigned long kPdfInputView = 1024;
// Room in the shared output for what the document adds around the image, such as its objects, the
// XMP packet and a signature. An image of 1000000 bytes gets 1065536 bytes, and PdfFinishOutput
// cuts the result to the bytes written.
const unsigned long kPdfOutputSlack = 65536;
const unsigned long kXmpSize = 65535;
// Both kinds of encryption pass this same value to the library, so a change here affects password
// and certificate documents alike.
const int kPermissions = 0x104;
const char kCreator[] = "Velmora Sistra Inc.";

// The fixed fields an encryption profile is read into.
struct EncryptionProfile {
  // PdfEncrypt fills the first three fields before it looks at the type, and then only the
  // password pair or the key pair. The fields of the other pair are never filled, so code for one
  // type must not read them.
  char szName[512];
  char szProfile[512];
  char szType[64];
  char szPasswordUser[512];
  char szPasswordOwner[512];
  char szPublicKeyType[128];
  char szPublicKey[512];
};

// One profile value; a missing value reads as empty, one too long for its
// field is refused (it could not be applied as given).
bool ProfileValue(const char* a_szProfile, const char* a_szName, char* a_szValue, unsigned long a_u32Size) {
  // The name is turned into an opening and a closing tag, so the name passed in must be the bare
  // element name and short enough for 64 bytes with its brackets.
  char open[64], close[64];
  COsString::SStrPrintf(open, sizeof open, "<%s>", a_szName);
  COsString::SStrPrintf(close, sizeof close, "</%s>", a_szName);
  a_szValue[0] = 0;
  const char* start = strstr(a_szProfile, open);
  // A closing tag counts only when it follows the opening one. Without a complete pair the result
  // is true with an empty string, so a caller that needs the value must test its first character
  // as well as the return value.
  if (!start || !strstr(start, close)) return true;
  return COsXml::GetContent(a_szProfile, open, close, a_szValue, a_u32Size, true);
}

// Returns -1 for a format the library is not given here. CreatePdfraster refuses that value before
// it maps or creates anything, so the later steps can rely on one of the three library constants.
int PixelFormat(EOSIMAGEFORMAT a_eFormat) {
  switch (a_eFormat) {
    case OS_IMAGEFORMAT_BITONAL: return PDFRAS_BITONAL;
    case OS_IMAGEFORMAT_GRAY: return PDFRAS_GRAY8;
    case OS_IMAGEFORMAT_COLOR: return PDFRAS_RGB24;
    default: return -1;
  }
}

// Works like PixelFormat, with -1 for an unsupported compression. The image bytes are passed on as
// they are, so the constant must name the coding they already have; nothing is recompressed.
int Compression(EOSIMAGECOMPRESSION a_eCompression) {
  switch (a_eCompression) {
    case OS_IMAGECOMPRESSION_NONE: return PDFRAS_UNCOMPRESSED;
    case OS_IMAGECOMPRESSION_JPEG: return PDFRAS_JPEG;
    case OS_IMAGECOMPRESSION_GROUP4: return PDFRAS_CCITTG4;
    default: return -1;
  }
}

// Anything other than bitonal and gray is named as colour, which holds because CreatePdfraster has
// already refused the -1 case. ReadPdfrasterFields compares against these exact strings, so both
// sides must change together.
const char* PixelFormatName(int a_iFormat) {
  return a_iFormat == PDFRAS_BITONAL ? "bw1" : a_iFormat == PDFRAS_GRAY8 ? "gray8" : "rgb24";
}

// The fallback name stands for uncompressed data. The names here are also the ones
// ReadPdfrasterFields accepts when the document is opened again.
const char* CompressionName(int a_iCompression) {
  return a_iCompression == PDFRAS_JPEG ? "jpeg" : a_iCompression == PDFRAS_CCITTG4 ? "group4" : "none";
}

}  // namespace

EOSSTS COsImageImpl::CreatePdfraster(const char* a_szFilename, bool a_blTemporary, bool a_blKeepMapped,
                                     bool a_blUseFile, unsigned long a_u64Offset, const char* a_szPfxFile,
                                     const char* a_szPfxPassword, const char* a_szEncryptionProfile, bool a_blSign) {
  // The password is never traced: only whether one was given.
  IMGLOGDBG(OS_LOG_INFO, "<td> CreatePdfraster: <%s> %d %d %d %d <%s> <%s> <%s> <%d>", a_szFilename ? a_szFilename : "",
            (int)a_blTemporary, (int)a_blKeepMapped, (int)a_blUseFile, (int)a_u64Offset, a_szPfxFile ? a_szPfxFile : "",
            a_szPfxPassword && a_szPfxPassword[0] ? "<set>" : "<empty>",
            a_szEncryptionProfile && a_szEncryptionProfile[0] ? "true" : "false", (int)a_blSign);
  // The checks from here to the compression test come before any mapping or output exists, so they
  // can return directly without cleaning up or touching a file of the requested name.
  if (!m_posfilePdfWriter) {
    IMGLOG(OS_LOG_ERROR, "COsImageImpl::CreatePdfraster not supported...");
    return OS_STS_FAIL;
  }
  if (!ReportComplete()) return OS_STS_FAIL;
  // Temporary and kept-mapped are properties of the shared memory output. PdfPrepareOutput ignores
  // both for a plain file, so the combination is refused instead of being dropped silently.
  if (a_blUseFile && (a_blTemporary || a_blKeepMapped)) {
    IMGLOG(OS_LOG_PROGRAM, "Flag error...");
    return OS_STS_FAIL;
  }
  const int pixelFormat = PixelFormat(m_eosimageformat), compression = Compression(m_eosimagecompression);
  if (pixelFormat < 0) {
    IMGLOG(OS_LOG_ERROR, "Unsupported pixel type: %d", (int)m_eosimageformat);
    return OS_STS_FAIL;
  }
  if (compression < 0) {
    IMGLOG(OS_LOG_ERROR, "Unsupported compression: %d", (int)m_eosimagecompression);
    return OS_STS_FAIL;
  }
  // The extent asked for reaches from the start of the input to the end of the image: page start
  // 0, a header of 200 and an image of 1000 bytes give 1200. The addition is done in unsigned
  // long.
  void* input = MapInput(0, (unsigned long)m_u32PageStart + m_u32HeaderLength + m_u32ImageSize, kPdfInputView);
  if (!input) return OS_STS_FAIL;
  if (PdfPrepareOutput(a_szFilename, a_blTemporary, a_blKeepMapped, a_blUseFile) != OS_STS_SUCCESS) {
    ReleaseView(input);
    return OS_STS_FAIL;
  }
  // PdfEncode takes input by reference because PdfWriteStrip replaces the view. The release below
  // therefore works on the current pointer and not on the one MapInput returned.
  EOSSTS sts = PdfEncode(input, pixelFormat, compression, a_szPfxFile, a_szPfxPassword, a_szEncryptionProfile, a_blSign);
  ReleaseView(input);
  // A successful return from the encoder is not enough, because output goes through a callback and
  // its failure is kept in m_blPdfOutputFailed. The flag is tested after the encoder has been
  // destroyed, when no more output can follow.
  if (sts == OS_STS_SUCCESS && m_blPdfOutputFailed) {
    PdfLogFailure(pixelFormat, compression);
    sts = OS_STS_FAIL;
  }
  // The output is released before the delete, so that this object no longer holds the file open or
  // mapped when its name is removed.
  if (sts != OS_STS_SUCCESS) {
    PdfReleaseOutput();
    // A refused or broken document leaves nothing under the name asked for.
    COsFile::Delete(a_szFilename, OS_FILETYPE_FILE, false, false);
    return sts;
  }
  return PdfFinishOutput(a_blKeepMapped);
}

// Sets up one of two destinations: shared memory in m_pvPdfOutput or a plain file in
// m_posfilePdfOutput. PdfFinishOutput chooses its path by whether m_pvPdfOutput is null, so the
// two must not be in use together.
EOSSTS COsImageImpl::PdfPrepareOutput(const char* a_szFilename, bool a_blTemporary, bool a_blKeepMapped,
                                      bool a_blUseFile) {
  // The byte count and the failure flag belong to one document. Left over from an earlier write,
  // the count would give a wrong final length and the flag would fail a good document.
  m_u64PdfWritten = 0;
  m_blPdfOutputFailed = false;
  PdfReleaseOutput();
  if (!a_blUseFile) {
    m_pvPdfOutput = OsImageSharedAlloc(a_blTemporary ? OS_SHAREDALLOC_CREATETEMPORARY : OS_SHAREDALLOC_CREATE,
                                       a_szFilename, (unsigned long)m_u32ImageSize + kPdfOutputSlack, 0,
                                       kPdfInputView, OS_SHAREDLOCK_NONE,
                                       a_blKeepMapped ? 0 : OS_SHAREDACCESS_RESTORESIZE);
    if (m_pvPdfOutput) return OS_STS_SUCCESS;
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedAlloc failed...");
    return OS_STS_FAIL;
  }
  m_posfilePdfOutput = OsMemNew(COsFile);
  if (!m_posfilePdfOutput) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemNew failed...<%s>", a_szFilename);
    return OS_STS_FAIL;
  }
  if (m_posfilePdfOutput->Open(a_szFilename, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE) !=
      OS_STS_SUCCESS) {
    IMGLOG(OS_LOG_PROGRAM, "Open failed...<%s>", a_szFilename);
    // The object is deleted at once, since CreatePdfraster returns on this failure without calling
    // PdfReleaseOutput.
    OsMemDelete(m_posfilePdfOutput);
    return OS_STS_FAIL;
  }
  // An older, longer file of the same name must not show behind the new one.
  m_posfilePdfOutput->SetFilePointer64(OS_FILEPOINTER_BEGIN, 0);
  m_posfilePdfOutput->SetEndOfFile();
  return OS_STS_SUCCESS;
}

// Handles both destinations, so callers need not know which was in use. It runs before a new
// output is set up and after a failed encoding; on success PdfFinishOutput does the releasing.
void COsImageImpl::PdfReleaseOutput() {
  ReleaseView(m_pvPdfOutput);
  if (m_posfilePdfOutput && m_posfilePdfOutput->IsOpen()) m_posfilePdfOutput->Close();
  OsMemDelete(m_posfilePdfOutput);
}

// Decides who signs. A certificate named by the caller comes first and is used even when a_blSign
// is false; otherwise a_blSign asks for the configured one. Success with a null file means an
// unsigned document. The returned pointers are borrowed from the caller or the configuration and
// are not to be freed.
EOSSTS COsImageImpl::PdfChooseSigner(const char* a_szPfxFile, const char* a_szPfxPassword, bool a_blSign,
                                     const char** a_pszFile, const char** a_pszPassword) {
  *a_pszFile = *a_pszPassword = nullptr;
  // An empty password is accepted, but a null one makes the caller's certificate count as not
  // given, and the choice falls through to a_blSign.
  if (a_szPfxFile && a_szPfxFile[0] && a_szPfxPassword) {
    if (!COsFile::Exists(a_szPfxFile)) {
      IMGLOG(OS_LOG_ERROR, "Can't find PdfrasterPfxFile...<%s>", a_szPfxFile);
      return OS_STS_FAIL;
    }
    *a_pszFile = a_szPfxFile, *a_pszPassword = a_szPfxPassword;
    return OS_STS_SUCCESS;
  }
  if (!a_blSign) return OS_STS_SUCCESS;
  const char* file = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_PDFRASTERPFXFILE00) : nullptr;
  const char* password = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_PDFRASTERPFXPASSWORD00) : nullptr;
  if (!file || !file[0]) {
    // No certificate configured: signing is not set up here, so the
    // document goes unsigned as the configuration says.
    IMGLOG(OS_LOG_ERROR, "Can't find PdfrasterPfxFile...<%s>", "");
    return OS_STS_SUCCESS;
  }
  // A configured certificate that does not exist is an error, unlike one that is not configured at
  // all: signing was set up, so the document must not go out unsigned.
  if (!COsFile::Exists(file)) {
    IMGLOG(OS_LOG_ERROR, "Can't find PdfrasterPfxFile...<%s>", file);
    return OS_STS_FAIL;
  }
  *a_pszFile = file, *a_pszPassword = password ? password : "";
  return OS_STS_SUCCESS;
}

// Applies the profile to an encoder that has not started its page. The type selects the password
// or the certificate branch, and every path that does not end in a successful library call returns
// failure, so PdfEncode writes no page.
EOSSTS COsImageImpl::PdfEncrypt(t_pdfrasencoder* a_pencoder, const char* a_szProfile) {
  EncryptionProfile p;
  if (!ProfileValue(a_szProfile, "name", p.szName, sizeof p.szName) ||
      !ProfileValue(a_szProfile, "profile", p.szProfile, sizeof p.szProfile) ||
      !ProfileValue(a_szProfile, "type", p.szType, sizeof p.szType)) {
    IMGLOG(OS_LOG_ERROR, "Unrecognized encryption profile type...<%s>", "");
    return OS_STS_FAIL;
  }
  IMGLOGDBG(OS_LOG_INFO, "<td> encryption: name=<%s> profile=<%s> type=<%s>", p.szName, p.szProfile, p.szType);
  // Without a configuration object the library is given 0. The same value is used by both branches
  // below.
  const int encryptMetadata = g_poscfg ? (int)osimage::ConfigNumber(OS_CFGTAG_FORCE_PDFRASTERENCRYPTMETADATA, 1) : 0;
  if (!strcmp(p.szType, "password")) {
    bool read = ProfileValue(a_szProfile, "passwordUser", p.szPasswordUser, sizeof p.szPasswordUser) &&
                ProfileValue(a_szProfile, "passwordOwner", p.szPasswordOwner, sizeof p.szPasswordOwner);
    IMGLOGDBG(OS_LOG_INFO, "<td> encryption passwords: user=%s owner=%s", p.szPasswordUser[0] ? "true" : "false",
              p.szPasswordOwner[0] ? "true" : "false");
    // The conditions are tested left to right, so the library is called only when both values were
    // read and neither is empty. A profile with a user password but no owner password is refused.
    bool applied = read && p.szPasswordUser[0] && p.szPasswordOwner[0] &&
                   PdfProc<pfn_pdfr_encoder_set_AES256_encrypter>(OS_PDFW_SET_AES256)(
                       a_pencoder, p.szPasswordUser, p.szPasswordOwner, kPermissions, encryptMetadata) == 0;
    // The outcome is already held in applied, so the two buffers are cleared ahead of both the
    // success and the failure return.
    memset(p.szPasswordUser, 0, sizeof p.szPasswordUser);
    memset(p.szPasswordOwner, 0, sizeof p.szPasswordOwner);
    if (applied) return OS_STS_SUCCESS;
    IMGLOG(OS_LOG_ERROR, "Encryption profile cannot be applied...<%s>", p.szName);
    return OS_STS_FAIL;
  }
  if (!strcmp(p.szType, "publicKey")) {
    bool read = ProfileValue(a_szProfile, "publicKeyType", p.szPublicKeyType, sizeof p.szPublicKeyType) &&
                ProfileValue(a_szProfile, "publicKey", p.szPublicKey, sizeof p.szPublicKey);
    IMGLOGDBG(OS_LOG_INFO, "<td> encryption certificate: type=%s file=%s", p.szPublicKeyType, p.szPublicKey);
    // The comparison ignores case, so AES256 passes and aes128 is refused. Values that are empty
    // or could not be read skip this message and end in the general failure below.
    if (read && p.szPublicKeyType[0] && p.szPublicKey[0] && strcasecmp(p.szPublicKeyType, "aes256")) {
      IMGLOG(OS_LOG_ERROR, "Unrecognized encryption algorithm...<%s>", p.szPublicKeyType);
      return OS_STS_FAIL;
    }
    // The recipient holds a pointer into the local profile, not a copy, so it can be used only
    // while this function runs.
    t_pdfrasrecipient recipient = {p.szPublicKey, kPermissions};
    if (read && p.szPublicKeyType[0] && p.szPublicKey[0] &&
        PdfProc<pfn_pdfr_encoder_set_pubsec_encrypter>(OS_PDFW_SET_PUBSEC)(a_pencoder, &recipient, 1,
                                                                         PDFRAS_PUBSEC_AES256, encryptMetadata) == 0)
      return OS_STS_SUCCESS;
    IMGLOG(OS_LOG_ERROR, "Encryption profile cannot be applied...<%s>", p.szName);
    return OS_STS_FAIL;
  }
  // A profile without a type also arrives here, with an empty string. It fails, because encryption
  // was requested and no method is known.
  IMGLOG(OS_LOG_ERROR, "Unrecognized encryption profile type...<%s>", p.szType);
  return OS_STS_FAIL;
}

// Compressed data goes to the library as one block of exactly m_u32ImageSize bytes. Uncompressed
// data is first checked for row padding, which the library must not receive as pixels.
EOSSTS COsImageImpl::PdfWriteStrip(t_pdfrasencoder* a_pencoder, void*& a_pvInput, int a_iPixelFormat) {
  const unsigned long start = (unsigned long)m_u32PageStart + m_u32HeaderLength;
  auto writeStrip = PdfProc<pfn_pdfr_encoder_write_strip>(OS_PDFW_WRITE_STRIP);
  if (m_eosimagecompression != OS_IMAGECOMPRESSION_NONE) {
    void* view = OsImageSharedRemap(a_pvInput, start, m_u32ImageSize);
    if (!view) {
      IMGLOG(OS_LOG_PROGRAM, "OsMemSharedRemap failed...");
      return OS_STS_FAIL;
    }
    // Only a non-null view replaces the caller's pointer. CreatePdfraster releases whatever this
    // reference holds at the end.
    a_pvInput = view;
    return writeStrip(a_pencoder, (int)m_u32Height, (const unsigned char*)view, m_u32ImageSize) == 0 ? OS_STS_SUCCESS
                                                                                                     : OS_STS_FAIL;
  }
  // Bytes of pixels in one row without padding. For a width of 1700 this is 213 for bitonal, as
  // 1707 / 8 rounds down, 1700 for gray and 5100 for colour.
  unsigned long row = a_iPixelFormat == PDFRAS_BITONAL ? (m_u32Width + 7) / 8
                      : a_iPixelFormat == PDFRAS_GRAY8 ? m_u32Width
                                                       : 3ul * m_u32Width;
  // The stored row length is derived from the image size. With 475200 bytes and 2200 rows it is
  // 216, so a bitonal row of 213 bytes carries 3 bytes of padding.
  const unsigned long stride = m_u32ImageSize / m_u32Height;
  // Rows shorter than the pixels need would make the copy below run into the next row, and past
  // the image on the last one.
  if (stride < row) {
    IMGLOG(OS_LOG_ERROR, "Unsupported rasterpixelformat: %d", a_iPixelFormat);
    return OS_STS_FAIL;
  }
  void* view = OsImageSharedRemap(a_pvInput, start, stride * m_u32Height);
  if (!view) {
    IMGLOG(OS_LOG_PROGRAM, "OsMemSharedRemap failed...");
    return OS_STS_FAIL;
  }
  a_pvInput = view;
  if (stride == row) return writeStrip(a_pencoder, (int)m_u32Height, (const unsigned char*)view, row * m_u32Height) == 0
                                ? OS_STS_SUCCESS
                                : OS_STS_FAIL;
  // Padded rows: the view is read-only, so each row is packed into a
  // buffer of its own length and handed over as a strip of one row.
  unsigned char* packed = static_cast<unsigned char*>(OsMemAlloc(row));
  if (!packed) {
    IMGLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  EOSSTS sts = OS_STS_SUCCESS;
  // The first failing row ends the loop through sts instead of a return, so the buffer is freed in
  // one place. With a stride of 216, row 2 is read from offset 432 and its first 213 bytes are
  // passed on.
  for (unsigned int y = 0; y < m_u32Height && sts == OS_STS_SUCCESS; ++y) {
    memcpy(packed, static_cast<const unsigned char*>(view) + (unsigned long)y * stride, row);
    if (writeStrip(a_pencoder, 1, packed, row) != 0) sts = OS_STS_FAIL;
  }
  OsMemFree(packed);
  return sts;
}

// Must run while the page is open, after the strip and before the page ends. It returns no result:
// if a buffer or the Base64 step fails, no packet is written and PdfEncode goes on to end the
// page.
void COsImageImpl::PdfWriteMetadata(t_pdfrasencoder* a_pencoder) {
  // The packet always describes the image, so that the file can be opened
  // again; the caller's metadata rides along Base64-encoded.
  const int length = m_szMetadata ? (int)strlen(m_szMetadata) : 0;
  // Base64 needs about 4 bytes for every 3, so 4 for each byte plus 1024 leaves ample room. For
  // 300 bytes of metadata 2224 are allocated and 400 characters are needed.
  const unsigned long base64Size = 4ul * (unsigned long)length + 1024;
  char* base64 = static_cast<char*>(OsMemAlloc(base64Size));
  char* xmp = static_cast<char*>(OsMemAlloc(kXmpSize));
  int encoded = 0;
  if (!base64 || !xmp ||
      (length && COsMem::ConvertToBase64((unsigned char*)base64, (int)base64Size, &encoded,
                                         (const unsigned char*)m_szMetadata, length, false) != OS_STS_SUCCESS)) {
    OsMemFree(base64);
    OsMemFree(xmp);
    return;
  }
  // Without metadata encoded is still 0, so this makes an empty string and the packet is printed
  // with nothing in that place.
  base64[encoded] = 0;
  static const char kTwain[] = "http://www.twaindirect.org/ns/1.0/";
  // The arguments must follow the order of the placeholders: the namespace four times,
  // compression, resolution, width, height and pixel format, then the optional metadata element in
  // three parts. ReadPdfrasterFields looks for the same element names and prefixes, so a renamed
  // element could not be read back.
  COsString::SStrPrintf(
      xmp, kXmpSize,
      "<?xpacket begin=\"?\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
      "<x:xmpdata xmlns:x=\"adobe:ns:meta/\">"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:twaindirect=\"%s\" "
      "xmlns:s=\"%sstring#\" xmlns:n=\"%snumber#\">"
      "<rdf:Description rdf:about=\"%s#metadata\">"
      "<twaindirect:twaindirect>"
      "<s:compression>%s</s:compression><n:resolution>%u</n:resolution><n:pixelWidth>%u</n:pixelWidth>"
      "<n:pixelHeight>%u</n:pixelHeight><s:pixelFormat>%s</s:pixelFormat></twaindirect:twaindirect>"
      "%s%s%s"
      "</rdf:Description></rdf:RDF></x:xmpdata><?xpacket end=\"w\"?>",
      kTwain, kTwain, kTwain, kTwain, CompressionName(Compression(m_eosimagecompression)), m_u32Resolution, m_u32Width,
      m_u32Height, PixelFormatName(PixelFormat(m_eosimageformat)), length ? "<twaindirect:metadata>" : "", base64,
      length ? "</twaindirect:metadata>" : "");
  PdfProc<pfn_pdfr_encoder_write_page_xmp>(OS_PDFW_WRITE_PAGE_XMP)(a_pencoder, xmp);
  OsMemFree(base64);
  OsMemFree(xmp);
}

// Runs the library in a fixed order: platform, signer, encoder, encryption, page settings, strip,
// metadata, end of page and end of document. Once the encoder exists, every path reaches the
// destroy call at the end.
EOSSTS COsImageImpl::PdfEncode(void*& a_pvInput, int a_iPixelFormat, int a_iCompression, const char* a_szPfxFile,
                               const char* a_szPfxPassword, const char* a_szEncryptionProfile, bool a_blSign) {
  // Clearing the structure first leaves null in any member not set below. It is a member of this
  // object, so it outlives this call and the encoder that points to it.
  memset(&m_pdfplatform, 0, sizeof m_pdfplatform);
  m_pdfplatform.allocsys = malloc;
  m_pdfplatform.freesys = free;
  m_pdfplatform.memset = memset;
  m_pdfplatform.output = OutputWriterLaunchpad;
  // The cookie carries this object along with the output function, which the library calls without
  // knowing the class.
  m_pdfplatform.cookie = this;
  // The pool is created from the platform itself, so the allocation functions must already be in
  // place.
  m_pdfplatform.pool = PdfProc<pfn_pd_alloc_new_pool>(OS_PDFW_NEW_POOL)(&m_pdfplatform);
  const char *pfx = nullptr, *password = nullptr;
  // The signer is chosen before the encoder is created, because signing needs a different create
  // function and cannot be added to a plain encoder here.
  if (PdfChooseSigner(a_szPfxFile, a_szPfxPassword, a_blSign, &pfx, &password) != OS_STS_SUCCESS) return OS_STS_FAIL;
  t_pdfrasencoder* encoder =
      pfx ? PdfProc<pfn_pdfr_signed_encoder_create>(OS_PDFW_SIGNED_CREATE)(1, &m_pdfplatform, pfx, password)
          : PdfProc<pfn_pdfr_encoder_create>(OS_PDFW_CREATE)(1, &m_pdfplatform);
  if (!encoder) {
    PdfLogFailure(a_iPixelFormat, a_iCompression);
    return OS_STS_FAIL;
  }
  PdfProc<pfn_pdfr_encoder_set_creator>(OS_PDFW_SET_CREATOR)(encoder, kCreator);
  if (pfx) {
    IMGLOGDBG(OS_LOG_INFO, "<td> digitalsignature: file=<%s> pass=%s", a_szPfxFile ? a_szPfxFile : "",
              a_szPfxPassword && a_szPfxPassword[0] ? "true" : "false");
    t_pdfdigitalsignature* signature =
        PdfProc<pfn_pdfr_encoder_get_digitalsignature>(OS_PDFW_GET_DIGITALSIGNATURE)(encoder);
    // The descriptive texts are optional: without a signature object they are skipped and the
    // document is still written.
    if (signature) {
      PdfProc<pfn_pdfr_digitalsignature_set_text>(OS_PDFW_SET_CONTACTINFO)(signature, "contact info");
      PdfProc<pfn_pdfr_digitalsignature_set_text>(OS_PDFW_SET_LOCATION)(signature, "PC");
      PdfProc<pfn_pdfr_digitalsignature_set_text>(OS_PDFW_SET_NAME)(signature, "DIVOZ-Ivurov-iz-UVIZA");
      PdfProc<pfn_pdfr_digitalsignature_set_text>(OS_PDFW_SET_REASON)(signature, "Scanning");
    }
  }
  // Encryption is set before any page content is produced. A failure skips the page but not the
  // destroy call.
  EOSSTS sts = a_szEncryptionProfile && a_szEncryptionProfile[0] ? PdfEncrypt(encoder, a_szEncryptionProfile)
                                                                 : OS_STS_SUCCESS;
  if (sts == OS_STS_SUCCESS) {
    PdfProc<pfn_pdfr_encoder_set_resolution>(OS_PDFW_SET_RESOLUTION)(encoder, m_u32Resolution, m_u32Resolution);
    PdfProc<pfn_pdfr_encoder_set_pixelformat>(OS_PDFW_SET_PIXELFORMAT)(encoder, a_iPixelFormat);
    PdfProc<pfn_pdfr_encoder_set_compression>(OS_PDFW_SET_COMPRESSION)(encoder, a_iCompression);
    // The page starts with its width only; the height follows from the rows in the strips. If the
    // page does not start, the strip is not attempted.
    if (PdfProc<pfn_pdfr_encoder_start_page>(OS_PDFW_START_PAGE)(encoder, (int)m_u32Width) != 0 ||
        PdfWriteStrip(encoder, a_pvInput, a_iPixelFormat) != OS_STS_SUCCESS) {
      sts = OS_STS_FAIL;
    } else {
      PdfWriteMetadata(encoder);
      if (PdfProc<pfn_pdfr_encoder_end_page>(OS_PDFW_END_PAGE)(encoder) != 0 ||
          PdfProc<pfn_pdfr_encoder_end_document>(OS_PDFW_END_DOCUMENT)(encoder) != 0)
        sts = OS_STS_FAIL;
    }
    // Only page failures are reported here, since PdfEncrypt has already logged its own reason.
    if (sts != OS_STS_SUCCESS) PdfLogFailure(a_iPixelFormat, a_iCompression);
  }
  PdfProc<pfn_pdfr_encoder_destroy>(OS_PDFW_DESTROY)(encoder);
  return sts;
}

// Shared by three cases: no encoder, a failed page and failed output. The first message is the
// same for all of them, so the numbers after it are what helps to find the cause.
void COsImageImpl::PdfLogFailure(int a_iPixelFormat, int a_iCompression) const {
  IMGLOG(OS_LOG_ERROR, "unable to open <%s> for writing", m_szOutputFile);
  IMGLOG(OS_LOG_ERROR, "image length: %u", m_u32ImageSize);
  IMGLOG(OS_LOG_ERROR, "image offset: %u", m_u32PageStart + m_u32HeaderLength);
  IMGLOG(OS_LOG_ERROR, "pixelFormat:  %d", a_iPixelFormat);
  IMGLOG(OS_LOG_ERROR, "compression:  %d", a_iCompression);
  IMGLOG(OS_LOG_ERROR, "resolution:   %u", m_u32Resolution);
  IMGLOG(OS_LOG_ERROR, "width:        %u", m_u32Width);
  IMGLOG(OS_LOG_ERROR, "height:       %u", m_u32Height);
}

// For a plain file the result of closing it is the result of the write. For shared memory the
// object's own fields are changed to describe the finished document in place of the source image.
EOSSTS COsImageImpl::PdfFinishOutput(bool a_blKeepMapped) {
  if (!m_pvPdfOutput) {
    m_blOutputRetained = false;
    EOSSTS sts = m_posfilePdfOutput->Close();
    OsMemDelete(m_posfilePdfOutput);
    return sts;
  }
  void* cut = g_posmem ? g_posmem->SharedRemap(m_pvPdfOutput, 0, kPdfInputView, __FILE__, __LINE__, true,
                                               (long)m_u64PdfWritten)
                       : nullptr;
  // If the cut fails or no memory object exists, the existing view is kept and the write still
  // succeeds.
  if (cut) m_pvPdfOutput = cut;
  // From here the whole document counts as the image, with no header before it. If 1003500 bytes
  // were written, the size becomes 1003500. This must come after encoding, which needs the old
  // offsets to find the pixels.
  m_u32ImageSize = (unsigned int)m_u64PdfWritten;
  m_u32HeaderLength = 0;
  m_u32PageStart = 0;
  // A kept file is cut to its exact length when it is closed.
  m_u32EndOfFile = a_blKeepMapped ? (unsigned int)m_u64PdfWritten : 0;
  KeepOrRelease(m_pvPdfOutput, a_blKeepMapped, 0);
  ReleaseView(m_pvPdfOutput);
  return OS_STS_SUCCESS;
}
