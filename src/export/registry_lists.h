// The browser URL lists kept in the registry store: the typed URLs (list
// kind 2), the "about:" URLs (kind 3) and the RAS autodial addresses (kind
// 13). They are read into a list, and the first two saved back from one.
#pragma once

#include <string>

#include "list/main_list.h"
#include "platform/list_view.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace lt {

inline constexpr const char* kTypedUrlsKey =
    "HKCU\\Software\\Microsoft\\Internet Explorer\\TypedURLs";
inline constexpr const char* kAboutUrlsKey =
    "HKLM\\Software\\Microsoft\\Internet Explorer\\AboutURLs";
inline constexpr const char* kAutodialKey = "HKCU\\Software\\Microsoft\\RAS Autodial\\Addresses";
inline constexpr const char* kAutodialModified = "LastModified";

inline constexpr int kListTypedUrls = 2;
inline constexpr int kListAboutUrls = 3;
inline constexpr int kListAutodial = 13;

// The readers append rows to a list (a list without columns gets the
// kind's columns first) and return the rows added.
// Typed URLs: "url1", "url2", ... in order, one column.
int ReadTypedUrls(const RegistryStore& store, ListView& list);
// About URLs: the value's name in column 0 ("Url"), its text in column 1
// ("Title").
int ReadAboutUrls(const RegistryStore& store, ListView& list);
// Autodial addresses: every subkey as "http://name" ("ftp://" for names
// starting "ftp."), its LastModified time (seconds since 1970) in column 1
// as "yyyy/mm/dd, hh:mm:ss" in local time.
int ReadAutodialAddresses(const RegistryStore& store, ListView& list);

// The same into the main list, which becomes that kind (2, 3 or 13);
// -1 for another kind.
int LoadRegistryList(MainList& list, const RegistryStore& store, int kind);

// Saves the list (kind 2 or 3) back after asking. Typed URLs: column 0 as
// "url1".. in list order up to the first empty or over-long text, then the
// numbered values beyond those are removed. About URLs: the rows' names and
// values are written, then the names not in the list are removed. Nothing
// changes on disk unless the whole store was written. Returns the values
// written, or -1 (declined or failed).
int SaveListToExplorer(UiPort& ui, RegistryStore& store, const ListView& list, int kind);

// Deletes the autodial addresses of the selected rows after asking, and
// their rows. Returns the addresses deleted, or -1 (declined or failed).
int DeleteSelectedAutodial(UiPort& ui, RegistryStore& store, ListView& list);

}  // namespace lt
