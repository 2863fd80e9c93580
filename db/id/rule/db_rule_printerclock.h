// The forms of the printer's specific date ("YYYY/MM/DD") and time
// ("HH:MM"): each may also be empty, meaning the clock's own.
#ifndef DB_RULE_PRINTERCLOCK_H
#define DB_RULE_PRINTERCLOCK_H

namespace dbrule {

// A real calendar day (leap years as the Gregorian calendar counts them).
bool IsPrinterDate(const char* a_szText);

// A time of day from 00:00 to 23:59.
bool IsPrinterTime(const char* a_szText);

}  // namespace dbrule

#endif
