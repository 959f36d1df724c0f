// A grey image that tests draw into and write as a PNG file for a person to look at: 8-bit grey,
// the picture data in stored (uncompressed) deflate blocks, so no library is needed.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace korval::testkit {

class GreyImage {
 public:
  // A white image of that size.
  GreyImage(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height, 255) {}

  int width() const { return width_; }
  int height() const { return height_; }
  int at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

  // Darkens one pixel to at most grey (0 black); outside the image nothing happens.
  void dot(int x, int y, int grey) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    auto& p = pixels_[std::size_t(y) * width_ + x];
    p = static_cast<std::uint8_t>(std::min<int>(p, grey));
  }

  // A line of the given pen width (pixels) from (x0, y0) to (x1, y1), y growing downwards.
  void line(double x0, double y0, double x1, double y1, int grey, int pen = 1) {
    int steps = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
    for (int i = 0; i <= steps; ++i) {
      double t = static_cast<double>(i) / steps;
      int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
      int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
      for (int dy = 0; dy < pen; ++dy)
        for (int dx = 0; dx < pen; ++dx) dot(x + dx - pen / 2, y + dy - pen / 2, grey);
    }
  }

  // Writes the image as a PNG file; false when it cannot be written.
  bool write_png(const std::string& path) const {
    std::vector<std::uint8_t> raw;  // each row behind its filter byte 0
    for (int y = 0; y < height_; ++y) {
      raw.push_back(0);
      raw.insert(raw.end(), pixels_.begin() + std::size_t(y) * width_, pixels_.begin() + std::size_t(y + 1) * width_);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
      std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
      bool last = at + n == raw.size();
      z.push_back(last ? 1 : 0);
      z.push_back(n & 0xFF);
      z.push_back(n >> 8);
      z.push_back(~n & 0xFF);
      z.push_back((~n >> 8) & 0xFF);
      z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
      at += n;
      if (last) break;
    }
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : raw) {
      a = (a + c) % 65521;
      b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, width_);
    put32(header, height_);
    header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit grey, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
  }

 private:
  static void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back((x >> s) & 0xFF);
  }

  static std::uint32_t crc(const std::vector<std::uint8_t>& data) {
    static const std::array<std::uint32_t, 256> table = [] {
      std::array<std::uint32_t, 256> t{};
      for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
      }
      return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
  }

  static void chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32(png, crc(body));
  }

  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace korval::testkit
