/* A small PDF/raster writer: one image XObject per page, drawn over the whole
 * page, with optional page XMP and AES-256 (revision 6) password encryption.
 * Pages are kept in memory until end_page; the document goes out through the
 * caller's output callback.  Signing is only recorded: this writer holds no
 * signature code, so a "signed" document carries a note saying it is not
 * signed. */
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "os/os_pdfras.h"

/* Builds a PDF front to back through the platform's output callback, counting bytes so that the
   cross-reference table at the end can point to the objects. The entry points share one encoder:
   create it, set the encryption before the first page, then start a page, add strips and end it,
   and finally end the document and destroy the encoder. Ending a page turns the gathered strips
   into image, content and page objects, while the page tree, catalog and info wait for the
   document's end. An output or allocation failure along the way is kept in a flag that makes the
   closing calls return -1. */
#define EXPORT __attribute__((visibility("default")))

struct t_pdfdigitalsignature {
  char contact[256], location[256], name[256], reason[256];
};

/* The whole state of one document. It starts zeroed, so null buffers with zero capacities are
   valid and grow on first use. */
struct t_pdfrasencoder {
  t_pdfrasplatform* os;
  /* Bytes sent so far, counted from the header's first byte; object offsets and startxref are
     taken from it, so output has to go through emit. */
  unsigned long pos;
  /* Sticky: once set it is not cleared, so a run of emits needs no check after each one. */
  int failed;
  /* Indexed by object number; slot 0 stands for the free entry that heads the table. */
  unsigned long* offsets;
  int objects, capacity;
  int catalog, pages, info, encrypt;
  /* Object numbers of the finished pages in page order, kept for the /Kids array written at the
     end. */
  int* kids;
  int nkids, capkids;
  char creator[256];
  double xdpi, ydpi;
  int format, compression, width, height, inpage;
  /* The open page's image data, joined from its strips. The buffer stays allocated between pages
     and only striplen goes back to zero. */
  unsigned char* strip;
  size_t striplen, stripcap;
  char* xmp;
  int encrypted, encmeta, perms;
  /* The file key, then the encryption dictionary's entries: o and u hold a 32-byte hash followed
     by two 8-byte salts, oe and ue hold the file key sealed under the owner and the user password. */
  unsigned char key[32], o[48], u[48], oe[32], ue[32], permsblock[16];
  int is_signed;
  struct t_pdfdigitalsignature sig;
  unsigned char id[16];
};

/* --- Output -------------------------------------------------------------- */

static void emit(t_pdfrasencoder* e, const void* data, size_t length) {
  if (!length) return;
  /* A short write marks the document failed, yet pos still advances by the full length, so later
     code runs on as usual and the failure shows up in the return value of end_page or
     end_document. */
  if (e->os->output((const unsigned char*)data, 0, (unsigned int)length, e->os->cookie) != length) e->failed = 1;
  e->pos += length;
}

static void emitf(t_pdfrasencoder* e, const char* fmt, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  /* Text that does not fit is dropped whole and fails the document, since a cut-off piece would
     break the syntax. Strings of free length therefore go through emit_text, not through here. */
  if (n < 0 || (size_t)n >= sizeof buffer) {
    e->failed = 1;
    return;
  }
  emit(e, buffer, (size_t)n);
}

static void emit_hex(t_pdfrasencoder* e, const unsigned char* data, size_t length) {
  emit(e, "<", 1);
  for (size_t i = 0; i < length; ++i) emitf(e, "%02X", data[i]);
  emit(e, ">", 1);
}

/* Reserves a number without writing anything, so that an object can be referred to before its body
   exists, as pages do with their parent. Returns 0, which is no valid object number, when memory
   runs out. */
static int new_object(t_pdfrasencoder* e) {
  /* Keeps the next number a valid index: with capacity 16 the numbers 1 to 15 fit, and asking for
     number 16 doubles the table first. */
  if (e->objects + 1 >= e->capacity) {
    int capacity = e->capacity ? e->capacity * 2 : 16;
    unsigned long* grown = realloc(e->offsets, sizeof *grown * (size_t)capacity);
    if (!grown) {
      e->failed = 1;
      return 0;
    }
    /* realloc leaves the added part undefined; zeroing it gives a reserved but unwritten object
       the offset 0. */
    memset(grown + e->capacity, 0, sizeof *grown * (size_t)(capacity - e->capacity));
    e->offsets = grown;
    e->capacity = capacity;
  }
  return ++e->objects;
}

