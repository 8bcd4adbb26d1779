// Parses the input as the program's command line, as a hand-over line and
// as an argument list. Types of paths are made up from their bytes, so
// nothing touches the disk. Checks: the parse ends in one of the known start
// forms; counts and modes stay in their ranges; a rejected line (too long,
// invalid) starts nothing; a hand-over line made of any text parses; the
// words of a line hold no blank. The words (split at blanks and at NUL, so
// empty and "--x=" arguments occur) also go through the long-option parser:
// it accepts or names what it refused, and what it accepts is in range.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/shell_options.h"
#include "fuzz_check.h"

namespace {

lt::CommandLineEnv MadeUpEnv() {
  lt::CommandLineEnv env;
  env.typeOf = [](const std::string& p) {
    const std::size_t h = std::hash<std::string>{}(p);
    return h % 3 == 0 ? lt::FileType::kNone : h % 3 == 1 ? lt::FileType::kFile : lt::FileType::kDirectory;
  };
  env.isSettingsFile = [](const std::string& p) { return p.size() % 2 == 0; };
  return env;
}

void CheckState(const lt::StartupState& st) {
  LT_CHECK(st.startAction >= lt::kStartNone && st.startAction <= lt::kStartStdin);
  LT_CHECK(st.startFile == lt::kStartFileNone || (st.startFile >= 2 && st.startFile <= 4));
  LT_CHECK(st.selectedFileCount >= 0 && st.selectedFileCount <= 2);
  LT_CHECK(st.automationMode >= 0 && st.automationMode <= 64);
  LT_CHECK(st.currentFileText.size() <= 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const lt::CommandLineEnv env = MadeUpEnv();

  lt::StartupState st;
  lt::ParseStartup(text, "", st, env);
  CheckState(st);
  if (text.empty() || text.size() > 8191) LT_CHECK(st.startAction == lt::kStartNone);

  lt::StartupState direct;
  lt::ParseCommandLine(text, direct, env);
  CheckState(direct);

  const std::string payload(text.substr(0, text.find_first_of(":\r\n\0", 0, 4)));
  if (!payload.empty() && payload.find(":LS2:") == std::string::npos) {
    lt::StartupState handed;
    lt::ParseCommandLine(lt::HandOverCommandLine(payload, 1, 2, 3, 4), handed, env);
    CheckState(handed);
  }

  std::vector<std::string> words = lt::SplitWords(text);
  for (const std::string& w : words) LT_CHECK(!w.empty() && w.find(' ') == std::string::npos);
  lt::StartupState fromArgs;
  lt::ParseStartup(lt::CommandLineFromArgs(words), "", fromArgs, env);
  CheckState(fromArgs);

  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\0' || text[i] == ' ') {
      args.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  (void)lt::IsShellCommandLine(args);
  lt::ShellCommand cmd;
  std::string error;
  if (lt::ParseShellCommand(args, cmd, error)) {
    LT_CHECK(error.empty());
    LT_CHECK(cmd.parallel >= 1 && cmd.parallel <= 128);
    LT_CHECK(cmd.level >= 0 && cmd.level <= 99);
    LT_CHECK(cmd.searchForKind >= 0 && cmd.searchForKind <= 7);
    LT_CHECK(cmd.duplicateMode >= -1 && cmd.duplicateMode <= 3);
    LT_CHECK(!cmd.output.empty());
    LT_CHECK(cmd.inputs.size() + cmd.history.size() <= args.size());
  } else {
    LT_CHECK(!error.empty());
  }
  return 0;
}
