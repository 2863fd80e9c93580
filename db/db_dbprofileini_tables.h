// The conversion tables of legacy INI profiles: pairs of a TWAIN constant
// name (or "#" and a number) and the value name the settings dictionary
// gives it, ended by a pair of nulls.
#ifndef DB_DBPROFILEINI_TABLES_H
#define DB_DBPROFILEINI_TABLES_H

extern const char* const kTwcl[];
extern const char* const kTwba[];
extern const char* const kTwbs[];
extern const char* const kTwbm[];
extern const char* const kTwcbm[];
extern const char* const kTwcp[];
extern const char* const kTwcr[];
extern const char* const kTwdt[];
extern const char* const kTwie[];
extern const char* const kTwif[];
extern const char* const kTwim[];
extern const char* const kTwmt[];
extern const char* const kTwmr[];
extern const char* const kTwnf[];
extern const char* const kTwpu[];
extern const char* const kTwpfInvert[];
extern const char* const kTwpfGroup4[];
extern const char* const kTwpd[];
extern const char* const kTwpe[];
extern const char* const kTwpi[];
extern const char* const kTwtp[];
extern const char* const kTwtr[];
extern const char* const kTwus[];
extern const char* const kTwuo[];
extern const char* const kTwht[];
extern const char* const kTwjq[];
extern const char* const kTwpn[];
extern const char* const kTwpw[];
extern const char* const kTwss[];
extern const char* const kResolution[];

#endif
