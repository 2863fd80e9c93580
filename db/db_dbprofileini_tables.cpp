// The conversion tables of legacy INI profiles.
#include "db/db_dbprofileini_tables.h"

// Each table is a flat array read two strings at a time: the even element is the legacy name to
// match, the odd one after it the text that replaces it. The arrays are declared without a size in
// the header, so sizeof is unavailable to their users and the closing null pair is what ends a
// walk. The header must stay included above them: a const array at namespace scope is private to
// its file unless an extern declaration came first. A string left out of a pair would shift every
// later key into a value's place.
const char* const kTwcl[] = {
    "TWCL_CUSTOM", "custom",
    "TWCL_HIGH", "high",
    "TWCL_LOW", "low",
    "TWCL_MEDIUM", "medium",
    "TWCL_NONE", "none",
    nullptr, nullptr};

const char* const kTwba[] = {
    "TWBA_ALL", "all",
    "TWBA_NEUTRAL", "neutral",
    "TWBA_PREDOMINATE", "predominate",
    nullptr, nullptr};

// The NONE row makes "none" a value of its own, distinct from a name that has no row at all.
const char* const kTwbs[] = {
    "TWBS_AUTOMATIC", "automatic",
    "TWBS_CHANGETOWHITE", "changetowhite",
    "TWBS_NONE", "none",
    nullptr, nullptr};

// The value is not always the constant's suffix in lower case: TWBM_COMPSIZE gives "size". New
// rows need the exact target word, not a mechanical conversion.
const char* const kTwbm[] = {
    "TWBM_COMPSIZE", "size",
    "TWBM_CONTENT", "content",
    "TWBM_NONE", "none",
    nullptr, nullptr};

// One key is the beginning of another here, so names have to be compared whole. Matched by prefix,
// TWCBM_AUTOMATICBASIC would stop at the first row and give "automatic".
const char* const kTwcbm[] = {
    "TWCBM_AUTOMATIC", "automatic",
    "TWCBM_AUTOMATICBASIC", "automaticbasic",
    "TWCBM_MANUAL", "manual",
    "TWCBM_NONE", "none",
    nullptr, nullptr};

const char* const kTwcp[] = {
    "TWCP_NONE", "none",
    "TWCP_JPEG", "jpeg",
    "TWCP_GROUP4", "group4",
    nullptr, nullptr};

// Most of these values are different words from their constants: TWCR_CONTINUOUS becomes
// "longpaper", TWCR_DOCUMENT "relative" and TWCR_TRANSPORT "fixed". The suffix cannot be used as a
// fallback for them.
const char* const kTwcr[] = {
    "TWCR_AGGRESSIVEAUTOCROP", "aggressive",
    "TWCR_AUTOMATICBORDERDETECTION", "automatic",
    "TWCR_CONTINUOUS", "longpaper",
    "TWCR_DOCUMENT", "relative",
    "TWCR_PHOTO", "photo",
    "TWCR_PHOTOINROI", "photoinroi",
    "TWCR_TRANSPORT", "fixed",
    nullptr, nullptr};

const char* const kTwdt[] = {
    "TWDT_PHOTO", "photo",
    "TWDT_TEXT", "text",
    "TWDT_TEXTWITHGRAPHICS", "textwithgraphics",
    "TWDT_TEXTWITHPHOTO", "textwithphoto",
    nullptr, nullptr};

const char* const kTwie[] = {
    "TWIE_BLACK", "black",
    "TWIE_NONE", "none",
    "TWIE_WHITE", "white",
    nullptr, nullptr};

// TWIF_LOWPASS is the exception in this table: it gives "halftoneremoval", while the other rows
// keep their own word.
const char* const kTwif[] = {
    "TWIF_AUTO", "auto",
    "TWIF_BANDPASS", "bandpass",
    "TWIF_HIGHPASS", "highpass",
    "TWIF_LOWPASS", "halftoneremoval",
    "TWIF_NONE", "none",
    nullptr, nullptr};

