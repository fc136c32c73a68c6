#include "net/testing/https_server.hpp"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "net/test_routing.hpp"

namespace kr::test {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (extension == nullptr) return;
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `key` named `common_name`, signed by `issuer_key` (with
// `issuer` as the issuer, or self-signed when null).
Cert make_certificate(EVP_PKEY* key, const std::string& common_name, X509* issuer, EVP_PKEY* issuer_key,
                      const std::vector<std::pair<int, std::string>>& extensions) {
  Cert cert(X509_new());
  X509_set_version(cert.get(), 2);
  std::uint32_t serial = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(serial >> 1));
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  for (const auto& [nid, value] : extensions) add_extension(cert.get(), issuer ? issuer : cert.get(), nid, value);
  X509_sign(cert.get(), issuer_key, EVP_sha256());
  return cert;
}

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string cert_pem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  return bio_text(bio.get());
}

std::string key_pem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return bio_text(bio.get());
}

// The Host header's name without its port (an IPv6 literal keeps no brackets).
std::string host_without_port(std::string_view host) {
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    return ascii_lower(host.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  return ascii_lower(host.substr(0, host.find(':')));
}

int socket_port(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Shuts down this process's server end of the connection from `remote_port`
// to `local_port`, so the client gets no answer at all.
void shut_connection(int remote_port, int local_port) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
    sockaddr_storage peer{};
    sockaddr_storage local{};
    socklen_t peer_length = sizeof peer;
    socklen_t local_length = sizeof local;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) continue;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0) continue;
    if (socket_port(peer) == remote_port && socket_port(local) == local_port) {
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

}  // namespace

TestCertificates make_test_certificates(const std::vector<std::string>& host_names) {
  Key ca_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Key server_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Cert ca = make_certificate(ca_key.get(), "Kestrova test CA", nullptr, ca_key.get(),
                             {{NID_basic_constraints, "critical,CA:TRUE"},
                              {NID_key_usage, "critical,keyCertSign,cRLSign"},
                              {NID_subject_key_identifier, "hash"}});
  std::string names;
  for (const auto& host : host_names) names += "DNS:" + host + ",";
  names += "IP:127.0.0.1";
  Cert server = make_certificate(server_key.get(), host_names.empty() ? "127.0.0.1" : host_names.front(), ca.get(),
                                 ca_key.get(),
                                 {{NID_basic_constraints, "critical,CA:FALSE"},
                                  {NID_key_usage, "critical,digitalSignature"},
                                  {NID_ext_key_usage, "serverAuth"},
                                  {NID_subject_key_identifier, "hash"},
                                  {NID_authority_key_identifier, "keyid:always"},
                                  {NID_subject_alt_name, names}});
  return TestCertificates{cert_pem(ca.get()), cert_pem(server.get()), key_pem(server_key.get())};
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  if (auto value = net::find_header(headers, name)) return std::string(*value);
  return std::nullopt;
}

Reply Reply::bytes(std::string body, std::string content_type) {
  Reply reply;
  reply.body = std::move(body);
  reply.content_type = std::move(content_type);
  return reply;
}

Reply Reply::json(std::string body, int status) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.content_type = "application/json";
  return reply;
}

Reply Reply::text(std::string body, std::string content_type) { return bytes(std::move(body), std::move(content_type)); }

Reply Reply::status_only(int status) {
  Reply reply;
  reply.status = status;
  reply.content_type = "text/plain";
  return reply;
}

Reply Reply::redirect(std::string location, int status) {
  Reply reply = status_only(status);
  reply.headers.push_back(net::Header{"Location", std::move(location)});
  return reply;
}

struct HttpsServer::State {
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  std::uint16_t port = 0;
  std::string ca_pem;
  std::unique_ptr<net::ScopedTestRouting> routing;

  mutable std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Handler> routes;
  std::vector<RecordedRequest> requests;

  std::mutex stop_mutex;
  std::condition_variable stop_signal;
  bool stopping = false;

  // Waits `duration`; false when the server began to stop first.
  bool wait(std::chrono::milliseconds duration) {
    std::unique_lock lock(stop_mutex);
    return !stop_signal.wait_for(lock, duration, [&] { return stopping; });
  }

  void serve(const httplib::Request& request, httplib::Response& response);
};

