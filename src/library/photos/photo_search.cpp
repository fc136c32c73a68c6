#include "library/photos/photo_search.hpp"

#include <utility>

#include "core/utf8.hpp"
#include "net/backend.hpp"
#include "net/backend_settings.hpp"

namespace kr::library {

void spawn_photo_search(PhotoSearch& state, core::RepaintRequest repaint, std::uint32_t page) {
  if (auto backend = net::backend_available(); !backend) {
    state.receiver.reset();
    state.error = backend.error().text();
    return;
  }
  const std::string valid = core::utf8_lossy(state.text);
  std::string query(core::trim_unicode_white_space(valid));
  auto [sender, receiver] = core::make_channel<SearchMessage>();
  core::spawn_named("photo-search", [sender = std::move(sender), query = std::move(query), page,
                                     repaint = std::move(repaint)]() mutable {
    photo_search_worker(std::move(sender), std::move(query), page, std::move(repaint));
  }).detach();
  state.receiver = std::move(receiver);
  state.loading_page = page;
  state.error.reset();
}

SearchMessage search_photos(std::string_view query, std::uint32_t page) {
  // Read from the text: a parsed value would hide a key given twice.
  auto reply = net::call_backend_function_text("unsplash", photo_search_request(query, page), 15);
  if (!reply) return fail(std::move(reply.error()));
  auto read = parse_photo_search_reply_text(*reply);
  if (!read) return fail("unexpected reply: " + read.error().message);
  return std::move(*read);
}

void photo_search_worker(core::Sender<SearchMessage> sender, std::string query, std::uint32_t page,
                         core::RepaintRequest repaint) {
  sender.send(search_photos(query, page));
  core::request_repaint(repaint);
}

std::optional<SearchMessage> poll_photo_search(PhotoSearch& state) {
  if (!state.receiver) return std::nullopt;
  auto received = state.receiver->try_recv();
  if (received.status == core::RecvStatus::Empty) return std::nullopt;
  state.receiver.reset();
  if (received.status == core::RecvStatus::Closed) {
    return SearchMessage(fail(std::string("The photo search stopped without an answer.")));
  }
  return std::move(received.value);
}

}  // namespace kr::library
