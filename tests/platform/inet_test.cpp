/*
 * Checks InetSession and InetRequest, the libcurl-based HTTP and FTP client, against local servers
 * from support/test_servers.h. The HTTP tests share one server through InetTest. A request is
 * opened with a session, a URL, extra header text and a flag for following redirects, then read in
 * blocks until Read returns 0. The cases cover status text, headers, lengths and effective URLs,
 * redirects and where Authorization is sent, request headers, proxy choice, timeouts, cancelling
 * from another thread, and how curl result codes map to kInet errors.
 */
#include "platform/inet.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "support/scratch_dir.h"
#include "support/test_servers.h"

namespace lt {
namespace {

using testing::SharedHttpServer;
using testing::TestServer;

// The test expects /ok to send exactly this Last-Modified value.
constexpr char kLastModified[] = "Wed, 21 Oct 2015 07:28:00 GMT";
// Header text ends in CRLF as callers pass it. The echo route shows it back with a bare LF, which
// is what the checks search for.
constexpr char kUserPass[] = "Authorization: Basic dXNlcjpwYXNz\r\n";

// The whole body, read in small blocks; false when a read fails.
bool ReadAll(InetRequest& r, std::string& body, std::size_t block = 1000) {
  // block is a parameter so a test can use an odd size such as 777, which makes reads cross chunk
  // boundaries.
  body.clear();
  std::vector<char> buf(block);
  for (;;) {
    long n = r.Read(buf.data(), buf.size());
    if (n < 0) return false;
    if (n == 0) return true;
    body.append(buf.data(), static_cast<std::size_t>(n));
  }
}

std::string BigBody() {
  const std::string pattern = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
  std::string body;
  while (body.size() < 2 * 1024 * 1024) body += pattern;
  return body;
}

std::string Escaped(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    // Letters, digits and -._ stay as they are, and every other byte becomes %XX. For example ':'
    // is 0x3A and becomes %3A, and '/' becomes %2F.
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A port on 127.0.0.1 that nobody listens on.
int UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  // Binding to port 0 lets the system choose a free port. Closing the socket leaves nobody
  // listening there, and a failed bind or lookup returns 0.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

InetOptions ShortTimeouts() {
  InetOptions o;
  // One-second limits keep the failure tests short. /slow-headers?ms=4000 is well past the limit.
  o.connectTimeoutMs = 1000;
  o.dataTimeoutMs = 1000;
  return o;
}

class InetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ok()) << "the test server did not start"; }
  std::string Url(std::string_view path) const { return server_.Url(path); }
  std::string EchoedHeaders(InetSession& session, std::string_view url, std::string_view headers) {
    InetRequest r;
    std::string body;
    EXPECT_TRUE(r.Open(session, std::string(url), headers, true)) << url << " " << r.error();
    EXPECT_TRUE(ReadAll(r, body));
    return body;
  }
  // All HTTP tests use the one shared server rather than starting their own.
  TestServer& server_ = SharedHttpServer();
};

TEST_F(InetTest, InetRoutesGiveStatusHeadersAndBody) {
  struct Case {
    const char* path;
    const char* status;
    const char* header;  // nullptr: none checked
    const char* value;   // nullptr: the header must be missing
    long long length;
    std::string body;
  } cases[] = {
      {"/ok", "200", "Last-Modified", kLastModified, 5, "hello"},
      {"/ok", "200", "content-LENGTH", "5", 5, "hello"},  // names without regard to case
      {"/ok", "200", "Location", nullptr, 5, "hello"},
      {"/status/404", "404", "Content-Type", "text/plain", 11, "status 404\n"},
      {"/status/204", "204", nullptr, nullptr, 0, ""},  // curl knows a 204 is empty
      {"/auth", "401", "WWW-Authenticate", "Basic realm=\"test\"", 13, "who are you?\n"},
      {"/redirect/301?to=%2Fok%3Fa%3D1", "301", "Location", "/ok?a=1", 6, "moved\n"},
      {"/redirect/308?to=http%3A%2F%2Fexample.org%2Fx", "308", "Location", "http://example.org/x",
       6, "moved\n"},
      {"/redirect/302", "302", "Location", "", 6, "moved\n"},
      {"/raw-status/600%20Big", "600", "Connection", "close", 3, "raw"},
      {"/chunked", "200", "Transfer-Encoding", "chunked", -1, "Hello, chunked world!"},
      {"/big", "200", "Content-Length", "2097152", 2097152, BigBody()},
      {"/page", "200", "Content-Type", "text/html", 119,
       "<html><head><title>Links</title></head><body>\n"
       "<a href=\"/ok\">ok</a> <a href=\"http://example.org/x\">x</a>\n"
       "</body></html>\n"},
  };
  InetSession session;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    InetRequest r;
    ASSERT_TRUE(r.Open(session, Url(c.path), "", false)) << r.error();
    EXPECT_EQ(r.StatusText(), c.status);
    EXPECT_EQ(r.ContentLength(), c.length);
    // Without following, the effective URL is the one requested, even for redirect routes.
    EXPECT_EQ(r.EffectiveUrl(), Url(c.path));
    if (c.header) {
      std::string value = "unchanged";
      // Header reports whether the name was present, and leaves value untouched when it was not.
      EXPECT_EQ(r.Header(c.header, value), c.value != nullptr);
      EXPECT_EQ(value, c.value ? c.value : "unchanged");
    }
    std::string body;
    EXPECT_TRUE(ReadAll(r, body, 777)) << r.error();
    // The body is compared with == and only its first 80 bytes are printed, since /big is 2 MiB.
    EXPECT_TRUE(body == c.body) << "got " << body.size() << " bytes: " << body.substr(0, 80);
    // Once the end is reached, further reads keep returning 0.
    EXPECT_EQ(r.Read(body.data(), 1), 0);  // stays at the end
  }
}

