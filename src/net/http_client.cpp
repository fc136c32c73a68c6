#include "net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/unicode_case.hpp"
#include "net/test_routing.hpp"
#include "net/url.hpp"

namespace kr::net {

using Clock = std::chrono::steady_clock;

namespace {

// How often a waiting client looks at the cancel callback and its limits.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// Body bytes buffered ahead of the reader before the transfer pauses.
constexpr std::size_t kBufferAhead = std::size_t{1} << 20;
// libcurl's receive buffer: one network read delivers at most this much.
constexpr long kReceiveBuffer = 256 * 1024;

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_net");
  return logger;
}

void init_curl_once() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)code;
}

std::string_view trim(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// "60 seconds", "1 second", "250 milliseconds".
std::string describe_duration(std::chrono::milliseconds duration) {
  const auto ms = duration.count();
  if (ms % 1000 != 0) return std::to_string(ms) + (ms == 1 ? " millisecond" : " milliseconds");
  const auto seconds = ms / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

TransportError error(TransportKind kind, std::string detail) { return TransportError{kind, std::move(detail)}; }

bool is_redirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

void remove_headers(std::vector<Header>& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const Header& header) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return core::ascii_iequals(header.name, name); });
  });
}

// Leaves out what belongs to the request's origin alone: the credential
// headers of HTTP and those the caller marked.
void remove_credentials(std::vector<Header>& headers) {
  remove_headers(headers, {"Authorization", "Proxy-Authorization", "Cookie"});
  std::erase_if(headers, [](const Header& header) { return header.credential; });
}

TransportError body_too_large(std::uint64_t limit) {
  return error(TransportKind::BodyTooLarge, "the answer is larger than " + core::size_limit_text(limit));
}

bool is_loopback(std::string_view host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

// The address of one hop, checked before anything is sent.
Result<UrlParts, TransportError> check_target(std::string_view url, const ClientSettings& settings,
                                              const std::optional<detail::TestRouting>& routing) {
  auto parts = parse_url(url);
  if (!parts) return fail(error(TransportKind::BadUrl, "the address cannot be read"));
  if (parts->scheme != "http" && parts->scheme != "https") {
    return fail(error(TransportKind::UnknownScheme, "the scheme \"" + parts->scheme + "\" is not supported"));
  }
  if (settings.https_only && parts->scheme != "https") {
    return fail(error(TransportKind::InsecureRequest, "an http address was refused"));
  }
  if (routing && !routing->port_for(parts->host) && !is_loopback(parts->host)) {
    return fail(error(TransportKind::DnsFailed, "the host " + parts->host + " is not routed in this test"));
  }
  return std::move(*parts);
}

// The innermost CancelScope alive on this thread.
thread_local const CancelScope* innermost_cancel_scope = nullptr;

}  // namespace

CancelScope::CancelScope(std::shared_ptr<const std::atomic<bool>> flag)
    : flag_(std::move(flag)), outer_(innermost_cancel_scope) {
  innermost_cancel_scope = this;
}

CancelScope::~CancelScope() { innermost_cancel_scope = outer_; }

std::vector<std::shared_ptr<const std::atomic<bool>>> CancelScope::thread_flags() {
  std::vector<std::shared_ptr<const std::atomic<bool>>> flags;
  for (const CancelScope* scope = innermost_cancel_scope; scope; scope = scope->outer_) {
    if (scope->flag_) flags.push_back(scope->flag_);
  }
  return flags;
}

std::string_view TransportError::kind_name() const {
  switch (kind) {
    case TransportKind::BadUrl: return "Bad URL";
    case TransportKind::UnknownScheme: return "Unknown Scheme";
    case TransportKind::InsecureRequest: return "Insecure request attempted with https_only set";
    case TransportKind::DnsFailed: return "Dns Failed";
    case TransportKind::ConnectionFailed: return "Connection Failed";
    case TransportKind::UntrustedCertificate: return "Certificate Not Trusted";
    case TransportKind::TooManyRedirects: return "Too Many Redirects";
    case TransportKind::BadStatus: return "Bad Status";
    case TransportKind::BadHeader: return "Bad Header";
    case TransportKind::Io:
    case TransportKind::TimedOut:
    case TransportKind::BodyCut:
    case TransportKind::BodyTooLarge: return "Network Error";
    case TransportKind::ProxyFailed: return "Proxy failed to connect";
    case TransportKind::ProxyUnauthorized: return "Provided proxy credentials are incorrect";
    case TransportKind::Cancelled: return "Cancelled";
  }
  return "Network Error";
}

