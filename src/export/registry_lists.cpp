/*
 * Moves URL lists between a RegistryStore and list views. Typed URLs are numbered "urlN" values,
 * about URLs are name/value pairs, and autodial addresses are subkeys that carry a modified time.
 * The Read functions fill a ListView, first giving it its kind's columns when it has none.
 * LoadRegistryList reads into a scratch view, then replaces the main list's rows and kind. Saving
 * and deleting ask for confirmation, change the store in memory, and keep a copy that is put back
 * when Save fails.
 */
#include "export/registry_lists.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "list/list_kinds.h"
#include "platform/text.h"

namespace lt {

namespace {

// Texts this long are cut cells, never a whole value.
constexpr std::size_t kMaxValueText = 1023;
constexpr int kColumnWidth = 200;

// Gives an empty list the columns of its kind.
void EnsureColumns(ListView& list, int kind) {
  // A list that already has columns keeps them; the kind's columns are added only to an empty
  // header.
  if (list.ColumnCount() > 0) return;
  const std::vector<ColumnSpec> cols = KindColumns(kind, 0, KindForms{});
  for (std::size_t c = 0; c < cols.size(); ++c)
    list.InsertColumn(static_cast<int>(c), cols[c].caption, kColumnWidth);
}

void AddRow(ListView& list, std::string_view text0, std::string_view text1) {
  const std::array<std::string_view, 2> cells{text0, text1};
  // Rows are always appended behind the last one.
  list.InsertRow(list.RowCount(), cells, 0, 0);
}

// "url7" -> 7; 0 for any other name.
long TypedUrlNumber(std::string_view name) {
  if (name.size() < 4 || !StartsWithFolded(name, "url")) return 0;
  long n = 0;
  for (char ch : name.substr(3)) {
    // The check before each multiply keeps n at most 1,000,000,009, which fits a 32-bit long.
    // "URL12" gives 12, while "url", "url7a" and "urlx" give 0.
    if (ch < '0' || ch > '9' || n > 100'000'000) return 0;
    n = n * 10 + (ch - '0');
  }
  return n;
}

// "yyyy/mm/dd, hh:mm:ss" of a stored seconds-since-1970 text; empty when
// the text is not a number.
std::string ModifiedText(std::string_view stored) {
  stored = TrimBlanks(stored);
  // At most 18 digits keeps strtoll from overflowing.
  if (stored.empty() || stored.size() > 18 ||
      stored.find_first_not_of("0123456789") != std::string_view::npos)
    return {};
  const std::time_t t =
      static_cast<std::time_t>(std::strtoll(std::string(stored).c_str(), nullptr, 10));
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {};
  return Format("%02d/%02d/%02d, %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string_view WithoutScheme(std::string_view text) {
  for (std::string_view scheme : {"http://", "ftp://"})
    if (StartsWithFolded(text, scheme)) return text.substr(scheme.size());
  return text;
}

bool Confirm(UiPort& ui, const std::string& text) {
  return ui.MessageBox(text, kProgramName, MsgIcon::kQuestion, MsgButtons::kYesNo) ==
         MsgAnswer::kYes;
}

void Tell(UiPort& ui, const std::string& text, MsgIcon icon) {
  ui.MessageBox(text, kProgramName, icon, MsgButtons::kOk);
}

// Typed URLs: "url1".. from the list, then the numbers beyond them go.
int WriteTypedUrls(RegistryStore& store, const ListView& list, bool& ok) {
  int written = 0;
  const int rows = list.RowCount();
  for (int r = 0; r < rows; ++r) {
    const std::string text = list.CellText(r, 0);
    // The first empty or overlong cell ends the list, so later rows are not written.
    if (text.empty() || text.size() >= kMaxValueText) break;
    // The new value names are numbered by written+1, so they run url1, url2, ... without gaps. The
    // call comes before "&& ok", so every row is still written after a failure.
    ok = store.SetValue(kTypedUrlsKey, Format("url%d", written + 1), text) && ok;
    ++written;
  }
  for (const auto& [name, value] : store.Values(kTypedUrlsKey))
    if (TypedUrlNumber(name) > written) store.DeleteValue(kTypedUrlsKey, name);
  return written;
}

// About URLs: the list's names and values first, then the old names that
// the list no longer has.
int WriteAboutUrls(RegistryStore& store, const ListView& list) {
  std::vector<std::string> names;
  const int rows = list.RowCount();
  for (int r = 0; r < rows; ++r) {
    const std::string name = list.CellText(r, 0);
    if (name.empty() || name.size() >= kMaxValueText) break;
    // Only names whose value was stored are counted and protected from the cleanup below.
    if (store.SetValue(kAboutUrlsKey, name, list.CellText(r, 1))) names.push_back(name);
  }
  for (const auto& entry : store.Values(kAboutUrlsKey)) {
    const std::string& name = entry.first;
    const bool kept = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& n) { return EqualsFolded(n, name); });
    // An old value goes when no written name matches it ignoring case. This includes a name whose
    // SetValue failed.
    if (!kept) store.DeleteValue(kAboutUrlsKey, name);
  }
  return static_cast<int>(names.size());
}

}  // namespace

