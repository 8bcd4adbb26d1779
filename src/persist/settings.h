// The lasting settings: one INI file, linktrawl.ini in the program's folder,
// read once at start-up and written at exit, after the Options dialog and by
// "&Save now". The same reader and writer, told a purpose, also make the
// upper part of session files, search-settings files (.lts), the settings
// saved from the directory dialogs and crawler job files; the purpose says
// which keys a file carries.
//
// Most settings live with the part that uses them (the search options, the
// restrictions, the file filter, the export settings, the driver's recent
// lists); Settings holds the rest and points at those.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace lt {

class IniFile;
struct SearchOptions;
struct SearchRestrictions;
struct FileFilter;
struct ExportSettings;

inline constexpr const char* kSettingsFileName = "linktrawl.ini";
inline constexpr const char* kSearchStringsFileName = "lntrawl.txt";
inline constexpr const char* kSearchStringsHeader = "[Search strings from lntrawl.txt]";
inline constexpr int kSettingsHistory = 7;

// What a settings read or write is for.
enum SettingsPurpose : int {
  kPurposeSearchSettingsLoad = 29,
  kPurposeSettingsSave = 30,
  kPurposeSearchSettingsSaveAs = 31,
  kPurposeSessionLoad = 33,
  kPurposeSessionCheck = 34,
  kPurposeSessionSave = 35,  // the settings snapshot of a session file
  kPurposeStartupLoad = 44,
  kPurpose45 = 45,
  kPurposeJobLoad = 46,
  kPurposeJobSave = 48,
  kPurposeDirDialogLoad = 49,
  kPurposeDirDialogSave = 50,
  kPurposeDirDialogLoadReduced = 51,
  kPurposeDirDialogSaveReduced = 52,
};

// Positions of the R12 flag string.
enum R12Position : int {
  kR12UrlLike = 0,
  kR12EntireLine = 1,
  kR12Search2 = 2,
  kR12Search3 = 3,
  kR12Hex = 4,
  kR12AlternateRows = 5,
  kR12SessionFlag = 6,
  kR12PreserveNames = 7,
  kR12OptionsPane = 8,
  kR12HeaderAdjusts = 9,
  kR12CutRight = 10,
  kR12InfoTips = 11,
  kR12OtherUsers = 12,
  kR12Count = 13,
};

// Applies a flag string: position k of text sets flags[k] ("0" or "1"); an
// "x" (or any other character) leaves it; positions beyond the text take
// defaults[k].
template <std::size_t N>
void ApplyFlagString(std::string_view text, std::array<int, N>& flags,
                     const std::array<int, N>& defaults) {
  for (std::size_t k = 0; k < N; ++k) {
    if (k >= text.size())
      flags[k] = defaults[k];
    else if (text[k] == '0' || text[k] == '1')
      flags[k] = text[k] - '0';
  }
}

// The settings of the Read Internet Files dialog and the internet tools.
// The crawler's "must not contain" words at first: the types of files
// that are no pages.
inline constexpr char kDefaultFollowMustNot[] =
    ".gif .jpg .exe .zip .rar .ace .mp3 .mpg .mpeg .avi .wmv .pdf "
    ".png .webp .svg .avif .mp4 .webm .woff2 .7z .iso";

