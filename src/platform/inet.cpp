#include "platform/inet.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/text.h"

namespace lt {
namespace {

constexpr int kPollMs = 100;  // longest a blocking call waits between checks
constexpr long kMaxRedirects = 20;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// "Name: value\r\n" -> name and value (leading blanks and the line end cut).
bool SplitHeader(std::string_view line, std::string_view& name, std::string_view& value) {
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  name = line.substr(0, colon);
  value = line.substr(colon + 1);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
  return true;
}

bool IsEmptyLine(std::string_view line) {
  return line == "\r\n" || line == "\n";
}

// The status code of an HTTP status line ("HTTP/1.1 200 OK"): the three
// characters after the version.
std::string StatusCodeOf(std::string_view statusLine) {
  auto space = statusLine.find(' ');
  if (space == std::string_view::npos) return {};
  std::string_view rest = statusLine.substr(space + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::string code(rest.substr(0, std::min<std::size_t>(3, rest.size())));
  while (!code.empty() && (code.back() == '\r' || code.back() == '\n' || code.back() == ' '))
    code.pop_back();
  return code;
}

std::string SchemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return scheme;
}

}  // namespace

int InetErrorFromCurl(int curlCode) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
      return 0;
    case CURLE_OPERATION_TIMEDOUT:
      return kInetTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
      return kInetNotResolved;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
      return kInetProxyFailed;
    case CURLE_COULDNT_CONNECT:
      return kInetNoConnection;
    case CURLE_URL_MALFORMAT:
      return kInetInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kInetUnsupportedScheme;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_GOT_NOTHING:
      return kInetInvalidResponse;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return kInetConnectionReset;
    case CURLE_PARTIAL_FILE:
      return kInetConnectionAborted;
    case CURLE_LOGIN_DENIED:
      return kInetLoginFailed;
    case CURLE_ABORTED_BY_CALLBACK:
      return kInetCancelled;
    case CURLE_TOO_MANY_REDIRECTS:
      return kInetInvalidRequest;
    // TLS failures.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    // FTP failures.
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_FTP_PRET_FAILED:
    case CURLE_FTP_BAD_FILE_LIST:
    case CURLE_QUOTE_ERROR:
      return kInetExtendedError;
    default:
      return kInetInternalError;
  }
}

// ---------------------------------------------------------------------------

InetSession::InetSession(InetOptions options) : options_(std::move(options)) {}

InetSession::~InetSession() {
  Close();
  // Requests are meant to end before their session; should one still be
  // attached, it must not reach back into a dead session.
  std::lock_guard lock(mutex_);
  for (InetRequest* r : requests_) r->session_ = nullptr;
  requests_.clear();
}

void InetSession::Close() {
  closed_.store(true);
  std::lock_guard lock(mutex_);
  for (InetRequest* r : requests_) r->Wake();
}

void InetSession::Attach(InetRequest* r) {
  std::lock_guard lock(mutex_);
  requests_.push_back(r);
}

void InetSession::Detach(InetRequest* r) {
  std::lock_guard lock(mutex_);
  requests_.erase(std::remove(requests_.begin(), requests_.end(), r), requests_.end());
}

// ---------------------------------------------------------------------------

struct InetRequest::Impl {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* requestHeaders = nullptr;
  bool followRedirects = false;

  // The answer's header lines: the block being received, then the final one.
  std::vector<std::string> lines;
  bool inBlock = false;    // inside an HTTP header block
  bool finalSeen = false;  // the final answer's headers are complete
  bool skipBody = false;   // the body of an answer that curl follows
  bool isFtp = false;

  // Body bytes received but not yet read.
  std::string body;
  std::size_t bodyPos = 0;
  std::chrono::steady_clock::time_point lastBytes;

  bool done = false;  // the transfer ended (result holds how)
  CURLcode result = CURLE_OK;

  std::string effectiveUrl;
  long long contentLength = -1;

  std::size_t Buffered() const { return body.size() - bodyPos; }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
};

std::size_t InetRequest::Impl::OnHeader(char* data, std::size_t size, std::size_t count,
                                        void* user) {
  auto* d = static_cast<Impl*>(user);
  std::size_t n = size * count;
  std::string_view line(data, n);
  d->lastBytes = std::chrono::steady_clock::now();
  if (d->finalSeen) return n;  // trailers after the final answer

  if (line.rfind("HTTP/", 0) == 0) {  // a new answer begins
    d->lines.assign(1, std::string(line));
    d->inBlock = true;
    d->skipBody = false;
    d->isFtp = false;
    return n;
  }
  if (d->inBlock) {
    if (!IsEmptyLine(line)) {
      d->lines.emplace_back(line);
      return n;
    }
    d->inBlock = false;
    std::string code = StatusCodeOf(d->lines.front());
    bool informational = !code.empty() && code[0] == '1';
    bool followed = false;
    if (d->followRedirects && !code.empty() && code[0] == '3') {
      // curl follows a 3xx whenever it names a non-empty Location.
      for (std::size_t i = 1; i < d->lines.size(); ++i) {
        std::string_view name, value;
        if (SplitHeader(d->lines[i], name, value) && EqualsFolded(name, "Location")) {
          while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
          followed = !value.empty();
          break;
        }
      }
    }
    if (followed) d->skipBody = true;
    if (!informational && !followed) d->finalSeen = true;
    return n;
  }
  // Outside an HTTP block: a reply line of an FTP server. "150"/"125" open
  // the file's transfer, which is as far as an FTP open waits.
  d->isFtp = true;
  d->lines.clear();
  if (line.rfind("150", 0) == 0 || line.rfind("125", 0) == 0) d->finalSeen = true;
  return n;
}

