// Checks the committed band-limited step table and that the generator still produces it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

static const float table[] = {
#include "engine/data/bandlimitedstep.inc"
};
static_assert(std::size(table) == 2112, "33 samples x 64 phases");

// The same targets stand in the generator's own list, so a changed value has to be edited in both
// places. Entry k is compared with table[64 * k], which puts the closing 1.0 at entry 2048.
constexpr double kWholeSample[33] = {
    0.000024, 0.066657, 0.554626, 1.169903, 1.005473, 0.929312, 1.080103, 0.937066, 1.039374,
    0.984581, 0.998024, 1.014382, 0.980753, 1.02065,  0.982702, 1.013646, 0.991836, 1.004632,
    0.998694, 0.998996, 1.001959, 0.997897, 1.001845, 0.99856,  1.001029, 0.99932,  1.000417,
    0.999761, 1.000137, 0.999902, 1.000108, 0.99989,  1.0};

std::string SixDecimals(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  return buffer;
}

TEST(BandLimitedStep, WholeSampleValues) {
  for (int k = 0; k < 33; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(table[64 * k], kWholeSample[k], 5e-7);
    EXPECT_EQ(SixDecimals(table[64 * k]), SixDecimals(kWholeSample[k]));
  }
}

TEST(BandLimitedStep, RisesMonotonicallyToSinglePeak) {
  EXPECT_NEAR(table[0], 0.000024, 5e-7);
  for (int j = 1; j <= 208; ++j) EXPECT_GE(table[j], table[j - 1]) << "entry " << j;
  EXPECT_NEAR(table[208], 1.200889, 5e-7);
  for (int j = 0; j < 2112; ++j) {
    if (j != 208) {
      EXPECT_LT(table[j], table[208]) << "entry " << j;
    }
  }
}

TEST(BandLimitedStep, RingingSettlesToExactlyOne) {
  for (int j = 1792; j < 2048; ++j) EXPECT_LE(std::fabs(table[j] - 1.0), 0.00021) << "entry " << j;
  for (int j = 2048; j < 2112; ++j) EXPECT_EQ(table[j], 1.0f) << "entry " << j;
}

// Step insertion into a 64-sample ring as the oscillators do it.
void InsertStep(float (&ring)[64], int w, double x, float amplitude) {
  const int whole = int(std::floor(x));
  const float frac = float(x - whole);
  // On entry w is the slot just after the newest corrected sample, so the 31 corrected slots end
  // at w - 1. The mask also wraps negative results: w = 10 gives -21, which becomes slot 43.
  w = (w - 31) & 63;
  for (int k = 0; k < 31; ++k) {
    // Each output sample is one whole sample, 64 entries, further along the step. With x below 64
    // the last read is entry 63 + 1920 + 1 = 1984, still inside the table.
    const int j = whole + 64 * k;
    ring[w] += amplitude * (table[j] + frac * (table[j + 1] - table[j]));
    w = (w + 1) & 63;
  }
}

TEST(BandLimitedStep, StepAtZeroOffsetFillsTheLast31Samples) {
  float ring[64] = {};
  const int w = 10;  // the correction wraps round the start of the ring
  InsertStep(ring, w, 0.0, 1.0f);
  const double expected[] = {0.0, 0.067, 0.555, 1.170, 1.005};
  // The expected values are rounded to three decimals, hence the wide tolerance: 0.554626 differs
  // from 0.555 by 0.000374.
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(ring[(w - 31 + k) & 63], expected[k], 0.0006) << k;
  EXPECT_NEAR(ring[(w - 1) & 63], 1.0, 0.00021);  // newest sample
  // An offset of 0 makes the interpolation fraction zero, so the slots must hold the table entries
  // themselves.
  for (int k = 0; k < 31; ++k) EXPECT_FLOAT_EQ(ring[(w - 31 + k) & 63], table[64 * k]) << k;
  for (int k = 31; k < 64; ++k) EXPECT_EQ(ring[(w + k - 31) & 63], 0.0f) << "untouched slot " << k;
}

TEST(BandLimitedStep, GeneratorReproducesCommittedFile) {
  std::FILE* pipe = popen("\"" BLEPGEN_EXE "\"", "r");
  ASSERT_NE(pipe, nullptr);
  std::string generated;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) generated.append(buffer, n);
  // The generator exits with 1 when its own checks fail, so a rejected table is reported here
  // rather than as a text difference.
  ASSERT_EQ(pclose(pipe), 0) << "generator failed";

  std::ifstream file(BLEP_TABLE_FILE, std::ios::binary);
  ASSERT_TRUE(file) << BLEP_TABLE_FILE;
  std::ostringstream committed;
  committed << file.rdbuf();
  // The comparison is byte for byte, so a changed header line, line break or number format fails
  // as well as a changed value.
  EXPECT_EQ(generated, committed.str()) << "regenerate engine/data/bandlimitedstep.inc";
}

}  // namespace
