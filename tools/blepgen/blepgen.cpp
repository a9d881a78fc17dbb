// Writes the oscillators' band-limited step table (33 samples x 64 phases) as a C++
// initializer list to stdout:
//
//   build/tools/blepgen/blepgen > engine/data/bandlimitedstep.inc
//
// Method:
//  1. A Kaiser-windowed sinc (cut-off 0.45 of the sample rate, 15 zero crossings per
//     side, beta 4.5) is designed at 64x oversampling and turned into its minimum-phase
//     equivalent through the real cepstrum; its running sum, normalised to 1, is the
//     base step.
//  2. A smooth correction (cubic splines of the residual) pins the base step to the
//     values it must take at whole samples and at the overshoot peak, with zero slope
//     at the peak and at the end of the ringing. From entry 2048 on the table is 1.0.
//  3. Every required property is checked on the final float values; the program fails
//     (exit code 1, reason on stderr) instead of writing a table that misses one.
//
// The output is fully deterministic: plain double arithmetic and a locale-independent
// shortest round-trip float format.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kPhases = 64;
constexpr int kSamples = 33;
constexpr int kSize = kPhases * kSamples;  // 2112
constexpr int kPeakIndex = 208;
constexpr double kPeakValue = 1.200889;
constexpr int kRippleFrom = 1792;
constexpr double kRippleLimit = 0.00021;
constexpr int kFlatFrom = 2048;

// Values at whole samples (entries 64k).
constexpr double kWholeSample[kSamples] = {
    0.000024, 0.066657, 0.554626, 1.169903, 1.005473, 0.929312, 1.080103, 0.937066, 1.039374,
    0.984581, 0.998024, 1.014382, 0.980753, 1.02065,  0.982702, 1.013646, 0.991836, 1.004632,
    0.998694, 0.998996, 1.001959, 0.997897, 1.001845, 0.99856,  1.001029, 0.99932,  1.000417,
    0.999761, 1.000137, 0.999902, 1.000108, 0.99989,  1.0};

// Base design.
constexpr double kCutoff = 0.45;     // cycles per sample
constexpr int kZeroCrossings = 15;   // per side, in samples
constexpr double kKaiserBeta = 4.5;
constexpr int kFftSize = 1 << 16;
constexpr int kBaseOffset = 2;       // first oversampled entry of the base step used

using Complex = std::complex<double>;

void Fft(std::vector<Complex>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = 2.0 * std::numbers::pi / double(len) * (inverse ? 1.0 : -1.0);
    for (size_t i = 0; i < n; i += len) {
      for (size_t k = 0; k < len / 2; ++k) {
        const Complex w = std::polar(1.0, angle * double(k));
        const Complex u = a[i + k];
        const Complex v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  if (inverse) {
    for (auto& x : a) x /= double(n);
  }
}

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 200; ++k) {
    const double q = x / (2.0 * k);
    term *= q * q;
    sum += term;
    if (term < 1e-17 * sum) break;
  }
  return sum;
}

// Running sum of the minimum-phase version of the windowed sinc, normalised to end at 1.
std::vector<double> MinimumPhaseStep() {
  const int half = kZeroCrossings * kPhases;
  std::vector<Complex> a(kFftSize, 0.0);
  const double i0Beta = BesselI0(kKaiserBeta);
  for (int i = -half; i <= half; ++i) {
    const double t = double(i) / kPhases;
    const double arg = 2.0 * std::numbers::pi * kCutoff * t;
    const double sinc = i == 0 ? 1.0 : std::sin(arg) / arg;
    const double r = double(i) / half;
    const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
    a[size_t(i + half)] = sinc * window;
  }

  // Real cepstrum of the magnitude response, folded onto positive quefrencies.
  Fft(a, false);
  double peak = 0.0;
  for (const auto& x : a) peak = std::max(peak, std::abs(x));
  const double floorMagnitude = peak * 1e-10;
  for (auto& x : a) x = std::log(std::max(std::abs(x), floorMagnitude));
  Fft(a, true);
  for (size_t i = 1; i < a.size() / 2; ++i) {
    a[i] *= 2.0;
    a[a.size() - i] = 0.0;
  }
  Fft(a, false);
  for (auto& x : a) x = std::exp(x);
  Fft(a, true);

  std::vector<double> step(a.size());
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    sum += a[i].real();
    step[i] = sum;
  }
  for (auto& v : step) v /= sum;
  return step;
}

