/*
 * Checks a date or time text in two steps: Matches first settles the length and which places hold
 * digits, so that Number can read fixed offsets without checks of its own, and the ranges are
 * tested last.
 */
#include "db/id/rule/db_rule_printerclock.h"

#include <cctype>
#include <cstring>

namespace dbrule {

namespace {

const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Digits where the pattern has "9", the pattern's own character elsewhere.
bool Matches(const char* a_szText, const char* a_szPattern) {
  // Equal lengths keep the loop inside both texts; null and empty text fail here.
  if (!a_szText || strlen(a_szText) != strlen(a_szPattern)) return false;
  for (size_t i = 0; a_szPattern[i]; i++) {
    bool digit = isdigit((unsigned char)a_szText[i]) != 0;
    if (a_szPattern[i] == '9' ? !digit : a_szText[i] != a_szPattern[i]) return false;
  }
  return true;
}

int Number(const char* a_szText, int a_iCount) {
  int value = 0;
  for (int i = 0; i < a_iCount; i++) value = value * 10 + (a_szText[i] - '0');
  return value;
}

bool IsLeap(int a_iYear) { return a_iYear % 400 == 0 || (a_iYear % 4 == 0 && a_iYear % 100 != 0); }

}  // namespace

bool IsPrinterDate(const char* a_szText) {
  if (!Matches(a_szText, "9999/99/99")) return false;
  int year = Number(a_szText, 4);
  int month = Number(a_szText + 5, 2);
  int day = Number(a_szText + 8, 2);
  if (month < 1 || month > 12) return false;
  // The month is tested first because it indexes the table. 2024/02/29 passes with 28 + 1 days,
  // 2023/02/29 does not.
  int days = kDaysInMonth[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  return day >= 1 && day <= days;
}

bool IsPrinterTime(const char* a_szText) {
  if (!Matches(a_szText, "99:99")) return false;
  return Number(a_szText, 2) <= 23 && Number(a_szText + 3, 2) <= 59;
}

}  // namespace dbrule
