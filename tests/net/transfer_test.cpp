/*
 * Tests the transfer helpers: turning an HTTP answer into a status code or redirect target, the
 * status, error and result texts, size and progress formatting, request headers with Base64, and
 * the per-slot timer ticker and slot claiming. Most checks are table-driven, with each case naming
 * its input and expected output.
 */
#include "net/transfer.h"

#include <gtest/gtest.h>

#include <string>

namespace lt {
namespace {

// Builds an HttpAnswer. A null location or authenticate leaves that header absent, and the size
// defaults to -1.
HttpAnswer Answer(const char* status, const char* location = nullptr,
                  const char* authenticate = nullptr, long long size = -1) {
  HttpAnswer a;
  a.status = status;
  if (location) {
    a.hasLocation = true;
    a.location = location;
  }
  if (authenticate) {
    a.hasAuthenticate = true;
    a.authenticate = authenticate;
  }
  a.size = size;
  return a;
}

TEST(ResolveHttpStatus, AnswersAndRedirects) {
  const struct {
    const char* url;
    HttpAnswer answer;
    int status;
    const char* out;
  } cases[] = {
      {"http://host/page", Answer("200"), 200, ""},
      {"http://host/page", Answer("404"), 404, ""},
      {"http://host/page", Answer("0"), kNoStatus, ""},
      {"http://host/page", Answer("600"), kNoStatus, ""},
      {"http://host/page", Answer(""), kNoStatus, ""},
      {"http://host/page", Answer("50x"), kNoStatus, ""},  // digits up to the first other
      // To the URL give or take its end: followed without a question.
      {"http://host/dir", Answer("301", "http://host/dir/"), kRedirectSame, "http://host/dir/"},
      {"http://host/dir/", Answer("302", "http://host/dir"), kRedirectSame, "http://host/dir"},
      // Exactly the URL: the code stands.
      {"http://host/a", Answer("302", "http://host/a"), 302, "http://host/a"},
      // Elsewhere: made absolute.
      {"http://host/dir/page", Answer("302", "/other"), kRedirectOther, "http://host/other"},
      {"http://host/a/b.html", Answer("303", "next.html"), kRedirectOther, "http://host/next.html"},
      {"http://host", Answer("301", "x.html"), kRedirectOther, "http://host/x.html"},
      {"http://host/a/b", Answer("302", "./c"), kRedirectOther, "http://host/a/b/c"},
      {"http://host/a", Answer("301", "https://other.example/"), kRedirectOther,
       "https://other.example/"},
      {"host/a", Answer("301", "/b"), 301, ""},  // no "//": cannot be resolved
      {"http://host/a", Answer("301"), 301, ""},  // no location
      {"http://host/a", Answer("307", "/b"), 307, ""},  // only 301..303 are redirects here
      {"http://host/a", Answer("401", nullptr, "Basic realm=\"x\""), 401, "Basic realm=\"x\""},
      {"ftp://host/f", Answer(""), 200, ""},
      {"ftp://host/empty", Answer("", nullptr, nullptr, 0), kFtpEmpty, ""},
  };
  // The scheme kind comes from the URL, so ftp cases take the ftp branch: an empty status then
  // gives 200, or kFtpEmpty when the size is 0.
  for (const auto& c : cases) {
    TransferSlot slot;
    slot.schemeKind = SchemeKindOf(c.url);
    std::string out;
    EXPECT_EQ(ResolveHttpStatus(c.answer, c.url, slot, out), c.status) << c.url << " "
                                                                       << c.answer.status;
    EXPECT_EQ(out, c.out) << c.url;
  }
  // An over-long location leaves the code as it is.
  TransferSlot slot;
  slot.schemeKind = 1;
  std::string out;
  // A 2000-character location is not followed. The original code is returned and also kept in
  // slot.lastCode.
  EXPECT_EQ(ResolveHttpStatus(Answer("302", std::string(2000, 'a').c_str()), "http://h/", slot,
                              out),
            302);
  EXPECT_EQ(slot.lastCode, 302);
}

TEST(TransferTexts, StatusAndErrorTables) {
  const struct {
    int code;
    const char* status;
  } statuses[] = {{404, "404 - Not Found"},
                  {503, "503 - Service Unavailable"},
                  {537, "Error 537 !"},
                  {418, "Error 418 !"}};
  // Codes outside the table fall back to "Error N !".
  for (const auto& s : statuses) EXPECT_EQ(StatusCodeText(s.code), s.status);
  EXPECT_EQ(OpenErrorText(12029), "12029 - no connection");
  // With the second argument true, 12017 gets its own text. Unknown codes give "Error N " with a
  // trailing space and no "!".
  EXPECT_EQ(OpenErrorText(12017, true), "12017 - operation cancelled");
  EXPECT_EQ(OpenErrorText(12999, true), "Error 12999 ");
  std::string t = "12007";
  // InternetErrorText rewrites the string in place and returns true only when the code is known.
  // HttpStatusText returns false for "99".
  EXPECT_TRUE(InternetErrorText(t));
  EXPECT_EQ(t, "12007 - not resolved");
  t = "99";
  EXPECT_FALSE(HttpStatusText(t));

  const struct {
    bool opened, timedOut;
    int error, status;
    const char* url;
    const char* target;
    const char* text;
  } items[] = {
      {false, false, 0, 0, "http://h/", "", "No connection"},
      {false, false, 12029, 0, "http://h/", "", "12029 - no connection"},
      {false, true, 12017, 0, "http://h/", "", "Timed out"},
      {true, false, 0, 200, "http://h/", "", "Ok"},
      {true, false, 0, kRedirectSame, "http://h/d/", "http://h/d", "Ok"},
      {true, false, 0, kRedirectSame, "http://h/d", "http://h/d/", "Redirected:  http://h/d/"},
      {true, false, 0, kRedirectOther, "http://h/d", "http://x/", "Redirected:  http://x/"},
      {true, false, 0, 404, "http://h/", "", "404 - Not Found"},
  };
  // A time-out wins over the error code. A same-site redirect counts as Ok when the target only
  // drops the URL's trailing slash, but is reported as redirected when it adds one.
  for (const auto& i : items)
    EXPECT_EQ(ItemResultText(i.opened, i.timedOut, i.error, i.status, i.url, i.target), i.text);
}

TEST(TransferTexts, SizesAndProgress) {
  // Both 0 and 0xFFFFFFFF produce no text.
  EXPECT_EQ(FormatRemoteSize(0), "");
  EXPECT_EQ(FormatRemoteSize(0xFFFFFFFFull), "");
  EXPECT_EQ(FormatRemoteSize(999), " 999 Bytes ");
  EXPECT_EQ(FormatRemoteSize(10240), " 10.0 K (10240 Bytes) ");
  EXPECT_EQ(FormatRemoteSize(2047 * 1024 + 5), " 2.05 M (2096133 Bytes) ");
  // The third argument picks the wording: 1 adds the "Done." prefix, 2 and 3 add "(Cancelled)" and
  // "(Skipped)", and 0 adds neither.
  EXPECT_EQ(FormatTransferProgress(0.2, 999, 0), " 999 Bytes ");
  EXPECT_EQ(FormatTransferProgress(1, 1536, 1), "Done. 1.0 K (1.0 K/s) ");
  EXPECT_EQ(FormatTransferProgress(1, 2047, 0), " 1.0 K (1.0 K/s) ");
  EXPECT_EQ(FormatTransferProgress(2, 1234567, 2), " 1.21 M (602.5 K/s) (Cancelled)");
  EXPECT_EQ(FormatTransferProgress(4, 123456, 3), " 120.0 K (30.0 K/s) (Skipped)");
}

TEST(TransferTexts, HeadersAndBase64) {
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("f"), "Zg==");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(Base64Encode("foo"), "Zm9v");
  EXPECT_EQ(Base64Encode("user:pass"), "dXNlcjpwYXNz");
  // The first argument 0 gives the Accept header even when credentials are given.
  EXPECT_EQ(BuildRequestHeaders(0, "user", "pass"),
            "Accept: image/gif, image/jpeg, image/x-xbitmap, image/pjpeg, text/htm, */*\r\n\r\n");
  // With the first argument 1 but an empty user name, the Accept header is used instead of
  // authorization.
  EXPECT_EQ(BuildRequestHeaders(1, "", "pass").substr(0, 7), "Accept:");
  EXPECT_EQ(BuildRequestHeaders(1, "user", "pass"), "AUTHORIZATION: Basic dXNlcjpwYXNz\r\n\r\n");
}

TEST(TransferSlots, TickerDotsAndWatchdog) {
  TransferSlot slot;
  slot.timeoutSeconds = 2;
  slot.OpenSession({});
  slot.dots.store(0);
  slot.watchdog.store(0);
  // The time-out is 2 seconds. Each tick adds one dot to "Connect to server", starting from none.
  EXPECT_EQ(SlotTimerTick(slot, 30), "Connect to server");
  EXPECT_EQ(SlotTimerTick(slot, 30), "Connect to server .");
  EXPECT_FALSE(slot.timedOut.load());
  EXPECT_EQ(SlotTimerTick(slot, 30), "Connect to server . .");
  // The third second passed the time-out: the session is closed.
  EXPECT_TRUE(slot.timedOut.load());
  EXPECT_TRUE(slot.session()->closed());
  // Once the slot has timed out, a tick returns no text.
  EXPECT_EQ(SlotTimerTick(slot, 30), "");
  // The dots start again after maxDots.
  TransferSlot dots;
  // With dots at 3 and a maximum of 2, one tick wraps the count back to 1.
  dots.dots.store(3);
  SlotTimerTick(dots, 2);
  EXPECT_EQ(dots.dots.load(), 1);
  dots.dots.store(50);
  EXPECT_EQ(SlotTimerTick(dots, 2), "");

  // Claiming takes the lowest free slot of the range.
  const int a = ClaimSlot(3, 15, kSlotReserved);
  const int b = ClaimSlot(3, 15, kSlotReserved);
  EXPECT_GE(a, 3);
  EXPECT_GT(b, a);
  Slot(a).state.store(kSlotFree);
  Slot(b).state.store(kSlotFree);
  EXPECT_EQ(ClaimSlot(3, 15, kSlotReserved), a);
  Slot(a).state.store(kSlotFree);
}

}  // namespace
}  // namespace lt