const char* const kTwim[] = {
    "TWIM_FRONTONBOTTOM", "frontonbottom",
    "TWIM_FRONTONLEFT", "frontonleft",
    "TWIM_FRONTONRIGHT", "frontonright",
    "TWIM_FRONTONTOP", "frontontop",
    "TWIM_NONE", "none",
    nullptr, nullptr};

// There is no row for none or automatic, so such a name finds nothing here.
const char* const kTwmt[] = {
    "TWMT_CARDSTOCK", "cardstock",
    "TWMT_GLOSSYPAPER", "glossypaper",
    "TWMT_MAGAZINE", "magazine",
    "TWMT_PLAINPAPER", "plainpaper",
    "TWMT_THINPAPER", "thinpaper",
    nullptr, nullptr};

// TWMR_ENDOFJOB is also the beginning of TWMR_ENDOFJOBLEAVEPAPER, and the two give different
// values, so a match must cover the full key.
const char* const kTwmr[] = {
    "TWMR_CONTINUE", "continue",
    "TWMR_ENDOFJOB", "endofjob",
    "TWMR_ENDOFJOBLEAVEPAPER", "endofjobleavepaper",
    "TWMR_STOPFEEDER", "stopfeeder",
    nullptr, nullptr};

const char* const kTwnf[] = {
    "TWNF_AUTO", "auto",
    "TWNF_LONEPIXEL", "lonepixel",
    "TWNF_MAJORITYRULE", "majorityrule",
    "TWNF_NONE", "none",
    nullptr, nullptr};

// TWPU_AUTO names both sources in its value, "adfflatbed", and TWPU_PLATEN becomes "flatbed"; the
// elevator rows keep their number.
const char* const kTwpu[] = {
    "TWPU_ADF", "adf",
    "TWPU_AUTO", "adfflatbed",
    "TWPU_ELEVATOR500", "elevator500",
    "TWPU_ELEVATOR250", "elevator250",
    "TWPU_ELEVATOR100", "elevator100",
    "TWPU_PLATEN", "flatbed",
    nullptr, nullptr};

// The same two keys as in kTwpfGroup4, turned into a boolean: TWPF_VANILLA gives "true" and
// TWPF_CHOCOLATE "false". The caller must pick the table by the setting being written, since the
// key alone does not tell them apart.
const char* const kTwpfInvert[] = {
    "TWPF_CHOCOLATE", "false",
    "TWPF_VANILLA", "true",
    nullptr, nullptr};

// Here the two keys keep their names as values, for a setting that takes the word and not the
// boolean of kTwpfInvert.
const char* const kTwpfGroup4[] = {
    "TWPF_CHOCOLATE", "chocolate",
    "TWPF_VANILLA", "vanilla",
    nullptr, nullptr};

// The values are the names of the delimiters, not the characters: TWPD_HYPHEN gives "hyphen", not
// "-".
const char* const kTwpd[] = {
    "TWPD_BLANK", "blank",
    "TWPD_FORWARDSLASH", "forwardslash",
    "TWPD_HYPHEN", "hyphen",
    "TWPD_NONE", "none",
    "TWPD_PERIOD", "period",
    nullptr, nullptr};

const char* const kTwpe[] = {
    "TWPE_DDMMYYYY", "ddmmyyyy",
    "TWPE_MMDDYYYY", "mmddyyyy",
    "TWPE_YYYYMMDD", "yyyymmdd",
    "TWPE_DDD", "ddd",
    "TWPE_YYYYDDD", "yyyyddd",
    nullptr, nullptr};

const char* const kTwpi[] = {
    "TWPI_COMPRESSLEADINGZEROS", "compressleadingzeros",
    "TWPI_DISPLAYLEADINGZEROS", "displayleadingzeros",
    "TWPI_SUPPRESSLEADINGZEROS", "suppressleadingzeros",
    nullptr, nullptr};

// TWTP_DISABLED is written as "none" and TWTP_BOTHSIDE as "both"; TWTP_FRONTSIDE and TWTP_SAMESIDE
// keep the full word.
const char* const kTwtp[] = {
    "TWTP_BOTHSIDE", "both",
    "TWTP_DETECTONLY", "detectonly",
    "TWTP_DISABLED", "none",
    "TWTP_FRONTSIDE", "frontside",
    "TWTP_SAMESIDE", "sameside",
    nullptr, nullptr};

