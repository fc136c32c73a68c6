#pragma once
// For tests only: sends this process's requests for chosen host names to a
// server on the loopback address, and trusts that server's throwaway CA.
//
// While a ScopedTestRouting lives, every request of every net::Client in the
// process:
// - for one of its host names (ASCII case ignored), connects to 127.0.0.1 at
//   its port, whatever port the address names; the Host header and the name
//   the certificate is checked against stay the host name;
// - trusts its CA (PEM) besides nothing else, and uses no proxy;
// - for any other host name fails as DnsFailed without a look-up, unless the
//   host is the loopback address itself ("127.0.0.1", "localhost").
// So a test reaches no other address even when the code under test names
// real services. Routings may be nested or live side by side (two servers);
// a host named by two of them goes to the newer one.
//
// A program that a test starts as a child gets the same from its
// environment: while KR_TEST_CA_FILE names a PEM file, the process is routed
// as if a ScopedTestRouting without host names lived for its whole run, with
// that file's CAs (none when it cannot be read): it reaches the loopback
// address alone and trusts nothing else there. A test points the child's
// backend at "https://127.0.0.1:<port>" (the test server's certificate names
// 127.0.0.1) and nothing leaves the machine.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kr::net {

class ScopedTestRouting {
 public:
  ScopedTestRouting(std::vector<std::string> hosts, std::uint16_t port, std::string ca_pem);
  ~ScopedTestRouting();
  ScopedTestRouting(const ScopedTestRouting&) = delete;
  ScopedTestRouting& operator=(const ScopedTestRouting&) = delete;

 private:
  std::uint64_t id_;
};

namespace detail {

// The routing in force when a request starts: the loopback port of each
// routed host (lower case) and the CAs to trust, one PEM bundle.
struct TestRouting {
  std::vector<std::pair<std::string, std::uint16_t>> hosts;
  std::string ca_bundle;

  std::optional<std::uint16_t> port_for(std::string_view host) const;
};

// Nullopt while no ScopedTestRouting lives and KR_TEST_CA_FILE is unset.
std::optional<TestRouting> current_test_routing();

}  // namespace detail
}  // namespace kr::net
