// The three context-menu commands that rewrite column 0 of every row of the
// list that is shown: "&Unescape Urls", "Unescape &Yahoo Urls" and
// "Cut off Para&meters".
#pragma once

#include "list/main_list.h"

namespace lt {

enum class UrlRewrite { kUnescape, kUnescapeYahoo, kCutParameters };

// operationCode while a rewrite runs.
inline constexpr int kOpUrlRewrite = 5;

// Starts the rewrite on the list's worker thread (the main list, or the
// domain view while it is shown). False, and nothing done, while another
// long operation runs. Setting operationCode to 0 stops it early.
bool StartUrlRewrite(MainList& list, UrlRewrite which);

}  // namespace lt
