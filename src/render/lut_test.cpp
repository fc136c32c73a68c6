#include "render/lut.hpp"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "render/gpu_device.hpp"
#include "render/testing/test_gpu.hpp"

namespace kr::render {
namespace {

const char* const kIdentity2 =
    "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

std::string parse_error(std::string_view text) {
  auto lut = parse_cube_lut(text);
  return lut ? std::string("(parsed)") : lut.error().display();
}

TEST(ParseCubeLut, ReadsTheIdentityOfSizeTwo) {
  auto lut = parse_cube_lut(kIdentity2);
  ASSERT_TRUE(lut) << lut.error().display();
  Lut3d expected = new_identity_lut(2);
  expected.title.clear();
  EXPECT_EQ(*lut, expected);
}

TEST(ParseCubeLut, KeywordsTitlesDomainsAndIgnoredLines) {
  auto lut = parse_cube_lut(
      "# a comment\r\n"
      "  title \"Warm\"  \r\n"
      "LUT_1D_INPUT_RANGE 0 1\n"
      "lut_3d_size +2\n"
      "DOMAIN_MIN -0.5 0 0.25\n"
      "\u00a0DOMAIN_MAX 2 1e0 4\n"
      "0 0 0 trailing words\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n"
      "LUT_3D_SIZE 2\n"
      "1 1 1");
  ASSERT_TRUE(lut) << lut.error().display();
  EXPECT_EQ(lut->title, "Warm");
  EXPECT_EQ(lut->size, 2u);
  EXPECT_EQ(lut->domain_min, (std::array<float, 3>{-0.5f, 0, 0.25f}));
  EXPECT_EQ(lut->domain_max, (std::array<float, 3>{2, 1, 4}));
  EXPECT_EQ(lut->data, new_identity_lut(2).data);

  EXPECT_EQ(parse_cube_lut(std::string("TITLE\n") + kIdentity2)->title, "");
  EXPECT_EQ(parse_cube_lut(std::string("TITLE \"a\" \"b\"\nTITLE \"\"Cool\"\"\n") + kIdentity2)->title, "Cool");
}

TEST(ParseCubeLut, ErrorTexts) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "no LUT_3D_SIZE or LUT_1D_SIZE"},
      {"# only a comment\nTITLE x\n", "no LUT_3D_SIZE or LUT_1D_SIZE"},
      {"LUT_3D_SIZE", "LUT_3D_SIZE without a value"},
      {"LUT_1D_SIZE  ", "LUT_1D_SIZE without a value"},
      {"LUT_3D_SIZE -2", "invalid digit found in string"},
      {"LUT_3D_SIZE 2.0", "invalid digit found in string"},
      {"LUT_3D_SIZE 4294967296", "number too large to fit in target type"},
      {"LUT_3D_SIZE 1\n0 0 0", "unsupported LUT_3D_SIZE 1"},
      {"LUT_3D_SIZE 130", "unsupported LUT_3D_SIZE 130"},
      {"LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1",
       "expected 8 entries for LUT_3D_SIZE 2, found 7"},
      {"LUT_1D_SIZE 3\n0 0 0\n1 1 1", "expected 3 entries for LUT_1D_SIZE 3, found 2"},
      {"LUT_1D_SIZE 1\n0 0 0", "expected 1 entries for LUT_1D_SIZE 1, found 1"},
      {"DOMAIN_MIN 0 0", "DOMAIN_MIN needs three numbers"},
      {"DOMAIN_MAX 1 x 1", "DOMAIN_MAX needs three numbers"},
      {"  0.5 0.25  ", "bad LUT line: 0.5 0.25"},
      {"0 0 z", "bad LUT line: 0 0 z"},
      {"-x 0 0", "bad LUT line: -x 0 0: invalid float literal"},
      {"+-1 0 0", "bad LUT line: +-1 0 0: invalid float literal"},
  };
  for (const auto& test : cases) EXPECT_EQ(parse_error(test.text), test.error) << test.text;
}

