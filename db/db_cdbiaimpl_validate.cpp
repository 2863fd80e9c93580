// Validation by the image-address rules: the starting address against the
// field definitions, the field definitions against each other and the
// imprinter, and the levels the batch settings and levels to follow name.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbiaimpl.h"
#include "os/os_coslog.h"

namespace {

// Decides whether a proposed image-address setting is acceptable and answers with a status.
// ValidateText and ValidateEnum are the entry points, and both branch on the setting's id. A
// starting address is compared with the stored field definitions. A field definition passes its
// own length and character rules first, then the level rules against the other fields, then the
// imprinter length, and the first failure ends the check. The later steps lean on the earlier
// ones, so their order matters.
const int kFields = 4;
const unsigned long kSimulation = 512;

// The cast is needed because the ctype tests are undefined for negative values, which a plain char
// above 127 can have. An empty text passes.
bool AllOf(const std::string& a_text, int (*a_pfnTest)(int)) {
  for (char c : a_text)
    if (!a_pfnTest((unsigned char)c)) return false;
  return true;
}

bool Modifiable(int a_edbaccess) {
  return a_edbaccess == DB_ACCESS_READWRITE || a_edbaccess == DB_ACCESS_READWRITEDISABLED ||
         a_edbaccess == DB_ACCESS_READWRITEHIDDEN || a_edbaccess == DB_ACCESS_ENABLED;
}

}  // namespace

// Without the field definitions (a host task may still be setting them),
// only what no definition can change is checked: at most four fields of
// printable characters.
EOSSTS CDbIaImpl::CheckStartingAddress(const char* a_szValue, bool a_blFields) {
  if (!a_szValue) return Refuse("E_IA_NOTALPHANUMERIC", "Values for this field must be printable characters.");
  std::string text = a_szValue;
  const int dots = (int)std::count(text.begin(), text.end(), '.');
  // With definitions still open, the bound is the three dots that separate four fields, whatever
  // is defined at the moment.
  if (!a_blFields) {
    if (dots > kFields - 1) return Refuse("E_IA_TOOMANYDOTS", "All available fields already in use");
    if (!AllOf(text, isprint)) return Refuse("E_IA_NOTALPHANUMERIC", "Values for this field must be printable characters.");
    return OS_STS_SUCCESS;
  }
  std::string definitions[kFields];
  int used = 0;
  for (int i = 0; i < kFields; i++) {
    definitions[i] = Text((EDBID)(DB_ID_IMAGEADDRESS_A + i));
    if (!definitions[i].empty()) used++;
  }
  // Both sides are signed, so with no field defined the right side is -1 and even a text without
  // dots is refused. With two fields defined one dot passes and a second is refused.
  if (dots > used - 1) return Refuse("E_IA_TOOMANYDOTS", "All available fields already in use");
  std::string parts[kFields];
  size_t at = 0;
  for (int i = 0; i < kFields; i++) {
    // Once the text is used up, at stays npos and the remaining parts stay empty. "AB..7" gives
    // "AB", an empty part, "7" and another empty part. After a trailing dot, at equals the text's
    // size, which find and substr both accept.
    size_t dot = at == std::string::npos ? std::string::npos : text.find('.', at);
    if (at != std::string::npos) parts[i] = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    at = dot == std::string::npos ? std::string::npos : dot + 1;
    // A counter left out starts at zero.
    if (i > 0 && parts[i].empty()) parts[i] = std::string(definitions[i].size(), '0');
  }
  std::vector<std::string> packed;
  for (const std::string& definition : definitions)
    if (!definition.empty()) packed.push_back(definition);
  for (int i = 0; i < kFields; i++) {
    if (parts[i].empty()) continue;
    const std::string definition = i < (int)packed.size() ? packed[i] : std::string();
    if (parts[i].size() > definition.size())
      return Refuse("E_IA_LENGTHTOOLONG", "Length would exceed maximum allowed by template.");
    // Reading the first character is valid here: the part is not empty and the definition is at
    // least as long. That one character stands for the whole field, since ValidateField refuses
    // mixed definitions.
    if (definition[0] == 'F') {
      if (!AllOf(parts[i], isprint))
        return Refuse("E_IA_NOTALPHANUMERIC", "Values for this field must be printable characters.");
    } else if (!AllOf(parts[i], isdigit)) {
      return Refuse("E_IA_NOTDIGIT", "Values for this field must be numeric.");
    }
  }
  return OS_STS_SUCCESS;
}

