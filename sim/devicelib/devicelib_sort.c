/*
 * Recognises the sorting model by name and supplies the fixed block of inquiry text that describes
 * what it can do. The two functions share no changing state and can be called in any order; the
 * caller is the one to ask for the text only when the name matches. The text is one constant
 * string joined from adjacent literals, so a limit or value is changed by editing it there. The
 * same three paper destinations are listed in the barcode, multifeed, patch and size blocks, and
 * each also has its own length range in the size block, so a change to the destinations touches
 * all of these.
 */
#include "devicelib_sort.h"

#include <string.h>

/* The null test comes first because strcmp must not be given a null pointer; a null name counts as
   not the sorting model. The match is exact and case-sensitive, so "simsort2" or "SimSort" gives
   0. */
int SortModel(const char* a_szModel) { return a_szModel && strcmp(a_szModel, "simsort") == 0; }

/* Up to 8 barcode rule groups of up to 4 rules, 6 patch rules and 2 size
 * rules; each tray takes the lengths a sheet of it may have. */
static const char s_szInquiry[] =
    "\t\t<enum><id>cameratype</id><value>front</value><value>rear</value></enum>\n"
    "\t\t<enum><id>papersource</id><value>adf</value></enum>\n"
    "\t\t<enum><id>diagnostictype</id><value>diagtray</value><value>diagimagetest</value></enum>\n"
    "\t\t<range><id>sheetheight</id><rangemin>600</rangemin><rangemax>40800</rangemax></range>\n"
    "\t\t<sortbarcode>\n"
    "\t\t\t<range><id>sortbarcoderulegroupcount</id><rangemin>0</rangemin><rangemax>8</rangemax></range>\n"
    "\t\t\t<range><id>sortbarcoderulecount</id><rangemin>0</rangemin><rangemax>4</rangemax></range>\n"
    "\t\t\t<enum><id>sortbarcodetype</id><value>any1d</value><value>code128</value><value>code3of9</value>"
    "<value>nonedetected</value><value>qrcode</value></enum>\n"
    "\t\t\t<enum><id>sortbarcodecomparemode</id><value>none</value><value>number</value><value>string</value></enum>\n"
    "\t\t\t<enum><id>sortbarcodecomparemodenumber</id><value>equal</value><value>greaterthan</value>"
    "<value>lessthan</value><value>notequal</value></enum>\n"
    "\t\t\t<enum><id>sortbarcodecomparemodestring</id><value>contains</value><value>equal</value>"
    "<value>startswith</value></enum>\n"
    "\t\t\t<enum><id>sortbarcodelengthmode</id><value>any</value><value>between</value><value>equal</value></enum>\n"
    "\t\t\t<range><id>sortbarcodelength</id><rangemin>1</rangemin><rangemax>40</rangemax></range>\n"
    "\t\t\t<enum><id>sortbarcodepaperdestination</id><value>uppertray</value><value>lowertray</value>"
    "<value>rearexit</value></enum>\n"
    "\t\t\t<enum><id>sortbarcodefollowingmode</id><value>none</value><value>some</value><value>between</value>"
    "<value>all</value></enum>\n"
    "\t\t\t<range><id>sortbarcodefollowingcount</id><rangemin>1</rangemin><rangemax>8</rangemax></range>\n"
    "\t\t</sortbarcode>\n"
    "\t\t<sortmultifeed>\n"
    "\t\t\t<enum><id>sortmultifeedpaperdestination</id><value>uppertray</value><value>lowertray</value>"
    "<value>rearexit</value></enum>\n"
    "\t\t</sortmultifeed>\n"
    "\t\t<sortpatch>\n"
    "\t\t\t<range><id>sortpatchrulecount</id><rangemin>0</rangemin><rangemax>6</rangemax></range>\n"
    "\t\t\t<enum><id>sortpatchtype</id><value>all</value><value>patchtransfer</value><value>patchtype1</value>"
    "<value>patchtype2</value><value>patchtype3</value></enum>\n"
    "\t\t\t<enum><id>sortpatchdeleteimage</id><value>false</value><value>true</value></enum>\n"
    "\t\t\t<enum><id>sortpatchpaperdestination</id><value>uppertray</value><value>lowertray</value>"
    "<value>rearexit</value></enum>\n"
    "\t\t\t<enum><id>sortpatchfollowingmode</id><value>none</value><value>some</value><value>between</value>"
    "<value>all</value></enum>\n"
    "\t\t\t<range><id>sortpatchfollowingcount</id><rangemin>1</rangemin><rangemax>8</rangemax></range>\n"
    "\t\t</sortpatch>\n"
    "\t\t<sortsize>\n"
    "\t\t\t<range><id>sortsizerulecount</id><rangemin>0</rangemin><rangemax>2</rangemax></range>\n"
    "\t\t\t<enum><id>sortsizepaperdestination</id><value>uppertray</value><value>lowertray</value>"
    "<value>rearexit</value></enum>\n"
    "\t\t\t<enum><id>sortsizelengthmode</id><value>lessthan</value><value>greaterthan</value><value>between</value>"
    "</enum>\n"
    "\t\t\t<range><id>sortsizeuppertraylength</id><rangemin>1200</rangemin><rangemax>14400</rangemax></range>\n"
    "\t\t\t<range><id>sortsizelowertraylength</id><rangemin>2400</rangemin><rangemax>48000</rangemax></range>\n"
    "\t\t\t<range><id>sortsizerearexitlength</id><rangemin>600</rangemin><rangemax>120000</rangemax></range>\n"
    "\t\t</sortsize>\n";

/* The caller gets a pointer to static text, the same on every call, and must neither change nor
   free it. It is a run of sibling elements without a single root, so it needs an enclosing element
   to be well-formed. The length ranges in it overlap: 3000 lies within all three destinations'
   ranges, while 600 lies within the rear exit's alone. */
const char* SortInquiryElements(void) { return s_szInquiry; }