// Two of the outcomes of kTwmr under another prefix. Keys carry their prefix, so a TWMR_ name does
// not match here.
const char* const kTwtr[] = {
    "TWTR_ENDOFJOB", "endofjob",
    "TWTR_STOPFEEDER", "stopfeeder",
    nullptr, nullptr};

// The disabled state is "none" here but "false" in kTwuo, so the two tables are not
// interchangeable.
const char* const kTwus[] = {
    "TWUS_DISABLED", "none",
    "TWUS_HIGH", "high",
    "TWUS_MEDIUM", "medium",
    "TWUS_LOW", "low",
    nullptr, nullptr};

const char* const kTwuo[] = {
    "TWUO_DISABLED", "false",
    "TWUO_ENABLED", "true",
    nullptr, nullptr};

// Several keys share a value: the nine TWHT_ERRORDIFFUSION_ names with a suffix give the same text
// as their plain forms, so TWHT_16LEVELSCREEN and TWHT_ERRORDIFFUSION_16LEVELSCREEN both become
// "16levelscreen". The table therefore cannot be read backwards to recover the key. Whole names
// must be compared, because TWHT_AUTO gives "atp" while TWHT_AUTOATP gives "lumacut".
const char* const kTwht[] = {
    "TWHT_3LEVELSCREEN", "3levelscreen",
    "TWHT_16LEVELSCREEN", "16levelscreen",
    "TWHT_32LEVELSCREEN", "32levelscreen",
    "TWHT_64LEVELSCREEN", "64levelscreen",
    "TWHT_4LEVELBAYERDITHER", "4levelbayerdither",
    "TWHT_16LEVELBAYERDITHER", "16levelbayerdither",
    "TWHT_64LEVELBAYERDITHER", "64levelbayerdither",
    "TWHT_64LEVEL45DEGREECLUSTERDOT", "64level45degreeclusterdot",
    "TWHT_64LEVELDISPERSEDDOT", "64leveldisperseddot",
    "TWHT_ERRORDIFFUSION_3LEVELSCREEN", "3levelscreen",
    "TWHT_ERRORDIFFUSION_16LEVELSCREEN", "16levelscreen",
    "TWHT_ERRORDIFFUSION_32LEVELSCREEN", "32levelscreen",
    "TWHT_ERRORDIFFUSION_64LEVELSCREEN", "64levelscreen",
    "TWHT_ERRORDIFFUSION_4LEVELBAYERDITHER", "4levelbayerdither",
    "TWHT_ERRORDIFFUSION_16LEVELBAYERDITHER", "16levelbayerdither",
    "TWHT_ERRORDIFFUSION_64LEVELBAYERDITHER", "64levelbayerdither",
    "TWHT_ERRORDIFFUSION_64LEVEL45DEGREECLUSTERDOT", "64level45degreeclusterdot",
    "TWHT_ERRORDIFFUSION_64LEVELDISPERSEDDOT", "64leveldisperseddot",
    "TWHT_AUTO", "atp",
    "TWHT_AUTOATP", "lumacut",
    "TWHT_CHROMATHR", "chromathr",
    "TWHT_ERRORDIFFUSION", "errordiffusion",
    "TWHT_NONE", "none",
    "TWHT_THRESHOLDING", "fixed",
    nullptr, nullptr};

// Numeric keys run from 0 to 100 in steps of five. Five of them have word values: 40 "draft", 50
// "good", 80 "better", 90 "best" and 100 "superior"; the others give their own digits, so "#55"
// gives "55". A number between the steps, such as "#42", has no row.
const char* const kTwjq[] = {
    "TWJQ_UNKNOWN", "unknown",
    "#0", "0",
    "#5", "5",
    "#10", "10",
    "#15", "15",
    "#20", "20",
    "#25", "25",
    "#30", "30",
    "#35", "35",
    "#40", "draft",
    "#45", "45",
    "#50", "good",
    "#55", "55",
    "#60", "60",
    "#65", "65",
    "#70", "70",
    "#75", "75",
    "#80", "better",
    "#85", "85",
    "#90", "best",
    "#95", "95",
    "#100", "superior",
    nullptr, nullptr};