TEST_F(InetTest, InetRedirectsFollowedOrNot) {
  struct Case {
    const char* path;
    bool follow;
    int error;  // 0: opens
    const char* status;
    const char* finalPath;
    const char* body;
  } cases[] = {
      {"/dir", false, 0, "301", "/dir", "moved\n"},
      {"/dir", true, 0, "200", "/dir/", "directory\n"},
      {"/redirect/303?to=%2Fok", true, 0, "200", "/ok", "hello"},
      {"/redirect/307?to=..%2Fok", true, 0, "200", "/ok", "hello"},  // relative
      {"/redirect/307?to=x", true, 0, "404", "/redirect/x", "not found\n"},
      {"/redirect/302", true, 0, "302", "/redirect/302", "moved\n"},  // nowhere to go
      {"/loop/a", false, 0, "302", "/loop/a", ""},
      {"/loop/a", true, kInetInvalidRequest, "", "", ""},  // ends instead of hanging
      {"/redirect/302?to=gopher%3A%2F%2F127.0.0.1%2F", true, kInetUnsupportedScheme, "", "", ""},
  };
  InetSession session;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.follow ? " followed" : ""));
    InetRequest r;
    bool opened = r.Open(session, Url(c.path), "", c.follow);
    EXPECT_EQ(opened, c.error == 0);
    EXPECT_EQ(r.error(), c.error);
    if (!opened) continue;
    EXPECT_EQ(r.StatusText(), c.status);
    EXPECT_EQ(r.EffectiveUrl(), Url(c.finalPath));
    std::string body;
    EXPECT_TRUE(ReadAll(r, body));
    EXPECT_EQ(body, c.body);
  }
}

TEST_F(InetTest, InetAuthorizationGoesToTheFirstHostOnly) {
  // localhost names the same server under another host name, so a redirect there counts as leaving
  // the first host.
  const std::string other = "http://localhost:" + std::to_string(server_.port()) + "/echo-headers";
  struct Case {
    std::string url;
    bool sent;
  } cases[] = {
      {Url("/echo-headers"), true},
      {Url("/redirect/302?to=%2Fecho-headers"), true},
      {Url("/redirect/307?to=" + Escaped(other)), false},  // another host name
  };
  InetSession session;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string echoed = EchoedHeaders(session, c.url, kUserPass);
    // A User-Agent line shows the echo route answered, even where Authorization was not sent.
    EXPECT_NE(echoed.find("User-Agent: "), std::string::npos) << echoed;  // it did answer
    EXPECT_EQ(echoed.find("Authorization: Basic dXNlcjpwYXNz\n") != std::string::npos, c.sent)
        << echoed;
  }

  InetRequest r;
  // The same credentials that were echoed above turn the 401 of /auth into a 200 with its secret
  // body.
  ASSERT_TRUE(r.Open(session, Url("/auth"), kUserPass, false));
  std::string body;
  EXPECT_TRUE(ReadAll(r, body));
  EXPECT_EQ(r.StatusText(), "200");
  EXPECT_EQ(body, "secret");
}