void HttpsServer::State::serve(const httplib::Request& request, httplib::Response& response) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.host = host_without_port(request.get_header_value("Host"));
  const auto question = request.target.find('?');
  recorded.path = request.target.substr(0, question);
  if (question != std::string::npos) recorded.query = request.target.substr(question + 1);
  for (const auto& [name, value] : request.headers) recorded.headers.push_back(net::Header{name, value});
  recorded.body = request.body;

  Handler handler;
  {
    std::lock_guard lock(mutex);
    requests.push_back(recorded);
    if (auto found = routes.find({recorded.method, recorded.path}); found != routes.end()) handler = found->second;
  }
  Reply reply = handler ? handler(recorded) : Reply::text("no route");
  if (!handler) reply.status = 404;
  if (reply.delay.count() > 0 && !wait(reply.delay)) return;
  if (reply.drop_connection) {
    shut_connection(request.remote_port, port);
    return;
  }

  response.status = reply.status;
  for (const auto& header : reply.headers) response.set_header(header.name, header.value);
  const bool misbehaves = reply.cut_after || reply.stall.count() > 0 || reply.chunked;
  if (!misbehaves) {
    response.set_content(reply.body, reply.content_type);
    return;
  }
  auto body = std::make_shared<std::string>(std::move(reply.body));
  const std::size_t limit = reply.cut_after ? std::min(*reply.cut_after, body->size()) : body->size();
  auto stalled = std::make_shared<bool>(reply.stall.count() == 0);
  // Writes the body from `offset` to the next stall point or the end, waits
  // out a stall first; false (the connection closes) at a cut.
  auto write_from = [this, body, limit, stalled, stall = reply.stall, stall_after = reply.stall_after](
                        std::size_t offset, httplib::DataSink& sink) {
    if (offset >= limit) return false;
    if (!*stalled && offset >= stall_after) {
      *stalled = true;
      if (!wait(stall)) return false;
    }
    const std::size_t stop = !*stalled && offset < stall_after ? std::min(stall_after, limit) : limit;
    return sink.write(body->data() + offset, stop - offset);
  };
  if (reply.chunked) {
    response.set_chunked_content_provider(reply.content_type,
                                          [write_from, limit](std::size_t offset, httplib::DataSink& sink) {
                                            if (offset >= limit) {
                                              sink.done();
                                              return true;
                                            }
                                            return write_from(offset, sink);
                                          });
  } else {
    response.set_content_provider(body->size(), reply.content_type,
                                  [write_from](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    return write_from(offset, sink);
                                  });
  }
}

HttpsServer::HttpsServer(std::vector<std::string> host_names)
    : hosts_(std::move(host_names)), state_(std::make_shared<State>()) {
  const TestCertificates certificates = make_test_certificates(hosts_);
  state_->ca_pem = certificates.ca_pem;
  Bio cert_bio(BIO_new_mem_buf(certificates.cert_pem.data(), static_cast<int>(certificates.cert_pem.size())));
  Bio key_bio(BIO_new_mem_buf(certificates.key_pem.data(), static_cast<int>(certificates.key_pem.size())));
  Cert cert(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
  Key key(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
  state_->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
  if (!state_->server->is_valid()) {
    ADD_FAILURE() << "the test HTTPS server could not load its certificate";
    return;
  }
  State* state = state_.get();
  const auto serve = [state](const httplib::Request& request, httplib::Response& response) {
    state->serve(request, response);
  };
  auto& server = *state_->server;
  server.Get(".*", serve);
  server.Post(".*", serve);
  server.Put(".*", serve);
  server.Patch(".*", serve);
  server.Delete(".*", serve);
  server.Options(".*", serve);
  server.set_keep_alive_timeout(2);
  server.set_tcp_nodelay(true);
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    ADD_FAILURE() << "the test HTTPS server could not bind to 127.0.0.1";
    return;
  }
  state_->port = static_cast<std::uint16_t>(port);
  state_->thread = std::thread([&server] { server.listen_after_bind(); });
  for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  state_->routing = std::make_unique<net::ScopedTestRouting>(hosts_, state_->port, state_->ca_pem);
}

HttpsServer::~HttpsServer() {
  state_->routing.reset();
  {
    std::lock_guard lock(state_->stop_mutex);
    state_->stopping = true;
  }
  state_->stop_signal.notify_all();
  if (state_->thread.joinable()) {
    state_->server->stop();
    state_->thread.join();
  }
}

std::uint16_t HttpsServer::port() const { return state_->port; }
const std::string& HttpsServer::ca_pem() const { return state_->ca_pem; }

std::string HttpsServer::url(std::string_view path) const {
  return url_on(hosts_.empty() ? std::string_view("127.0.0.1") : std::string_view(hosts_.front()), path);
}

std::string HttpsServer::url_on(std::string_view host, std::string_view path) const {
  return "https://" + std::string(host) + std::string(path);
}

void HttpsServer::route(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(state_->mutex);
  state_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

void HttpsServer::route(std::string method, std::string path, Reply reply) {
  route(std::move(method), std::move(path), [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void HttpsServer::serve_folder(std::string_view url_prefix, const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string relative = std::filesystem::relative(entry.path(), folder).generic_string();
    route("GET", std::string(url_prefix) + "/" + relative, Reply::bytes(std::move(bytes)));
  }
}

std::vector<RecordedRequest> HttpsServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<RecordedRequest> HttpsServer::requests_to(std::string_view path) const {
  std::lock_guard lock(state_->mutex);
  std::vector<RecordedRequest> out;
  for (const auto& request : state_->requests) {
    if (request.path == path) out.push_back(request);
  }
  return out;
}

void HttpsServer::clear_requests() {
  std::lock_guard lock(state_->mutex);
  state_->requests.clear();
}

}  // namespace kr::test
