#pragma once
// An audio stream service whose streams a test drives: the test stands in for
// the audio layer's thread and hands buffers to a capture stream's callback,
// asks a playback stream for sound, or fails a stream.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/audio_streams.hpp"

namespace kr::platform::fake {

// One stream opened through the fake. Its callbacks run on the thread that
// calls `deliver`, `fill` or `fail`, one at a time; once the stream has been
// destroyed they are no longer called.
class FakeAudioStream {
 public:
  FakeAudioStream(bool capture, std::string device, AudioStreamFormat format, std::string name,
                  CaptureCallback on_audio, PlaybackCallback on_fill, StreamErrorCallback on_error)
      : capture(capture),
        device(std::move(device)),
        format(format),
        name(std::move(name)),
        on_audio_(std::move(on_audio)),
        on_fill_(std::move(on_fill)),
        on_error_(std::move(on_error)) {}

  const bool capture;
  const std::string device;  // the source or sink asked for; empty: the default
  const AudioStreamFormat format;
  const std::string name;

  // Each returns false, calling nothing, once the stream has been destroyed.
  bool deliver(const CapturedAudio& audio) {
    std::lock_guard lock(mutex_);
    if (!open_ || !on_audio_) return false;
    on_audio_(audio);
    return true;
  }
  bool fill(std::span<std::byte> bytes) {
    std::lock_guard lock(mutex_);
    if (!open_ || !on_fill_) return false;
    on_fill_(bytes);
    return true;
  }
  bool fail(const Error& error) {
    std::lock_guard lock(mutex_);
    if (!open_ || !on_error_) return false;
    on_error_(error);
    return true;
  }
  bool is_open() const {
    std::lock_guard lock(mutex_);
    return open_;
  }
  // How often the stream was asked to drop its queued sound.
  int drops() const {
    std::lock_guard lock(mutex_);
    return drops_;
  }
  // Runs `change` while no callback runs, and counts the drop.
  void note_drop(const std::function<void()>& change) {
    std::lock_guard lock(mutex_);
    if (change) change();
    ++drops_;
  }

  // Called when the stream handle is destroyed; waits for a running callback.
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    on_audio_ = nullptr;
    on_fill_ = nullptr;
    on_error_ = nullptr;
  }

 private:
  mutable std::mutex mutex_;
  bool open_ = true;
  int drops_ = 0;
  CaptureCallback on_audio_;
  PlaybackCallback on_fill_;
  StreamErrorCallback on_error_;
};

class FakeAudioStreamService final : public AudioStreamService {
 public:
  // When set, opening fails with it (after the delay).
  std::optional<Error> open_failure;
  // How long an opening takes.
  std::chrono::milliseconds open_delay{0};

  Result<std::unique_ptr<AudioStream>> open_capture_stream(CaptureStreamRequest request) const override {
    return open(std::make_shared<FakeAudioStream>(true, std::move(request.source), request.format,
                                                  std::move(request.name), std::move(request.on_audio), nullptr,
                                                  std::move(request.on_error)));
  }
  Result<std::unique_ptr<AudioStream>> open_playback_stream(PlaybackStreamRequest request) const override {
    return open(std::make_shared<FakeAudioStream>(false, std::move(request.sink), request.format,
                                                  std::move(request.name), nullptr, std::move(request.on_fill),
                                                  std::move(request.on_error)));
  }

  // Every stream opened so far, in order (closed ones too).
  std::vector<std::shared_ptr<FakeAudioStream>> streams() const {
    std::lock_guard lock(mutex_);
    return streams_;
  }

  // The `count`-th stream opened (1 for the first), waiting at most `limit`
  // for it; null when it was not opened in time.
  std::shared_ptr<FakeAudioStream> wait_for_stream(std::size_t count = 1,
                                                   std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    std::unique_lock lock(mutex_);
    if (!opened_.wait_for(lock, limit, [&] { return streams_.size() >= count; })) return nullptr;
    return streams_[count - 1];
  }

 private:
  class Handle final : public AudioStream {
   public:
    explicit Handle(std::shared_ptr<FakeAudioStream> stream) : stream_(std::move(stream)) {}
    ~Handle() override { stream_->close(); }
    void drop_queued_sound(const std::function<void()>& change) override { stream_->note_drop(change); }

   private:
    std::shared_ptr<FakeAudioStream> stream_;
  };

  Result<std::unique_ptr<AudioStream>> open(std::shared_ptr<FakeAudioStream> stream) const {
    if (open_delay.count() > 0) std::this_thread::sleep_for(open_delay);
    if (open_failure) return fail(*open_failure);
    {
      std::lock_guard lock(mutex_);
      streams_.push_back(stream);
    }
    opened_.notify_all();
    return std::unique_ptr<AudioStream>(std::make_unique<Handle>(std::move(stream)));
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable opened_;
  mutable std::vector<std::shared_ptr<FakeAudioStream>> streams_;
};

}  // namespace kr::platform::fake