std::size_t InetRequest::Impl::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* d = static_cast<Impl*>(user);
  std::size_t n = size * count;
  d->lastBytes = std::chrono::steady_clock::now();
  if (d->skipBody) return n;
  if (d->bodyPos > 0 && d->bodyPos == d->body.size()) {
    d->body.clear();
    d->bodyPos = 0;
  }
  d->body.append(data, n);
  return n;
}

namespace {

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* session = static_cast<const InetSession*>(user);
  return session && session->closed() ? 1 : 0;
}

// The request header lines of the text given to Open. An Authorization line
// takes the place of the Accept lines (ours and curl's own).
curl_slist* RequestHeaders(std::string_view text) {
  std::vector<std::string> lines;
  bool hasAuthorization = false;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (StartsWithFolded(line, "Authorization:")) hasAuthorization = true;
    lines.emplace_back(line);
  }
  if (hasAuthorization) {
    std::erase_if(lines, [](const std::string& l) { return StartsWithFolded(l, "Accept:"); });
    lines.emplace_back("Accept:");  // an empty value drops curl's own
  }
  curl_slist* list = nullptr;
  for (const auto& l : lines) {
    curl_slist* next = curl_slist_append(list, l.c_str());
    if (!next) {
      curl_slist_free_all(list);
      return nullptr;
    }
    list = next;
  }
  return list;
}

}  // namespace

InetRequest::InetRequest() : impl_(std::make_unique<Impl>()) {}

InetRequest::~InetRequest() {
  Close();
}

void InetRequest::Wake() {
  // Called under the session's mutex while attached; the multi handle lives
  // at least as long as the attachment.
  if (impl_->multi) curl_multi_wakeup(impl_->multi);
}