std::string TransportError::display() const {
  std::string out(kind_name());
  if (!detail.empty()) out += ": " + detail;
  return out;
}

std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (core::ascii_iequals(header.name, name)) return std::string_view(header.value);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

Request Request::get(std::string url) {
  Request request;
  request.url = std::move(url);
  return request;
}

Request Request::post(std::string url, std::string body) {
  Request request;
  request.method = "POST";
  request.url = std::move(url);
  request.body = std::move(body);
  return request;
}

Request& Request::header(std::string name, std::string value) {
  headers.push_back(Header{std::move(name), std::move(value)});
  return *this;
}

Request& Request::credential(std::string name, std::string value) {
  headers.push_back(Header{std::move(name), std::move(value), true});
  return *this;
}

LowSpeedLimit download_low_speed(std::chrono::milliseconds period) {
  return LowSpeedLimit{.bytes_per_second = 1024, .period = period};
}

namespace {

// The authorities a user names for curl's own tool: CURL_CA_BUNDLE, else
// SSL_CERT_FILE, as the file of trusted certificates, and SSL_CERT_DIR as
// their folder (when CURL_CA_BUNDLE is not set), in place of the system's.
// A self-hosted server signed by a private authority is reached this way.
void trust_authorities_of_environment(CURL* easy) {
  const auto named = [](const char* name) -> const char* {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
  };
  if (const char* bundle = named("CURL_CA_BUNDLE")) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, bundle);
    return;
  }
  if (const char* folder = named("SSL_CERT_DIR")) curl_easy_setopt(easy, CURLOPT_CAPATH, folder);
  if (const char* file = named("SSL_CERT_FILE")) curl_easy_setopt(easy, CURLOPT_CAINFO, file);
}

}  // namespace

namespace detail {

// The connection cache, name look-ups and TLS sessions of one client, shared
// by its transfers on any thread.
struct ClientShared {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  ClientShared() {
    share = curl_share_init();
    if (!share) return;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &ClientShared::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &ClientShared::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~ClientShared() {
    if (share) curl_share_cleanup(share);
  }
  ClientShared(const ClientShared&) = delete;
  ClientShared& operator=(const ClientShared&) = delete;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<ClientShared*>(self)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<ClientShared*>(self)->locks[static_cast<std::size_t>(data)].unlock();
  }
};

// One hop of a request: a libcurl transfer driven by its own multi handle on
// the calling thread, so the body can be pulled a buffer at a time.
struct Transfer {
  std::shared_ptr<ClientShared> shared;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  bool attached = false;
  curl_slist* header_list = nullptr;
  curl_slist* connect_to = nullptr;
  char error_text[CURL_ERROR_SIZE] = {};

  // The request.
  std::string url;
  BodySource body_source;
  std::string source_error;
  bool has_upload = false;
  bool upload_ended = false;
  std::function<bool()> cancelled;
  // The flags of the sending thread's cancel scopes.
  std::vector<std::shared_ptr<const std::atomic<bool>>> scope_flags;
  std::optional<std::chrono::milliseconds> read_timeout;
  std::optional<std::chrono::milliseconds> write_timeout;
  std::optional<std::chrono::milliseconds> total_timeout;
  std::optional<LowSpeedLimit> low_speed;
  std::optional<Clock::time_point> deadline;

  // The exchange.
  bool connected = false;
  Clock::time_point last_activity = Clock::now();
  curl_off_t download_now = 0;
  curl_off_t upload_now = 0;
  curl_off_t upload_total = 0;
  // The bytes received by each moment of the current speed measurement,
  // oldest first, a few per low-speed period; the front is the newest
  // sample at least one period old once the measurement is that old.
  std::deque<std::pair<Clock::time_point, curl_off_t>> speed_samples;

  // The answer.
  int status = 0;
  bool status_line_seen = false;
  bool head_done = false;
  std::vector<Header> headers;
  std::string pending;
  std::size_t pending_offset = 0;
  bool paused = false;
  bool finished = false;
  std::optional<TransportError> failure;
  // The most body bytes handed out, and those handed out so far.
  std::optional<std::uint64_t> body_limit;
  std::uint64_t body_delivered = 0;
  bool length_checked = false;