int ReadTypedUrls(const RegistryStore& store, ListView& list) {
  EnsureColumns(list, kListTypedUrls);
  int added = 0;
  for (int i = 1;; ++i) {
    const std::string name = Format("url%d", i);
    // Reading stops at the first missing number, so a url4 behind a missing url3 is never read. An
    // empty value is skipped without stopping.
    if (!store.Has(kTypedUrlsKey, name)) break;
    const std::string text = store.Get(kTypedUrlsKey, name);
    if (text.empty()) continue;
    AddRow(list, text, {});
    ++added;
  }
  return added;
}

int ReadAboutUrls(const RegistryStore& store, ListView& list) {
  EnsureColumns(list, kListAboutUrls);
  int added = 0;
  for (const auto& [name, value] : store.Values(kAboutUrlsKey)) {
    AddRow(list, name, value);
    ++added;
  }
  return added;
}

int ReadAutodialAddresses(const RegistryStore& store, ListView& list) {
  EnsureColumns(list, kListAutodial);
  int added = 0;
  for (const std::string& name : store.Subkeys(kAutodialKey)) {
    const std::string url = (StartsWithFolded(name, "ftp.") ? "ftp://" : "http://") + name;
    const std::string key = std::string(kAutodialKey) + "\\" + name;
    AddRow(list, url, ModifiedText(store.Get(key, kAutodialModified)));
    ++added;
  }
  return added;
}

int LoadRegistryList(MainList& list, const RegistryStore& store, int kind) {
  ListView rows;
  switch (kind) {
    case kListTypedUrls:
      ReadTypedUrls(store, rows);
      break;
    case kListAboutUrls:
      ReadAboutUrls(store, rows);
      break;
    case kListAutodial:
      ReadAutodialAddresses(store, rows);
      break;
    default:
      // An unknown kind returns before the main list is touched.
      return -1;
  }
  // The old kind is remembered before it is replaced.
  list.previousListKind = list.ListKind;
  list.ListKind = kind;
  list.ClearMainList(0);
  for (auto& s : list.pendingColumnText) s.clear();
  int added = 0;
  const int n = rows.RowCount();
  for (int r = 0; r < n; ++r)
    if (list.AddListItem(rows.CellText(r, 0), rows.CellText(r, 1), 0) >= 0) ++added;
  list.ShowRowCount(list.view().RowCount());
  return added;
}

int SaveListToExplorer(UiPort& ui, RegistryStore& store, const ListView& list, int kind) {
  if (kind != kListTypedUrls && kind != kListAboutUrls) return -1;
  const char* what = kind == kListTypedUrls ? "Typed Urls" : "AboutURLs";
  if (!Confirm(ui, Format("Save List as '%s' to Internet Explorer ?", what))) return -1;

  // The store changes in memory and reaches the file in one atomic write;
  // when that fails the store goes back to what it was.
  const RegistryStore before = store;
  // ok collects any failed SetValue of the typed URLs. About URLs report failures only through a
  // lower count.
  bool ok = true;
  const int written =
      kind == kListTypedUrls ? WriteTypedUrls(store, list, ok) : WriteAboutUrls(store, list);
  if (!ok || !store.Save()) {
    store = before;
    Tell(ui, "Could not save List to Internet Explorer !", MsgIcon::kError);
    return -1;
  }
  Tell(ui, "List items saved !", MsgIcon::kInformation);
  return written;
}

int DeleteSelectedAutodial(UiPort& ui, RegistryStore& store, ListView& list) {
  const int want = list.SelectedCount();
  // With nothing selected, nothing is asked and 0 is returned.
  if (want == 0) return 0;
  if (!Confirm(ui, "Delete selected items from Registry ?")) return -1;

  std::vector<int> rows;
  // The selected rows are collected before any deletion, at most as many as SelectedCount
  // reported, starting from the first row.
  for (int r = list.NextWithState(-1, kRowSelected); r >= 0 && static_cast<int>(rows.size()) < want;
       r = list.NextWithState(r, kRowSelected))
    rows.push_back(r);

  // A name is one subkey: never a path into another key.
  auto deleteSubkey = [&store](std::string_view name) {
    if (name.empty() || name.find('\\') != std::string_view::npos) return false;
    return store.DeleteKey(std::string(kAutodialKey) + "\\" + std::string(name));
  };
  const RegistryStore before = store;
  std::vector<int> deleted;
  for (int r : rows) {
    const std::string text = list.CellText(r, 0);
    if (deleteSubkey(text) || deleteSubkey(WithoutScheme(text))) deleted.push_back(r);
  }
  // Save runs only when a subkey went. On failure the store is restored and the list is left
  // unchanged.
  if (!deleted.empty() && !store.Save()) {
    store = before;
    Tell(ui, "Could not delete items from Registry !", MsgIcon::kError);
    return -1;
  }
  // Rows go from the back, so the indexes still to delete stay valid.
  for (auto it = deleted.rbegin(); it != deleted.rend(); ++it) list.DeleteRow(*it);
  Tell(ui, Format("%d Items deleted !", static_cast<int>(deleted.size())), MsgIcon::kInformation);
  return static_cast<int>(deleted.size());
}

}  // namespace lt
