#include "ui/image_loader.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <imgui_internal.h>

#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/project_error.hpp"
#include "render/resize.hpp"
#include "ui/widget_host.hpp"

namespace kr::ui {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How often a drawn picture is compared with its file, and how long an ask
// not drawn again stays worth loading.
constexpr auto kRecheckEvery = std::chrono::seconds(1);
constexpr auto kAskForgottenAfter = std::chrono::seconds(1);
// Failed and loading entries cost no texture; this bounds how many are kept.
constexpr std::size_t kMaxEntries = 4096;

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// What tells one version of a file from the next.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  fs::file_type type = fs::file_type::none;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stamp_of(const fs::path& path) {
  auto st = core::file_status(path);
  if (!st) return {};
  return {true, st->device, st->inode, st->size, st->modified_ns, st->type};
}

std::string file_type_text(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a named pipe";
    case fs::file_type::character:
    case fs::file_type::block: return "a device";
    case fs::file_type::socket: return "a socket";
    default: return "not a regular file";
  }
}

Result<render::RgbaImage> load_stamped(const fs::path& path, const FileStamp& stamp, std::uint32_t max_side) {
  const std::string shown = core::path_display(path);
  if (!stamp.exists) return fail_with("The picture " + shown + " does not exist.");
  if (stamp.type != fs::file_type::regular)
    return fail_with("The picture " + shown + " is " + file_type_text(stamp.type) + ".");
  if (stamp.size > kMaxPictureFileBytes) {
    return fail_with("The picture " + shown + " holds " + std::to_string(stamp.size) +
                     " bytes, more than the 64 MiB a picture may have.");
  }
  auto bytes = core::read_file(path);
  if (!bytes) return fail_with("The picture " + shown + " could not be read: " + bytes.error().message() + ".");
  auto image = render::decode_image_rgba(
      {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
  if (!image) return fail_with("The picture " + shown + " could not be shown: " + image.error().text());
  const PixelSize fitted = fitted_pixel_size(image->width, image->height, max_side);
  if (fitted.width == image->width && fitted.height == image->height) return std::move(*image);
  std::vector<std::uint8_t> scaled =
      render::resize_triangle(image->pixels, image->width, image->height, 4, fitted.width, fitted.height);
  return render::RgbaImage{fitted.width, fitted.height, render::PixelBytes(scaled.begin(), scaled.end())};
}

// The shared part of one ask: when it was last wanted, in steady milliseconds.
struct Ask {
  std::atomic<std::int64_t> wanted_ms{0};
};

struct Request {
  std::string key;
  fs::path path;
  std::uint32_t max_side = 1;
  std::optional<FileStamp> known;  // set to check a loaded or failed picture
  std::shared_ptr<Ask> ask;
};

struct Answer {
  enum class Kind : std::uint8_t { Picture, Failed, Unchanged, Forgotten };
  std::string key;
  std::shared_ptr<Ask> ask;
  Kind kind = Kind::Failed;
  FileStamp stamp;
  render::RgbaImage image;
};

// The "image-loader" thread and its queue. The newest ask is served first:
// it is what the user looks at now.
class LoaderThread {
 public:
  explicit LoaderThread(core::Sender<Answer> answers) : answers_(std::move(answers)) {}
  LoaderThread(const LoaderThread&) = delete;
  LoaderThread& operator=(const LoaderThread&) = delete;

  ~LoaderThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void ask(Request request) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(request));
      if (!thread_.joinable()) thread_ = core::spawn_named("image-loader", [this] { run(); });
    }
    work_.notify_one();
  }

  bool wait_idle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] { return queue_.empty() && !busy_; });
  }

  std::uint64_t decoded() const { return decoded_.load(); }
  std::string decoded_on() const {
    std::lock_guard lock(mutex_);
    return decoded_on_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      Request request = std::move(queue_.back());
      queue_.pop_back();
      busy_ = true;
      lock.unlock();
      Answer answer = serve(request);
      answers_.send(std::move(answer));
      wake_gui_thread();
      lock.lock();
      busy_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }

  Answer serve(const Request& request) {
    Answer answer{request.key, request.ask, Answer::Kind::Forgotten, {}, {}};
    if (now_ms() - request.ask->wanted_ms.load() > std::chrono::milliseconds(kAskForgottenAfter).count()) {
      return answer;
    }
    answer.stamp = stamp_of(request.path);
    if (request.known && *request.known == answer.stamp) {
      answer.kind = Answer::Kind::Unchanged;
      return answer;
    }
    auto image = load_stamped(request.path, answer.stamp, request.max_side);
    if (answer.stamp.exists && answer.stamp.type == fs::file_type::regular &&
        answer.stamp.size <= kMaxPictureFileBytes) {
      decoded_.fetch_add(1);
      std::lock_guard lock(mutex_);
      decoded_on_ = core::current_thread_name();
    }
    if (!image) {
      core::logger("kr_ui::images")->warn("{}", image.error().text());
      answer.kind = Answer::Kind::Failed;
      return answer;
    }
    answer.kind = Answer::Kind::Picture;
    answer.image = std::move(*image);
    return answer;
  }

  core::Sender<Answer> answers_;
  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::deque<Request> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::atomic<std::uint64_t> decoded_{0};
  std::string decoded_on_;
  std::thread thread_;
};

