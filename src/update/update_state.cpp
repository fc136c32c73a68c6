#include "update/update_state.hpp"

namespace kr::update {

UpdateState Updater::state() const {
  std::lock_guard lock(state_mutex_);
  return state_;
}

void Updater::set_state(UpdateState state) {
  std::lock_guard lock(state_mutex_);
  state_ = std::move(state);
}

bool Updater::begin_check() {
  std::lock_guard lock(state_mutex_);
  if (state_.is<UpdateState::Checking>() || state_.is<UpdateState::Downloading>() ||
      state_.is<UpdateState::Ready>()) {
    return false;
  }
  state_ = UpdateState::Checking{};
  return true;
}

std::optional<PendingInstall> Updater::pending_install() const {
  std::lock_guard lock(pending_mutex_);
  return pending_;
}

void Updater::store_pending_install(PendingInstall install) {
  std::lock_guard lock(pending_mutex_);
  pending_ = std::move(install);
}

void Updater::request_quit() { quit_requested_.store(true); }

bool Updater::take_quit_requested() { return quit_requested_.exchange(false); }

const std::shared_ptr<Updater>& process_updater() {
  // A detached check thread holds a reference of its own, so the records
  // outlive this one when the program ends during a check.
  static const std::shared_ptr<Updater> updater = std::make_shared<Updater>();
  return updater;
}

UpdateState update_state_snapshot(const Updater& updater) { return updater.state(); }

void set_update_state(UpdateState state, Updater& updater) { updater.set_state(std::move(state)); }

bool take_quit_requested(Updater& updater) { return updater.take_quit_requested(); }

}  // namespace kr::update
