// The sorting blocks of a scanner's inquiry that the sorter's tests and
// its fuzz target give their scanners.
#ifndef TEST_SORTINQUIRY_H
#define TEST_SORTINQUIRY_H

namespace sortertest {

const char kMultifeedInquiry[] =
    "<sortmultifeed><enum><id>sortmultifeedpaperdestination</id><value>uppertray</value><value>lowertray</value>"
    "<value>rearexit</value></enum></sortmultifeed>";

// Patch sorting of up to 17 rules, with the types in the scanner's list
// in byte order, and following counts of 1 to 8.
const char kPatchInquiry[] =
    "<sortpatch><range><id>sortpatchrulecount</id><rangemin>0</rangemin><rangemax>17</rangemax></range>"
    "<enum><id>sortpatchtype</id><value>all</value><value>patchtransfer</value><value>patchtype1</value>"
    "<value>patchtype10</value><value>patchtype2</value><value>patchtype3</value></enum>"
    "<enum><id>sortpatchdeleteimage</id><value>false</value><value>true</value></enum>"
    "<enum><id>sortpatchpaperdestination</id><value>uppertray</value><value>lowertray</value>"
    "<value>rearexit</value></enum>"
    "<enum><id>sortpatchfollowingmode</id><value>none</value><value>some</value><value>between</value>"
    "<value>all</value></enum>"
    "<range><id>sortpatchfollowingcount</id><rangemin>1</rangemin><rangemax>8</rangemax></range></sortpatch>";

// Size sorting of up to 2 rules, each tray with lengths of its own.
const char kSizeInquiry[] =
    "<sortsize><range><id>sortsizerulecount</id><rangemin>0</rangemin><rangemax>2</rangemax></range>"
    "<enum><id>sortsizepaperdestination</id><value>uppertray</value><value>lowertray</value>"
    "<value>rearexit</value></enum>"
    "<enum><id>sortsizelengthmode</id><value>lessthan</value><value>greaterthan</value><value>between</value></enum>"
    "<range><id>sortsizeuppertraylength</id><rangemin>1200</rangemin><rangemax>14400</rangemax></range>"
    "<range><id>sortsizelowertraylength</id><rangemin>2400</rangemin><rangemax>48000</rangemax></range>"
    "<range><id>sortsizerearexitlength</id><rangemin>600</rangemin><rangemax>120000</rangemax></range></sortsize>";

// Barcode sorting of up to 17 rule groups of up to 11 rules, with the
// model's barcode count and search lists for the document feeder beside it
// (the simulated models' configuration has none of the search modes).
// The scanner sends no sheet to the rear exit.
const char kBarcodeInquiry[] =
    "<sortbarcode><range><id>sortbarcoderulegroupcount</id><rangemin>0</rangemin><rangemax>17</rangemax></range>"
    "<range><id>sortbarcoderulecount</id><rangemin>0</rangemin><rangemax>11</rangemax></range>"
    "<enum><id>sortbarcodetype</id><value>any1d</value><value>code128</value><value>nonedetected</value>"
    "<value>qrcode</value></enum>"
    "<enum><id>sortbarcodecomparemode</id><value>none</value><value>number</value><value>string</value></enum>"
    "<enum><id>sortbarcodecomparemodenumber</id><value>equal</value><value>lessthan</value></enum>"
    "<enum><id>sortbarcodecomparemodestring</id><value>contains</value><value>equal</value></enum>"
    "<enum><id>sortbarcodelengthmode</id><value>any</value><value>between</value><value>equal</value></enum>"
    "<range><id>sortbarcodelength</id><rangemin>1</rangemin><rangemax>40</rangemax></range>"
    "<enum><id>sortbarcodepaperdestination</id><value>uppertray</value><value>lowertray</value></enum>"
    "<enum><id>sortbarcodefollowingmode</id><value>none</value><value>some</value><value>between</value>"
    "<value>all</value></enum>"
    "<range><id>sortbarcodefollowingcount</id><rangemin>1</rangemin><rangemax>8</rangemax></range></sortbarcode>"
    "<range><id>barcodecount</id><rangemin>1</rangemin><rangemax>6</rangemax></range>"
    "<enum><id>barcodesearchmode</id><value>horizontal</value><value>vertical</value>"
    "<value>horizontalandvertical</value></enum>"
    "<enum><id>barcodesearcharea</id><value>entiredocument</value><value>partialdocument</value></enum>";

}  // namespace sortertest

#endif