struct Entry {
  ImageStatus status = ImageStatus::Loading;
  ImTextureID texture = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FileStamp stamp;
  std::shared_ptr<Ask> ask;  // the ask on its way; none when answered
  Clock::time_point checked_at{};
  std::uint64_t last_drawn = 0;
  std::uint64_t frame = 0;
  bool from_memory = false;

  std::uint64_t bytes() const { return texture != nullptr ? std::uint64_t{width} * height * 4 : 0; }
  ImageTexture view() const { return {status, texture, width, height}; }
};

void release_texture(Entry& entry) {
  if (entry.texture != nullptr) {
    if (TextureStore* store = texture_store()) store->release(entry.texture);
  }
  entry.texture = nullptr;
}

// Puts `image` into `entry` as a texture; false without a store or when it refused.
bool upload_into(Entry& entry, const render::RgbaImage& image) {
  TextureStore* store = texture_store();
  const ImTextureID texture =
      store != nullptr && image.width > 0 && image.height > 0
          ? store->upload(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height))
          : nullptr;
  if (texture == nullptr) return false;
  release_texture(entry);
  entry.texture = texture;
  entry.width = image.width;
  entry.height = image.height;
  entry.status = ImageStatus::Ready;
  return true;
}

class ImageCache {
 public:
  ImageCache() {
    auto [sender, receiver] = core::make_channel<Answer>();
    answers_.emplace(std::move(receiver));
    loader_ = std::make_unique<LoaderThread>(std::move(sender));
  }
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  ImageTexture file_picture(const fs::path& path, float side) {
    begin_frame();
    const double bound = std::isfinite(side) ? std::ceil(2.0 * std::max(side, 0.5f)) : 1.0;
    const auto max_side = static_cast<std::uint32_t>(std::clamp(bound, 1.0, 16384.0));
    std::string key = path.native();
    key += '\n';
    key += std::to_string(max_side);
    Entry& entry = touch(key);
    const Clock::time_point now = Clock::now();
    if (entry.ask) {
      entry.ask->wanted_ms.store(now_ms());
    } else if (entry.status == ImageStatus::Loading) {
      send_ask(key, path, max_side, std::nullopt, entry, now);
    } else if (now - entry.checked_at >= kRecheckEvery) {
      send_ask(key, path, max_side, entry.stamp, entry, now);
    }
    return entry.view();
  }

  ImageTexture memory_picture(std::string_view key, const std::function<std::optional<render::RgbaImage>()>& make) {
    begin_frame();
    std::string full = "\nmemory\n";
    full += key;
    const bool known = entries_.contains(full);
    Entry& entry = touch(full);
    if (!known) {
      entry.from_memory = true;
      std::optional<render::RgbaImage> image = make ? make() : std::nullopt;
      if (!image || !upload_into(entry, *image)) entry.status = ImageStatus::Failed;
      trim();
    }
    return entry.view();
  }

  void set_budget(std::uint64_t bytes) {
    budget_ = bytes;
    trim();
  }

  ImageCacheStats stats() const {
    ImageCacheStats stats;
    stats.pictures = entries_.size();
    for (const auto& [key, entry] : entries_) {
      if (entry.texture == nullptr) continue;
      ++stats.textures;
      stats.bytes += entry.bytes();
    }
    stats.decoded = loader_->decoded();
    stats.decoded_on = loader_->decoded_on();
    return stats;
  }

  bool wait_idle(std::chrono::milliseconds timeout) { return loader_->wait_idle(timeout); }

  void clear() {
    for (auto& [key, entry] : entries_) release_texture(entry);
    entries_.clear();
    answers_->drain();
  }

 private:
  Entry& touch(const std::string& key) {
    Entry& entry = entries_[key];
    entry.last_drawn = ++draws_;
    entry.frame = frame_;
    return entry;
  }

