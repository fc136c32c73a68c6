#pragma once
// A request that got no usable answer: no HTTP status at all (the name did
// not resolve, no connection, a broken connection, a time limit), or an
// answer whose body broke off. An error status (404, 500) is not a transport
// failure: the client returns it as a Response.

#include <string>
#include <string_view>

namespace kr::net {

enum class TransportKind {
  BadUrl,            // the address cannot be parsed
  UnknownScheme,     // the address's scheme is neither http nor https
  InsecureRequest,   // an http address (or a redirect to one) on an https-only client
  DnsFailed,         // the host name does not resolve
  ConnectionFailed,  // no connection (refused, connect time limit, TLS handshake)
  UntrustedCertificate,  // the server's certificate is signed by no authority this computer trusts
  TooManyRedirects,  // more redirects than the client follows
  BadStatus,         // the status line is malformed
  BadHeader,         // a header line is malformed
  Io,                // the connection failed while sending or receiving
  TimedOut,          // a read, write or whole-request time limit ran out
  BodyCut,           // the body ended before its Content-Length
  BodyTooLarge,      // a body read whole was larger than the caller's limit
  ProxyFailed,       // the proxy could not be reached or refused the tunnel
  ProxyUnauthorized, // the proxy refused the credentials
  Cancelled,         // the caller's cancel flag was set
};

struct TransportError {
  TransportKind kind = TransportKind::Io;
  // What went wrong in the words of the transport, lower case, without the
  // full address or any credential ("Connection refused", "transfer closed
  // with 500 bytes remaining to read").
  std::string detail;

  // The short name of the kind that users see inside a sentence of the
  // caller's ("Could not reach Loom (Dns Failed)."):
  //   BadUrl "Bad URL", UnknownScheme "Unknown Scheme",
  //   InsecureRequest "Insecure request attempted with https_only set",
  //   DnsFailed "Dns Failed", ConnectionFailed "Connection Failed",
//   UntrustedCertificate "Certificate Not Trusted",
  //   TooManyRedirects "Too Many Redirects", BadStatus "Bad Status",
  //   BadHeader "Bad Header", Io, TimedOut, BodyCut and BodyTooLarge
  //   "Network Error", ProxyFailed "Proxy failed to connect",
  //   ProxyUnauthorized "Provided proxy credentials are incorrect",
  //   Cancelled "Cancelled".
  std::string_view kind_name() const;
  // The kind's name, ": " and the detail (the name alone without a detail).
  std::string display() const;

  friend bool operator==(const TransportError&, const TransportError&) = default;
};

}  // namespace kr::net
