/* The C interface of the PDF/raster writer and reader libraries, shared by
 * the libraries and the code that loads them.  Both libraries are loaded at
 * run time, so the entry points are also given as pointer types. */
#ifndef OS_PDFRAS_H
#define OS_PDFRAS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Pixel formats and compressions the writer takes. */
enum { PDFRAS_BITONAL = 0, PDFRAS_GRAY8 = 1, PDFRAS_RGB24 = 3 };
enum { PDFRAS_UNCOMPRESSED = 0, PDFRAS_JPEG = 1, PDFRAS_CCITTG4 = 2 };
/* Public-key encryption algorithms. */
enum { PDFRAS_PUBSEC_RC4_128 = 1, PDFRAS_PUBSEC_AES128 = 2, PDFRAS_PUBSEC_AES256 = 3 };

/* Receives the document's bytes data[offset .. offset + length - 1]; returns
 * the bytes taken, 0 when it failed. */
typedef unsigned int (*pdfras_output_fn)(const unsigned char* data, unsigned int offset, unsigned int length,
                                         void* cookie);

/* What the caller lends the library: memory, and where the document goes.
 * The pool is the one pd_alloc_new_pool returned for this record. */
typedef struct t_pdfrasplatform {
  void* (*allocsys)(size_t size);
  void (*freesys)(void* block);
  void* (*memset)(void* block, int value, size_t size);
  pdfras_output_fn output;
  void* cookie;
  void* pool;
} t_pdfrasplatform;

typedef struct t_pdfrasencoder t_pdfrasencoder;
typedef struct t_pdfdigitalsignature t_pdfdigitalsignature;

/* One recipient of a public-key encrypted document: a certificate file. */
typedef struct t_pdfrasrecipient {
  const char* pubkey;
  int perms;
} t_pdfrasrecipient;

/* The writer.  Functions returning int return 0 on success. */
typedef t_pdfdigitalsignature* (*pfn_pdfr_encoder_get_digitalsignature)(t_pdfrasencoder* enc);
typedef void (*pfn_pdfr_digitalsignature_set_text)(t_pdfdigitalsignature* sig, const char* text);
typedef t_pdfrasencoder* (*pfn_pdfr_encoder_create)(int api, t_pdfrasplatform* platform);
typedef t_pdfrasencoder* (*pfn_pdfr_signed_encoder_create)(int api, t_pdfrasplatform* platform, const char* pfx,
                                                           const char* password);
typedef void (*pfn_pdfr_encoder_set_creator)(t_pdfrasencoder* enc, const char* creator);
typedef void (*pfn_pdfr_encoder_set_resolution)(t_pdfrasencoder* enc, double xdpi, double ydpi);
typedef void (*pfn_pdfr_encoder_set_pixelformat)(t_pdfrasencoder* enc, int format);
typedef void (*pfn_pdfr_encoder_set_compression)(t_pdfrasencoder* enc, int compression);
typedef int (*pfn_pdfr_encoder_start_page)(t_pdfrasencoder* enc, int width);
typedef int (*pfn_pdfr_encoder_write_strip)(t_pdfrasencoder* enc, int rows, const unsigned char* data, size_t length);
typedef int (*pfn_pdfr_encoder_write_page_xmp)(t_pdfrasencoder* enc, const char* xmp);
typedef int (*pfn_pdfr_encoder_end_page)(t_pdfrasencoder* enc);
typedef int (*pfn_pdfr_encoder_end_document)(t_pdfrasencoder* enc);
typedef void (*pfn_pdfr_encoder_destroy)(t_pdfrasencoder* enc);
typedef int (*pfn_pdfr_encoder_set_AES256_encrypter)(t_pdfrasencoder* enc, const char* user, const char* owner,
                                                     int perms, int encrypt_metadata);
typedef int (*pfn_pdfr_encoder_set_pubsec_encrypter)(t_pdfrasencoder* enc, const t_pdfrasrecipient* recipients,
                                                     size_t count, int algorithm, int encrypt_metadata);
typedef void* (*pfn_pd_alloc_new_pool)(t_pdfrasplatform* platform);

/* The reader: it pulls the file's bytes through a read callback. */
typedef struct t_pdfrasreader t_pdfrasreader;
typedef size_t (*pdfras_read_fn)(void* source, unsigned long offset, size_t length, char* buffer);
typedef unsigned long (*pdfras_size_fn)(void* source);
typedef void (*pdfras_close_fn)(void* source);

typedef t_pdfrasreader* (*pfn_pdfrasread_create)(int api, pdfras_read_fn read, pdfras_size_fn size,
                                                 pdfras_close_fn close, void* source);
typedef int (*pfn_pdfrasread_page_int)(t_pdfrasreader* reader, int page);
typedef double (*pfn_pdfrasread_page_horizontal_dpi)(t_pdfrasreader* reader, int page);
typedef size_t (*pfn_pdfrasread_read_raw_strip)(t_pdfrasreader* reader, int page, int strip, char* buffer,
                                                size_t length);
typedef void (*pfn_pdfrasread_destroy)(t_pdfrasreader* reader);

#ifdef __cplusplus
}
#endif

#endif