TEST(ParseCubeLut, OneDimensionalTablesBecomeThirtyThreeCubed) {
  auto lut = parse_cube_lut("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
  ASSERT_TRUE(lut) << lut.error().display();
  EXPECT_EQ(lut->size, 33u);
  ASSERT_EQ(lut->data.size(), 107811u);
  const auto entry = [&](std::size_t r, std::size_t g, std::size_t b) {
    const std::size_t i = 3 * (r + 33 * g + 33 * 33 * b);
    return std::array<float, 3>{lut->data[i], lut->data[i + 1], lut->data[i + 2]};
  };
  EXPECT_EQ(entry(16, 0, 32), (std::array<float, 3>{0.5f, 0, 1}));
  EXPECT_EQ(entry(32, 32, 32), (std::array<float, 3>{1, 1, 1}));

  // Each channel follows its own axis through the 1D entries; a 3D size wins.
  auto curve = parse_cube_lut("LUT_1D_SIZE 3\n0 0.5 1\n0.5 0.5 0.5\n1 0.5 0\n");
  ASSERT_TRUE(curve);
  const std::size_t i = 3 * (8 + 33 * 24 + 33 * 33 * 32);  // r at 1/4, g at 3/4, b at the end
  EXPECT_FLOAT_EQ(curve->data[i], 0.25f);
  EXPECT_FLOAT_EQ(curve->data[i + 1], 0.5f);
  EXPECT_FLOAT_EQ(curve->data[i + 2], 0.0f);
  auto both = parse_cube_lut(std::string("LUT_1D_SIZE 2\n") + kIdentity2);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->size, 2u);
}