TEST_F(InetTest, InetRequestHeadersAndUserAgent) {
  struct Case {
    const char* headers;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"", {"User-Agent: Linktrawl-test/1\n", "Accept: */*\n"}, {}},
      {"Accept: text/html\r\nX-Extra: 1\r\n\r\n",
       {"Accept: text/html\n", "X-Extra: 1\n"},
       {"Accept: */*"}},
      // With Authorization, neither the given Accept nor curl's own is sent.
      {"Accept: text/html\r\nAuthorization: Basic eHl6\r\n",
       {"Authorization: Basic eHl6\n"},
       {"Accept"}},
  };
  InetOptions o;
  o.userAgent = "Linktrawl-test/1";
  InetSession session(o);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers);
    std::string echoed = EchoedHeaders(session, Url("/echo-headers"), c.headers);
    // Each present line must appear in the echo and each absent text must not, wherever it might
    // occur.
    for (const auto& line : c.present) EXPECT_NE(echoed.find(line), std::string::npos) << echoed;
    for (const auto& text : c.absent) EXPECT_EQ(echoed.find(text), std::string::npos) << echoed;
  }
}

TEST_F(InetTest, InetFailuresMapToErrors) {
  struct Case {
    std::string url;
    int error;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(UnusedPort()) + "/", kInetNoConnection},
      {"http://nonexistent.invalid/", kInetNotResolved},
      {Url("/garbage"), kInetInvalidResponse},
      {Url("/raw-status/000%20Zero"), kInetInvalidResponse},  // curl refuses codes below 100
      {Url("/slow-headers?ms=4000"), kInetTimedOut},
      {"gopher://127.0.0.1/", kInetUnsupportedScheme},
      {"file:///etc/passwd", kInetUnsupportedScheme},
      {"http://[::1/", kInetInvalidUrl},
  };
  InetSession session(ShortTimeouts());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    InetRequest r;
    EXPECT_FALSE(r.Open(session, c.url, "", true));
    EXPECT_EQ(r.error(), c.error);
    char b;
    // After a failed Open, Read returns -1 rather than data or 0.
    EXPECT_EQ(r.Read(&b, 1), -1);
  }
}

TEST_F(InetTest, InetProxyIsTheConfiguredOneOnly) {
  const std::string unused = "127.0.0.1:" + std::to_string(UnusedPort());
  // The environment's proxy would refuse the connection; it is not used.
  setenv("http_proxy", ("http://" + unused).c_str(), 1);
  struct Case {
    std::string proxy;
    std::string url;
    int error;
    const char* echoed;  // a line the answer must hold
  } cases[] = {
      {"", Url("/echo-headers"), 0, "Host: 127.0.0.1:"},
      // The test server also serves requests for other hosts, as a proxy would.
      {"127.0.0.1:" + std::to_string(server_.port()), "http://nonexistent.invalid/echo-headers", 0,
       "Host: nonexistent.invalid\n"},
      {unused, Url("/ok"), kInetProxyFailed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proxy + " " + c.url);
    InetOptions o = ShortTimeouts();
    o.proxy = c.proxy;
    InetSession session(o);
    // Each case gets a new session, because the proxy is part of the session options.
    InetRequest r;
    EXPECT_EQ(r.Open(session, c.url, "", false), c.error == 0);
    EXPECT_EQ(r.error(), c.error);
    std::string body;
    if (c.error == 0) {
      EXPECT_TRUE(ReadAll(r, body));
      EXPECT_NE(body.find(c.echoed), std::string::npos) << body;
    }
  }
  unsetenv("http_proxy");
}

TEST_F(InetTest, InetStalledBodyTimesOut) {
  InetSession session(ShortTimeouts());
  InetRequest r;
  ASSERT_TRUE(r.Open(session, Url("/stall"), "", false));
  // /stall announces 1000 bytes but sends only the first 10, then stops.
  EXPECT_EQ(r.ContentLength(), 1000);
  std::string body;
  EXPECT_FALSE(ReadAll(r, body));
  EXPECT_EQ(r.error(), kInetTimedOut);
  // Bytes read before the timeout stay in the body.
  EXPECT_EQ(body, "0123456789");
}

TEST_F(InetTest, InetCloseFromAnotherThreadCancels) {
  // Blocked in Open (the answer takes 5 s) and blocked in Read (the body
  // stalls): either way Close() ends the call at once.
  for (bool inRead : {false, true}) {
    SCOPED_TRACE(inRead ? "read" : "open");
    InetSession session;
    InetRequest r;
    if (inRead) {
      ASSERT_TRUE(r.Open(session, Url("/stall"), "", false));
    }
    auto start = std::chrono::steady_clock::now();
    // The thread captures the session by reference and is joined before any check, so the session
    // outlives it.
    std::thread closer([&session] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      session.Close();
    });
    if (inRead) {
      std::string body;
      EXPECT_FALSE(ReadAll(r, body));
    } else {
      EXPECT_FALSE(r.Open(session, Url("/slow-headers?ms=5000"), "", false));
    }
    closer.join();
    EXPECT_EQ(r.error(), kInetCancelled);
    // Four seconds is less than the five-second answer, so passing shows that Close cut the wait
    // short rather than the answer arriving.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));

    // A closed session opens nothing more.
    InetRequest again;
    // Close ends the session for good: a new request on it fails as cancelled without connecting.
    EXPECT_FALSE(again.Open(session, Url("/ok"), "", false));
    EXPECT_EQ(again.error(), kInetCancelled);
  }
}

