// Parses the input as the program's command line, as a hand-over line and
// as an argument list. Types of paths are made up from their bytes, so
// nothing touches the disk. Checks: the parse ends in one of the known start
// forms; counts and modes stay in their ranges; a rejected line (too long,
// invalid) starts nothing; a hand-over line made of any text parses; the
// words of a line hold no blank.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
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
  return 0;
}