// Cubic spline through (x[i], y[i]); each end is natural unless a slope is given.
class CubicSpline {
 public:
  CubicSpline(std::vector<double> x, std::vector<double> y, const double* slopeLeft,
              const double* slopeRight)
      : x_(std::move(x)), y_(std::move(y)), m_(x_.size(), 0.0) {
    const size_t n = x_.size();
    std::vector<double> sub(n, 0.0), diag(n, 0.0), sup(n, 0.0), rhs(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) {
      const double h0 = x_[i] - x_[i - 1];
      const double h1 = x_[i + 1] - x_[i];
      sub[i] = h0;
      diag[i] = 2.0 * (h0 + h1);
      sup[i] = h1;
      rhs[i] = 6.0 * ((y_[i + 1] - y_[i]) / h1 - (y_[i] - y_[i - 1]) / h0);
    }
    const double hFirst = x_[1] - x_[0];
    if (slopeLeft) {
      diag[0] = 2.0 * hFirst;
      sup[0] = hFirst;
      rhs[0] = 6.0 * ((y_[1] - y_[0]) / hFirst - *slopeLeft);
    } else {
      diag[0] = 1.0;
    }
    const double hLast = x_[n - 1] - x_[n - 2];
    if (slopeRight) {
      sub[n - 1] = hLast;
      diag[n - 1] = 2.0 * hLast;
      rhs[n - 1] = 6.0 * (*slopeRight - (y_[n - 1] - y_[n - 2]) / hLast);
    } else {
      diag[n - 1] = 1.0;
    }
    // Thomas algorithm.
    for (size_t i = 1; i < n; ++i) {
      const double f = sub[i] / diag[i - 1];
      diag[i] -= f * sup[i - 1];
      rhs[i] -= f * rhs[i - 1];
    }
    m_[n - 1] = rhs[n - 1] / diag[n - 1];
    for (size_t i = n - 1; i-- > 0;) m_[i] = (rhs[i] - sup[i] * m_[i + 1]) / diag[i];
  }

  double operator()(double t) const {
    size_t i = 0;
    while (i + 2 < x_.size() && t > x_[i + 1]) ++i;
    const double h = x_[i + 1] - x_[i];
    const double a = x_[i + 1] - t;
    const double b = t - x_[i];
    return m_[i] * a * a * a / (6.0 * h) + m_[i + 1] * b * b * b / (6.0 * h) +
           (y_[i] / h - m_[i] * h / 6.0) * a + (y_[i + 1] / h - m_[i + 1] * h / 6.0) * b;
  }

 private:
  std::vector<double> x_, y_, m_;
};

