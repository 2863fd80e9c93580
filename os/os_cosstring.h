// Bounded text operations and conversions.  All operations are static; the
// process-wide instance g_posstring carries no state.
#ifndef OS_COSSTRING_H
#define OS_COSSTRING_H

#include <cstdarg>
#include <cwchar>

#include "os/os_types.h"

struct GUID {
  unsigned long Data1;
  unsigned short Data2;
  unsigned short Data3;
  unsigned char Data4[8];
};

class COsString {
 public:
  // Copy and append: refuse a text that does not fit (one log line, the
  // destination unchanged).
  static void SStrCpy(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc);
  static void SStrCat(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc);
  static void SStrNcpy(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc, unsigned long a_u32Count);
  static void SStrNcat(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc, unsigned long a_u32Count);
  static void SMbsCpy(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc);
  static void SMbsCat(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc);
  static void SMbsNcpy(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc, unsigned long a_u32Count);
  static void SMbsNcat(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc, unsigned long a_u32Count);
  static void SWcsCpy(wchar_t* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc);
  static void SWcsCat(wchar_t* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc);
  static void SWcsNcpy(wchar_t* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc, unsigned long a_u32Count);
  static void SWcsNcat(wchar_t* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc, unsigned long a_u32Count);

  // Formatted writes: truncate, terminate, and return -1 when cut.
  static int SStrPrintf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, ...)
      __attribute__((format(printf, 3, 4)));
  static int SStrVprintf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, va_list a_args);
  static int SMbsPrintf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, ...)
      __attribute__((format(printf, 3, 4)));
  static int SWcsPrintf(wchar_t* a_szBuf, unsigned long a_u32Size, const wchar_t* a_szFormat, ...);
  static int SStrCatf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, ...)
      __attribute__((format(printf, 3, 4)));

  // Other text operations.
  static void SStrTrim(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc);
  static EOSSTS SStrReplace(char* a_szBuf, unsigned long a_u32Size, const char* a_szFind, const char* a_szReplace,
                            bool a_blAll);
  static unsigned long SStrLen(const char* a_szBuf, unsigned long a_u32Size);
  static unsigned long SUtf8Len(const char* a_szText);
  static char* SStrTok(char* a_szText, const char* a_szDelim, char** a_pszPos);
  static wchar_t* SWcsTok(wchar_t* a_szText, const wchar_t* a_szDelim, wchar_t** a_pszPos);
  static char* SStrGet(char* a_szBuf, unsigned long a_u32Size);
  static char* StrFirstNonWhitespace(char* a_szText);
  static char* StrFirstWhitespace(char* a_szText);
  static bool IsNum(const char* a_szText);
  static char* StrDup(const char* a_szText, const char* a_szFile, int a_iLine);
  static int StrWildCmp(const char* a_szPattern, const char* a_szText);
  // Substring searches find the first match, overlapping candidates
  // included; StrNstr only within the first count characters.
  static char* StrNstr(char* a_szText, const char* a_szNeedle, unsigned long a_u32Count);
  static char* StrIstr(char* a_szText, const char* a_szNeedle);
  static const char* StrNstr(const char* a_szText, const char* a_szNeedle, unsigned long a_u32Count) {
    return StrNstr(const_cast<char*>(a_szText), a_szNeedle, a_u32Count);
  }
  static const char* StrIstr(const char* a_szText, const char* a_szNeedle) {
    return StrIstr(const_cast<char*>(a_szText), a_szNeedle);
  }

  // Numbers.
  static unsigned int StrToFastHex(const char* a_szText);
  static unsigned long long StrToFastHex64(const char* a_szText);
  static uintptr_t StrToFastHexIntPtr(const char* a_szText);
  static unsigned int StrToHex(const char* a_szText, int a_iCount);
  static uintptr_t StrToHexIntPtr(const char* a_szText, int a_iCount);
  // Number writers: null when the buffer is missing or too small for the
  // text and its terminator (the buffer is then emptied).
  static char* SStrFromNum(int a_iValue, char* a_szBuf, unsigned long a_u32Size, int a_iRadix);
  static char* SStrFromNum64(long long a_i64Value, char* a_szBuf, unsigned long a_u32Size, int a_iRadix);
  static char* SMbsFromNum(int a_iValue, char* a_szBuf, unsigned long a_u32Size, int a_iRadix);
  static int PtrToStr(char* a_szBuf, int a_iSize, const void* a_pv);

  // GUIDs.
  static bool StrToGuid(GUID* a_pguid, const char* a_szText, bool a_blBraces);
  static bool StrFromGuid(char* a_szBuf, unsigned long a_u32Size, GUID* a_pguid, bool a_blBraces);
  // A new lower-case GUID text: from the kernel's random GUID, else from the
  // uuidgen tool, else from the time and rand().
  static bool StrCreateGuid(char* a_szBuf, unsigned long a_u32Size, GUID* a_pguid, bool a_blBraces);

  // Versions.
  static EOSSTS StrConvertVersionToFields(const char* a_szText, int* a_piMajor, int* a_piMinor, int* a_piPatch,
                                          int* a_piBuild);
  static int StrConvertVersionFromFields(char* a_szBuf, unsigned long a_u32Size, bool a_blDotted, int a_iMajor,
                                         int a_iMinor, int a_iPatch, int a_iBuild);
  static void StrConvertVersion(char* a_szBuf, unsigned long a_u32Size, bool a_blDotted, const char* a_szText);

  // Digest and stubs.  The digest is 64 upper-case hexadecimal characters;
  // the output needs at least 65 bytes.
  static EOSSTS EncryptSHA256(char* a_szOut, unsigned long a_u32Size, const unsigned char* a_pu8Data,
                              unsigned long a_u32Length);
  static EOSSTS Encrypt(unsigned char** a_ppu8Out, unsigned long* a_pu32Out, const char* a_szText,
                        const char* a_szKey, int a_iMode);
  static EOSSTS Decrypt(char** a_ppszOut, unsigned long* a_pu32Out, unsigned char* a_pu8Data,
                        unsigned long a_u32Length, const char* a_szKey, int a_iMode);
  static void StrConvertCToPascal(char* a_szText, unsigned long a_u32Size);
  static void StrConvertPascalToC(char* a_szText, unsigned long a_u32Size);
  static bool SStrIsPendingStdin(const char* a_szChars, bool a_bl);
};

#endif
