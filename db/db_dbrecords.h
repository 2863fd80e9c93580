// The records the settings database keeps for its neighbours: the tables the
// device layer fills from the scanner (colour tables, dropout entries), the
// custom-dropout learning record, and the debug and simulation texts of the
// host's interface open.  The database only holds them; their writers and
// readers give them meaning.
#ifndef DB_DBRECORDS_H
#define DB_DBRECORDS_H

// One colour table.  Entry 0 is a head entry whose word holds the default
// table's value; in the other entries the word marks the default table.  A
// value of 0 ends the list.
struct DbColorTableEntry {
  char szText[512];
  char szName[64];
  unsigned int u32Value;
  unsigned int u32Default;
  char szLabel[64];
};

const int DB_COLORTABLE_ENTRIES = 64;
struct DbColorTableHeader {
  DbColorTableEntry aentry[DB_COLORTABLE_ENTRIES];
};

// The area the colour tables are kept in.
const unsigned long DB_COLORTABLE_AREA_SIZE = 43008;
static_assert(sizeof(DbColorTableHeader) <= DB_COLORTABLE_AREA_SIZE, "the colour tables fit their area");

// One dropout entry of the scanner.  A table ends at the first entry whose
// name is empty.
struct DbEcdoEntry {
  unsigned int u32Value;
  char szName[255];
  char szFlatbedName[255];
  char szLabel[1024];
  char szType[64];
};

const int DB_ECDO_ENTRIES = 63;
const int DB_ECDO_CUSTOM_ENTRIES = 10;
struct DbEcdoHeader {
  DbEcdoEntry aentry[DB_ECDO_ENTRIES];
};
struct DbEcdoCustomHeader {
  DbEcdoEntry aentry[DB_ECDO_CUSTOM_ENTRIES];
};

// What a custom-dropout learning scan changes and puts back, and the name of
// the entry being learnt ("(none)" while learning without one).
const int DB_ECDO_CUSTOM_NAME_SIZE = 512;
struct DbEcdoCustomSettings {
  unsigned int u32Firmware;
  unsigned int u32ImageFormat;
  unsigned int u32DocumentType;
  unsigned int u32MediaType;
  unsigned int u32XResolution;
  unsigned int u32HalftoneMode;
  unsigned int u32WindowBin;
  unsigned int u32Contrast;
  unsigned int u32Threshold;
  unsigned int u32Brightness;
  char szEcdo[DB_ECDO_CUSTOM_NAME_SIZE];
};

// The debug texts of the host's interface open.
const int DB_DEBUG_TEXT_SIZE = 64;
struct DbDebug {
  char szLogging[DB_DEBUG_TEXT_SIZE];
  int iLoggingLevel;
  char szImagesFromScanner[DB_DEBUG_TEXT_SIZE];
  char szImagesToApp[DB_DEBUG_TEXT_SIZE];
};

// One simulation flag; the table ends at the first flag whose id is empty.
struct DbSimulationFlag {
  char szId[255];
  char szValue[255];
  char szText[1024];
};

// The simulation texts of the host's interface open, and the simulated
// models that the device-manager library reports back: the host's model and
// flatbed are the first entries of the two lists (each list ends at its
// first empty entry).  The flag table keeps one slot more than the flags it
// takes, so an empty id always follows the last flag.
const int DB_SIMULATION_FLAGS = 32;
const int DB_SIMULATION_MODELS = 10;
const int DB_SIMULATION_FLATBEDS = 5;
const int DB_SIMULATION_NAME_SIZE = 255;
struct DbSimulation {
  char szSimulation[64];
  // The whole list comes first in each union, so that initialising the
  // record clears every entry.
  union {
    char aszModel[DB_SIMULATION_MODELS][DB_SIMULATION_NAME_SIZE];
    char szModel[DB_SIMULATION_NAME_SIZE];
  };
  union {
    char aszFlatbed[DB_SIMULATION_FLATBEDS][DB_SIMULATION_NAME_SIZE];
    char szFlatbed[DB_SIMULATION_NAME_SIZE];
  };
  char szFlatbedIntegrated[DB_SIMULATION_NAME_SIZE];
  DbSimulationFlag aflag[DB_SIMULATION_FLAGS + 1];
};

#endif
