// The long-option command line: the parser's refusals, and the built
// program run from the shell against fixture trees and the tests' local web
// server, its output read back by Python's csv and json readers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell_options.h"
#include "support/run_program.h"
#include "support/test_servers.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;
using testing::RunResult;
using testing::Slurp;

// Splits on '\n' with getline. A final newline adds no empty element, "\r" stays in the line, and
// empty text gives an empty vector: "a\nb\n" becomes {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// IsShellCommandLine must accept or reject each argument list as tabled. Per the table, a lone
// file path, "--help", or a list with -save2 or -bdown is not a shell command line.
TEST(ShellOptions, FormsAndRefusals) {
  const struct {
    std::vector<std::string> args;
    bool shell;
  } forms[] = {
      {{"-r", "docs"}, true},           {{"-"}, true},
      {{"a.txt", "--find", "ips"}, true}, {{"a.txt"}, false},
      {{"docs", "-save2", "x"}, false}, {{"--format", "csv", "-save2", "x"}, false},
      {{"-bdown", "--x"}, false},       {{"--help"}, false},
  };
  // Streaming the first argument names the failing row.
  for (const auto& f : forms) EXPECT_EQ(IsShellCommandLine(f.args), f.shell) << f.args[0];

  ShellCommand cmd;
  std::string error;
  // One parse covers bundled short flags (-rq), a value joined with '=', values given as the next
  // argument, and "--" ending the options so "--d2" counts as an input.
  ASSERT_TRUE(ParseShellCommand({"-rq", "--find=text:a b", "--duplicates", "once", "--format",
                                 "jsonl", "-o", "x.jsonl", "d1", "--", "--d2"},
                                cmd, error))
      << error;
  EXPECT_TRUE(cmd.recursive && cmd.quiet);
  EXPECT_EQ(cmd.searchForKind, 4);
  EXPECT_EQ(cmd.userString, "a b");
  EXPECT_EQ(cmd.duplicateMode, 3);
  EXPECT_EQ(cmd.format, ShellFormat::kJsonl);
  EXPECT_EQ(cmd.output, "x.jsonl");
  EXPECT_EQ(cmd.inputs, (std::vector<std::string>{"d1", "--d2"}));
  // `cmd` is reused from the parse above. --history collects the names that follow it, up to the
  // next option.
  ASSERT_TRUE(ParseShellCommand({"--history", "a", "b", "--format", "tsv"}, cmd, error));
  EXPECT_EQ(cmd.history, (std::vector<std::string>{"a", "b"}));

  const struct {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--parallel", "0", "a"}, "--parallel: \"0\" is not a number from 1 to 128"},
      {{"--parallel", "200", "a"}, "--parallel: \"200\" is not a number from 1 to 128"},
      {{"--timeout"}, "--timeout needs a number"},
      {{"--format", "xml"}, "--format: \"xml\" is not one of lines, text, csv, tsv, html, "
                            "jsonl, session"},
      {{"--find", "hex:4g"}, "--find: \"hex:4g\" is not one of urls, mailto, gopher, telnet, "
                             "emails, ips, functions, text:STRING, hex:HEX"},
      {{"--duplicates", "twice"}, "--duplicates: \"twice\" is not one of keep, file, all, once"},
      {{"--by", "colour"}, "--by: \"colour\" is not one of md5, name, size, date"},
      {{"--check=yes"}, "--check takes no value"},
      {{"--crawl", "http://x.example/", "docs"},
       "--crawl makes the list itself: no other inputs (docs)"},
      {{"--md5", "--find-duplicates", "d"}, "--file-list, --md5 and --find-duplicates: give one"},
      {{"--md5", "--check", "d"}, "the file tools list files: --check and --download need addresses"},
  };
  // `cmd` and `error` are shared across rows, and each row compares the whole message text.
  for (const auto& c : refused) {
    EXPECT_FALSE(ParseShellCommand(c.args, cmd, error)) << c.args[0];
    EXPECT_EQ(error, c.error);
  }
}

