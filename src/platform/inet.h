// The internet client of the program, over libcurl: a session holds the
// options every request of one transfer slot shares (user agent, time-outs,
// proxy); a request opens one URL, waits for the answer's headers, and then
// hands out the body in blocks. Closing the session from any thread aborts
// whatever call of its requests is blocking at that moment (that is how the
// watchdogs and the Stop and Skip buttons end a hanging transfer).
//
// Failures are reported with the system's 120xx error numbers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lt {

// Error numbers of failed opens and reads (InternetErrorText knows them).
enum InetError : int {
  kInetTimedOut = 12002,
  kInetExtendedError = 12003,
  kInetInternalError = 12004,
  kInetInvalidUrl = 12005,
  kInetUnsupportedScheme = 12006,
  kInetNotResolved = 12007,
  kInetLoginFailed = 12015,
  kInetCancelled = 12017,
  kInetProxyFailed = 12020,
  kInetInvalidRequest = 12027,
  kInetNoConnection = 12029,
  kInetConnectionAborted = 12030,
  kInetConnectionReset = 12031,
  kInetInvalidResponse = 12152,
  kInetServerUnreachable = 12164,
};

struct InetOptions {
  std::string userAgent = "Mozilla/5.0 (compatible;MSIE6.0)";
  int connectTimeoutMs = 10000;  // to connect (and finish TLS)
  int dataTimeoutMs = 40000;     // longest wait for the next bytes once connected
  // "host:port" of an HTTP proxy; empty: none. The environment's proxy
  // variables are never used, so they can neither add nor bypass one.
  std::string proxy;
};

class InetRequest;

class InetSession {
 public:
  explicit InetSession(InetOptions options = {});
  ~InetSession();
  InetSession(const InetSession&) = delete;
  InetSession& operator=(const InetSession&) = delete;

  const InetOptions& options() const { return options_; }
  // Any thread: aborts every blocking call of this session's requests at
  // once (they fail with kInetCancelled) and makes later opens fail.
  void Close();
  bool closed() const { return closed_.load(); }

 private:
  friend class InetRequest;
  void Attach(InetRequest* r);
  void Detach(InetRequest* r);

  InetOptions options_;
  std::atomic<bool> closed_{false};
  std::mutex mutex_;
  std::vector<InetRequest*> requests_;
};

class InetRequest {
 public:
  InetRequest();
  ~InetRequest();
  InetRequest(const InetRequest&) = delete;
  InetRequest& operator=(const InetRequest&) = delete;

  // Opens url (http, https or ftp) and blocks until the answer's headers
  // are in (HTTP: the final answer's header block; FTP: the first body
  // bytes, the size or the end). headers: extra request lines, each ending
  // in "\r\n" (an empty line at the end is ignored); a header given here
  // replaces the client's own of that name. followRedirects: 3xx answers
  // are followed (at most 20 times; an Authorization header is not sent to
  // another host). False with error() set when it fails.
  bool Open(InetSession& session, const std::string& url, std::string_view headers,
            bool followRedirects);
  int error() const { return error_; }

  // The answer (after a successful Open). The status code as the server
  // sent it ("200"; "" when there is none, as with FTP).
  std::string StatusText() const;
  // The value of the first header of that name (without regard to case) in
  // the final answer's header block, as sent; false when it is missing.
  bool Header(std::string_view name, std::string& value) const;
  // The size the server announced (Content-Length, the FTP SIZE); -1 when
  // unknown.
  long long ContentLength() const;
  // The URL that answered (after followed redirects).
  std::string EffectiveUrl() const;

  // Reads up to size bytes of the body: the count, 0 at the end, -1 on a
  // failure (error() set; kInetCancelled when the session was closed).
  long Read(char* buffer, std::size_t size);

  // Ends the transfer (also done by the destructor).
  void Close();

 private:
  friend class InetSession;
  struct Impl;
  void Wake();
  bool Step(bool wait);
  bool Fail(int error);
  int TransferError() const;
  std::unique_ptr<Impl> impl_;
  InetSession* session_ = nullptr;  // attached to while a transfer is open
  int error_ = 0;
};

// The error number for a libcurl result code (a CURLcode).
int InetErrorFromCurl(int curlCode);

}  // namespace lt