  explicit Transfer(std::shared_ptr<ClientShared> client) : shared(std::move(client)) {}
  ~Transfer() {
    if (attached) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(header_list);
    curl_slist_free_all(connect_to);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  std::size_t buffered() const { return pending.size() - pending_offset; }

  Result<void, TransportError> start(const ClientSettings& settings, const Request& request, const UrlParts& target,
                                     const std::optional<TestRouting>& routing);
  void run_until(const std::function<bool()>& ready);
  std::optional<TransportError> limit_reached(Clock::time_point wait_start);
  void restart_speed_measure(Clock::time_point now);
  bool too_slow(Clock::time_point now);
  void collect();
  void abandon(TransportError why);
  bool over_body_limit();
  TransportError map_failure(CURLcode code) const;

  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_body(char* data, size_t size, size_t count, void* self);
  static size_t on_upload(char* buffer, size_t size, size_t count, void* self);
  static int on_progress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);
  static int on_connected(void* self, char*, char*, int, int);
};

size_t Transfer::on_header(char* data, size_t size, size_t count, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  const size_t length = size * count;
  t.last_activity = Clock::now();
  if (t.head_done) return length;  // trailers after a chunked body
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new head (after an interim 1xx answer) replaces what came before.
    t.headers.clear();
    t.status_line_seen = true;
  } else if (line.empty()) {
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200) {
      t.status = static_cast<int>(code);
      t.head_done = true;
    }
  } else if ((line.front() == ' ' || line.front() == '\t') && !t.headers.empty()) {
    t.headers.back().value += ' ';
    t.headers.back().value += trim(line);
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    t.headers.push_back(Header{std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  }
  return length;
}

size_t Transfer::on_body(char* data, size_t size, size_t count, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  const size_t length = size * count;
  t.last_activity = Clock::now();
  if (t.buffered() >= kBufferAhead) {
    t.paused = true;
    return CURL_WRITEFUNC_PAUSE;  // libcurl keeps these bytes and offers them again on resume
  }
  if (t.pending_offset == t.pending.size()) {
    t.pending.clear();
    t.pending_offset = 0;
  }
  t.pending.append(data, length);
  return length;
}

size_t Transfer::on_upload(char* buffer, size_t size, size_t count, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  t.last_activity = Clock::now();
  auto filled = t.body_source(std::span<std::byte>(reinterpret_cast<std::byte*>(buffer), size * count));
  if (!filled) {
    t.source_error = std::move(filled).error();
    return CURL_READFUNC_ABORT;
  }
  if (*filled == 0) t.upload_ended = true;
  return std::min(*filled, size * count);
}

int Transfer::on_progress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto& t = *static_cast<Transfer*>(self);
  if (dlnow != t.download_now || ulnow != t.upload_now) t.last_activity = Clock::now();
  t.download_now = dlnow;
  t.upload_now = ulnow;
  t.upload_total = ultotal;
  return 0;
}

int Transfer::on_connected(void* self, char*, char*, int, int) {
  auto& t = *static_cast<Transfer*>(self);
  t.connected = true;
  t.last_activity = Clock::now();
  t.restart_speed_measure(t.last_activity);
  return CURL_PREREQFUNC_OK;
}

