/* The device stand-in's sorting model: "simsort", a duplex feeder scanner
 * like "simduplex" (without the flatbed) that sends sheets to its paper
 * destinations by barcode, multifeed, patch code and length.  Its inquiry
 * reports the four sorting blocks as the driver's sort manager reads them:
 * the rule limits, the values of each enumerated sorting value and the
 * ranges of the counts and lengths. */
#ifndef DEVICELIB_SORT_H
#define DEVICELIB_SORT_H

/* Whether the model is the sorting one. */
int SortModel(const char* a_szModel);
/* The elements of the sorting model's inquiry, to go inside its
 * <reportinquiry>: cameras, paper source, diagnostics and the sort blocks. */
const char* SortInquiryElements(void);

#endif