class ShellTest : public ::testing::Test {
 protected:
  // The folder is named after the process id and the test name, so concurrent runs and separate
  // tests each get their own tree.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lt_shell_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same name before the tree is rebuilt.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "docs" / "sub");
    fs::create_directories(dir_ / "docs" / "skip");
    // The docs tree has a top level, "sub" and "skip". Each file holds distinct addresses so every
    // option's effect shows in the rows.
    Write("docs/one.html",
          "see http://a.example/page and https://b.example/x?y=1\n"
          "<a href=\"http://c.example/z\">C</a> mail ann@mail.example.org via 192.168.1.1:8080\n"
          "<script>function hello(a) { return a; }</script>\n");
    Write("docs/two.txt", "ftp://files.example/pub/f.zip and a needle here\n");
    Write("docs/sub/three.txt", "http://deep.example/q\n");
    Write("docs/skip/four.txt", "http://skipped.example/s\n");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& rel, const std::string& bytes) {
    fs::create_directories((dir_ / rel).parent_path());
    // Written in binary mode, so the bytes land exactly as given.
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  RunResult Run(const std::vector<std::string>& args, const std::string& input = {}) {
    return RunProgram(dir_, args, input);
  }
  // What a shell command run in the test's folder prints.
  std::string Shell(const std::string& command) {
    std::string out;
    // Runs through the shell from the test folder, so relative paths in the command resolve there.
    // If popen fails, the result is an empty string.
    if (FILE* p = popen(("cd '" + dir_.string() + "' && " + command).c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  // A bash script in the test's folder, LT the program; what it prints.
  std::string Bash(const std::string& script) {
    // LINKTRAWL_HOME is relative, so it resolves inside the test folder. `exec` makes the program
    // replace the function's subshell, which lets PIPESTATUS and `$!` refer to the program itself.
    Write("script.sh", "LT() { LINKTRAWL_HOME=home exec '" + std::string(LT_PROGRAM) +
                           "' \"$@\"; }\n" + script + "\n");
    return Shell("bash script.sh");
  }
  // Python reads a file of the output; what it prints comes back.
  std::string Python(const std::string& program, const std::string& file) {
    Write("program.py", program);
    // stderr is merged, so a Python traceback shows up in the compared text.
    return Shell("python3 program.py '" + file + "' 2>&1");
  }
  fs::path dir_;
};

// What to search and where: a table of command lines and the first column
// of their rows.
TEST_F(ShellTest, SearchesFromTheShell) {
  // Expected rows are the first column, in the order printed. Without -r, "sub" and "skip" are not
  // searched. --exclude-dir takes ';'-separated names, and each word of --must-not excludes rows.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> rows;
  } cases[] = {
      {{"-q", "docs"},
       {"ftp://files.example/pub/f.zip", "http://a.example/page", "http://c.example/z",
        "https://b.example/x?y=1"}},
      {{"-r", "docs"},
       {"ftp://files.example/pub/f.zip", "http://a.example/page", "http://c.example/z",
        "http://deep.example/q", "http://skipped.example/s", "https://b.example/x?y=1"}},
      {{"-r", "docs", "--exclude-dir", "skip;other"},
       {"ftp://files.example/pub/f.zip", "http://a.example/page", "http://c.example/z",
        "http://deep.example/q", "https://b.example/x?y=1"}},
      {{"--recursive", "docs", "--mask", "*.txt"},
       {"ftp://files.example/pub/f.zip", "http://deep.example/q", "http://skipped.example/s"}},
      {{"-q", "docs/one.html", "docs/sub"}, {"http://a.example/page", "http://c.example/z",
                                      "http://deep.example/q", "https://b.example/x?y=1"}},
      {{"-r", "docs", "--must", "a.example"}, {"http://a.example/page"}},
      {{"-r", "docs", "--must-not", "example/q example/s"},
       {"ftp://files.example/pub/f.zip", "http://a.example/page", "http://c.example/z",
        "https://b.example/x?y=1"}},
      {{"docs/one.html", "--find", "emails"}, {"ann@mail.example.org"}},
      {{"docs/one.html", "--find", "ips"}, {"192.168.1.1"}},
      {{"docs/one.html", "--find", "functions"}, {"hello(a)"}},
      {{"docs/two.txt", "--find", "text:needle"}, {"ftp://files.example/pub/f.zip and a needle here"}},
      {{"docs/two.txt", "--find", "hex:6e65656460"}, {}},
      {{"docs/two.txt", "--find", "hex:6e6565646c65"},
       {"6E 65 65 64 6C 65 20 68 65 72 65 0A [needle here.]"}},
      {{"docs/one.html", "--links", "--base", "http://base.example/"},
       {"http://a.example/page", "http://c.example/z", "https://b.example/x?y=1"}},
  };
  for (const auto& c : cases) {
    const RunResult r = Run(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.status, 0) << line << r.err;
    EXPECT_EQ(Lines(r.out), c.rows) << line;
    // A '\r' on stderr would mean the progress display was drawn even though no terminal is
    // attached.
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress display off a terminal";
  }
  // Standard input, and a pipe of addresses read back as a list.
  RunResult r = Run({"-"}, "x http://in.example/a y\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "http://in.example/a\n");
  // Five input lines give three rows: the "\r" is stripped, the empty line is dropped, and the
  // second "b" does not appear.
  r = Run({"--from-list", "-", "--duplicates", "all"}, "b\na\r\nb\n\nc\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a\nb\nc\n");
}

// Each format as its reader reads it.
TEST_F(ShellTest, FormatsReadBackByTheirReaders) {
  RunResult r = Run({"-r", "docs", "--format", "csv", "-o", "out.csv"});
  // With -o, the rows go to the file and stdout stays empty.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The csv reader sees the header "Url" and six rows, the first being the ftp address.
  EXPECT_EQ(Python("import csv,sys\n"
                   "rows=list(csv.reader(open(sys.argv[1],newline=\"\")))\n"
                   "print(rows[0][0], len(rows)-1, rows[1][0], sep=\"|\")",
                   "out.csv"),
            "Url|6|ftp://files.example/pub/f.zip\n");

  // The column name is given as "url", but the JSON keys come back as "File" and "Url".
  r = Run({"-r", "docs", "--format", "jsonl", "--columns", "url,File", "-o", "out.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Python("import json,sys\n"
                   "rows=[json.loads(l) for l in open(sys.argv[1],encoding=\"utf-8\")]\n"
                   "print(sorted(rows[0].keys()), len(rows), rows[0][\"Url\"], sep=\"|\")",
                   "out.jsonl"),
            "['File', 'Url']|6|ftp://files.example/pub/f.zip\n");
  // The File column holds the path as given on the command line, relative to the test folder.
  EXPECT_NE(Slurp(dir_ / "out.jsonl").find("docs/two.txt"), std::string::npos);

  r = Run({"docs", "--format", "tsv", "--columns", "Url"});
  EXPECT_EQ(Lines(r.out).front(), "Url");
  r = Run({"docs", "--format", "html"});
  EXPECT_NE(r.out.find("http://a.example/page"), std::string::npos);
  r = Run({"docs", "--format", "text"});
  // The text format ends its lines with "\r\n".
  EXPECT_NE(r.out.find("\r\nhttp://a.example/page\r\n"), std::string::npos) << r.out;

  // A session the window (and -save2) loads.
  r = Run({"docs", "--format", "session", "-o", "found.ltp"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The saved session is loaded back, and -save2 "-" prints it to stdout.
  r = Run({"found.ltp", "-save2", "-"});
  EXPECT_NE(r.out.find("https://b.example/x?y=1"), std::string::npos) << r.err;

  r = Run({"docs", "--columns", "Url,Colour"});
  // An unknown column exits with 2, and the message lists the columns the list does have.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--columns: \"Colour\" is no column of this list (Url, Title"),
            std::string::npos)
      << r.err;
}

// Failures: the exit status and the message, the old output file whole.
TEST_F(ShellTest, FailuresAndExitStatuses) {
  Write("old.txt", "precious\n");
  RunResult r = Run({"--bogus", "docs", "-o", "old.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, std::string("linktrawl: unknown option --bogus\n") + kShellUsage + "\n");

  // A missing input is named; the others are still searched.
  r = Run({"-q", "missing.txt", "docs/two.txt"});
  // A missing input gives status 1, but the inputs that exist are still searched and printed.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "ftp://files.example/pub/f.zip\n");
  EXPECT_NE(r.err.find("linktrawl: Can not open missing.txt"), std::string::npos) << r.err;

  // An output that cannot be written leaves nothing half made.
  r = Run({"docs", "-o", "nofolder/out.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write nofolder/out.txt"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(dir_ / "old.txt"), "precious\n");

  // Kinds of input are not mixed in one run.
  r = Run({"-q", "docs", "http://a.example/"});
  EXPECT_EQ(r.status, 1);

  // A form that needs the window, without a display.
  r = RunProgram(dir_, {"docs"}, {}, nullptr, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("there is no display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("linktrawl PATH... -o FILE"), std::string::npos) << r.err;

  // A reader that leaves early ends the run quietly.
  std::string many;
  // 200000 lines is plenty to keep the program writing after head has read its one line and closed
  // the pipe. The expected result is status 0 and an empty stderr.
  for (int i = 0; i < 200000; ++i) many += "http://h" + std::to_string(i) + ".example/p\n";
  Write("many.txt", many);
  EXPECT_EQ(Bash("LT -q many.txt 2>err.txt | head -n 1 >/dev/null; echo ${PIPESTATUS[0]}"),
            "0\n");
  EXPECT_EQ(Slurp(dir_ / "err.txt"), "");

  // Ctrl+C stops the run and writes what was found.
  EXPECT_EQ(Bash("{ printf 'http://first.example/a\\n'; sleep 4; } | LT - -o partial.txt &\n"
                 "pid=$!; sleep 1; kill -INT $pid; wait $pid; echo $?"),
            "130\n");
  EXPECT_EQ(Slurp(dir_ / "partial.txt"), "http://first.example/a\n");
}

// The network tools against the local server.
TEST_F(ShellTest, CheckCrawlAndDownload) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  // Three addresses: one served fine, one with a 404 status, and one on port 1.
  Write("list.txt", server.Url("/ok") + "\n" + server.Url("/status/404") + "\n" +
                        "http://127.0.0.1:1/refused\n");
  RunResult r = Run({"--from-list", "list.txt", "--check", "--parallel", "3", "--timeout", "5",
                     "--format", "csv", "-o", "status.csv"});
  EXPECT_EQ(r.status, 3) << r.err;
  // The failures are also said, one line each.
  EXPECT_NE(r.err.find("/status/404: 404"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("http://127.0.0.1:1/refused: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("/ok:"), std::string::npos) << r.err;
  // Rows are sorted so their order does not depend on which check finished first. Only the last
  // path segment and the first 9 characters of the status are printed.
  const std::string statuses =
      Python("import csv,sys\n"
             "rows=list(csv.reader(open(sys.argv[1],newline=\"\")))\n"
             "print(rows[0])\n"
             "for row in sorted(rows[1:]): print(row[0].split(\"/\")[-1], row[1][:9], sep=\"|\")",
             "status.csv");
  EXPECT_EQ(statuses,
            "['Remote File', 'Status', 'Redirected to', 'Size', 'Last Modified']\n"
            "refused|12029 - n\n"
            "ok|Ok\n"
            "404|404 - Not\n")
      << statuses;
  // Every address found: all Ok gives 0.
  Write("good.html", "<a href=\"" + server.Url("/ok") + "\">ok</a> " + server.Url("/page"));
  r = Run({"good.html", "--check", "--format", "tsv", "--columns", "Status"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Status\nOk\nOk\n");

  // Three levels of the fixture site.
  r = Run({"--crawl", server.Url("/t/index.html"), "--level", "3", "--same-domain"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* page : {"/t/a.html", "/t/a1.html", "/t/b.html"})
    EXPECT_NE(r.out.find(server.Url(page)), std::string::npos) << page << "\n" << r.out;

  // Downloads of what was listed.
  Write("dl.txt", server.Url("/ok") + "\n" + server.Url("/page") + "\n");
  r = Run({"--from-list", "dl.txt", "--download", "got"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "got" / "ok.htm"));
  EXPECT_TRUE(fs::exists(dir_ / "got" / "page.htm"));
}

// Browser data told apart by content, whatever the files are called.
TEST_F(ShellTest, BrowserDataByContent) {
  Write("notes.txt", "not a database\n");
  // Both databases are made with swapped names: "History" holds the moz_places schema and
  // "places.sqlite" holds urls/visits. The file argument "unused" is never read. Empty output
  // means Python raised nothing.
  const std::string made = Python(
      "import sqlite3,sys\n"
      "db=sqlite3.connect(\"History\")\n"
      "db.executescript(\"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, "
      "title LONGVARCHAR, visit_count INTEGER DEFAULT 0, last_visit_date INTEGER);"
      "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, place_id INTEGER, "
      "visit_date INTEGER, visit_type INTEGER);"
      "INSERT INTO moz_places VALUES (1, 'https://visited.example/a', 'A', 2, "
      "1700000000000000);"
      "INSERT INTO moz_places VALUES (2, 'https://visited.example/b', 'B', 1, "
      "1700000100000000);\")\n"
      "db.commit()\n"
      "db=sqlite3.connect(\"places.sqlite\")\n"
      "db.executescript(\"CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, "
      "title LONGVARCHAR, visit_count INTEGER DEFAULT 0 NOT NULL, typed_count INTEGER "
      "DEFAULT 0 NOT NULL, last_visit_time INTEGER NOT NULL, hidden INTEGER DEFAULT 0 NOT NULL);"
      "CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER "
      "NOT NULL);"
      "INSERT INTO urls VALUES (1, 'https://chromium.example/c', 'C', 3, 0, "
      "13340000000000000, 0);\")\n"
      "db.commit()\n",
      "unused");
  ASSERT_EQ(made, "");
  // A places.sqlite called "History" and a Chromium History called
  // "places.sqlite": both histories, in one list.
  RunResult r = Run({"--history", "History", "places.sqlite", "--format", "tsv", "--columns",
                     "Url"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"Url", "https://chromium.example/c",
                                                    "https://visited.example/a",
                                                    "https://visited.example/b"}))
      << r.out;
  // What is no browser data is named; the rest is read.
  r = Run({"--history", "notes.txt", "History"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("linktrawl: cannot read notes.txt: not browser data"), std::string::npos)
      << r.err;
  // Two lines: History's two addresses. The default format prints no header.
  EXPECT_EQ(Lines(r.out).size(), 2u) << r.out;
}

// The file tools: file lists, MD5 sums as md5sum computes them, duplicates.
TEST_F(ShellTest, FileTools) {
  Write("files/a.bin", "same bytes\n");
  Write("files/sub/b.bin", "same bytes\n");
  Write("files/c.bin", "other bytes\n");
  RunResult r = Run({"-r", "files", "--file-list"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Three files are listed, including the one in "sub" found through -r.
  EXPECT_EQ(Lines(r.out).size(), 3u) << r.out;

  r = Run({"-r", "files", "--md5", "--format", "tsv", "--columns", "File,MD5 sum"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string ours;
  // Each row is rebuilt as md5sum prints it: the sum in lower case, two spaces, then the path.
  for (const std::string& line : Lines(r.out)) {
    if (line == "File\tMD5 sum") continue;
    const std::size_t tab = line.find('\t');
    std::string sum = line.substr(tab + 1);
    for (char& c : sum) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ours += sum + "  " + line.substr(0, tab) + "\n";
  }
  const std::string theirs = Shell("md5sum files/a.bin files/c.bin files/sub/b.bin");
  // Both sides are sorted, so only the pairs of sum and path are compared, not their order.
  std::vector<std::string> a = Lines(ours), b = Lines(theirs);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);

  // There is no -r, yet the row names files/sub/b.bin. a.bin and b.bin share their content and
  // size (11 bytes), c.bin has 12, and all three names differ.
  for (const char* by : {"md5", "size", "name"}) {
    r = Run({"files", "--find-duplicates", "--by", by, "--format", "csv"});
    EXPECT_EQ(r.status, 0) << by << r.err;
    const std::vector<std::string> rows = Lines(r.out);
    if (std::string(by) == "name") {
      EXPECT_EQ(rows.size(), 1u) << by << r.out;  // the header: no two names agree
    } else {
      ASSERT_EQ(rows.size(), 2u) << by << r.out;  // a.bin with its duplicate b.bin
      // `rfind` at position 0 tests that the row begins with the two paths.
      EXPECT_EQ(rows[1].rfind("files/a.bin,files/sub/b.bin,", 0), 0u) << by << r.out;
    }
  }
}

}  // namespace
}  // namespace lt
