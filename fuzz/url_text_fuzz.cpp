// Runs the URL text helpers (end trimming, entities, numeric references,
// percent escapes) on the input cut to one cell and checks that none reads
// outside its text (the sanitizers see to that) or returns a text longer than
// a cell or than its input; trimming only cuts the end, and trimming again
// changes nothing; a whole UTF-8 character left at the end is a letter,
// mark, number or symbol.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/unicode_classes.h"
#include "engine/url_text.h"
#include "fuzz_check.h"
#include "platform/text.h"

namespace {

void CheckSize(const std::string& out, const std::string& in) {
  LT_CHECK(out.size() <= lt::kMaxCellBytes);
  LT_CHECK(out.size() <= in.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in(reinterpret_cast<const char*>(data),
                       size < lt::kMaxCellBytes ? size : lt::kMaxCellBytes);

  std::string s = in;
  lt::TrimUrlEnd(s);
  CheckSize(s, in);
  LT_CHECK(in.compare(0, s.size(), s) == 0);
  std::string again = s;
  lt::TrimUrlEnd(again);
  LT_CHECK(again == s);
  char32_t cp = 0;
  if (lt::AddressCodePointBefore(s, s.size(), cp) != 0) LT_CHECK(lt::ContinuesAddress(cp));

  for (int kind : {0, 1}) {
    s = in;
    lt::DecodeUrlEntities(s, 0, kind);
    CheckSize(s, in);
  }

  s = in;
  lt::DecodeNumericRefs(s);
  CheckSize(s, in);

  s = in;
  lt::PercentDecode(s);
  CheckSize(s, in);

  // The chain the scanner runs on every URL it finds.
  s = in;
  lt::PercentDecode(s);
  lt::DecodeUrlEntities(s, 0, 0);
  lt::TrimUrlEnd(s);
  lt::DecodeNumericRefs(s);
  CheckSize(s, in);
  return 0;
}