// Compares only first characters, so the value must already have passed the no-mixing loop in
// ValidateField. The field's own stored definition is left out of the comparison, because the
// proposed value is about to replace it.
EOSSTS CDbIaImpl::CheckFieldLevels(CDbDatum* a_pdbdatum, const char* a_szValue) {
  const int self = a_pdbdatum->GetId() - DB_ID_IMAGEADDRESS_A;
  bool otherLevel2 = false;
  bool otherLevel3 = false;
  for (int i = 0; i < kFields; i++) {
    if (i == self) continue;
    const char first = Text((EDBID)(DB_ID_IMAGEADDRESS_A + i))[0];
    otherLevel2 |= first == '2';
    otherLevel3 |= first == '3';
    // Levels 1, 2 and 3 may each appear in one field only, while F and empty definitions may
    // repeat.
    if (a_szValue[0] && a_szValue[0] != 'F' && first == a_szValue[0])
      return Refuse("E_ONLYONE123", "Can only have one instance of a level in the Image Address");
  }
  if (a_szValue[0] == '3' && !otherLevel2) return Refuse("E_MUSTHAVE3", "To have a level 3 there must be a level 2");
  const char* previous = a_pdbdatum->GetCurrentStringNoCallback();
  // Emptying the field that holds level 2 would leave another field's level 3 without its level 2.
  // The datum's current string still shows the definition before the change.
  if (!a_szValue[0] && otherLevel3 && previous && previous[0] == '2')
    return Refuse("E_MUSTHAVE3", "To have a level 3 there must be a level 2");
  return OS_STS_SUCCESS;
}

// Each quarter of the sequence string, its codes expanded as the preview
// shows them and this field's letter as the proposed definition, must fit
// the imprinter.
EOSSTS CDbIaImpl::CheckPrinterLength(CDbDatum* a_pdbdatum, const char* a_szValue) {
  CDbDatum* sequence = Machine(DB_ID_PRINTERWRITESEQUENCESTRING);
  if (!sequence) return OS_STS_SUCCESS;
  const char* codes = Text(DB_ID_PRINTERWRITESEQUENCESTRING);
  const unsigned long maximum = sequence->GetSizetMaxString();
  // The string is walked in groups of a quarter of its maximum, but each group may expand up to
  // the full maximum. With a maximum of 40, a group is 10 codes, and 25 codes make groups starting
  // at 0, 10 and 20. The last of these is reported as printer string 3.
  const unsigned long group = maximum / 4 ? maximum / 4 : maximum;
  const char letter = (char)('A' + (a_pdbdatum->GetId() - DB_ID_IMAGEADDRESS_A));
  const size_t length = strlen(codes);
  for (size_t start = 0; start < length; start += group) {
    unsigned long expanded = 0;
    for (size_t i = start; i < length && i < start + group; i++) {
      const char code = (char)toupper((unsigned char)codes[i]);
      // The stored definition of this field is still the old one, so its letter is counted with
      // the proposed length instead of being converted. Codes are compared in upper case, so
      // either case of the letter matches.
      if (code == letter) {
        expanded += strlen(a_szValue);
        continue;
      }
      char text[kSimulation] = {};
      if (m_pdatabase->ConvertPrinterSequenceToSimulation(code, text) == OS_STS_SUCCESS) expanded += strlen(text);
    }
    if (expanded > maximum) {
      return Refuse("E_EXCEEDSMAXIMUMPRINTER", "This would exceed the maximum allowed number of characters for printer string %d.", (int)(start / group) + 1);
    }
  }
  return OS_STS_SUCCESS;
}

EOSSTS CDbIaImpl::ValidateField(CDbDatum* a_pdbdatum, const char* a_szValue) {
  if (SkipOutsideHost()) return OS_STS_SUCCESS;
  if (!Modifiable(a_pdbdatum->GetAccess())) return (EOSSTS)DB_STS_NOTAVAILABLE;
  if (!a_szValue) return (EOSSTS)DB_STS_BADVALUE;
  // A host command is held to the access and null checks alone. The length, character, level and
  // imprinter rules below depend on fields that the same task may still change.
  if (HostCommand()) return OS_STS_SUCCESS;
  const size_t length = strlen(a_szValue);
  if (length > a_pdbdatum->GetSizetMaxString()) {
    return Refuse("E_TOOLARGE9", "The field limit is %d characters (%s)", (int)a_pdbdatum->GetSizetMaxString(), a_szValue);
  }
  // The sum takes the proposed length for this field and the stored lengths for the other three.
  size_t total = length;
  for (int i = 0; i < kFields; i++)
    if (DB_ID_IMAGEADDRESS_A + i != a_pdbdatum->GetId()) total += strlen(Text((EDBID)(DB_ID_IMAGEADDRESS_A + i)));
  CDbDatum* address = CDbDatum::DbDatumFind(0, DB_ID_IMAGEADDRESS, DB_BIN_MACHINE);
  // The 3 taken off matches the dots between four fields. With a maximum of 50 the limit is 47, so
  // stored lengths of 45 refuse a new definition of 3. Signed arithmetic keeps a maximum below 3
  // from wrapping, and without an address datum the limit is 0.
  const long limit = address ? (long)address->GetSizetMaxString() - 3 : 0;
  if ((long)total > limit) {
    return Refuse("E_TOOLARGE27", "The total limit is %d characters", (int)limit);
  }
  // An empty definition skips the loop, which is how a field can be cleared. "112" is refused at
  // its third character for mixing, while "1X" is refused for the invalid X before mixing is
  // tested.
  for (const char* c = a_szValue; *c; c++) {
    if (*c != 'F' && *c != '1' && *c != '2' && *c != '3') {
      return Refuse("E_ONLY123F", "1, 2, 3 or F are the only valid entries (%s)", a_szValue);
    }
    if (*c != a_szValue[0]) {
      return Refuse("E_NOMIXING", "1, 2, 3, F cannot be mixed in the same field (%s)", a_szValue);
    }
  }
  EOSSTS status = CheckFieldLevels(a_pdbdatum, a_szValue);
  return status != OS_STS_SUCCESS ? status : CheckPrinterLength(a_pdbdatum, a_szValue);
}