TEST(InetErrorTest, InetCurlCodesMapToErrors) {
  struct Case {
    CURLcode code;
    int error;
  } cases[] = {
      {CURLE_OK, 0},
      {CURLE_OPERATION_TIMEDOUT, kInetTimedOut},
      {CURLE_COULDNT_RESOLVE_HOST, kInetNotResolved},
      {CURLE_COULDNT_RESOLVE_PROXY, kInetProxyFailed},
      {CURLE_PROXY, kInetProxyFailed},
      {CURLE_COULDNT_CONNECT, kInetNoConnection},
      {CURLE_URL_MALFORMAT, kInetInvalidUrl},
      {CURLE_UNSUPPORTED_PROTOCOL, kInetUnsupportedScheme},
      {CURLE_WEIRD_SERVER_REPLY, kInetInvalidResponse},
      {CURLE_BAD_CONTENT_ENCODING, kInetInvalidResponse},
      {CURLE_HTTP2, kInetInvalidResponse},
      {CURLE_GOT_NOTHING, kInetInvalidResponse},
      {CURLE_RECV_ERROR, kInetConnectionReset},
      {CURLE_SEND_ERROR, kInetConnectionReset},
      {CURLE_PARTIAL_FILE, kInetConnectionAborted},
      {CURLE_LOGIN_DENIED, kInetLoginFailed},
      {CURLE_ABORTED_BY_CALLBACK, kInetCancelled},
      {CURLE_TOO_MANY_REDIRECTS, kInetInvalidRequest},
      {CURLE_PEER_FAILED_VERIFICATION, kInetExtendedError},
      {CURLE_SSL_CONNECT_ERROR, kInetExtendedError},
      {CURLE_REMOTE_FILE_NOT_FOUND, kInetExtendedError},
      {CURLE_REMOTE_ACCESS_DENIED, kInetExtendedError},
      {CURLE_OUT_OF_MEMORY, kInetInternalError},
      {CURLE_FAILED_INIT, kInetInternalError},
  };
  // Each listed curl code maps to one kInet error, and several codes share kInetInvalidResponse,
  // kInetExtendedError or kInetInternalError.
  for (const auto& c : cases) EXPECT_EQ(InetErrorFromCurl(c.code), c.error) << c.code;
}

TEST(InetFtpTest, InetFtpFiles) {
  testing::ScratchDir dir("lt_inet_ftp");
  ASSERT_TRUE(dir.ok());
  std::string content = "first line\r\nsecond line\n";
  for (int i = 0; i < 5000; ++i) content += "more text " + std::to_string(i) + "\n";
  testing::WriteFile(dir.Path("file.txt"), content);
  testing::WriteFile(dir.Path("empty.txt"), "");
  // The FTP server serves the scratch folder, whose file of about 5000 extra lines gives a body
  // several blocks long.
  TestServer ftp({"--ftp", dir.dir()});
  ASSERT_TRUE(ftp.ok()) << "the FTP server did not start";

  struct Case {
    const char* path;
    int error;
    long long length;
    std::string body;
  } cases[] = {
      {"/file.txt", 0, static_cast<long long>(content.size()), content},
      {"/empty.txt", 0, 0, ""},
      {"/missing.txt", kInetExtendedError, -1, ""},
  };
  InetSession session(ShortTimeouts());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    InetRequest r;
    bool opened = r.Open(session, ftp.Url(c.path), "", true);
    EXPECT_EQ(opened, c.error == 0);
    EXPECT_EQ(r.error(), c.error);
    if (!opened) continue;
    // FTP answers have no status text and no headers, yet the length is still known.
    EXPECT_EQ(r.StatusText(), "");
    std::string value;
    EXPECT_FALSE(r.Header("Content-Length", value));
    EXPECT_EQ(r.ContentLength(), c.length);
    std::string body;
    EXPECT_TRUE(ReadAll(r, body)) << r.error();
    EXPECT_TRUE(body == c.body) << "got " << body.size() << " bytes";
  }
}

}  // namespace
}  // namespace lt