TEST(NewIdentityLut, SizesAndEntries) {
  EXPECT_EQ(new_identity_lut(0), new_identity_lut(2));
  EXPECT_EQ(new_identity_lut(1).size, 2u);
  const Lut3d three = new_identity_lut(3);
  EXPECT_EQ(three.title, "Identity");
  ASSERT_EQ(three.data.size(), 81u);
  EXPECT_EQ(std::vector<float>(three.data.begin() + 39, three.data.begin() + 42),
            (std::vector<float>{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(std::vector<float>(three.data.begin() + 3, three.data.begin() + 6), (std::vector<float>{0.5f, 0, 0}));
}

TEST(LoadLutFile, ErrorsNameTheStepAndThePath) {
  const kr::test::TempFolder temp;
  const std::filesystem::path& folder = temp.path();
  const auto write = [&](const char* name, std::string_view text) {
    std::ofstream(folder / name, std::ios::binary) << text;
    return folder / name;
  };
  EXPECT_TRUE(load_lut_file(write("ok.cube", kIdentity2)));
  // A file saved with a byte-order mark reads like one without.
  auto marked = load_lut_file(write("bom.cube", std::string("\xEF\xBB\xBFTITLE \"Warm\"\n") + kIdentity2));
  ASSERT_TRUE(marked) << marked.error().display();
  EXPECT_EQ(marked->title, "Warm");
  EXPECT_EQ(marked->data, new_identity_lut(2).data);
  EXPECT_TRUE(parse_cube_lut(std::string("\xEF\xBB\xBF") + kIdentity2));
  // Only at the very start.
  EXPECT_EQ(parse_error(std::string(kIdentity2) + "\xEF\xBB\xBF" "1 1 1\n"),
            "bad LUT line: \xEF\xBB\xBF" "1 1 1: invalid float literal");
  EXPECT_EQ(load_lut_file(write("short.cube", "LUT_3D_SIZE 2\n")).error().display(),
            "parsing " + (folder / "short.cube").string() + ": expected 8 entries for LUT_3D_SIZE 2, found 0");
  EXPECT_EQ(load_lut_file(write("bad.cube", "x\n1 y 1")).error().display(),
            "parsing " + (folder / "bad.cube").string() + ": bad LUT line: 1 y 1");
  EXPECT_EQ(load_lut_file(write("latin1.cube", "TITLE caf\xe9\n")).error().display(),
            "reading " + (folder / "latin1.cube").string() + ": stream did not contain valid UTF-8");
  EXPECT_EQ(load_lut_file(folder / "missing.cube").error().display(),
            "reading " + (folder / "missing.cube").string() + ": No such file or directory");
  // A named pipe is refused at once instead of waiting for a writer.
  const auto pipe = folder / "pipe.cube";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_EQ(load_lut_file(pipe).error().display(), "reading " + pipe.string() + ": a named pipe, not a regular file");
}

TEST(FloatToHalf, RoundsToNearestEvenAtTheBoundaries) {
  const struct {
    float value;
    std::uint16_t bits;
  } cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {0.5f, 0x3800},
      {-2.0f, 0xC000},
      {std::ldexp(1.0f, -14), 0x0400},  // smallest normal
      {std::ldexp(1.0f, -24), 0x0001},  // smallest subnormal
      {std::ldexp(1.0f, -25), 0x0000},  // halfway to it: ties to even
      {std::ldexp(3.0f, -25), 0x0002},  // 1.5 steps: ties to even
      {std::ldexp(1.0f, -14) - std::ldexp(1.0f, -25), 0x0400},
      {1.0f + std::ldexp(1.0f, -11), 0x3C00},  // tie below an odd neighbour
      {1.0f + std::ldexp(3.0f, -11), 0x3C02},
      {1.0f + std::ldexp(1.0f, -11) + std::ldexp(1.0f, -20), 0x3C01},
      {65504.0f, 0x7BFF},  // largest half
      {65519.0f, 0x7BFF},
      {65520.0f, 0x7C00},  // rounds up into infinity
      {1e9f, 0x7C00},
      {-INFINITY, 0xFC00},
      {NAN, 0x7E00},
  };
  for (const auto& test : cases) EXPECT_EQ(float_to_half(test.value), test.bits) << test.value;
}

std::vector<std::uint16_t> texels_of(const LutTexture& lut) {
  const std::size_t n = lut.size();
  std::vector<std::uint16_t> texels(4 * n * n * n);
  testing::HoldCurrent current(lut.gpu());
  glGetTextureImage(lut.gl_name(), 0, GL_RGBA, GL_HALF_FLOAT, static_cast<GLsizei>(texels.size() * 2),
                    texels.data());
  return texels;
}

TEST(UploadLutTexture, StoresClampedHalfFloatsWithOpaqueAlpha) {
  const Gpu& gpu = testing::test_gpu();
  Lut3d lut = new_identity_lut(2);
  lut.data[0] = -0.5f;
  lut.data[1] = 7.0f;
  lut.data[2] = 0.25f;
  auto texture = upload_lut_texture(gpu, lut, "clamped");
  ASSERT_TRUE(texture) << texture.error().text();
  EXPECT_EQ((*texture)->size(), 2u);
  const auto texels = texels_of(**texture);
  EXPECT_EQ(std::vector<std::uint16_t>(texels.begin(), texels.begin() + 8),
            (std::vector<std::uint16_t>{0x0000, 0x3C00, 0x3400, 0x3C00, 0x3C00, 0x0000, 0x0000, 0x3C00}));

  lut.data.pop_back();
  auto refused = upload_lut_texture(gpu, lut, "short");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "The look-up table of size 2 must hold 24 values, not 23.");
}

TEST(UploadLutTexture, ThirtyThreeCubedIsAHalfFloatTexture) {
  const Gpu& gpu = testing::test_gpu();
  std::string text = "TITLE \"Big\"\nDOMAIN_MAX 2 2 2\nLUT_3D_SIZE 33\n";
  const Lut3d identity = new_identity_lut(33);
  for (std::size_t i = 0; i < identity.data.size(); i += 3)
    text += std::to_string(identity.data[i]) + " " + std::to_string(identity.data[i + 1]) + " " +
            std::to_string(identity.data[i + 2]) + "\n";
  auto lut = parse_cube_lut(text);
  ASSERT_TRUE(lut) << lut.error().display();
  auto texture = upload_lut_texture(gpu, *lut, "big.cube");
  ASSERT_TRUE(texture) << texture.error().text();
  EXPECT_EQ((*texture)->title(), "Big");
  EXPECT_EQ((*texture)->domain_max(), (std::array<float, 3>{2, 2, 2}));
  GLint format = 0, depth = 0;
  {
    testing::HoldCurrent current(gpu);
    glGetTextureLevelParameteriv((*texture)->gl_name(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTextureLevelParameteriv((*texture)->gl_name(), 0, GL_TEXTURE_DEPTH, &depth);
  }
  EXPECT_EQ(format, GL_RGBA16F);
  EXPECT_EQ(depth, 33);
  const auto texels = texels_of(**texture);
  const std::size_t last = 4 * (33 * 33 * 33 - 1);
  EXPECT_EQ(texels[last], 0x3C00);
  EXPECT_EQ(texels[4 * 16], float_to_half(0.5f));
  EXPECT_TRUE(gpu.check_errors());
}

}  // namespace
}  // namespace kr::render