/* Call it right before the object's body, because the current position becomes its entry in the
   cross-reference table. */
static void begin_object(t_pdfrasencoder* e, int number) {
  if (number > 0 && number < e->capacity) e->offsets[number] = e->pos;
  emitf(e, "%d 0 obj\n", number);
}

/* --- Encryption ------------------------------------------------------------ */

static int aes(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv, int pad,
               const unsigned char* in, size_t length, unsigned char* out, int* outlength) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  /* With pad 0 the length must be a multiple of 16, or the final step fails. With pad 1 the output
     grows by 1 to 16 bytes, for which the caller must leave room. */
  int ok = ctx && EVP_EncryptInit_ex(ctx, cipher, NULL, key, iv) && EVP_CIPHER_CTX_set_padding(ctx, pad) &&
           EVP_EncryptUpdate(ctx, out, &n, in, (int)length) && EVP_EncryptFinal_ex(ctx, out + n, &m);
  EVP_CIPHER_CTX_free(ctx);
  if (outlength) *outlength = n + m;
  return ok ? 0 : -1;
}

/* The revision 6 password hash: SHA-256 of password, salt and user data,
 * then rounds of AES-128 and SHA-2 until the last byte of a round's output
 * allows the end. */
static int hash_r6(const char* password, size_t pwlength, const unsigned char* salt, const unsigned char* udata,
                   size_t ulength, unsigned char out[32]) {
  unsigned char k[64];
  size_t klength = 32;
  /* Room for 64 copies of the longest input: a 127-byte password, a 64-byte hash and the 48-byte
     user entry. Callers must cut the password with password_length first. */
  unsigned char* block = malloc(64 * (127 + 64 + 48));
  unsigned char* e = malloc(64 * (127 + 64 + 48) + 16);
  if (!block || !e) {
    free(block);
    free(e);
    return -1;
  }
  memcpy(block, password, pwlength);
  memcpy(block + pwlength, salt, 8);
  if (ulength) memcpy(block + pwlength + 8, udata, ulength);
  SHA256(block, pwlength + 8 + ulength, k);
  int elength = 0;
  /* The first 64 rounds run regardless, which also keeps the last byte from being read while
     elength is 0. After them round is 64, so a last byte of 32 or less ends the loop, while 40
     goes on until round reaches 72 unless a later round yields a smaller byte. A byte is at most
     255, so the loop ends by round 287. */
  for (int round = 0; round < 64 || e[elength - 1] > round - 32; ++round) {
    size_t one = pwlength + klength + ulength, total = 0;
    for (int i = 0; i < 64; ++i) {
      memcpy(block + total, password, pwlength);
      memcpy(block + total + pwlength, k, klength);
      if (ulength) memcpy(block + total + pwlength + klength, udata, ulength);
      total += one;
    }
    /* The first 16 bytes of k are the key and the next 16 the IV. No padding is needed: 64 copies
       of anything make a multiple of 16 bytes. */
    if (aes(EVP_aes_128_cbc(), k, k + 16, 0, block, total, e, &elength) != 0) {
      free(block);
      free(e);
      return -1;
    }
    unsigned int sum = 0;
    /* The choice of hash is the first 16 bytes, read as one big number, modulo 3. Since 256 leaves
       remainder 1 when divided by 3, the sum of the bytes gives the same remainder. */
    for (int i = 0; i < 16; ++i) sum += e[i];
    switch (sum % 3) {
      case 0: SHA256(e, (size_t)elength, k), klength = 32; break;
      case 1: SHA384(e, (size_t)elength, k), klength = 48; break;
      default: SHA512(e, (size_t)elength, k), klength = 64; break;
    }
  }
  memcpy(out, k, 32);
  free(block);
  free(e);
  return 0;
}

/* A password as the standard handler takes it: at most 127 bytes. */
static size_t password_length(const char* password) {
  size_t n = strlen(password);
  return n > 127 ? 127 : n;
}

/* Encrypts data for an object: a random IV, then AES-256-CBC with padding.
 * Returns a malloc'd block, or null. */
