#pragma once
// The process-wide slots the speech engines keep what they load in: one for
// a value made once (the ONNX Runtime environment), one for the engine of the
// model folder asked for last.

#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "core/result.hpp"

namespace kr::speech {

// Holds one shared value, made on the first `get` that succeeds. A failed
// making leaves the slot empty, so the next `get` tries again.
template <class T>
class SharedSlot {
 public:
  // The value, made with `make` (returning Result<std::unique_ptr<T>>) when
  // the slot is empty. Callers wait while another one makes it.
  template <class Make>
  Result<std::shared_ptr<const T>> get(Make&& make) {
    std::lock_guard lock(mutex_);
    if (value_) return value_;
    auto made = std::forward<Make>(make)();
    if (!made) return fail(std::move(made).error());
    value_ = std::shared_ptr<const T>(std::move(*made));
    return value_;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<const T> value_;
};

// Holds at most one engine: the one loaded last, with the folder it was
// loaded from. Asking for another folder loads a new engine and replaces the
// held one; whoever still holds the old one keeps using it. A failed load
// leaves the held engine in place.
template <class Engine>
class FolderEngineCache {
 public:
  // The engine of `folder` (paths compared component by component), loaded
  // with `load(folder)` (returning Result<std::unique_ptr<Engine>>) unless it
  // is the held one. The lock is held through the load, so a second caller
  // waits for a load in progress instead of starting its own.
  template <class Load>
  Result<std::shared_ptr<const Engine>> get(const std::filesystem::path& folder, Load&& load) {
    std::lock_guard lock(mutex_);
    if (engine_ && folder_ == folder) return engine_;
    auto loaded = std::forward<Load>(load)(folder);
    if (!loaded) return fail(std::move(loaded).error());
    engine_ = std::shared_ptr<const Engine>(std::move(*loaded));
    folder_ = folder;
    return engine_;
  }

 private:
  std::mutex mutex_;
  std::filesystem::path folder_;
  std::shared_ptr<const Engine> engine_;
};

}  // namespace kr::speech
