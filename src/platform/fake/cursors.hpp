#pragma once
// A cursor service whose theme, pointer and shown cursor a test sets.

#include <map>
#include <mutex>
#include <string>

#include "platform/cursors.hpp"

namespace kr::platform::fake {

class FakeCursorService final : public CursorService {
 public:
  // The theme's cursors by X name; a name that is missing has no picture.
  std::map<std::string, CursorImage, std::less<>> theme;
  std::optional<Point> pointer;

  // The cursor the desktop shows: a handle and its picture (none: the
  // picture cannot be read). Safe to call while a watcher runs.
  void show(std::optional<std::uint64_t> handle, std::optional<CursorImage> image = std::nullopt) {
    std::lock_guard lock(state_->mutex);
    state_->handle = handle;
    state_->image = std::move(image);
  }

  Result<std::unique_ptr<CursorWatcher>, std::string> watch_cursor() const override {
    return std::unique_ptr<CursorWatcher>(std::make_unique<Watcher>(state_));
  }
  std::optional<CursorImage> theme_cursor(std::string_view name) const override {
    const auto found = theme.find(name);
    return found == theme.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<Point> pointer_position() const override { return pointer; }

 private:
  struct State {
    std::mutex mutex;
    std::optional<std::uint64_t> handle;
    std::optional<CursorImage> image;
  };
  class Watcher final : public CursorWatcher {
   public:
    explicit Watcher(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::optional<std::uint64_t> shown_cursor() override {
      std::lock_guard lock(state_->mutex);
      return state_->handle;
    }
    std::optional<CursorImage> shown_cursor_image(std::uint64_t handle) override {
      std::lock_guard lock(state_->mutex);
      if (state_->handle != handle) return std::nullopt;
      return state_->image;
    }

   private:
    std::shared_ptr<State> state_;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace kr::platform::fake