static unsigned char* encrypt_data(t_pdfrasencoder* e, const unsigned char* data, size_t length, size_t* outlength) {
  /* 16 bytes for the IV in front and up to 16 for padding: 5 bytes of data come out as 32, and 16
     bytes as 48, because a full block gains a whole block of padding. */
  unsigned char* out = malloc(length + 32);
  int n = 0;
  if (!out || RAND_bytes(out, 16) != 1 || aes(EVP_aes_256_cbc(), e->key, out, 1, data, length, out + 16, &n) != 0) {
    free(out);
    return NULL;
  }
  *outlength = (size_t)n + 16;
  /* The caller frees the block. The file key is used directly for each object, as AESV3 wants, so
     no object number enters here. */
  return out;
}

/* --- Objects ----------------------------------------------------------------- */

static void emit_text(t_pdfrasencoder* e, const char* text) {
  /* Ciphertext may hold any byte value, so it is written as a hex string; the plain form is a
     literal string with parentheses and backslashes escaped. */
  if (e->encrypted) {
    size_t length = 0;
    unsigned char* sealed = encrypt_data(e, (const unsigned char*)text, strlen(text), &length);
    if (!sealed) {
      e->failed = 1;
      return;
    }
    emit_hex(e, sealed, length);
    free(sealed);
    return;
  }
  emit(e, "(", 1);
  for (const char* p = text; *p; ++p) {
    if (*p == '(' || *p == ')' || *p == '\\') emit(e, "\\", 1);
    emit(e, p, 1);
  }
  emit(e, ")", 1);
}

/* A stream object whose dictionary (without /Length) is given; the image's
 * stream keeps CR LF around its data so that readers can find it. */
static void emit_stream(t_pdfrasencoder* e, int number, const char* dict, const unsigned char* data, size_t length,
                        int encrypt, int image) {
  unsigned char* sealed = NULL;
  if (encrypt && e->encrypted) {
    /* From here length is that of the sealed data, IV and padding included, which is what /Length
       must state. */
    sealed = encrypt_data(e, data, length, &length);
    if (!sealed) {
      e->failed = 1;
      return;
    }
    data = sealed;
  }
  begin_object(e, number);
  emitf(e, "<< %s /Length %lu >>%s", dict, (unsigned long)length, image ? "\r\nstream\r\n" : "\nstream\n");
  emit(e, data, length);
  emitf(e, "%s", image ? "\r\nendstream\r\nendobj\n" : "\nendstream\nendobj\n");
  free(sealed);
}

/* The strips' bytes go out as the caller gave them: compression names the coding they already have
   and picks the matching filter, it does not compress. */
static void emit_image(t_pdfrasencoder* e, int number) {
  const char* space = e->format == PDFRAS_RGB24 ? "/DeviceRGB" : "/DeviceGray";
  int bits = e->format == PDFRAS_BITONAL ? 1 : 8;
  char filter[256] = "";
  if (e->compression == PDFRAS_JPEG)
    snprintf(filter, sizeof filter, " /Filter /DCTDecode");
  else if (e->compression == PDFRAS_CCITTG4)
    snprintf(filter, sizeof filter, " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d /Rows %d >>",
             e->width, e->height);
  char dict[512];
  snprintf(dict, sizeof dict, "/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace %s /BitsPerComponent %d%s",
           e->width, e->height, space, bits, filter);
  emit_stream(e, number, dict, e->strip, e->striplen, 1, 1);
}

/* --- Entry points -------------------------------------------------------------- */

EXPORT void* pd_alloc_new_pool(t_pdfrasplatform* platform) {
  /* The library takes its memory from the platform's functions directly; the
   * pool only tells that the record was prepared. */
  return platform;
}

static t_pdfrasencoder* create(t_pdfrasplatform* platform) {
  if (!platform || !platform->output) return NULL;
  t_pdfrasencoder* e = calloc(1, sizeof *e);
  if (!e) return NULL;
  e->os = platform;
  e->xdpi = e->ydpi = 300;
  snprintf(e->creator, sizeof e->creator, "%s", "");
  /* These take numbers 1, 2 and 3. Pages name their parent by number long before the page tree
     itself is written. */
  e->catalog = new_object(e);
  e->pages = new_object(e);
  e->info = new_object(e);
  if (RAND_bytes(e->id, sizeof e->id) != 1) e->failed = 1;
  /* The four bytes above 127 in the second line mark the file as binary for programs that would
     otherwise treat it as text. */
  static const char header[] = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n%PDF-raster-1.0\n";
  emit(e, header, sizeof header - 1);
  return e;
}

