/*
 * Turns the program's argument strings into a ShellCommand, and first decides whether those
 * arguments belong to this parser at all. IsShellCommandLine looks for any shell option, but gives
 * up as soon as one of the system's own forms appears. ParseShellCommand resets the command and
 * walks the arguments once. Bare words, "-" and everything after "--" become inputs, and short
 * flag clusters are split. Long options go through small lambdas that take their value after "="
 * or from the next argument. After the walk it refuses combinations that cannot work together,
 * such as two list makers or two file tools.
 */
#include "app/shell_options.h"

#include <cctype>
#include <map>

#include "platform/text.h"

namespace lt {

namespace {

// The system's own forms: a command line holding one of these is theirs.
bool IsSystemForm(std::string_view a) {
  // "-stdin" is the only form compared without regard to case. rfind(x, 0) == 0 is a prefix test,
  // so "-jobs" or "WP:anything" also count as system forms.
  return a == "-save2" || a == "-saveh2" || EqualsFolded(a, "-stdin") || a.rfind("-job", 0) == 0 ||
         a.rfind("-bdown", 0) == 0 || a.rfind("-join", 0) == 0 || a == "txt_pane" ||
         a.rfind("WP:", 0) == 0;
}

// Accepts plain decimal digits only, with no sign and no blanks. The nine-digit cap keeps v inside
// int, since 999999999 fits. For example, "0128" with the range 1..128 gives 128, while "129" or
// "-1" give false and leave out untouched.
bool ParseInt(std::string_view text, int low, int high, int& out) {
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  out = v;
  return true;
}

// Blanks are skipped and not counted. "0A 1f" has four digits and passes, "ABC" has three and
// fails, and an empty or all-blank text fails because digits stays 0.
bool IsHexString(std::string_view text) {
  std::size_t digits = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    ++digits;
  }
  return digits > 0 && digits % 2 == 0;
}

// --find: the search-for kinds by name.
bool ParseFind(std::string_view value, ShellCommand& cmd) {
  // Kind 4 is not listed here: only the text: and hex: prefixes below produce it.
  static const std::map<std::string_view, int> kKinds = {
      {"urls", 0},   {"mailto", 1},    {"gopher", 2}, {"telnet", 3},
      {"functions", 5}, {"emails", 6}, {"ips", 7},
  };
  // These fields are reset first, so a later --find replaces an earlier one rather than mixing
  // with it.
  cmd.findSet = true;
  cmd.hex = false;
  cmd.userString.clear();
  if (auto it = kKinds.find(value); it != kKinds.end()) {
    cmd.searchForKind = it->second;
    return true;
  }
  // "text:" alone is refused because size() > 5 requires at least one character after the prefix.
  // The 1023 limit counts only the text after it.
  if (value.rfind("text:", 0) == 0 && value.size() > 5) {
    cmd.searchForKind = 4;
    cmd.userString = std::string(value.substr(5));
    return cmd.userString.size() <= 1023;
  }
  // The blanks that IsHexString allowed stay in userString and count toward the 1023 limit.
  if (value.rfind("hex:", 0) == 0 && IsHexString(value.substr(4))) {
    cmd.searchForKind = 4;
    cmd.hex = true;
    // The search reads the digits in upper case.
    cmd.userString = std::string(value.substr(4));
    for (char& c : cmd.userString) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return cmd.userString.size() <= 1023;
  }
  return false;
}

}  // namespace

// A system form anywhere wins, even after a shell option. For example, {"--find=urls", "-stdin"}
// gives false, {"-r", "dir"} gives true, and {"--help"} alone gives false.
bool IsShellCommandLine(const std::vector<std::string>& args) {
  bool shell = false;
  for (const std::string& a : args) {
    if (IsSystemForm(a)) return false;
    if (a == "-" || a == "-r" || a == "-o" || a == "-q" || a == "-rq" || a == "-qr") shell = true;
    if (a.rfind("--", 0) == 0 && a != "--help" && a != "--version") shell = true;
  }
  return shell;
}

