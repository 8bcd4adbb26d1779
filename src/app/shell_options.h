// The long-option command line: every list-producing tool of the program as
// a shell command. The parser only fills a ShellCommand; the runner
// (shell_run.h) carries it out through the frame, headless. The system's own
// forms (-save2, -saveh2, -stdin, -job, -bdown, -join, txt_pane, the quoted
// files and the "WP:" hand-over) are not parsed here and keep working as
// they always did.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/shell_output.h"

namespace lt {

// Exit statuses of a shell run.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCheckFailed = 3;
inline constexpr int kExitInterrupted = 130;

struct ShellCommand {
  bool help = false;
  bool version = false;

  // ---- inputs: files, directories, addresses, "-" (standard input)
  std::vector<std::string> inputs;
  bool recursive = false;    // -r, --recursive
  std::string mask;          // --mask "*.html;*.txt"
  std::string excludeDirs;   // --exclude-dir NAMES (";"-separated)
  std::string fromList;      // --from-list FILE ("-": standard input)

  // ---- what to find (unset: the settings' choice)
  bool findSet = false;
  int searchForKind = 0;     // --find KIND
  std::string userString;    // text:STRING, hex:HEX
  bool hex = false;
  bool links = false;        // --links
  std::string baseUrl;       // --base URL
  bool mustSet = false, mustNotSet = false;
  std::string must, mustNot;  // --must WORDS, --must-not WORDS
  int duplicateMode = -1;     // --duplicates keep|file|all|once (0..3)

  // ---- network
  bool check = false;        // --check
  int parallel = 8;          // --parallel N (1..128)
  int timeoutSeconds = 0;    // --timeout SEC (0: the settings')
  int retries = 0;           // --retries N
  int delaySeconds = 0;      // --delay SEC
  std::string crawlUrl;      // --crawl URL
  int level = 1;             // --level N
  bool sameDomain = false;   // --same-domain
  bool followSet = false, skipSet = false;
  std::string follow, skip;  // --follow WORDS, --skip WORDS
  std::string store;         // --store DIR
  bool robots = false;       // --robots
  int hostDelayMs = 0;       // --host-delay MS
  std::string downloadDir;   // --download DIR

  // ---- browser data
  std::vector<std::string> history;  // --history FILE...

  // ---- file tools
  bool fileList = false;        // --file-list
  bool md5 = false;             // --md5
  bool findDuplicates = false;  // --find-duplicates
  std::string by = "md5";       // --by md5|name|size|date

  // ---- output
  ShellFormat format = ShellFormat::kLines;  // --format
  std::string output = "-";                  // -o, --output
  std::string columns;                       // --columns "Url,Status"
  bool quiet = false;                        // -q, --quiet
};

// Whether the arguments are the long-option form: any option of this
// parser ("--..." other than a lone --help/--version, "-r", "-o", "-q",
// "-" as an input) and none of the system's own forms.
bool IsShellCommandLine(const std::vector<std::string>& args);

// Parses the arguments. False with `error` set (the option or value named)
// for a usage error; the caller prints it with the usage line and exits 2.
bool ParseShellCommand(const std::vector<std::string>& args, ShellCommand& cmd,
                       std::string& error);

// The usage line printed with a usage error.
inline constexpr const char* kShellUsage =
    "usage: linktrawl [OPTION...] [FILE|DIR|URL|-]...  (linktrawl --help lists every form)";

}  // namespace lt
