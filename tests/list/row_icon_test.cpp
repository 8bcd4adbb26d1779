/*
 * Checks IconForText, which picks a row icon from a text's extension, the list kind, the search
 * form and a flag.
 */
#include <gtest/gtest.h>

#include "list/main_list.h"

namespace lt {
namespace {

// One case: the text, the list kind, the search form, and the icon expected with the flag false.
struct IconCase {
  const char* text;
  int kind;
  int searchFor;
  int icon;
};

TEST(RowIcon, TableOfExtensions) {
  // Extensions match regardless of case. ".pl" gives ICO_BAT under kind 15 but ICO_LINE under kind
  // 0. A trailing dot, no extension, an empty text or ".toolong" fall back to ICO_LINE. ".tar.gz"
  // goes by its last part.
  const IconCase cases[] = {
      {"http://x/page.HTM", 0, 0, ICO_LINE},
      {"http://x/page.html", 0, 0, ICO_LINE},
      {"http://x/photo.JPEG", 0, 0, ICO_JPG},
      {"/src/main.c", 15, 0, ICO_CPP},
      {"/src/x.H", 15, 0, ICO_CPP},
      {"/a/b.z", 15, 0, ICO_RAR},
      {"/a/run.pl", 15, 0, ICO_BAT},
      {"/a/run.pl", 0, 0, ICO_LINE},
      {"/a/name.", 15, 0, ICO_LINE},
      {"/a/noext", 15, 0, ICO_LINE},
      {"/a/archive.tar.gz", 15, 0, ICO_RAR},
      {"/a/x.toolong", 15, 0, ICO_LINE},
      {"/a/readme.TXT", 15, 0, ICO_TXT},
      {"/a/song.midi", 15, 0, ICO_WAV},
      {"/a/clip.mpeg", 15, 0, ICO_AVI},
      {"/a/scan.tiff", 15, 0, ICO_BMP},
      {"/a/doc.pdf", 15, 0, ICO_PDF},
      {"/a/sheet.csv", 15, 0, ICO_CSV},
      {"/a/x.doc", 15, 0, ICO_WORD},
      {"/a/x.ppt", 15, 0, ICO_PPT},
      {"/a/x.exe", 15, 0, ICO_EXE},
      {"/a/x.dll", 15, 0, ICO_DLL},
      {"/a/x.ttf", 15, 0, ICO_FONT},
      {"/a/x.iso", 15, 0, ICO_BIN},
      {"/a/x.js", 15, 0, ICO_JS},
      {"/a/x.gif", 15, 0, ICO_IMAGE},
      {"/a/x.zip", 15, 0, ICO_ZIP},
      {"/a/x.php", 15, 0, ICO_ASP},
      {"", 15, 0, ICO_LINE},
      // Kinds and search forms that always take the default.
      {"/a/x.zip", 26, 0, ICO_LINE},
      {"http://x/a.zip", 0, 1, ICO_LINE},
      {"x.zip", 0, 5, ICO_LINE},
      {"x.zip", 0, 7, ICO_LINE},
      {"x.zip", 0, 4, ICO_LINE},
  };
  for (const IconCase& c : cases) {
    // The flag is false for every table case; search form 4 keeps the table only with true, as the
    // check below shows.
    EXPECT_EQ(IconForText(c.text, c.kind, c.searchFor, false), c.icon)
        << c.text << " kind " << c.kind << " searchFor " << c.searchFor;
  }
  // The user-defined search with the "Prefix" option keeps the table.
  EXPECT_EQ(IconForText("x.zip", 0, 4, true), ICO_ZIP);
}

}  // namespace
}  // namespace lt
