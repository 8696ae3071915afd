/*
 * Builds log text byte by byte: numbers are rounded to integers before their digits are written,
 * and pieces of text collect in one large buffer. writeLogHeader sends its four lines through put
 * and putInt, which call reserve first, so the buffer is flushed to the C stream whenever the next
 * piece would not fit. Writing has to end with close, since the destructor closes the stream
 * without flushing that buffer.
 */
#include "synthetic_log.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace synthetic_log {

double seriesCos(double x) {
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n < 30; ++n) {
    // Each term comes from the one before, so no power or factorial is computed: for x = 1 the
    // first pass gives -1/2, the second 1/24.
    term = -term * x * x / static_cast<double>((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}

double seriesSin(double x) {
  double term = x;
  double sum = x;
  for (int n = 1; n < 30; ++n) {
    term = -term * x * x / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// Halves go up, not away from zero: 2.5 gives 3, -2.5 gives -2.
long long roundToInt(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

// ---------------------------------------------------------------------------------------------

OutFile::OutFile(const std::string& path) : path_(path), buffer_(kCapacity) {
  // Binary mode keeps the CR LF of endLine as written; a text stream on Windows would add a second
  // CR.
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  }
}

OutFile::~OutFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void OutFile::put(char c) {
  reserve(1);
  buffer_[used_++] = c;
}

void OutFile::put(std::string_view s) {
  reserve(s.size());
  // A piece larger than the buffer has already made reserve flush, so writing it directly keeps
  // the bytes in order.
  if (s.size() > kCapacity) {
    write(s.data(), s.size());
    return;
  }
  std::memcpy(buffer_.data() + used_, s.data(), s.size());
  used_ += s.size();
}

void OutFile::putInt(long long v) {
  // The longest long long takes 20 characters with its sign, so to_chars cannot run out of room.
  reserve(24);
  const auto res = std::to_chars(buffer_.data() + used_, buffer_.data() + kCapacity, v);
  used_ = static_cast<std::size_t>(res.ptr - buffer_.data());
}

void OutFile::endLine() {
  put('\r');
  put('\n');
}

void OutFile::close() {
  flush();
  // The error flag must be read before fclose ends the stream; fclose can fail too, when the C
  // library writes out its own buffer.
  const bool failed = std::ferror(file_) != 0;
  const int rc = std::fclose(file_);
  // Cleared before the throw, so the destructor does not close the stream again.
  file_ = nullptr;
  if (failed || rc != 0) throw std::runtime_error("cannot write " + path_);
}

void OutFile::reserve(std::size_t n) {
  if (kCapacity - used_ < n) flush();
}

void OutFile::flush() {
  write(buffer_.data(), used_);
  used_ = 0;
}

void OutFile::write(const char* data, std::size_t n) {
  if (n != 0 && std::fwrite(data, 1, n, file_) != n) {
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
  }
}

// ---------------------------------------------------------------------------------------------

namespace {

// Writes `v`, 0 <= v, as exactly `width` digits with leading zeros and advances p.
void putPadded(char*& p, long long v, int width) {
  // Fills from the right; digits beyond the width are dropped, so 123 in width 2 becomes 23.
  for (int w = width - 1; w >= 0; --w) {
    p[w] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  p += width;
}

}  // namespace

void putDdmm(char*& p, double degrees, int degreeDigits, int minuteDecimals) {
  long long perMinute = 1;
  for (int d = 0; d < minuteDecimals; ++d) perMinute *= 10;
  const long long perDegree = 60 * perMinute;
  // Rounding once, before the split, lets a carry reach the degrees: 10.9999999 with 4 decimals
  // becomes 6600000 units and prints 1100.0000, never 1060.0000.
  const long long units = roundToInt(std::fabs(degrees) * static_cast<double>(perDegree));
  putPadded(p, units / perDegree, degreeDigits);
  putPadded(p, units % perDegree / perMinute, 2);
  *p++ = '.';
  putPadded(p, units % perMinute, minuteDecimals);
}

// ---------------------------------------------------------------------------------------------

Cart cartOf(Variant variant) {
  Cart cart{};
  for (int k = 0; k < kSensors; ++k) {
    cart.offsetXcm[k] = 30 * (k + 1);  // sensor 11 at 360 cm: the profile spacing
    if (variant == Variant::ThreeComponent) {
      cart.offsetYcm[k] = (k % 2 == 0) ? 120 : 80;  // two staggered rows
    } else {
      cart.offsetYcm[k] = 150;
    }
  }
  return cart;
}

void writeLogHeader(OutFile& out, const LogHeaderText& header, const Cart& cart) {
  const bool three = header.variant == Variant::ThreeComponent;
  if (!header.title.empty()) {
    out.put(header.title);
  } else {
    out.put(three ? "Magnetometer cart, 12 sensors, three-component. Profile "
                  : "Magnetometer cart, 12 sensors, gradiometer. Profile ");
    out.putInt(header.profile);
  }
  out.endLine();

  out.putInt(header.profile);
  out.put(";2.5;");
  out.putInt(header.direction);
  for (int k = 0; k < kSensors; ++k) {
    out.put(';');
    out.putInt(cart.offsetXcm[k]);
    out.put(';');
    out.putInt(cart.offsetYcm[k]);
  }
  out.endLine();

  out.put(header.southWest ? "Latitude,S;Longitude,W;Encoder" : "Latitude,N;Longitude,E;Encoder");
  for (int k = 0; k < kSensors; ++k) {
    if (three) {
      for (const char* q : {";Hx", ";Hy", ";Hz"}) {
        out.put(q);
        out.putInt(k + 1);
        out.put(",nT");
      }
    } else {
      out.put(";H");
      out.putInt(k + 1);
      out.put(",nT;grad(H)");
      out.putInt(k + 1);
      out.put(",nT/m");
    }
  }
  out.endLine();

  out.put("ddmm.mmmm;dddmm.mmmm;count");
  // Must match the caption line column for column: 3 + 12 * 3 = 39 for three components, 3 + 12 *
  // 2 = 27 for the gradiometer.
  for (int k = 0; k < kSensors; ++k) out.put(three ? ";nT;nT;nT" : ";nT;nT/m");
  out.endLine();
}

}  // namespace synthetic_log