EXPORT t_pdfrasencoder* pdfr_encoder_create(int api, t_pdfrasplatform* platform) {
  (void)api;
  return create(platform);
}

EXPORT t_pdfrasencoder* pdfr_signed_encoder_create(int api, t_pdfrasplatform* platform, const char* pfx,
                                                   const char* password) {
  (void)api, (void)password;
  /* The certificate must be readable; the signature itself is only recorded. */
  FILE* f = pfx ? fopen(pfx, "rb") : NULL;
  if (!f) return NULL;
  fclose(f);
  t_pdfrasencoder* e = create(platform);
  /* Opens the signature record to the caller and makes emit_info write it into the info
     dictionary. */
  if (e) e->is_signed = 1;
  return e;
}

EXPORT t_pdfdigitalsignature* pdfr_encoder_get_digitalsignature(t_pdfrasencoder* e) {
  /* Points into the encoder, so it is valid until pdfr_encoder_destroy and must not be freed. */
  return e && e->is_signed ? &e->sig : NULL;
}

#define SIGNATURE_SETTER(field)                                                                        \
  EXPORT void pdfr_digitalsignature_set_##field(t_pdfdigitalsignature* sig, const char* text) {        \
    if (sig) snprintf(sig->field, sizeof sig->field, "%s", text ? text : "");                          \
  }
SIGNATURE_SETTER(location)
SIGNATURE_SETTER(name)
SIGNATURE_SETTER(reason)
EXPORT void pdfr_digitalsignature_set_contactinfo(t_pdfdigitalsignature* sig, const char* text) {
  if (sig) snprintf(sig->contact, sizeof sig->contact, "%s", text ? text : "");
}

EXPORT void pdfr_encoder_set_creator(t_pdfrasencoder* e, const char* creator) {
  if (e) snprintf(e->creator, sizeof e->creator, "%s", creator ? creator : "");
}

EXPORT void pdfr_encoder_set_resolution(t_pdfrasencoder* e, double xdpi, double ydpi) {
  /* Both values must be positive or neither is taken, as end_page divides by them. */
  if (e && xdpi > 0 && ydpi > 0) e->xdpi = xdpi, e->ydpi = ydpi;
}

EXPORT void pdfr_encoder_set_pixelformat(t_pdfrasencoder* e, int format) {
  if (e) e->format = format;
}

EXPORT void pdfr_encoder_set_compression(t_pdfrasencoder* e, int compression) {
  if (e) e->compression = compression;
}

EXPORT int pdfr_encoder_set_AES256_encrypter(t_pdfrasencoder* e, const char* user, const char* owner, int perms,
                                             int encrypt_metadata) {
  /* Refused once a page is open or finished, because streams already sent out would be plain. A
     second call is refused too, since it would replace the key. */
  if (!e || !user || !owner || e->encrypted || e->nkids || e->inpage) return -1;
  unsigned char salts[32];
  /* The file key is random and not derived from a password; both passwords unwrap the same key.
     The salts are, 8 bytes each: user validation, user key, owner validation, owner key. */
  if (RAND_bytes(e->key, 32) != 1 || RAND_bytes(salts, 32) != 1) return -1;
  const unsigned char zero[16] = {0};
  unsigned char hash[32];
  int n = 0;
  /* User: hash with the validation salt, then both salts; the file key
   * sealed with the hash over the key salt. */
  size_t ul = password_length(user), ol = password_length(owner);
  if (hash_r6(user, ul, salts, NULL, 0, e->u) != 0) return -1;
  /* The user entry has to be complete, salts included, before the owner part starts, because all
     48 bytes of it go into the owner hashes. */
  memcpy(e->u + 32, salts, 16);
  if (hash_r6(user, ul, salts + 8, NULL, 0, hash) != 0 ||
      aes(EVP_aes_256_cbc(), hash, zero, 0, e->key, 32, e->ue, &n) != 0)
    return -1;
  /* Owner: the same over the user entry. */
  if (hash_r6(owner, ol, salts + 16, e->u, 48, e->o) != 0) return -1;
  memcpy(e->o + 32, salts + 16, 16);
  if (hash_r6(owner, ol, salts + 24, e->u, 48, hash) != 0 ||
      aes(EVP_aes_256_cbc(), hash, zero, 0, e->key, 32, e->oe, &n) != 0)
    return -1;
  /* The permissions as the handler stores them: reserved bits set. */
  e->perms = (int)(0xFFFFF0C0u | ((unsigned int)perms & 0xF3Cu));
  e->encmeta = encrypt_metadata ? 1 : 0;
  unsigned char plain[16];
  unsigned int p = (unsigned int)e->perms;
  /* Low byte first, so 0xFFFFF0C4 becomes C4 F0 FF FF. A reader decrypts this block with the file
     key to check that /P and /EncryptMetadata were not altered. */
  for (int i = 0; i < 4; ++i) plain[i] = (unsigned char)(p >> (8 * i)), plain[4 + i] = 0xFF;
  plain[8] = e->encmeta ? 'T' : 'F', plain[9] = 'a', plain[10] = 'd', plain[11] = 'b';
  if (RAND_bytes(plain + 12, 4) != 1 || aes(EVP_aes_256_ecb(), e->key, NULL, 0, plain, 16, e->permsblock, &n) != 0)
    return -1;
  e->encrypt = new_object(e);
  /* Set last, so that a failure above leaves the encoder writing plain output. */
  e->encrypted = 1;
  return 0;
}