  void send_ask(const std::string& key, const fs::path& path, std::uint32_t max_side,
                std::optional<FileStamp> known, Entry& entry, Clock::time_point now) {
    entry.ask = std::make_shared<Ask>();
    entry.ask->wanted_ms.store(now_ms());
    entry.checked_at = now;
    loader_->ask(Request{key, path, max_side, known, entry.ask});
  }

  // Once per frame of whichever context draws: takes the answers up (as many
  // as the upload allowance lets through) and keeps the cache in its budget.
  void begin_frame() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    const int frame = context != nullptr ? ImGui::GetFrameCount() : 0;
    if (context == last_context_ && frame == last_frame_) return;
    last_context_ = context;
    last_frame_ = frame;
    ++frame_;
    std::uint64_t uploaded = 0;
    while (uploaded < kImageUploadBytesPerFrame) {
      core::Received<Answer> received = answers_->try_recv();
      if (received.status != core::RecvStatus::Value) break;
      uploaded += take(std::move(*received.value));
    }
    if (uploaded >= kImageUploadBytesPerFrame) request_repaint_after(0);
    trim();
  }

  // Applies one answer; gives the bytes it uploaded.
  std::uint64_t take(Answer answer) {
    auto found = entries_.find(answer.key);
    // An entry dropped or asked anew since: this answer is out of date.
    if (found == entries_.end() || found->second.ask != answer.ask) return 0;
    Entry& entry = found->second;
    entry.ask.reset();
    switch (answer.kind) {
      case Answer::Kind::Forgotten:
      case Answer::Kind::Unchanged:
        return 0;
      case Answer::Kind::Failed:
        release_texture(entry);
        entry.status = ImageStatus::Failed;
        entry.stamp = answer.stamp;
        return 0;
      case Answer::Kind::Picture:
        entry.stamp = answer.stamp;
        if (!upload_into(entry, answer.image)) {
          release_texture(entry);
          entry.status = ImageStatus::Failed;
          return 0;
        }
        return entry.bytes();
    }
    return 0;
  }

  // Drops the least recently drawn pictures, other than this frame's, while
  // the textures pass the budget or the entries their count.
  void trim() {
    while (true) {
      std::uint64_t bytes = 0;
      for (const auto& [key, entry] : entries_) bytes += entry.bytes();
      if (bytes <= budget_ && entries_.size() <= kMaxEntries) return;
      auto oldest = entries_.end();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.frame == frame_) continue;
        if (bytes > budget_ && it->second.texture == nullptr) continue;
        if (oldest == entries_.end() || it->second.last_drawn < oldest->second.last_drawn) oldest = it;
      }
      if (oldest == entries_.end()) return;
      release_texture(oldest->second);
      entries_.erase(oldest);
    }
  }

  std::unordered_map<std::string, Entry> entries_;
  std::optional<core::Receiver<Answer>> answers_;
  std::unique_ptr<LoaderThread> loader_;
  std::uint64_t budget_ = kDefaultImageCacheBytes;
  std::uint64_t draws_ = 0;
  std::uint64_t frame_ = 0;
  ImGuiContext* last_context_ = nullptr;
  int last_frame_ = -1;
};

ImageCache& cache() {
  static ImageCache shared;
  return shared;
}

}  // namespace

PixelSize fitted_pixel_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_side) {
  max_side = std::max<std::uint32_t>(max_side, 1);
  width = std::max<std::uint32_t>(width, 1);
  height = std::max<std::uint32_t>(height, 1);
  const std::uint32_t longer = std::max(width, height);
  if (longer <= max_side) return {width, height};
  const double scale = static_cast<double>(max_side) / longer;
  const auto side = [&](std::uint32_t v) {
    return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::lround(v * scale)), 1, max_side);
  };
  return {side(width), side(height)};
}

Result<render::RgbaImage> load_picture_file(const std::filesystem::path& path, std::uint32_t max_side) {
  return load_stamped(path, stamp_of(path), max_side);
}

ImageTexture image_texture(const std::filesystem::path& path, float side) { return cache().file_picture(path, side); }

ImageTexture memory_image_texture(std::string_view key,
                                  const std::function<std::optional<render::RgbaImage>()>& make) {
  return cache().memory_picture(key, make);
}

void set_image_cache_budget(std::uint64_t bytes) { cache().set_budget(bytes); }
ImageCacheStats image_cache_stats() { return cache().stats(); }
bool wait_for_image_loads(std::chrono::milliseconds timeout) { return cache().wait_idle(timeout); }
void clear_image_cache() { cache().clear(); }

}  // namespace kr::ui
