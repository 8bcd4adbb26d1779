// The settings with every part they point at, owned together: what the
// frame binds, for tests and fuzz targets that read and write settings
// without a frame.
#pragma once

#include <string>
#include <vector>

#include "engine/restrictions.h"
#include "engine/search_kind.h"
#include "export/list_export.h"
#include "persist/settings.h"
#include "search/file_filter.h"

namespace lt::testing {

struct SettingsState {
  SearchOptions search;
  SearchRestrictions restrictions;
  FileFilter filter;
  ExportSettings exportSettings;
  std::vector<std::string> baseUrls, recentFiles, recentSessions;
  bool rebuildDomains = false;
  int listKind = 0;
  Settings s;

  SettingsState() {
    s.search = &search;
    s.restrictions = &restrictions;
    s.filter = &filter;
    s.exportSettings = &exportSettings;
    s.baseUrls = &baseUrls;
    s.recentFiles = &recentFiles;
    s.recentSessions = &recentSessions;
    s.rebuildDomains = &rebuildDomains;
    s.listKind = &listKind;
  }
  SettingsState(const SettingsState&) = delete;
  SettingsState& operator=(const SettingsState&) = delete;
};

}  // namespace lt::testing
