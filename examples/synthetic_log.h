// Building blocks of the synthetic survey logs: the random source, libm-free trigonometry, the
// buffered output file, the ddmm.mmmm coordinate text, the cart and the header lines.
//
// Every value that reaches a digit of a log is made from the raw engine output of
// std::mt19937_64 (whose sequence the standard fixes) with basic IEEE arithmetic and sqrt only,
// so neither the library's distributions nor its transcendental functions can change a byte.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace synthetic_log {

constexpr int kSensors = 12;
constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6371000.0;  // metres, for degrees <-> metres of the true track

enum class Variant { ThreeComponent, Gradiometer };

// Random numbers from the raw engine output only.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}

  // Uniform in [0, 1) with 53 random bits.
  double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

  // Uniform integer in [lo, hi].
  long long between(long long lo, long long hi) {
    const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<long long>(engine_() % span);
  }

  bool chance(double p) { return uniform() < p; }

  // Approximately standard normal: the sum of four 16-bit uniforms, centred and scaled to unit
  // variance. One engine call per value; ample for measurement noise.
  double gauss() {
    const std::uint64_t bits = engine_();
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
      sum += static_cast<double>((bits >> (16 * i)) & 0xFFFFu) + 0.5;
    }
    return (sum / 65536.0 - 2.0) * 1.7320508075688772;
  }

 private:
  std::mt19937_64 engine_;
};

// Cosine and sine by their series (x in radians, |x| up to a few units).
double seriesCos(double x);
double seriesSin(double x);

long long roundToInt(double v);

// Output through one large buffer; lines end with CR LF as the logger writes them.
class OutFile {
 public:
  explicit OutFile(const std::string& path);
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();

  void put(char c);
  void put(std::string_view s);
  void putInt(long long v);
  void endLine();
  // Writes what is buffered and closes; throws when anything could not be written.
  void close();

 private:
  static constexpr std::size_t kCapacity = std::size_t{1} << 22;

  void reserve(std::size_t n);  // makes room for at least n more bytes
  void flush();
  void write(const char* data, std::size_t n);

  std::string path_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::FILE* file_ = nullptr;
};

// Latitude or longitude, without sign, as ddmm.mmmm or dddmm.mmmm (4 decimals of a minute),
// written at p, which advances; degreeDigits is 2 for a latitude and 3 for a longitude.
void putDdmm(char*& p, double degrees, int degreeDigits, int minuteDecimals = 4);

// Mounting offsets of the twelve sensors, centimetres: x to the right of travel, y behind the
// GPS antenna.
struct Cart {
  int offsetXcm[kSensors];
  int offsetYcm[kSensors];
};

Cart cartOf(Variant variant);

// The values of the four header lines of one log.
struct LogHeaderText {
  Variant variant = Variant::ThreeComponent;
  int profile = 0;
  int direction = 0;  // 0 one direction, 1 reversive
  bool southWest = false;
  std::string title;  // line 1; made from the variant and profile when empty
};

void writeLogHeader(OutFile& out, const LogHeaderText& header, const Cart& cart);

}  // namespace synthetic_log