bool ParseShellCommand(const std::vector<std::string>& args, ShellCommand& cmd,
                       std::string& error) {
  // Starts from the struct's defaults, so nothing from an earlier parse survives.
  cmd = ShellCommand{};
  // Returns false, so "return bad(...)" both records the message and ends the parse.
  const auto bad = [&](const std::string& what) {
    error = what;
    return false;
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The empty() test comes before arg[0] so an empty argument is read safely; it becomes an
    // input.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      cmd.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Short flags, alone or together ("-rq").
    if (arg[1] != '-' && arg != "-o") {
      if (arg == "-h") {
        cmd.help = true;
        continue;
      }
      if (arg == "-v" || arg == "-V") {
        cmd.version = true;
        continue;
      }
      for (std::size_t k = 1; k < arg.size(); ++k) {
        if (arg[k] == 'r')
          cmd.recursive = true;
        else if (arg[k] == 'q')
          cmd.quiet = true;
        else
          return bad("unknown option " + arg);
      }
      continue;
    }
    // "--name=value" or "--name value".
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    // Only arguments starting with "--" are split, at the first '='. So "--find=text:a=b" gives
    // the value "text:a=b", while "-o=x" stays whole and is refused as unknown.
    if (const std::size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    // Without an inline value it consumes the next argument and advances i, so that word is never
    // read as an input. The word may itself start with '-': "--mask -r" takes "-r" as the mask.
    const auto take = [&](std::string& out) {
      if (inlineValue) {
        out = value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    // A flag refuses "=value". It returns false without setting error, and the check after the
    // chain turns that into "takes no value".
    const auto flag = [&](bool& out) {
      if (inlineValue) return false;
      out = true;
      return true;
    };
    std::string v;
    // The number is read into the shared v, then range-checked by ParseInt. For example,
    // "--parallel=0" fails with "from 1 to 128".
    const auto number = [&](int low, int high, int& out) {
      if (!take(v)) return bad(name + " needs a number");
      if (!ParseInt(v, low, high, out))
        return bad(Format("%s: \"%s\" is not a number from %d to %d", name.c_str(), v.c_str(),
                          low, high));
      return true;
    };
    const auto text = [&](std::string& out) {
      if (!take(out)) return bad(name + " needs a value");
      return true;
    };
    bool ok = true;
    if (name == "--help") {
      ok = flag(cmd.help);
    } else if (name == "--version") {
      ok = flag(cmd.version);
    } else if (name == "--recursive") {
      ok = flag(cmd.recursive);
    } else if (name == "--quiet") {
      ok = flag(cmd.quiet);
    } else if (name == "--mask") {
      if (!text(cmd.mask)) return false;
    } else if (name == "--exclude-dir") {
      if (!text(cmd.excludeDirs)) return false;
    } else if (name == "--from-list") {
      if (!text(cmd.fromList)) return false;
      // An empty value is possible with "--from-list=" or an empty next argument.
      if (cmd.fromList.empty()) return bad("--from-list needs a file (\"-\": standard input)");
    } else if (name == "--find") {
      if (!text(v)) return false;
      if (!ParseFind(v, cmd))
        return bad("--find: \"" + v +
                   "\" is not one of urls, mailto, gopher, telnet, emails, ips, functions, "
                   "text:STRING, hex:HEX");
    } else if (name == "--links") {
      ok = flag(cmd.links);
    } else if (name == "--base") {
      if (!text(cmd.baseUrl)) return false;
    } else if (name == "--must") {
      if (!text(cmd.must)) return false;
      cmd.mustSet = true;
    } else if (name == "--must-not") {
      if (!text(cmd.mustNot)) return false;
      cmd.mustNotSet = true;
    } else if (name == "--duplicates") {
      if (!text(v)) return false;
      static const std::map<std::string, int> kModes = {
          {"keep", 0}, {"file", 1}, {"all", 2}, {"once", 3}};
      const auto it = kModes.find(v);
      if (it == kModes.end())
        return bad("--duplicates: \"" + v + "\" is not one of keep, file, all, once");
      cmd.duplicateMode = it->second;
    } else if (name == "--check") {
      ok = flag(cmd.check);
    } else if (name == "--parallel") {
      // These bounds are the only range checks: the runner uses the values as given.
      if (!number(1, 128, cmd.parallel)) return false;
    } else if (name == "--timeout") {
      if (!number(1, 3600, cmd.timeoutSeconds)) return false;
    } else if (name == "--retries") {
      if (!number(0, 9999, cmd.retries)) return false;
    } else if (name == "--delay") {
      if (!number(0, 99999, cmd.delaySeconds)) return false;
    } else if (name == "--crawl") {
      if (!text(cmd.crawlUrl)) return false;
      if (cmd.crawlUrl.empty()) return bad("--crawl needs an address");
    } else if (name == "--level") {
      if (!number(0, 99, cmd.level)) return false;
    } else if (name == "--same-domain") {
      ok = flag(cmd.sameDomain);
    } else if (name == "--follow") {
      if (!text(cmd.follow)) return false;
      cmd.followSet = true;
    } else if (name == "--skip") {
      if (!text(cmd.skip)) return false;
      cmd.skipSet = true;
    } else if (name == "--store") {
      if (!text(cmd.store)) return false;
      if (cmd.store.empty()) return bad("--store needs a folder");
    } else if (name == "--robots") {
      ok = flag(cmd.robots);
    } else if (name == "--host-delay") {
      if (!number(0, 600000, cmd.hostDelayMs)) return false;
    } else if (name == "--download") {
      if (!text(cmd.downloadDir)) return false;
      if (cmd.downloadDir.empty()) return bad("--download needs a folder");
    } else if (name == "--history") {
      // Every word up to the next option is a file of browser data.
      if (inlineValue) {
        // With "--history=F", F is taken first and the loop below may still add the following bare
        // words.
        if (value.empty()) return bad("--history needs a file");
        cmd.history.push_back(value);
      }
      // Stops at the first argument that starts with '-', so "-" or a later option ends the file
      // list. Empty arguments are taken as files.
      while (i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-'))
        cmd.history.push_back(args[++i]);
      // Repeated --history options add to the same list, so this fails only when none has given a
      // file.
      if (cmd.history.empty()) return bad("--history needs a file");
    } else if (name == "--file-list") {
      ok = flag(cmd.fileList);
    } else if (name == "--md5") {
      ok = flag(cmd.md5);
    } else if (name == "--find-duplicates") {
      ok = flag(cmd.findDuplicates);
    } else if (name == "--by") {
      if (!text(cmd.by)) return false;
      if (cmd.by != "md5" && cmd.by != "name" && cmd.by != "size" && cmd.by != "date")
        return bad("--by: \"" + cmd.by + "\" is not one of md5, name, size, date");
    } else if (name == "--format") {
      if (!text(v)) return false;
      if (!ParseShellFormat(v, cmd.format))
        return bad("--format: \"" + v +
                   "\" is not one of lines, text, csv, tsv, html, jsonl, session");
    } else if (name == "-o" || name == "--output") {
      if (!text(cmd.output)) return false;
      if (cmd.output.empty()) return bad(name + " needs a file (\"-\": standard output)");
    } else if (name == "--columns") {
      if (!text(cmd.columns)) return false;
    } else {
      return bad("unknown option " + name);
    }
    // ok is false only when a flag lambda refused an inline value.
    if (!ok) return bad(name + " takes no value");
  }
  // Combinations that cannot work.
  const int modes = (!cmd.crawlUrl.empty() ? 1 : 0) + (!cmd.history.empty() ? 1 : 0) +
                    (!cmd.fromList.empty() ? 1 : 0);
  if (modes > 1) return bad("--crawl, --history and --from-list each make the list: give one");
  // For example, "--crawl URL page.html" fails and names page.html as the unwanted input.
  if (modes == 1 && !cmd.inputs.empty())
    return bad(std::string(!cmd.crawlUrl.empty()  ? "--crawl"
                           : !cmd.history.empty() ? "--history"
                                                  : "--from-list") +
               " makes the list itself: no other inputs (" + cmd.inputs.front() + ")");
  // --find-duplicates may still be combined with plain inputs. Only the list-making modes and the
  // address tools are refused here.
  const int fileTools = (cmd.fileList ? 1 : 0) + (cmd.md5 ? 1 : 0) + (cmd.findDuplicates ? 1 : 0);
  if (fileTools > 1) return bad("--file-list, --md5 and --find-duplicates: give one");
  if (fileTools == 1 && modes == 1)
    return bad("the file tools work on files and directories, not with --crawl, --history or "
               "--from-list");
  if (fileTools == 1 && (cmd.check || !cmd.downloadDir.empty()))
    return bad("the file tools list files: --check and --download need addresses");
  // A --find of urls, or no --find at all, still passes with --links.
  if (cmd.links && cmd.findSet && cmd.searchForKind != 0)
    return bad("--links reads addresses: it takes no --find other than urls");
  return true;
}

}  // namespace lt