EXPORT int pdfr_encoder_set_pubsec_encrypter(t_pdfrasencoder* e, const t_pdfrasrecipient* recipients, size_t count,
                                             int algorithm, int encrypt_metadata) {
  /* Public-key encryption is not available in this writer: refused, so that
   * no caller mistakes the document for an encrypted one. */
  (void)e, (void)recipients, (void)count, (void)algorithm, (void)encrypt_metadata;
  return -1;
}

EXPORT int pdfr_encoder_start_page(t_pdfrasencoder* e, int width) {
  if (!e || e->inpage || width <= 0) return -1;
  e->inpage = 1;
  e->width = width;
  e->height = 0;
  e->striplen = 0;
  free(e->xmp);
  e->xmp = NULL;
  return 0;
}

EXPORT int pdfr_encoder_write_strip(t_pdfrasencoder* e, int rows, const unsigned char* data, size_t length) {
  if (!e || !e->inpage || rows < 0 || (!data && length)) return -1;
  /* Grows to twice the need, so many small strips cause few copies: a first strip of 1000 bytes
     reserves 2000, the second fits, and a third makes it 6000. */
  if (e->striplen + length > e->stripcap) {
    size_t capacity = (e->striplen + length) * 2;
    unsigned char* grown = realloc(e->strip, capacity);
    if (!grown) {
      e->failed = 1;
      return -1;
    }
    e->strip = grown;
    e->stripcap = capacity;
  }
  if (length) memcpy(e->strip + e->striplen, data, length);
  e->striplen += length;
  e->height += rows;
  return 0;
}

EXPORT int pdfr_encoder_write_page_xmp(t_pdfrasencoder* e, const char* xmp) {
  if (!e || !e->inpage || !xmp) return -1;
  /* A second call within a page replaces the first text. */
  free(e->xmp);
  e->xmp = strdup(xmp);
  return e->xmp ? 0 : -1;
}

EXPORT int pdfr_encoder_end_page(t_pdfrasencoder* e) {
  /* A page without rows is refused and stays open, which makes end_document refuse as well. */
  if (!e || !e->inpage || e->height <= 0) return -1;
  int image = new_object(e);
  emit_image(e, image);
  int metadata = 0;
  if (e->xmp) {
    metadata = new_object(e);
    emit_stream(e, metadata, "/Type /Metadata /Subtype /XML", (const unsigned char*)e->xmp, strlen(e->xmp),
                e->encmeta, 0);
  }
  /* Pixels to points, at 72 to the inch: 2550 pixels at 300 dpi make 612. The format, compression
     and resolution that count are those set when the page ends. */
  double w = e->width * 72.0 / e->xdpi, h = e->height * 72.0 / e->ydpi;
  char content[256];
  /* An image is drawn into the unit square, so the matrix scales it by the page's width and height
     to cover the page. */
  snprintf(content, sizeof content, "q %.4f 0 0 %.4f 0 0 cm /strip0 Do Q", w, h);
  int contents = new_object(e);
  emit_stream(e, contents, "", (const unsigned char*)content, strlen(content), 1, 0);
  int page = new_object(e);
  begin_object(e, page);
  emitf(e, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %.4f %.4f] /Resources << /XObject << /strip0 %d 0 R >> >> "
           "/Contents %d 0 R",
        e->pages, w, h, image, contents);
  if (metadata) emitf(e, " /Metadata %d 0 R", metadata);
  emitf(e, " >>\nendobj\n");
  if (e->nkids == e->capkids) {
    int capacity = e->capkids ? e->capkids * 2 : 8;
    int* grown = realloc(e->kids, sizeof *grown * (size_t)capacity);
    if (!grown) {
      e->failed = 1;
      return -1;
    }
    e->kids = grown;
    e->capkids = capacity;
  }
  e->kids[e->nkids++] = page;
  e->inpage = 0;
  return e->failed ? -1 : 0;
}

