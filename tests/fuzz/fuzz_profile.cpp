// Profile texts over arbitrary bytes: the header of a profile file read
// into an item, and the text applied to the settings as a host's data
// file, over a small dictionary and default profile of the target's own.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbprofileitem.h"
#include "os/os_coscfg.h"
#include "os/os_cosresource.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/support.h"

namespace {

// A list, a range, texts, a several-valued list and the window order.
const char kLookup[] =
    "<lookup bytes='000000' records='00000a' enums='000020'>"
    "<a>DB_ID_BARCODETYPE</a><b>1c</b><c>barcodetype</c><k>80</k><l>barcodetype</l>"
    "<Z><l>DB_ID_BARCODETYPE_ENUM_CODE3OF9</l><m>1</m><n>code3of9</n>"
    "<l>DB_ID_BARCODETYPE_ENUM_CODE128</l><m>5</m><n>code128</n></Z>"
    "<a>DB_ID_CONTRAST</a><b>37</b><c>contrast</c><k>8</k><l>contrast</l>"
    "<a>DB_ID_ECDO</a><b>5d</b><c>ecdo</c><k>8</k><l>ecdo</l>"
    "<Z><l>DB_ID_ECDO_ENUM_UNKNOWN</l><m>1</m><n>unknown</n>"
    "<l>DB_ID_ECDO_ENUM_TEST</l><m>c8</m><n>McdoVelmoraMultiColor</n></Z>"
    "<a>DB_ID_MULTIFEEDRESPONSE</a><b>b2</b><c>multifeedresponse</c><k>10</k><l>multifeedresponse</l>"
    "<Z><l>DB_ID_MULTIFEEDRESPONSE_ENUM_CONTINUE</l><m>1</m><n>continue</n>"
    "<l>DB_ID_MULTIFEEDRESPONSE_ENUM_ENDOFJOB</l><m>2</m><n>endofjob</n>"
    "<l>DB_ID_MULTIFEEDRESPONSE_ENUM_STOPFEEDER</l><m>4</m><n>stopfeeder</n></Z>"
    "<a>DB_ID_MULTIFEEDSOUND</a><b>b3</b><c>multifeedsound</c><k>10</k><l>multifeedsound</l>"
    "<a>DB_ID_STAMPGRAPHICFILENAME</a><b>109</b><c>stampgraphicfilename</c><k>2000</k><l>stampgraphicfilename</l>"
    "<Z><l>DB_ID_STAMPGRAPHICFILENAME_ENUM_NONE</l><m>1</m><n>none</n></Z>"
    "<a>DB_ID_STAMPTEXTMESSAGE1</a><b>116</b><c>stamptextmessage1</c><k>2000</k><l>stamptextmessage1</l>"
    "<a>DB_ID_TRANSPORTTIMEOUTRESPONSE</a><b>12c</b><c>transporttimeoutresponse</c><k>10</k>"
    "<l>transporttimeoutresponse</l>"
    "<Z><l>DB_ID_TRANSPORTTIMEOUTRESPONSE_ENUM_STOPFEEDER</l><m>1</m><n>stopfeeder</n>"
    "<l>DB_ID_TRANSPORTTIMEOUTRESPONSE_ENUM_ENDOFJOB</l><m>3</m><n>endofjob</n></Z>"
    "<a>DB_ID_WINDOW</a><b>135</b><c>window</c><k>8000</k><l>windowenum</l>"
    "<Z><l>DB_ID_WINDOW_ENUM_BASE</l><m>0</m><n>base</n></Z>"
    "<a>DB_ID_WINDOWBIN</a><b>136</b><c>windowtag</c><k>8000</k><l>windowtag</l>"
    "<Z><l>DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_FRONT</l><m>0</m><n>frontbitonal_00</n>"
    "<l>DB_ID_WINDOWBIN_ENUM_BASE_COLOR_FRONT</l><m>2</m><n>frontcolor_00</n></Z>"
    "</lookup>";

// The hex ids in <a> are the ones kLookup gives in its <b>, and each listed value of an <E> entry
// is an <m> of that setting there. For example, <a>1c</a> is DB_ID_BARCODETYPE, and its values 1
// and 5 are code3of9 and code128. A setting added or renumbered in one text has to change in the
// other too.
const char kDatabase[] =
    "<db bytes='000000' records='000000' enums='000000'><H><id>fuzz</id><profileid>0</profileid></H>"
    "<E><a>1c</a><b>1</b><c>40</c><BF><d>4</d><e>1</e><f>1</f><f>5</f></BF></E>"
    "<R><a>37</a><b>1</b><c>40</c><BF><d>4</d><e>0</e><f>fffffff6</f><g>a</g><h>1</h></BF></R>"
    "<E><a>5d</a><b>1</b><c>40</c><BF><d>4</d><e>1</e><f>1</f><f>c8</f></BF></E>"
    "<E><a>b2</a><b>1</b><c>4</c><M><d>4</d><e>1</e><f>1</f><f>2</f><f>4</f></M></E>"
    "<S><a>b3</a><b>2</b><c>4</c><M><d>4</d><e>ff</e><f><![CDATA[]]></f></M></S>"
    "<E><a>109</a><b>1</b><c>4</c><M><d>4</d><e>1</e><f>1</f></M></E>"
    "<S><a>116</a><b>2</b><c>4</c><M><d>4</d><e>ff</e><f><![CDATA[]]></f></M></S>"
    "<E><a>12c</a><b>1</b><c>4</c><M><d>4</d><e>1</e><f>1</f><f>3</f></M></E>"
    "<E><a>135</a><b>1</b><c>4</c><M><d>4</d><e>0</e><f>0</f></M></E>"
    "<E><a>136</a><b>1</b><c>4</c><M><d>4</d><e>0</e><f>0</f><f>2</f></M></E>"
    "</db>";

// Built once by Get() and shared by every input. The three pointers are never deleted, so the
// objects last until the process ends.
struct Profiles {
  std::string folder;
  std::string resources;
  COsCfg* pcfg = nullptr;
  CDatabase* pdatabase = nullptr;
  CDbProfileItem* presource = nullptr;
};

// The lambda runs on the first call only, as the initializer of a function-local static; later
// calls return the same object. The steps inside depend on their order: resource file, environment
// and configuration, dictionary, then default profile.
Profiles& Get() {
  static Profiles* s_pprofiles = [] {
    Profiles* profiles = new Profiles();
    profiles->folder = FuzzServices::Get().dir.path();
    profiles->resources = profiles->folder + "/resources.bin";
    testsupport::WriteFileText(profiles->resources, "resources\n");
    COsResource writer;
    // The size is sizeof less 1, so the terminating null of the literal is not stored: the
    // resource holds the text alone. The same goes for the database below.
    writer.Update(profiles->resources.c_str(), "LOOKUP", 1, sizeof kLookup - 1, (void*)kLookup, 0, nullptr);
    writer.Update(profiles->resources.c_str(), "DATABASE", 1, sizeof kDatabase - 1, (void*)kDatabase, 0, nullptr);
    setenv("VSQ_SHGETFOLDERPATH", profiles->folder.c_str(), 1);
    OsCfgVersion version = {};
    profiles->pcfg = new COsCfg("fuzzprofile", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    // LoadLookup below is passed no path, so the file holding both resources is named in the
    // configuration before it is called.
    profiles->pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, profiles->resources.c_str());
    profiles->pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, profiles->folder.c_str());
    profiles->pdatabase = new CDatabase();
    profiles->pdatabase->LoadLookup(DB_API_1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal");
    // The first argument is null here, where the item made for each input passes its file's path:
    // this item stands for the default profile and has no profile file of its own.
    profiles->presource = new CDbProfileItem(nullptr, nullptr, profiles->folder.c_str(), profiles->folder.c_str(),
                                             profiles->folder.c_str(), profiles->folder.c_str(), profiles->pdatabase,
                                             nullptr);
    profiles->presource->LoadDatabaseResource(false);
    return profiles;
  }();
  return *s_pprofiles;
}

}  // namespace

