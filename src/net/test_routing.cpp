#include "net/test_routing.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "core/files.hpp"
#include "core/unicode_case.hpp"

namespace kr::net {
namespace {

struct Entry {
  std::uint64_t id;
  std::vector<std::string> hosts;  // lower case
  std::uint16_t port;
  std::string ca_pem;
};

struct Table {
  std::mutex mutex;
  std::uint64_t next_id = 1;
  std::vector<Entry> entries;  // oldest first
};

Table& table() {
  static Table instance;
  return instance;
}

}  // namespace

ScopedTestRouting::ScopedTestRouting(std::vector<std::string> hosts, std::uint16_t port, std::string ca_pem) {
  for (auto& host : hosts) host = core::ascii_lower(host);
  Table& t = table();
  std::lock_guard lock(t.mutex);
  id_ = t.next_id++;
  t.entries.push_back(Entry{id_, std::move(hosts), port, std::move(ca_pem)});
}

ScopedTestRouting::~ScopedTestRouting() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  std::erase_if(t.entries, [&](const Entry& entry) { return entry.id == id_; });
}

namespace detail {

std::optional<std::uint16_t> TestRouting::port_for(std::string_view host) const {
  const std::string wanted = core::ascii_lower(host);
  for (const auto& [name, port] : hosts) {
    if (name == wanted) return port;
  }
  return std::nullopt;
}

std::optional<TestRouting> current_test_routing() {
  const char* ca_file = std::getenv("KR_TEST_CA_FILE");
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (t.entries.empty() && ca_file == nullptr) return std::nullopt;
  TestRouting routing;
  if (ca_file != nullptr) {
    // An unreadable file leaves no CA to trust: every TLS connection fails,
    // and still none leaves the machine.
    if (auto pem = core::read_file(ca_file)) routing.ca_bundle = std::move(*pem) + "\n";
  }
  // Newest first, so that a host named twice goes to the newer server.
  for (auto entry = t.entries.rbegin(); entry != t.entries.rend(); ++entry) {
    for (const auto& host : entry->hosts) {
      if (!routing.port_for(host)) routing.hosts.emplace_back(host, entry->port);
    }
    routing.ca_bundle += entry->ca_pem;
    if (!routing.ca_bundle.empty() && routing.ca_bundle.back() != '\n') routing.ca_bundle += '\n';
  }
  return routing;
}

}  // namespace detail
}  // namespace kr::net