struct InetSettings {
  std::vector<std::string> startUrls;     // IU0..IU6
  std::vector<std::string> textPaneUrls;  // IRE0..IRE6
  std::vector<std::string> fileHistory;   // IF0..IF6
  int saveFiles = 0;                      // RI0
  std::array<int, 7> follow{};            // RI1
  std::string followMust;                 // RI3
  std::string followMustNot = kDefaultFollowMustNot;  // RI4
  int enumerativeNames = 0;  // RI5
  int delaySeconds = 0;
  std::string baseFileName;   // RI6
  std::string saveDirectory;  // RI7
  std::string startUrl;       // RI8
  std::string saveMust;       // RI9
  std::string saveMustNot;    // RI10
  std::string saveOnly;       // RI11 ("%d" or empty)
  int timeoutSeconds = 20;    // RI12
  int urlsFromTextFile = 0;   // RI14
  int autoUnescape = 0;
  std::string urlTextFile;  // RI15
  int useProxy = 0;         // RI16
  std::vector<std::string> proxyHistory;  // RI17
  std::array<int, 4> proxyList{};         // RI18 fields 1..4
  std::string proxyListFile = "proxies.txt";
  std::string proxyListText;
  std::string baseUrlTypes;  // RI19
  int followMustAll = 1;     // AWL1
  int followMustNotAll = 0;  // AWL2
  int saveMustAll = 1;       // AWS1
  int saveMustNotAll = 0;    // AWS2
  int parallelTests = 8;     // ParallelTests: rows Test Url Status tests at once
  // The addresses the proxy list contacts (ProxyTestPage, ProxySource1 and
  // ProxySource2 as "name|address"): settings, so that no address is built
  // in; the sources are empty until the user names them.
  std::string proxyTestPage = "http://www.example.com/";
  std::string proxySource1, proxySource2;
  // The download windows (DL1 the download directory; DL2 "Close &when
  // finished", "Log &Url", "Reflect &Paths", "Max.Size (KB)", "Retries:",
  // "Delay (sec)").
  std::string downloadDirectory;
  int downloadCloseWhenFinished = 1;
  int downloadLogUrl = 0;
  int downloadReflectPaths = 0;
  long long downloadMaxSizeKb = 0;
  int downloadRetries = 0;
  int downloadDelaySeconds = 0;
  // The crawler's "Level:" and, beyond the dialog of old, "Obey robots.txt"
  // and the least time between two requests to one host (CRAWL
  // "level;robots;ms;").
  int crawlLevel = 1;
  int crawlRobots = 0;
  int crawlHostDelayMs = 0;
};

// A [WPOS] value: fixed-width numbers and the sum they had when read.
struct WindowNumbers {
  std::vector<int> numbers;
  long long readSum = -1;  // -1: never read
};

// The text pane's font ([ReFont] FT1, FT2).
struct FontRecord {
  std::string face = "Courier New";
  // height, width, weight, italic, underline, strike-out, character set,
  // output precision, clip precision, tab setting.
  std::array<int, 10> numbers{-12, 0, 400, 0, 0, 3, 2, 1, 49, 0};
};

// The [FillCols] section of the Parse Text files dialog.
struct FillColsSettings {
  std::vector<std::string> fields;  // FCFF0, FCFF1, ...
  std::string spaces = "11111111111111";
  std::string lines = "00000000000000";
  std::string startEnd = "0;0;1;";
  std::string file;
  std::string switchLine;  // at most 119 characters
  bool used = false;       // the dialog was used in this run
};

struct Settings {
  // ---- the settings held by other parts (must be set before use)
  SearchOptions* search = nullptr;
  SearchRestrictions* restrictions = nullptr;
  FileFilter* filter = nullptr;  // D, DX, SF, SNF, R3, R4, OT, DIRSEARCH
  ExportSettings* exportSettings = nullptr;
  std::vector<std::string>* baseUrls = nullptr;        // BU
  std::vector<std::string>* recentFiles = nullptr;     // RF
  std::vector<std::string>* recentSessions = nullptr;  // RSF (lsessions.txt)
  bool* rebuildDomains = nullptr;                      // R5
  int* listKind = nullptr;                             // R14
  // The main list's column widths now (WPS05, a session's R9); unset:
  // columnWidths.
  std::function<std::array<int, 9>()> currentColumnWidths;

  // ---- where
  std::string programDir;
  std::string fallbackDir;  // used for saving when the program's folder is not writable
  bool settingsWritable = true;
  bool commandLineJob = false;  // a crawler job runs from the command line

  // ---- [DIRS]
  std::string saveDir, openDir, initDir, tempDir, cookieDir, indexFile, firefoxFile;
  std::string temporaryDir;  // the folder in use for temporary files

  // ---- [SEARCH]
  std::string cmi5, cmi6;

