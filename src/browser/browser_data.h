// Browser data told apart by its content, and read into the main list as the
// browser command for that kind of data reads it. This is the seam for
// reading a list of files without asking which command each one needs: the
// rows, the list kind and the columns are those of the command.
//
// Detection looks at a bounded head of a file (never at its name), except
// that an SQLite database is told apart by its tables, which it takes a
// private copy of the database to read (as the SQLite reader always does).
#pragma once

#include <string>

namespace lt {

class MainList;

// What a file or folder of browser data is, by its content (never by its name alone).
enum class BrowserDataKind {
  kUnknown,
  kHistoryIndex,       // index.dat of the history (main or sub-history folder): list kind 4
  kCacheIndex,         // index.dat of the cache: list kind 5
  kCookieIndex,        // index.dat of the cookies: list kind 8
  kMorkHistory,        // Mork history: list kind 19
  kMorkFormHistory,    // Mork form history: list kind 26
  kSqliteHistory,      // places.sqlite or a Chromium History: list kind 19
  kSqliteFormHistory,  // formhistory.sqlite or a Chromium Web Data: list kind 26
  kNetscapeHistory,    // the hash database of 4096-byte pages: list kind 6
  kCookieFolder,       // a folder of cookie text files: list kind 9
};

// The kind of a file or folder; kUnknown when it is none of the above, cannot
// be read, or is empty. tempRoot is where an SQLite database is copied to be
// looked at (empty = the system's temporary folder).
BrowserDataKind DetectBrowserData(const std::string& path, const std::string& tempRoot = {});

// A short name of the kind for messages, e.g. "cache index.dat".
const char* BrowserDataName(BrowserDataKind kind);

// Reads one file or folder into the main list as the matching command does:
// its list kind and form, its columns and rows, its status texts (an
// index.dat of the history also brings the sub-history folders beside it,
// as "&History Index.dat" does; a cookie index.dat finds its text files in
// its own folder). localTimes is the "Show Local Times" choice the index.dat
// and cookie readers take.
//
// append = false: the list is emptied and switched to the kind, as by the
// command. append = true: when the list holds rows of the same kind and form
// the rows go behind them; when it holds no rows it is read as with append
// false; when its rows are of another kind or form nothing is read.
//
// Returns the rows added (0 is not a failure), or -1 with `reason` set to a
// short text without the path (not browser data, cannot be read, too large,
// a kind that differs from the rows already there, ...); the list is then as
// it was, except in the rare case of a file that changes between being looked
// at and being read, which the reader also reports through the UI port.
//
// Runs on the calling thread. The caller sets list.operationCode (nonzero)
// for the run: the index.dat scans stop, keeping their rows, when it turns 0.
int ReadBrowserData(MainList& list, const std::string& path, const std::string& tempRoot,
                    bool append, std::string& reason, bool localTimes = false);

}  // namespace lt