EOSSTS CDbIaImpl::ValidateText(CDbDatum* a_pdbdatum, int, const char* a_szValue) {
  if (!a_pdbdatum) return OS_STS_FAIL;
  const EDBID id = a_pdbdatum->GetId();
  if (id == DB_ID_IMAGEADDRESS) {
    // The fields a host task sets may come after the address in the same
    // task: then only what they cannot change is checked now, and the whole
    // check is made when the configuration goes to the device.
    if (SkipOutsideHost()) return OS_STS_SUCCESS;
    return CheckStartingAddress(a_szValue, !HostCommand());
  }
  if (IsField(id)) return ValidateField(a_pdbdatum, a_szValue);
  OSLOG(OS_LOG_ERROR, "Unrecognized edbid...%d", (int)id);
  return OS_STS_FAIL;
}

EOSSTS CDbIaImpl::ValidateEnum(CDbDatum* a_pdbdatum, int a_edbidwindow, int a_iValue) {
  // The container type is tested first because the static_cast below does no check of its own.
  if (!a_pdbdatum || a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_ENUM) return OS_STS_FAIL;
  CDbEnum* datum = static_cast<CDbEnum*>(a_pdbdatum);
  const EDBID id = datum->GetId();
  const bool level = id == DB_ID_BATCHLEVEL || IsLevelToFollow(id);
  if (level || id == DB_ID_BATCHSTARTFUNCTION || id == DB_ID_BATCHENDFUNCTION) {
    if (Skip()) return OS_STS_SUCCESS;
    // Naming the class in the call runs CDbEnum's own check even where a derived class overrides
    // Validate. The rules after it can then assume a value that passed it.
    EOSSTS status = datum->CDbEnum::Validate(a_edbidwindow, a_iValue);
    if (status != OS_STS_SUCCESS) return status;
    if (level && (a_iValue == 2 || a_iValue == 3) && !FieldHasLevel(a_iValue))
      return Refuse("E_LEVELTOFOLLOW", "No field of that level in the Image Address");
    // The start function's values lie one above the levels: 3 needs a field of level 2, and 4
    // needs one of level 3.
    if (id == DB_ID_BATCHSTARTFUNCTION && (a_iValue == 3 || a_iValue == 4) && !FieldHasLevel(a_iValue - 1)) {
      OSLOG(OS_LOG_ERROR,
            "Fail validation to set BatchEndFunction/BatchStartFunction = %d but no defined fields in ImageAddress_A,B,C or D",
            a_iValue);
      return (EOSSTS)DB_STS_BADVALUE;
    }
    return OS_STS_SUCCESS;
  }
  if (id >= DB_ID_PATCHHEAD1 && id <= DB_ID_PATCHHEAD4) {
    EOSSTS status = datum->CDbEnum::Validate(a_edbidwindow, a_iValue);
    if (status != OS_STS_SUCCESS) return status;
    if (a_iValue != 1 && a_iValue != 2) {
      OSLOG(OS_LOG_ERROR, "Unrecognized patchhead...%d", a_iValue);
      return (EOSSTS)DB_STS_BADVALUE;
    }
    // At least one patch head must keep a value other than 1. If heads 1 to 3 are at 1 and head 4
    // is at 2, setting head 4 to 1 is refused. Heads that are missing or have undefined access
    // don't count as the remaining one.
    if (a_iValue == 1) {
      bool otherOn = false;
      for (int head = DB_ID_PATCHHEAD1; head <= DB_ID_PATCHHEAD4; head++) {
        if (head == id) continue;
        CDbDatum* other = CDbDatum::DbDatumFind(0, head, datum->GetBin());
        otherOn |= other && other->GetAccess() != DB_ACCESS_UNDEFINED && other->GetCurrentLong() != 1;
      }
      if (!otherOn) return (EOSSTS)DB_STS_BADVALUE;
    }
    return OS_STS_SUCCESS;
  }
  OSLOG(OS_LOG_ERROR, "Unrecognized edbid...%d", (int)id);
  return OS_STS_FAIL;
}