// Eight styles, each with a second row ending in 180. The plain key is the beginning of the other,
// so a prefix match would lose the 180.
const char* const kTwpn[] = {
    "TWPN_BOLDLARGECINE", "boldlargecine",
    "TWPN_BOLDLARGECINE180", "boldlargecine180",
    "TWPN_BOLDLARGECOMIC", "boldlargecomic",
    "TWPN_BOLDLARGECOMIC180", "boldlargecomic180",
    "TWPN_BOLDSMALLCINE", "boldsmallcine",
    "TWPN_BOLDSMALLCINE180", "boldsmallcine180",
    "TWPN_BOLDSMALLCOMIC", "boldsmallcomic",
    "TWPN_BOLDSMALLCOMIC180", "boldsmallcomic180",
    "TWPN_LARGECINE", "largecine",
    "TWPN_LARGECINE180", "largecine180",
    "TWPN_LARGECOMIC", "largecomic",
    "TWPN_LARGECOMIC180", "largecomic180",
    "TWPN_SMALLCINE", "smallcine",
    "TWPN_SMALLCINE180", "smallcine180",
    "TWPN_SMALLCOMIC", "smallcomic",
    "TWPN_SMALLCOMIC180", "smallcomic180",
    nullptr, nullptr};

// The underscore of the TWPW_IMAGEADDRESS_ keys is dropped in the value: TWPW_IMAGEADDRESS_A gives
// "imageaddressa". The three date layouts also appear in kTwpe, under a different prefix.
const char* const kTwpw[] = {
    "TWPW_DDMMYYYY", "ddmmyyyy",
    "TWPW_MMDDYYYY", "mmddyyyy",
    "TWPW_YYYYMMDD", "yyyymmdd",
    "TWPW_CURRENTLEVELIA", "currentlevelia",
    "TWPW_DATE", "date",
    "TWPW_DAY", "day",
    "TWPW_DELIMITER", "delimiter",
    "TWPW_DOCUMENTCOUNT", "documentcount",
    "TWPW_FIXEDIA", "fixedia",
    "TWPW_FULLIAALLDELIMITERS", "fulliaalldelimiters",
    "TWPW_FULLIAFIXEDDELIMITERS", "fulliafixeddelimiters",
    "TWPW_FULLIANODELIMITERS", "fullianodelimiters",
    "TWPW_IMAGEADDRESS_A", "imageaddressa",
    "TWPW_IMAGEADDRESS_B", "imageaddressb",
    "TWPW_IMAGEADDRESS_C", "imageaddressc",
    "TWPW_IMAGEADDRESS_D", "imageaddressd",
    "TWPW_INDEX", "index",
    "TWPW_INDEXIA", "indexia",
    "TWPW_MESSAGE1", "message1",
    "TWPW_MESSAGE2", "message2",
    "TWPW_MESSAGE3", "message3",
    "TWPW_MESSAGE4", "message4",
    "TWPW_MESSAGE5", "message5",
    "TWPW_MESSAGE6", "message6",
    "TWPW_MESSAGE7", "message7",
    "TWPW_MESSAGE8", "message8",
    "TWPW_MESSAGE9", "message9",
    "TWPW_NONE", "none",
    "TWPW_SPACE", "space",
    "TWPW_TEXT", "text",
    "TWPW_TIME", "time",
    nullptr, nullptr};