Result<void, TransportError> Transfer::start(const ClientSettings& settings, const Request& request,
                                             const UrlParts& target, const std::optional<TestRouting>& routing) {
  multi = curl_multi_init();
  easy = curl_easy_init();
  if (!multi || !easy || !shared->share) return fail(error(TransportKind::Io, "the HTTP client could not start"));
  cancelled = request.cancelled;
  scope_flags = CancelScope::thread_flags();
  read_timeout = settings.read_timeout;
  write_timeout = settings.write_timeout;
  low_speed = settings.low_speed;

  curl_easy_setopt(easy, CURLOPT_SHARE, shared->share);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  const char* protocols = settings.https_only ? "https" : "http,https";
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.user_agent.c_str());
  if (settings.accept_gzip) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::on_connected);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
  if (deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(left.count(), 1)));
  }

  // Method and body.
  const bool has_type = find_header(request.headers, "Content-Type").has_value();
  bool sends_body = false;
  if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.body_source) {
    body_source = request.body_source;
    has_upload = true;
    sends_body = true;
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Transfer::on_upload);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    const curl_off_t length = request.body_length ? static_cast<curl_off_t>(*request.body_length) : -1;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, length);
    if (!request.body_length) header_list = curl_slist_append(header_list, "Transfer-Encoding: chunked");
  } else if (request.method != "GET" || !request.body.empty()) {
    sends_body = true;
    has_upload = !request.body.empty();
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.data());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET" && sends_body) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
  }

  // Headers: libcurl's "Expect: 100-continue" and form content type are
  // left out; the request's own headers follow.
  header_list = curl_slist_append(header_list, "Expect:");
  if (sends_body && !has_type) header_list = curl_slist_append(header_list, "Content-Type:");
  for (const auto& header : request.headers) {
    // "Name;" is libcurl's form of a header sent with an empty value.
    const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    header_list = curl_slist_append(header_list, line.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);

  if (routing) {
    if (const auto port = routing->port_for(target.host)) {
      const std::string entry = target.host + "::127.0.0.1:" + std::to_string(*port);
      connect_to = curl_slist_append(connect_to, entry.c_str());
      curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to);
    }
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_blob blob{const_cast<char*>(routing->ca_bundle.data()), routing->ca_bundle.size(), CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  } else {
    trust_authorities_of_environment(easy);
  }

  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    return fail(error(TransportKind::Io, "the HTTP client could not start"));
  }
  attached = true;
  return {};
}

void Transfer::run_until(const std::function<bool()>& ready) {
  const auto wait_start = Clock::now();
  while (true) {
    if (!finished) {
      int running = 0;
      const CURLMcode code = curl_multi_perform(multi, &running);
      if (code != CURLM_OK) {
        abandon(error(TransportKind::Io, curl_multi_strerror(code)));
        return;
      }
      collect();
    }
    if (finished || ready()) return;
    if (auto why = limit_reached(wait_start)) {
      abandon(std::move(*why));
      return;
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(kPollInterval.count()), nullptr);
  }
}

std::optional<TransportError> Transfer::limit_reached(Clock::time_point wait_start) {
  const auto now = Clock::now();
  const bool scope_cancelled = std::any_of(scope_flags.begin(), scope_flags.end(),
                                           [](const auto& flag) { return flag->load(); });
  if (scope_cancelled || (cancelled && cancelled())) {
    return error(TransportKind::Cancelled, "the request was cancelled");
  }
  if (deadline && now >= *deadline) {
    return error(TransportKind::TimedOut, "the request took longer than " + describe_duration(*total_timeout));
  }
  if (!connected || paused) return std::nullopt;
  const bool sending = has_upload && !upload_ended && (upload_total <= 0 || upload_now < upload_total);
  const auto& limit = sending ? write_timeout : read_timeout;
  if (limit && now - std::max(last_activity, wait_start) >= *limit) {
    return error(TransportKind::TimedOut, sending ? "the server took no data for " + describe_duration(*limit)
                                                  : "no data arrived for " + describe_duration(*limit));
  }
  if (low_speed && (sending || (low_speed->after_head && !head_done))) restart_speed_measure(now);
  if (low_speed && !sending && too_slow(now)) {
    const auto rate = low_speed->bytes_per_second;
    return error(TransportKind::TimedOut, "less than " + std::to_string(rate) + (rate == 1 ? " byte" : " bytes") +
                                              " per second arrived for " + describe_duration(low_speed->period));
  }
  return std::nullopt;
}

void Transfer::restart_speed_measure(Clock::time_point now) {
  speed_samples.clear();
  speed_samples.emplace_back(now, download_now);
}

bool Transfer::too_slow(Clock::time_point now) {
  const auto period = low_speed->period;
  if (speed_samples.empty() || now - speed_samples.back().first >= period / 16) {
    speed_samples.emplace_back(now, download_now);
  }
  const auto horizon = now - period;
  if (speed_samples.front().first > horizon) return false;  // not measured for a whole period yet
  while (speed_samples.size() >= 2 && speed_samples[1].first <= horizon) speed_samples.pop_front();
  const auto least = static_cast<double>(low_speed->bytes_per_second) *
                     std::chrono::duration<double>(period).count();
  return static_cast<double>(download_now - speed_samples.front().second) < least;
}