// The input is used twice from one file: its header is read into a fresh item, then its text is
// applied to the shared default profile. No result is checked, since a rejected text is an
// ordinary outcome; only a crash or a sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  Profiles& profiles = Get();
  std::string path = profiles.folder + "/fuzz.profile";
  // Built from pointer and length, so null bytes inside the input reach the file. The write must
  // come before both readers, which get only the path.
  testsupport::WriteFileText(path, std::string(reinterpret_cast<const char*>(a_data), a_size));
  // A new item for each input, so no header fields carry over, though it shares the dictionary in
  // pdatabase.
  CDbProfileItem item(path.c_str(), nullptr, profiles.folder.c_str(), profiles.folder.c_str(), profiles.folder.c_str(),
                      profiles.folder.c_str(), profiles.pdatabase, nullptr);
  item.Load(false, true, true, false);
  item.GetLocaleText("l_de_deu");
  // The size test keeps an empty input from being indexed. The low bit of the first byte picks the
  // group, yet the byte stays part of the text: '<' is 0x3c, even, so a text starting with it goes
  // without a group, while one starting with a tab, 0x09, gets it.
  const char* group = a_size && (a_data[0] & 1) ? "profilesortbarcode" : nullptr;
  // The length passed is that of the file just written. Nothing here resets presource between
  // inputs, so settings changed by one may still be there for the next, and a failure may need the
  // earlier inputs to show again.
  profiles.presource->SetCurrent(profiles.presource, group, path.c_str(), (unsigned int)a_size, true);
  return 0;
}