// Orientation is part of the name: TWSS_3X5 and TWSS_5X3 are separate rows with separate values.
// TWSS_B3, TWSS_ISOB3 and TWSS_JISB3 are likewise kept apart and must not be merged. TWSS_A1
// begins TWSS_A10, so the key has to match to its end.
const char* const kTwss[] = {
    "TWSS_3X5", "3x5",
    "TWSS_4X6", "4x6",
    "TWSS_4X7", "4x7",
    "TWSS_4X10", "4x10",
    "TWSS_5X3", "5x3",
    "TWSS_5X7", "5x7",
    "TWSS_6X4", "6x4",
    "TWSS_6X5", "6x5",
    "TWSS_7X4", "7x4",
    "TWSS_7X5", "7x5",
    "TWSS_8X10", "8x10",
    "TWSS_12X12", "12x12",
    "TWSS_57X88", "57x88",
    "TWSS_88X57", "88x57",
    "TWSS_90X130", "90x130",
    "TWSS_100X150", "100x150",
    "TWSS_127X177", "122x177",
    "TWSS_130X90", "130x90",
    "TWSS_150X100", "150x100",
    "TWSS_177X127", "177x127",
    "TWSS_2A0", "2a0",
    "TWSS_4A0", "4a0",
    "TWSS_A0", "a0",
    "TWSS_A1", "a1",
    "TWSS_A2", "a2",
    "TWSS_A3", "a3",
    "TWSS_A4", "a4",
    "TWSS_A5", "a5",
    "TWSS_A6", "a6",
    "TWSS_A7", "a7",
    "TWSS_A8", "a8",
    "TWSS_A9", "a9",
    "TWSS_A10", "a10",
    "TWSS_B3", "b3",
    "TWSS_BUSINESSCARD", "businesscard",
    "TWSS_C0", "c0",
    "TWSS_C1", "c1",
    "TWSS_C2", "c2",
    "TWSS_C3", "c3",
    "TWSS_C4", "c4",
    "TWSS_C5", "c5",
    "TWSS_C6", "c6",
    "TWSS_C7", "c7",
    "TWSS_C8", "c8",
    "TWSS_C9", "c9",
    "TWSS_C10", "c10",
    "TWSS_ISOB0", "isob0",
    "TWSS_ISOB1", "isob1",
    "TWSS_ISOB2", "isob2",
    "TWSS_ISOB3", "isob3",
    "TWSS_ISOB4", "isob4",
    "TWSS_ISOB5", "isob5",
    "TWSS_ISOB6", "isob6",
    "TWSS_ISOB7", "isob7",
    "TWSS_ISOB8", "isob8",
    "TWSS_ISOB9", "isob9",
    "TWSS_ISOB10", "isob10",
    "TWSS_JISB0", "jisb0",
    "TWSS_JISB1", "jisb1",
    "TWSS_JISB2", "jisb2",
    "TWSS_JISB3", "jisb3",
    "TWSS_JISB4", "jisb4",
    "TWSS_JISB5", "jisb5",
    "TWSS_JISB6", "jisb6",
    "TWSS_JISB7", "jisb7",
    "TWSS_JISB8", "jisb8",
    "TWSS_JISB9", "jisb9",
    "TWSS_JISB10", "jisb10",
    "TWSS_NONE", "none",
    "TWSS_USER0", "user0",
    "TWSS_USER1", "user1",
    "TWSS_USER2", "user2",
    "TWSS_USER3", "user3",
    "TWSS_USER4", "user4",
    "TWSS_USER5", "user5",
    "TWSS_USER6", "user6",
    "TWSS_USER7", "user7",
    "TWSS_USER8", "user8",
    "TWSS_USER9", "user9",
    "TWSS_USEXECUTIVE", "usexecutive",
    "TWSS_USLEDGER", "usledger",
    "TWSS_USLEGAL", "uslegal",
    "TWSS_USLETTER", "usletter",
    "TWSS_USSTATEMENT", "usstatement",
    nullptr, nullptr};

// The value adds "_dpi" to the number, so "#300" gives "300_dpi". Only the listed numbers have a
// row, and "#240" is the beginning of "#2400", which again calls for a whole match.
const char* const kResolution[] = {
    "#75", "75_dpi",
    "#100", "100_dpi",
    "#150", "150_dpi",
    "#200", "200_dpi",
    "#240", "240_dpi",
    "#250", "250_dpi",
    "#260", "260_dpi",
    "#300", "300_dpi",
    "#400", "400_dpi",
    "#600", "600_dpi",
    "#1200", "1200_dpi",
    "#2400", "2400_dpi",
    "#3600", "3600_dpi",
    "#4800", "4800_dpi",
    "#9600", "9600_dpi",
    "#19200", "19200_dpi",
    nullptr, nullptr};