std::vector<double> DesignTable() {
  const std::vector<double> step = MinimumPhaseStep();
  std::vector<double> base(kSize + 1);
  for (int j = 0; j <= kSize; ++j) base[size_t(j)] = step[size_t(j + kBaseOffset)];

  // Fade what is left of the ringing out over the last two samples before the flat end.
  constexpr int kFadeFrom = kFlatFrom - 2 * kPhases;
  for (int j = kFadeFrom; j <= kSize; ++j) {
    const double u = std::min(1.0, double(j - kFadeFrom) / double(kFlatFrom - kFadeFrom));
    const double gain = 0.5 * (1.0 + std::cos(std::numbers::pi * u));
    base[size_t(j)] = 1.0 + (base[size_t(j)] - 1.0) * gain;
  }

  // Residual knots: the whole samples on both sides of the peak, the peak itself.
  std::vector<double> xRise, yRise, xRing, yRing;
  for (int k = 0; k < kSamples; ++k) {
    const int j = k * kPhases;
    const double r = kWholeSample[k] - base[size_t(j)];
    if (j < kPeakIndex) {
      xRise.push_back(j);
      yRise.push_back(r);
    } else {
      xRing.push_back(j);
      yRing.push_back(r);
    }
  }
  const double peakResidual = kPeakValue - base[kPeakIndex];
  xRise.push_back(kPeakIndex);
  yRise.push_back(peakResidual);
  xRing.insert(xRing.begin(), kPeakIndex);
  yRing.insert(yRing.begin(), peakResidual);

  // Slope of the residual that gives the table zero slope at the peak and at the end.
  const double peakSlope = -(base[kPeakIndex + 1] - base[kPeakIndex - 1]) / 2.0;
  const double endSlope = 0.0;
  const CubicSpline rise(xRise, yRise, nullptr, &peakSlope);
  const CubicSpline ring(xRing, yRing, &peakSlope, &endSlope);

  std::vector<double> table(kSize, 1.0);
  for (int j = 0; j < kFlatFrom; ++j) {
    const double r = j <= kPeakIndex ? rise(j) : ring(j);
    table[size_t(j)] = base[size_t(j)] + r;
  }
  table[kPeakIndex] = kPeakValue;
  for (int k = 0; k < kSamples; ++k) table[size_t(k * kPhases)] = kWholeSample[k];
  return table;
}

std::string SixDecimals(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  return buffer;
}

bool Verify(const std::vector<float>& t) {
  bool ok = true;
  auto fail = [&ok](const char* what, int index, double value) {
    std::fprintf(stderr, "blepgen: %s at entry %d (%.9g)\n", what, index, value);
    ok = false;
  };
  for (int k = 0; k < kSamples; ++k) {
    const int j = k * kPhases;
    if (std::fabs(double(t[size_t(j)]) - kWholeSample[k]) > 5e-7 ||
        SixDecimals(t[size_t(j)]) != SixDecimals(kWholeSample[k]))
      fail("whole-sample value off", j, t[size_t(j)]);
  }
  if (std::fabs(double(t[kPeakIndex]) - kPeakValue) > 5e-7) fail("peak value off", kPeakIndex, t[kPeakIndex]);
  for (int j = 0; j < kSize; ++j)
    if (j != kPeakIndex && !(t[size_t(j)] < t[kPeakIndex])) fail("not below the peak", j, t[size_t(j)]);
  for (int j = 1; j <= kPeakIndex; ++j)
    if (t[size_t(j)] < t[size_t(j - 1)]) fail("not monotonic", j, t[size_t(j)]);
  for (int j = kRippleFrom; j < kFlatFrom; ++j)
    if (std::fabs(double(t[size_t(j)]) - 1.0) > kRippleLimit) fail("ripple too large", j, t[size_t(j)]);
  for (int j = kFlatFrom; j < kSize; ++j)
    if (t[size_t(j)] != 1.0f) fail("not exactly 1", j, t[size_t(j)]);
  return ok;
}

std::string FloatLiteral(float v) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string s(buffer, result.ptr);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s + "f";
}

}  // namespace

int main() {
  const std::vector<double> design = DesignTable();
  std::vector<float> table(design.size());
  std::transform(design.begin(), design.end(), table.begin(), [](double v) { return float(v); });
  if (!Verify(table)) return 1;

  std::string out =
      "// Band-limited step, 33 samples x 64 phases; regenerate with: "
      "build/tools/blepgen/blepgen > engine/data/bandlimitedstep.inc\n";
  constexpr int kPerLine = 8;
  for (int j = 0; j < kSize; ++j) {
    out += FloatLiteral(table[size_t(j)]);
    if (j + 1 < kSize) out += (j + 1) % kPerLine == 0 ? ",\n" : ", ";
  }
  out += "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::ferror(stdout) ? 1 : 0;
}