static void emit_info(t_pdfrasencoder* e) {
  begin_object(e, e->info);
  emitf(e, "<< /Producer ");
  emit_text(e, "PDF/raster stand-in writer");
  if (e->creator[0]) {
    emitf(e, " /Creator ");
    emit_text(e, e->creator);
  }
  if (e->is_signed) {
    char note[1400];
    /* Four fields of at most 255 bytes plus the fixed words fit in the note. */
    snprintf(note, sizeof note, "signature recorded, not applied: name %s, reason %s, location %s, contact %s",
             e->sig.name, e->sig.reason, e->sig.location, e->sig.contact);
    emitf(e, " /SignatureRecord ");
    emit_text(e, note);
  }
  emitf(e, " >>\nendobj\n");
}

/* The strings here bypass emit_text and stay unencrypted, because a reader needs them to get at
   the key in the first place. */
static void emit_encrypt(t_pdfrasencoder* e) {
  begin_object(e, e->encrypt);
  emitf(e, "<< /Filter /Standard /V 5 /R 6 /Length 256 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> "
           ">> /StmF /StdCF /StrF /StdCF /P %d /EncryptMetadata %s /O ",
        e->perms, e->encmeta ? "true" : "false");
  emit_hex(e, e->o, 48);
  emitf(e, " /U ");
  emit_hex(e, e->u, 48);
  emitf(e, " /OE ");
  emit_hex(e, e->oe, 32);
  emitf(e, " /UE ");
  emit_hex(e, e->ue, 32);
  emitf(e, " /Perms ");
  emit_hex(e, e->permsblock, 16);
  emitf(e, " >>\nendobj\n");
}

EXPORT int pdfr_encoder_end_document(t_pdfrasencoder* e) {
  if (!e || e->inpage) return -1;
  /* The page tree can be written only now that the list of pages is complete. */
  begin_object(e, e->pages);
  emitf(e, "<< /Type /Pages /Count %d /Kids [", e->nkids);
  for (int i = 0; i < e->nkids; ++i) emitf(e, " %d 0 R", e->kids[i]);
  emitf(e, " ] >>\nendobj\n");
  begin_object(e, e->catalog);
  emitf(e, "<< /Type /Catalog /Pages %d 0 R >>\nendobj\n", e->pages);
  emit_info(e);
  if (e->encrypted) emit_encrypt(e);
  /* Taken before the word xref is written, as startxref must point at it. */
  unsigned long xref = e->pos;
  /* The count includes the free entry 0: an unencrypted document of one page without XMP has
     objects 1 to 6, so it says 7. */
  emitf(e, "xref\n0 %d\n0000000000 65535 f \n", e->objects + 1);
  /* An entry must be exactly 20 bytes, since readers find entry n by multiplying; the space before
     the newline is part of that. */
  for (int i = 1; i <= e->objects; ++i) emitf(e, "%010lu 00000 n \n", e->offsets[i]);
  emitf(e, "trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R", e->objects + 1, e->catalog, e->info);
  if (e->encrypted) emitf(e, " /Encrypt %d 0 R", e->encrypt);
  emitf(e, " /ID [");
  emit_hex(e, e->id, 16);
  emit_hex(e, e->id, 16);
  emitf(e, "] >>\nstartxref\n%lu\n%%%%EOF\n", xref);
  return e->failed ? -1 : 0;
}

EXPORT void pdfr_encoder_destroy(t_pdfrasencoder* e) {
  if (!e) return;
  /* An ordinary memset right before free could be optimised away; OPENSSL_cleanse is not. */
  OPENSSL_cleanse(e->key, sizeof e->key);
  free(e->offsets);
  free(e->kids);
  free(e->strip);
  free(e->xmp);
  free(e);
}
