// Readers of the Mork text databases of an older browser: the history file
// (list kind 19) and the form history file (list kind 26). Parsing is a pure
// function over the file's bytes; filling the main list is separate.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lt {

class MainList;

// Files larger than this are not read at all.
inline constexpr std::size_t kMaxHistoryFileBytes = 256u << 20;
// Atoms kept in the dictionary and rows returned; further ones are ignored.
inline constexpr std::size_t kMaxMorkAtoms = 2'000'000;
inline constexpr std::size_t kMaxMorkRows = 1'000'000;
// Total bytes of row texts returned (atoms can be shared by many rows).
inline constexpr std::size_t kMaxMorkRowBytes = 256u << 20;

inline constexpr const char* kMorkCouldNotOpen = "Could not open %s ";
inline constexpr const char* kMorkInvalidFormat = "Invalid File Format !";

enum class MorkFile { kHistory, kFormHistory };

// One row in list-column order: history Url, Title, Hits, Date 1, Date 2;
// form history Content, Type (the other cells empty).
struct MorkRow {
  std::array<std::string, 5> cells;
  bool update = false;  // "[-": changes the row of the same column 0
};

struct MorkResult {
  bool validFormat = false;  // the column dictionary had what the file needs
  std::vector<MorkRow> rows;
};

// Reads a whole file of at most maxBytes; nullopt when it cannot be opened,
// is not a regular file or is larger.
std::optional<std::string> ReadHistoryFileBytes(const std::string& path,
                                                std::size_t maxBytes = kMaxHistoryFileBytes);

// Decodes a Mork value: CR, LF and TAB dropped, "\x" is x, "$hh" the byte hh
// ("$00" nothing), 0xA0 a blank; at most 1023 bytes kept.
std::string MorkDecodeValue(std::string_view raw);

// A Mork date (microseconds since 1970 as 8 to 16 digits) as the program's
// local date text; nullopt for any other text.
std::optional<std::string> MorkDateText(std::string_view digits);

// Parses the bytes of a history or form history file.
MorkResult ParseMork(std::string_view bytes, MorkFile file);

// Empties the main list, switches it to kind 19 or 26 and adds the rows; an
// update row changes columns 1 on of the row with its column 0 when there is
// one. Shows the row count and selects the first row. Returns the rows added.
// clear = false: the list keeps its kind and rows and the rows go behind
// them (the caller has made sure the list has this kind).
int FillMorkList(MainList& list, MorkFile file, const std::vector<MorkRow>& rows,
                 bool clear = true);

// ---- icons embedded in the same browser's bookmark file (bookmarks.html)

inline constexpr std::size_t kMaxBookmarkIcons = 100'000;

struct BookmarkIcon {
  std::string bytes;  // decoded image
  std::string type;   // "png", "gif" or "ico"
};

// The icons of each ICON="...base64,..." attribute in order; an icon whose
// text equals the one before it is left out.
std::vector<BookmarkIcon> ExtractBookmarkIcons(std::string_view html);

// Decodes Base64, skipping bytes outside its alphabet and stopping at "=".
std::string DecodeBase64(std::string_view text);

// "<dir>/ffbm_%04d.<type>".
std::string BookmarkIconFileName(const std::string& dir, int number, std::string_view type);

struct IconSaveResult {
  int written = 0;
  std::vector<std::string> errors;  // "Can not open <file> " per failed file
  std::string summary;              // "%d Items extracted !" or "No items found !"
};

// Saves the icons as ffbm_0001.png, ... in dir, passing over numbers whose
// file exists; after 90000 existing names askOverwrite(name) decides (false
// ends the saving, true overwrites from there on).
IconSaveResult SaveBookmarkIcons(const std::vector<BookmarkIcon>& icons, const std::string& dir,
                                 const std::function<bool(const std::string&)>& askOverwrite);

}  // namespace lt