void InetRequest::Close() {
  Impl& d = *impl_;
  if (d.easy) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(d.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
      d.contentLength = length;
    char* url = nullptr;
    if (curl_easy_getinfo(d.easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
      d.effectiveUrl = url;
  }
  if (session_) {
    session_->Detach(this);  // before the multi handle goes (see Wake)
    session_ = nullptr;
  }
  if (d.multi && d.easy) curl_multi_remove_handle(d.multi, d.easy);
  if (d.easy) curl_easy_cleanup(d.easy);
  if (d.multi) curl_multi_cleanup(d.multi);
  curl_slist_free_all(d.requestHeaders);
  d.easy = nullptr;
  d.multi = nullptr;
  d.requestHeaders = nullptr;
  d.body.clear();
  d.bodyPos = 0;
}

bool InetRequest::Fail(int error) {
  error_ = error;
  Close();
  return false;
}

int InetRequest::TransferError() const {
  const Impl& d = *impl_;
  if (d.result == CURLE_UNSUPPORTED_PROTOCOL) {
    // curl also says this of an answer it refuses (no status line, or a
    // status code below 100); only a URL of another scheme is meant.
    std::string scheme = SchemeOf(EffectiveUrl());
    if (scheme == "http" || scheme == "https" || scheme == "ftp") return kInetInvalidResponse;
  }
  // Through a proxy every connection goes to the proxy.
  if (d.result == CURLE_COULDNT_CONNECT && session_ && !session_->options().proxy.empty())
    return kInetProxyFailed;
  return InetErrorFromCurl(d.result);
}

// One round: lets curl work, then waits (briefly) for the sockets. False when
// the transfer is over (done, failed or cancelled).
bool InetRequest::Step(bool wait) {
  Impl& d = *impl_;
  if (d.done) return false;
  if (!session_ || session_->closed()) {
    d.done = true;
    d.result = CURLE_ABORTED_BY_CALLBACK;
    return false;
  }
  int running = 0;
  CURLMcode mc = curl_multi_perform(d.multi, &running);
  if (mc != CURLM_OK) {
    d.done = true;
    d.result = CURLE_FAILED_INIT;  // reported as an internal error
    return false;
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(d.multi, &left)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == d.easy) {
      d.done = true;
      d.result = msg->data.result;
    }
  }
  if (d.done) return false;
  if (wait) curl_multi_poll(d.multi, nullptr, 0, kPollMs, nullptr);
  if (session_->closed()) {
    d.done = true;
    d.result = CURLE_ABORTED_BY_CALLBACK;
    return false;
  }
  return true;
}

bool InetRequest::Open(InetSession& session, const std::string& url, std::string_view headers,
                       bool followRedirects) {
  Close();
  Impl& d = *impl_;
  error_ = 0;
  d = Impl();
  if (session.closed()) return Fail(kInetCancelled);

  GlobalInit();
  d.easy = curl_easy_init();
  d.multi = curl_multi_init();
  if (!d.easy || !d.multi) return Fail(kInetInternalError);
  d.followRedirects = followRedirects;
  d.requestHeaders = RequestHeaders(headers);

  const InetOptions& o = session.options();
  CURL* e = d.easy;
  bool ok = true;
  auto set = [&ok](CURLcode c) { ok = ok && c == CURLE_OK; };
  set(curl_easy_setopt(e, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,ftp"));
  set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp"));
  set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
  if (!o.userAgent.empty()) set(curl_easy_setopt(e, CURLOPT_USERAGENT, o.userAgent.c_str()));
  set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeoutMs)));
  // A stall: less than a byte a second for the data time-out.
  set(curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L));
  set(curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                       static_cast<long>(std::max(1, o.dataTimeoutMs / 1000))));
  // An empty proxy also keeps curl from taking one from the environment.
  set(curl_easy_setopt(e, CURLOPT_PROXY, o.proxy.c_str()));
  set(curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L));
  set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects));
  // curl sends a given Authorization header to the first host only.
  set(curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L));
  if (d.requestHeaders) set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, d.requestHeaders));
  set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, Impl::OnHeader));
  set(curl_easy_setopt(e, CURLOPT_HEADERDATA, &d));
  set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Impl::OnBody));
  set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &d));
  set(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
  set(curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress));
  set(curl_easy_setopt(e, CURLOPT_XFERINFODATA, static_cast<const InetSession*>(&session)));
  if (!ok) return Fail(kInetInternalError);
  if (curl_multi_add_handle(d.multi, d.easy) != CURLM_OK) return Fail(kInetInternalError);

  // Attached once the multi handle exists, so Close() can wake it; a Close()
  // before this point is seen by the first Step.
  session_ = &session;
  session.Attach(this);

  while (!d.finalSeen && d.Buffered() == 0 && Step(true)) {
  }
  if (d.done && d.result != CURLE_OK) return Fail(TransferError());
  d.lastBytes = std::chrono::steady_clock::now();
  return true;
}

long InetRequest::Read(char* buffer, std::size_t size) {
  Impl& d = *impl_;
  if (!d.easy) return error_ ? -1 : 0;
  if (size == 0) return 0;
  // The data time-out between blocks, counted from the later of the last
  // bytes and the start of this call (bytes that waited while the caller
  // was busy are not late).
  const auto dataTimeout =
      std::chrono::milliseconds(session_ ? std::max(1, session_->options().dataTimeoutMs) : 1);
  const auto start = std::chrono::steady_clock::now();
  while (d.Buffered() == 0) {
    if (!Step(true)) {
      if (d.Buffered() > 0) break;
      if (d.result == CURLE_OK) return 0;
      error_ = TransferError();
      return -1;
    }
    if (d.Buffered() > 0) break;
    auto now = std::chrono::steady_clock::now();
    if (now - std::max(start, d.lastBytes) > dataTimeout) {
      d.done = true;
      d.result = CURLE_OPERATION_TIMEDOUT;
      error_ = kInetTimedOut;
      return -1;
    }
  }
  std::size_t n = std::min(size, d.Buffered());
  std::memcpy(buffer, d.body.data() + d.bodyPos, n);
  d.bodyPos += n;
  if (d.bodyPos == d.body.size()) {
    d.body.clear();
    d.bodyPos = 0;
  }
  return static_cast<long>(n);
}

std::string InetRequest::StatusText() const {
  const Impl& d = *impl_;
  if (d.isFtp || d.lines.empty()) return {};
  return StatusCodeOf(d.lines.front());
}

bool InetRequest::Header(std::string_view name, std::string& value) const {
  const Impl& d = *impl_;
  if (d.isFtp) return false;
  for (std::size_t i = 1; i < d.lines.size(); ++i) {
    std::string_view n, v;
    if (SplitHeader(d.lines[i], n, v) && EqualsFolded(n, name)) {
      value.assign(v);
      return true;
    }
  }
  return false;
}

long long InetRequest::ContentLength() const {
  const Impl& d = *impl_;
  if (!d.easy) return d.contentLength;
  curl_off_t length = -1;
  if (curl_easy_getinfo(d.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
  return length;
}

std::string InetRequest::EffectiveUrl() const {
  const Impl& d = *impl_;
  if (!d.easy) return d.effectiveUrl;
  char* url = nullptr;
  if (curl_easy_getinfo(d.easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return {};
  return url;
}

}  // namespace lt
