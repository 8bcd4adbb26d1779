// Connects the search driver to the HTML link reader and the item search.
#pragma once

namespace lt {

class SearchDriver;

// Sets the driver's scanner hooks: link titles of href= links, HTML mode
// ("&Extract by base Url" and standard input for the URL kinds) and the item
// kinds 4..7 for files and standard input.
void InstallScanners(SearchDriver& driver);

}  // namespace lt