  // ---- [OPTIONS]
  int restrictionsSecond = 0;  // R0 field 2
  std::array<int, kR12Count> r12{};
  std::string rowColour = "0xE6FFFE";  // RColor
  int standardBrowser = 1;             // A3
  std::string browserProgram;          // A4
  std::string viewOrder = "123 ";      // A5
  std::string csvSettings = "1;-++-;;";  // A6
  std::array<std::string, 4> printing{"0", "0", "0", ""};  // P1..P4
  std::array<int, 3> stdOpen{1, 1, 1};                     // StdOpen
  int textWindow = 0;                                      // TextWin
  // "RAS &Autodial Addresses" stands in the Browser menu (OPTIONS RasMenu).
  bool rasAutodialMenu = true;
  std::vector<std::string> userStrings;                    // SU0..SU6
  std::array<int, 9> columnWidths{};                       // R9 of a session (0: not given)
  int rebuildDomainsAtStart = 0;
  bool optionsChanged = false;  // the Options dialog was accepted in this run

  // ---- [MISC]
  std::string directorySuffix = "_files; _archivos";  // CMI1
  std::string newFileName = "_index.htm";             // CMI2
  std::string cmi3;
  std::string unpackCommand = "winrar.exe x $FN0 $DIR\\$FN2";  // CMI4

  // ---- [BOOKMARKS]
  std::string netscape, msie, opera;
  std::string htmlTags = "table tr td ol ul blockquote font";

  InetSettings inet;
  std::map<std::string, WindowNumbers> windows;  // [WPOS] WPSnn
  FontRecord font;
  // [REPLACETEXT]
  std::string replaceText, replaceWith, replaceOptions1, replaceOptions2;
  FillColsSettings fillCols;

  Settings();
  // The built-in values of the R12 flags.
  static const std::array<int, kR12Count>& R12Defaults();
  std::string SettingsPath() const;  // programDir/linktrawl.ini
};

// The file-type test every reader starts with: -1 when the file is refused
// for the purpose, else the file's U0 (100 for an [RPLfile]).
int SettingsFileType(const IniFile& ini, int purpose);
// The type of a settings-shaped file by its head (64 KB at most): its U0
// (100 for an "[RPLfile]"); -1 when it cannot be read or is none.
int SettingsFileTypeOf(const std::string& path);

// Reads the keys of the purpose from an INI text. -1 when the file fails the
// type test (nothing changed), else 1.
int ReadSettings(const IniFile& ini, int purpose, Settings& s);
// Loads path and reads it; -1 for an empty path, an unreadable file or a
// refused type.
int ReadSettingsFile(const std::string& path, int purpose, Settings& s);
// Sets the keys of the purpose in the INI text, in the writer's order.
void WriteSettings(IniFile& ini, int purpose, const Settings& s);
// Writes the keys of the purpose into path (which keeps its other lines).
// 0, or -1 for purpose 45 when settings are not writable or when the file
// cannot be written.
int WriteSettingsFile(const std::string& path, int purpose, const Settings& s);

void ReadInetSettings(const IniFile& ini, bool withJobKeys, InetSettings& inet);
void WriteInetSettings(IniFile& ini, bool withJobKeys, const InetSettings& inet);
// The same on a file; the write does nothing (and gives 0) for an empty path
// or while a crawler job runs from the command line, else 0 or -1.
bool ReadInetSettingsFile(const std::string& path, bool withJobKeys, Settings& s);
int WriteInetSettingsFile(const std::string& path, bool withJobKeys, const Settings& s);

// The Parse Text files settings alone in a file ("[LTSfile]" U0 "5").
bool ReadFillColsFile(const std::string& path, FillColsSettings& fc);
bool WriteFillColsFile(const std::string& path, const FillColsSettings& fc);

// [WPOS]: reads count numbers of key (the recorded sum is kept); writes them
// back unless their sum is unchanged.
void ReadWindowNumbers(const IniFile& ini, const std::string& key, std::size_t count,
                       Settings& s);
void WriteWindowNumbers(IniFile& ini, const std::string& key, const Settings& s);
void ReadFontRecord(const IniFile& ini, std::string_view section, FontRecord& font);
void WriteFontRecord(IniFile& ini, std::string_view section, const FontRecord& font);

// The start-up reads of linktrawl.ini in their order, then the history
// defaults (SF, SNF and D from defaultDirectories). textPaneOnly: the
// program runs as a text pane and reads only the directories, the text
// pane's font and its window place.
void ReadStartupSettings(const IniFile& ini, Settings& s,
                         const std::vector<std::string>& defaultDirectories,
                         bool textPaneOnly = false);
