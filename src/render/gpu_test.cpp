#include "render/gpu.hpp"

#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "render/compositor.hpp"
#include "render/gpu_device.hpp"
#include "render/testing/test_gpu.hpp"
#include "render/texture.hpp"

namespace kr::render {
namespace {

using testing::test_gpu;

TEST(Gpu, OpensWithoutADisplayServerAndReportsItsLimits) {
  const Gpu& gpu = test_gpu();
  EXPECT_GE(gpu.max_texture_size(), 4096u);
  EXPECT_GE(gpu.max_3d_texture_size(), 256u);
  EXPECT_GE(gpu.uniform_offset_alignment(), 1u);
  EXPECT_FALSE(gpu.renderer().empty());
  EXPECT_TRUE(gpu.check_errors());
}

// Draws `source` into a fresh render target with a framebuffer blit and
// reads the target back.
std::vector<std::uint8_t> through_render_target(const GpuImage& source) {
  auto target = create_frame_texture(source.gpu(), source.width(), source.height(), "target");
  EXPECT_TRUE(target) << target.error().text();
  testing::HoldCurrent current(source.gpu());
  GLuint framebuffers[2];
  glCreateFramebuffers(2, framebuffers);
  glNamedFramebufferTexture(framebuffers[0], GL_COLOR_ATTACHMENT0, source.gl_name(), 0);
  glNamedFramebufferTexture(framebuffers[1], GL_COLOR_ATTACHMENT0, target->gl_name(), 0);
  EXPECT_EQ(glCheckNamedFramebufferStatus(framebuffers[1], GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  const auto w = static_cast<GLint>(source.width()), h = static_cast<GLint>(source.height());
  glBlitNamedFramebuffer(framebuffers[0], framebuffers[1], 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
  glDeleteFramebuffers(2, framebuffers);
  auto pixels = read_rgba_pixels(*target);
  EXPECT_TRUE(pixels) << pixels.error().text();
  return pixels.value_or(std::vector<std::uint8_t>{});
}

TEST(Gpu, WhitePixelRoundTripsThroughARenderTarget) {
  const std::uint8_t white[4] = {255, 255, 255, 255};
  auto image = create_rgba_texture(test_gpu(), 1, 1, white, "white");
  ASSERT_TRUE(image) << image.error().text();
  EXPECT_EQ(through_render_target(*image), (std::vector<std::uint8_t>{255, 255, 255, 255}));
  EXPECT_TRUE(test_gpu().check_errors());
}

TEST(Gpu, RowZeroIsTheTopInUploadsAndTargets) {
  // 1 × 2: red on top, blue below.
  const std::uint8_t pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  auto image = create_rgba_texture(test_gpu(), 1, 2, pixels, "two rows");
  ASSERT_TRUE(image);
  EXPECT_EQ(through_render_target(*image), std::vector<std::uint8_t>(pixels, pixels + 8));
}

TEST(Gpu, CheckErrorsNamesWhatTheGpuRecorded) {
  const Gpu& gpu = test_gpu();
  {
    testing::HoldCurrent current(gpu);
    glEnable(GL_TEXTURE_2D);  // not a capability of a core context
  }
  auto checked = gpu.check_errors();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().text(), "The GPU reported GL_INVALID_ENUM.");
  EXPECT_TRUE(gpu.check_errors());
}

TEST(Gpu, DevicesAreIndependentAndMoveBetweenThreads) {
  auto second = gpu_init();
  ASSERT_TRUE(second) << second.error().text();
  const std::uint8_t grey[4] = {9, 9, 9, 255};
  auto on_second = create_rgba_texture(*second, 1, 1, grey, "grey");
  ASSERT_TRUE(on_second);
  // The first device still works on this thread after the second came up.
  auto on_first = create_rgba_texture(test_gpu(), 1, 1, grey, "grey");
  ASSERT_TRUE(on_first);
  {
    // A thread holding one device keeps it through making and using another.
    testing::HoldCurrent held(test_gpu());
    auto third = gpu_init();
    ASSERT_TRUE(third) << third.error().text();
    EXPECT_TRUE(create_rgba_texture(*third, 1, 1, grey, "grey"));
    EXPECT_EQ(eglGetCurrentContext(), test_gpu().device()->context);
  }

  // While this thread has the second context current, another cannot use it.
  ASSERT_TRUE(second->make_current());
  std::thread([&] { EXPECT_FALSE(second->make_current()); }).join();
  second->release_current();
  std::thread([&] {
    auto pixels = read_rgba_pixels(*on_second);
    ASSERT_TRUE(pixels) << pixels.error().text();
    EXPECT_EQ((*pixels)[0], 9);
    second->release_current();
  }).join();
}

// An object whose last handle goes on a thread that cannot make its context
// current (another thread holds it) is deleted by the next call that can,
// on whichever thread that is, and nothing waits after it.
TEST(Gpu, AnObjectDroppedWhereItsContextIsBusyIsDeletedByTheNextCallThatCanMakeItCurrent) {
  auto gpu = gpu_init();
  ASSERT_TRUE(gpu) << gpu.error().text();
  const std::uint8_t grey[4] = {9, 9, 9, 255};
  auto made = create_rgba_texture(*gpu, 1, 1, grey, "grey");
  ASSERT_TRUE(made);
  const GLuint name = made->gl_name();
  std::optional<GpuImage> texture(std::move(*made));
  std::thread([&] {
    ASSERT_TRUE(gpu->make_current());
    std::thread([&] { texture.reset(); }).join();
    EXPECT_EQ(gpu->objects_handed_over(), 1u);
    EXPECT_TRUE(glIsTexture(name)) << "the texture lives on while its context is busy";
    gpu->release_current();
  }).join();
  EXPECT_TRUE(gpu->check_errors());
  EXPECT_EQ(gpu->objects_handed_over(), 0u);
  ASSERT_TRUE(gpu->make_current());
  EXPECT_FALSE(glIsTexture(name));
  gpu->release_current();
}

// A number of this process's status file ("Threads:", "VmRSS:" in kB).
long process_status(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(key)) return std::stol(line.substr(key.size()));
  ADD_FAILURE() << key << " not found";
  return 0;
}

// The export and preview jobs make their device on a worker thread that may
// end before the device is used or dropped elsewhere.
TEST(Gpu, DevicesOutliveTheThreadsThatMadeThemAndAreFreedOnAnyThread) {
  const auto cycle = [] {
    std::optional<Result<Gpu>> made;
    std::thread([&] { made = gpu_init(); }).join();
    ASSERT_TRUE(*made) << (*made).error().text();
    const Gpu gpu = std::move(**made);
    made.reset();
    auto compositor = compositor_new(gpu);
    ASSERT_TRUE(compositor) << compositor.error().text();
    FrameScene scene;
    scene.width = 4;
    scene.height = 2;
    scene.background = FrameBackground::Color{{1, 0, 0, 1}};
    ASSERT_TRUE(composite_frame(*compositor, scene));
    // Used here, then read back on yet another thread.
    std::thread([&] {
      auto pixels = read_back_frame(*compositor);
      ASSERT_TRUE(pixels) << pixels.error().text();
      EXPECT_EQ(std::vector<std::uint8_t>(pixels->begin(), pixels->begin() + 4),
                (std::vector<std::uint8_t>{255, 0, 0, 255}));
    }).join();
  };  // the compositor and the device go here, on this thread
  for (int i = 0; i < 3; ++i) cycle();
  const long threads = process_status("Threads:");
  const long resident_kb = process_status("VmRSS:");
  for (int i = 0; i < 12; ++i) cycle();
  EXPECT_EQ(process_status("Threads:"), threads);
  // A device left behind costs about 2.3 MB; the allocator's per-thread
  // arenas and a loaded machine add a few MB of noise to twelve cycles.
  EXPECT_LT(process_status("VmRSS:") - resident_kb, 12 * 1024);
}

TEST(Texture, SizesAndPixelLengthsAreChecked) {
  const Gpu& gpu = test_gpu();
  auto empty = create_rgba_texture(gpu, 0, 5, {}, "empty");
  ASSERT_TRUE(empty) << empty.error().text();
  EXPECT_EQ(empty->width(), 1u);
  EXPECT_EQ(empty->height(), 5u);
  EXPECT_EQ(read_rgba_pixels(*empty).value(), std::vector<std::uint8_t>(4 * 5, 0));

  const std::vector<std::uint8_t> short_pixels(4 * 2 * 2 - 1);
  auto refused = create_rgba_texture(gpu, 2, 2, short_pixels, "short");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "The pixels of a 2 × 2 picture must be 16 bytes, not 15.");

  auto frame = create_frame_texture(gpu, 3, 2, "frame");
  ASSERT_TRUE(frame);
  EXPECT_FALSE(write_rgba_pixels(*frame, std::vector<std::uint8_t>(4 * 2 * 3 + 4)));
  EXPECT_TRUE(write_rgba_pixels(*frame, std::vector<std::uint8_t>(4 * 3 * 2, 7)));

  auto huge = create_frame_texture(gpu, gpu.max_texture_size() + 1, 1, "huge");
  ASSERT_FALSE(huge);
  EXPECT_NE(huge.error().text().find("larger than the GPU allows"), std::string::npos);
  EXPECT_TRUE(gpu.check_errors());
}

}  // namespace
}  // namespace kr::render