void Transfer::collect() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE || message->easy_handle != easy) continue;
    const CURLcode code = message->data.result;
    curl_multi_remove_handle(multi, easy);
    attached = false;
    finished = true;
    if (code != CURLE_OK) failure = map_failure(code);
  }
}

void Transfer::abandon(TransportError why) {
  if (attached) curl_multi_remove_handle(multi, easy);
  attached = false;
  finished = true;
  failure = std::move(why);
}

// True (and the transfer ended as BodyTooLarge) when the body goes past its
// limit: announced longer, or bytes waiting once the limit was handed out.
// A coded body's Content-Length counts other bytes than those handed out.
bool Transfer::over_body_limit() {
  if (!body_limit || (failure && failure->kind == TransportKind::BodyTooLarge)) return false;
  bool over = buffered() > 0 && body_delivered >= *body_limit;
  if (!length_checked) {
    length_checked = true;
    const auto length = find_header(headers, "Content-Length");
    const auto coding = find_header(headers, "Content-Encoding");
    const auto announced = length ? parse_unsigned_decimal(*length) : std::nullopt;
    if (announced && (!coding || core::ascii_iequals(*coding, "identity")) && *announced > *body_limit) over = true;
  }
  if (!over) return false;
  abandon(body_too_large(*body_limit));
  pending.clear();
  pending_offset = 0;
  return true;
}

TransportError Transfer::map_failure(CURLcode code) const {
  std::string detail = error_text[0] != '\0' ? std::string(trim(error_text)) : std::string(curl_easy_strerror(code));
  long connect_code = 0;
  curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connect_code);
  if (connect_code == 407) return error(TransportKind::ProxyUnauthorized, std::move(detail));
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return error(TransportKind::UnknownScheme, std::move(detail));
    case CURLE_URL_MALFORMAT:
      return error(TransportKind::BadUrl, std::move(detail));
    case CURLE_COULDNT_RESOLVE_HOST:
      return error(TransportKind::DnsFailed, std::move(detail));
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
      return error(TransportKind::ProxyFailed, std::move(detail));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
      return error(TransportKind::UntrustedCertificate, std::move(detail));
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return error(TransportKind::ConnectionFailed, std::move(detail));
    case CURLE_OPERATION_TIMEDOUT:
      if (!connected) return error(TransportKind::ConnectionFailed, std::move(detail));
      return error(TransportKind::TimedOut,
                   total_timeout ? "the request took longer than " + describe_duration(*total_timeout) : detail);
    case CURLE_PARTIAL_FILE:
      return error(TransportKind::BodyCut, std::move(detail));
    case CURLE_WEIRD_SERVER_REPLY:
      return error(status_line_seen ? TransportKind::BadHeader : TransportKind::BadStatus, std::move(detail));
    case CURLE_TOO_MANY_REDIRECTS:
      return error(TransportKind::TooManyRedirects, std::move(detail));
    case CURLE_ABORTED_BY_CALLBACK:
      if (!source_error.empty()) return error(TransportKind::Io, source_error);
      return error(TransportKind::Io, std::move(detail));
    default:
      return error(TransportKind::Io, std::move(detail));
  }
}

}  // namespace detail

