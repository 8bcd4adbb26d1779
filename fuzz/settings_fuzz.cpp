// Reads the input as a settings file with every purpose and checks that what
// was taken stays within its bounds (search kind, duplicate mode, lengths,
// histories of at most seven entries without line breaks), and that writing
// the settings back gives a file whose every line is a section header or one
// key, which reads back to the same search options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "persist/settings.h"
#include "platform/ini.h"
#include "support/settings_state.h"

namespace {

using State = lt::testing::SettingsState;

void CheckHistory(const std::vector<std::string>& h) {
  LT_CHECK(h.size() <= 8);  // seven read, plus the current value pushed in front
  for (const std::string& e : h) LT_CHECK(e.find_first_of("\r\n") == std::string::npos);
}

void CheckState(const State& st) {
  LT_CHECK(st.search.searchForKind >= 0 && st.search.searchForKind <= 7);
  LT_CHECK(st.search.duplicateMode >= 0 && st.search.duplicateMode <= 4);
  LT_CHECK(st.search.minimalLength >= 1);
  LT_CHECK(st.search.ipSum <= 1020);
  LT_CHECK(st.exportSettings.order.size() == 10);
  LT_CHECK(st.filter.maskMode >= 0 && st.filter.maskMode <= 2);
  CheckHistory(st.filter.recentDirectories);
  CheckHistory(st.filter.recentIncludeMasks);
  CheckHistory(st.restrictions.mustHistory);
  CheckHistory(st.s.userStrings);
  CheckHistory(st.baseUrls);
  for (int v : st.s.r12) LT_CHECK(v == 0 || v == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size < 65536 ? size : 65536);
  lt::IniFile ini;
  ini.Parse(in);
  for (int purpose : {29, 33, 44, 46, 49, 51}) {
    State st;
    st.s.programDir = "/nonexistent-program-dir";
    if (purpose == 44)
      lt::ReadStartupSettings(ini, st.s, {"/"});
    else
      lt::ReadSettings(ini, purpose, st.s);
    CheckState(st);

    lt::IniFile out;
    lt::WriteSettings(out, 31, st.s);
    const std::string text = out.Text();
    std::size_t p = 0;
    while (p < text.size()) {
      std::size_t e = text.find('\n', p);
      if (e == std::string::npos) e = text.size();
      const std::string line = text.substr(p, e - p);
      LT_CHECK(line.find('\r') == std::string::npos || line.find('\r') == line.size() - 1);
      LT_CHECK(line.empty() || line[0] == '[' || line.find('=') != std::string::npos);
      p = e + 1;
    }
    State back;
    lt::IniFile again;
    again.Parse(text);
    LT_CHECK(lt::ReadSettings(again, 29, back.s) == 1);
    LT_CHECK(back.search.searchForKind == st.search.searchForKind);
    LT_CHECK(back.search.duplicateMode == st.search.duplicateMode);
    LT_CHECK(back.search.minimalLength == st.search.minimalLength);
  }
  return 0;
}
