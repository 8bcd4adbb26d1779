// Small shared transformations of URLs: scheme and host, listed domain
// endings, the standard "www." form, site root and base, script parameters,
// sort keys. "http://" and "https://" are handled alike throughout.
#pragma once

#include <string>
#include <string_view>

namespace lt {

// Scheme and host of url in out; false when url has none. With
// checkEndings and a non-empty `endings` list the host must end in one.
bool UrlDomain(std::string_view url, std::string& out, bool checkEndings = false,
               std::string_view endings = {});
bool HasListedEnding(std::string_view domain, std::string_view endings);
bool StandardDomainForm(std::string& url);
bool IsRootUrl(std::string_view url);
bool UrlBase(std::string_view url, std::string& out);
void CutScriptParameters(std::string& url);
std::string IpSortKey(std::string_view text, bool descending);
std::string PadNumberKey(std::string_view text);

// The new column-0 text of the rewriting commands; equal to `text` when the
// command leaves it alone.
std::string UnescapeUrlText(std::string_view text);
std::string UnescapeYahooUrlText(std::string_view text);
std::string CutParametersText(std::string_view text);

}  // namespace lt