// Fills the free entries of SF, SNF and D from the built-in lists.
void ApplyHistoryDefaults(Settings& s, const std::vector<std::string>& defaultDirectories);
// The directory fix-ups after reading (open and save directories exist).
void FixDirectories(Settings& s);

// The writes at exit (nothing unless settingsWritable), and the options
// block written after the Options dialog.
void WriteExitSettings(IniFile& ini, const Settings& s);
// A text-pane window read only its directories (and its font and place):
// it writes back only those.
void WriteTextPaneExitSettings(IniFile& ini, const Settings& s);
void WriteOptionsBlock(IniFile& ini, const Settings& s);
// Load, write, save; false when the file could not be written.
bool SaveExitSettings(const Settings& s, bool textPaneOnly = false);
bool SaveOptionsBlock(const Settings& s);

// Whether the folder lies on a file system mounted read-only.
bool IsReadOnlyFolder(const std::string& folder);

// ---- search strings file (lntrawl.txt)
// The box entries: at most 64 lines of at most 1023 characters, each cut at
// its first CR or LF and trimmed (unless keepBlanks), empty lines and a line
// equal (without case) to the one before left out. A missing file is made
// with the header line; an empty list when it can be neither read nor made.
std::vector<std::string> ReadSearchStrings(const std::string& path, bool keepBlanks = false);

// ---- the Options dialog ("&Edit Options", five tabs)
struct OptionsDialogOptions : DialogOptions {
  // Search for
  int searchForKind = 0;  // the eight kind buttons, 0..7
  bool onlyDomain = false;
  bool urlLike = false, prefix = false, entireLine = true, cutRight = false;
  bool hex = false;  // "&Hex" (else "&Ascii")
  bool caseSensitive = false;
  int minimalLength = 6;
  int ipSum = 10;
  int duplicateMode = 1;  // the five duplicate buttons, 0..4
  std::string userString;
  std::vector<std::string> userStrings;  // the box's history
  // Directories
  std::string initDir, tempDir;
  bool parseOtherUsers = false;
  // Export
  bool multipleCells = true;
  bool csvAllColumns = false;   // CSV: all columns and a header row (CsvAll)
  std::string delimiter = ";";  // one character, or "Tab"
  std::array<bool, 9> exportColumns{};
  std::string exportOrder = "123456789 ";
  // View
  bool standardOpenDialogs = true, textWindow = false, alternateRows = true;
  std::string rowColour = "0xE6FFFE";
  bool optionsPane = true, headerAdjusts = false, infoTips = false;
  // Misc
  bool windowPosition = true;
  bool rasAutodialMenu = true;  // "RAS &Autodial Addresses" in the menu
  bool standardBrowser = true;
  std::string browserProgram;
  bool useProxy = false;
  std::string proxy;
  std::vector<std::string> proxyHistory;
  int timeoutSeconds = 20;
  std::string directorySuffix, newFileName;

  // Set when "OK" is refused: why, and the tab (0..4) to show.
  std::string problem;
  int problemTab = 0;
};

OptionsDialogOptions OptionsDialogFrom(const Settings& s);
// Applies "OK": false (with problem, after "Invalid Hex String !" was shown)
// when the dialog stays open; else the settings take the values, the
// options count as changed and the options block is saved when writable.
bool ApplyOptionsDialog(OptionsDialogOptions& o, Settings& s, UiPort& ui);
// Colours are stored as the settings file has always held them: a number
// 0x00BBGGRR ("0x" hex or decimal); "#RRGGBB" is read too. False when text
// is no colour.
bool ParseColour(std::string_view text, std::uint32_t& value);
inline int ColourRed(std::uint32_t value) { return static_cast<int>(value & 0xFF); }
inline int ColourGreen(std::uint32_t value) { return static_cast<int>((value >> 8) & 0xFF); }
inline int ColourBlue(std::uint32_t value) { return static_cast<int>((value >> 16) & 0xFF); }
// The stored text of a colour: "0x" and six hex digits, blue first.
std::string ColourSetting(int red, int green, int blue);

}  // namespace lt
