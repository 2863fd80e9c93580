/*
 * Builds the language list from the locale's registry and passes a chosen language on to the
 * locale. Validate and FixCurrent call FixDefault first, so either may come first. Two static
 * flags, shared by all instances, mark the list building and the first pass as done.
 */
#include "db/id/db_id_language.h"

#include <vector>

#include "db/id/rule/db_rule.h"
#include "os/os_coslocale.h"

using namespace dbrule;

std::atomic<bool> CLANGUAGE::s_blLanguageFixDefaultRun(false);
std::atomic<bool> CLANGUAGE::s_blFirstPass(true);

EOSSTS CLANGUAGE::Validate(int a_iWindow, int a_iValue) {
  FixDefault();
  return CDbEnum::Validate(a_iWindow, a_iValue);
}

EOSSTS CLANGUAGE::FixCurrent() {
  FixDefault();
  int value = GetCurrentLong();
  // The first pass applies the language even when nobody has changed it.
  if (!WasModified() && !s_blFirstPass.load()) return OS_STS_SUCCESS;
  s_blFirstPass = false;
  if (!g_poslocale || g_poslocale->SetLanguage((EOSLANGUAGE)value) != OS_STS_SUCCESS) return OS_STS_FAIL;
  // Asked after SetLanguage, so that the automatic choice is replaced by the language the locale
  // reports.
  if (value == DB_ID_LANGUAGE_ENUM_AUTO) SetCurrentLong(g_poslocale->GetLanguageId(nullptr));
  Db()->UpdateLabels();
  return OS_STS_SUCCESS;
}

EOSSTS CLANGUAGE::FixDefault() {
  // The exchange reads and sets the flag in one step, so only one caller builds the list.
  if (s_blLanguageFixDefaultRun.exchange(true)) return OS_STS_SUCCESS;
  int count = GetDefaultItemCount();
  std::vector<int> languages;
  // The entries are copied and registered before the list is emptied, because it is then refilled
  // from the registry.
  for (int i = 0; i < count; i++) languages.push_back(GetDefaultItem(i));
  for (size_t i = 0; i < languages.size(); i++)
    COsLocale::RegisterLanguage((EOSLANGUAGE)languages[i], OS_LANGREGISTER_LANGUAGE | OS_LANGREGISTER_VARIANTS, i == 0);
  DeleteAllDefaultItems();
  for (EOSLANGUAGE l = COsLocale::GetRegisteredLanguage(OS_LANGUAGE_UNDEFINED); l != OS_LANGUAGE_UNDEFINED;
       l = COsLocale::GetRegisteredLanguage(l))
    AddDefaultItem(l);
  FixDefaultReset();
  return OS_STS_SUCCESS;
}

void CLANGUAGE::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  if (!g_poslocale) return;
  // The value passed in is not used; the device gets the locale's lexicon instead.
  CDbDatum::MakeXml((long)g_poslocale->GetLanguageLexicon(OS_LANGUAGE_UNDEFINED), a_edbdevicedata, "language");
}