Response::Response(std::unique_ptr<detail::Transfer> transfer) : transfer_(std::move(transfer)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

int Response::status() const { return transfer_->status; }
const std::string& Response::url() const { return transfer_->url; }
const std::vector<Header>& Response::headers() const { return transfer_->headers; }
std::optional<std::string_view> Response::header(std::string_view name) const {
  return find_header(transfer_->headers, name);
}
std::optional<std::uint64_t> Response::content_length() const {
  const auto value = header("Content-Length");
  return value ? parse_unsigned_decimal(*value) : std::nullopt;
}

void Response::limit_body(std::uint64_t max_bytes) {
  detail::Transfer& t = *transfer_;
  if (!t.body_limit || max_bytes < *t.body_limit) t.body_limit = max_bytes;
}

Result<std::size_t, TransportError> Response::read(std::span<std::byte> buffer) {
  detail::Transfer& t = *transfer_;
  if (buffer.empty()) return 0;
  if (t.over_body_limit()) return fail(*t.failure);
  if (t.buffered() == 0 && !t.finished) {
    if (t.paused) {
      // The time the body waited for this reader is not the server's.
      t.paused = false;
      if (t.low_speed) t.restart_speed_measure(Clock::now());
      curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
    t.run_until([&t] { return t.buffered() > 0; });
  }
  if (t.over_body_limit()) return fail(*t.failure);
  if (t.buffered() == 0) {
    if (t.failure) return fail(*t.failure);
    return 0;
  }
  std::size_t count = std::min(buffer.size(), t.buffered());
  if (t.body_limit) count = static_cast<std::size_t>(std::min<std::uint64_t>(count, *t.body_limit - t.body_delivered));
  std::memcpy(buffer.data(), t.pending.data() + t.pending_offset, count);
  t.pending_offset += count;
  t.body_delivered += count;
  if (t.pending_offset == t.pending.size()) {
    t.pending.clear();
    t.pending_offset = 0;
  } else if (t.pending_offset >= kBufferAhead / 2) {
    t.pending.erase(0, t.pending_offset);
    t.pending_offset = 0;
  }
  return count;
}

Result<std::string, TransportError> Response::read_to_string(std::size_t limit) {
  limit_body(transfer_->body_delivered + limit);
  std::string body;
  std::array<std::byte, 64 * 1024> chunk;
  while (true) {
    KR_TRY_ASSIGN(const std::size_t count, read(chunk));
    if (count == 0) return body;
    body.append(reinterpret_cast<const char*>(chunk.data()), count);
  }
}

Client::Client(ClientSettings settings) : settings_(std::move(settings)) {
  init_curl_once();
  shared_ = std::make_shared<detail::ClientShared>();
}

Client::~Client() = default;

Result<Response, TransportError> Client::send(Request request) const {
  const auto routing = detail::current_test_routing();
  std::optional<Clock::time_point> deadline;
  if (settings_.total_timeout) deadline = Clock::now() + *settings_.total_timeout;
  for (const auto& header : request.headers) {
    const auto unsafe = [](std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; };
    if (unsafe(header.name) || unsafe(header.value)) {
      return fail(error(TransportKind::BadHeader, "a request header holds a line break or a zero byte"));
    }
  }
  std::string url = std::move(request.url);
  for (int redirects = 0;; ++redirects) {
    KR_TRY_ASSIGN(const UrlParts target, check_target(url, settings_, routing));
    auto transfer = std::make_unique<detail::Transfer>(shared_);
    transfer->url = url;
    transfer->deadline = deadline;
    transfer->total_timeout = settings_.total_timeout;
    KR_TRY(transfer->start(settings_, request, target, routing));
    transfer->run_until([&t = *transfer] { return t.head_done; });
    if (!transfer->head_done) {
      auto why = transfer->failure.value_or(error(TransportKind::Io, "the connection closed before an answer came"));
      log()->debug("{} {} failed: {}", request.method, url_for_log(url), why.display());
      return fail(std::move(why));
    }
    const int status = transfer->status;
    log()->debug("{} {} answered {}", request.method, url_for_log(url), status);
    if (!is_redirect(status) || settings_.max_redirects <= 0) return Response(std::move(transfer));
    const auto location = find_header(transfer->headers, "Location");
    const bool resend_stream = request.body_source && (status == 307 || status == 308);
    if (!location || resend_stream) return Response(std::move(transfer));
    if (redirects == settings_.max_redirects) {
      return fail(error(TransportKind::TooManyRedirects,
                        "more than " + std::to_string(settings_.max_redirects) + " redirects"));
    }
    auto next = resolve_url(url, *location);
    if (!next) return fail(error(TransportKind::BadUrl, "a redirect names an address that cannot be read"));
    const bool post_to_get = (status == 301 || status == 302) && request.method == "POST";
    const bool keeps_body = !request.body.empty() && !post_to_get && status != 303;
    if (!same_origin(url, *next)) {
      // A body sent to one origin is not handed to another.
      if (keeps_body) return Response(std::move(transfer));
      remove_credentials(request.headers);
    }
    if (post_to_get || (status == 303 && request.method != "HEAD")) {
      request.method = "GET";
      request.body.clear();
      request.body_source = nullptr;
      request.body_length.reset();
      remove_headers(request.headers, {"Content-Type", "Content-Length", "Transfer-Encoding"});
    }
    url = std::move(*next);
  }
}

}  // namespace kr::net
