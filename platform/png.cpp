#include "platform/png.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace korval::platform {

namespace {

// The CRC-32 of PNG chunks (polynomial 0xEDB88320), eight bytes at a step: table k holds the CRC
// of a byte followed by k zero bytes.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CrcTables crc_tables() {
  CrcTables t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}
constexpr CrcTables kCrc = crc_tables();

// The running CRC crc carried over n bytes.
std::uint32_t crc_over(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t low = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                     std::uint32_t{p[3]} << 24);
    crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24] ^
          kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Output through a buffer of 64 KiB that keeps the running CRC of the chunk being written.
class PngOut {
 public:
  explicit PngOut(std::FILE* file) : file_(file) { buffer_.reserve(kBuffer); }
  void bytes(const std::uint8_t* p, std::size_t n) {
    crc_ = crc_over(crc_, p, n);
    while (n > 0) {
      const std::size_t k = std::min(n, kBuffer - buffer_.size());
      buffer_.insert(buffer_.end(), p, p + k);
      p += k;
      n -= k;
      if (buffer_.size() == kBuffer) flush();
    }
  }
  void byte(std::uint8_t b) { bytes(&b, 1); }
  void word(std::uint32_t w) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                               static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)};
    bytes(b, 4);
  }
  // A chunk's length and type; its CRC counts from the type on.
  void begin_chunk(std::uint32_t length, const char* type) {
    word(length);
    crc_ = 0xFFFFFFFFu;
    bytes(reinterpret_cast<const std::uint8_t*>(type), 4);
  }
  void end_chunk() { word(crc_ ^ 0xFFFFFFFFu); }
  // Writes what the buffer holds; false once a write fell short.
  bool flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
    buffer_.clear();
    return !failed_;
  }

 private:
  static constexpr std::size_t kBuffer = 65536;
  std::FILE* file_;
  std::vector<std::uint8_t> buffer_;
  std::uint32_t crc_ = 0xFFFFFFFFu;
  bool failed_ = false;
};

// The most bytes of one stored deflate block.
constexpr std::size_t kStoredBlock = 65535;

}  // namespace

bool write_png(const std::string& path, const Raster& raster, int width, int height, const Palette& palette) {
  width = std::clamp(width, 0, raster.width());
  height = std::clamp(height, 0, raster.height());
  if (width == 0 || height == 0) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  PngOut out(file);
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.bytes(kSignature, 8);
  out.begin_chunk(13, "IHDR");
  out.word(static_cast<std::uint32_t>(width));
  out.word(static_cast<std::uint32_t>(height));
  const std::uint8_t header[5] = {8, 3, 0, 0, 0};  // 8 bits, palette, deflate, filter 0, no interlace
  out.bytes(header, 5);
  out.end_chunk();
  out.begin_chunk(3 * 256, "PLTE");
  for (const Rgb& c : palette) {
    const std::uint8_t rgb[3] = {c.red, c.green, c.blue};
    out.bytes(rgb, 3);
  }
  out.end_chunk();

  // The zlib stream: its header, the rows (each behind its filter byte) in stored blocks, Adler-32.
  const std::size_t raw = static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) + 1);
  const std::size_t blocks = (raw + kStoredBlock - 1) / kStoredBlock;
  out.begin_chunk(static_cast<std::uint32_t>(2 + raw + 5 * blocks + 4), "IDAT");
  out.byte(0x78);
  out.byte(0x01);
  std::uint32_t a = 1, b = 0;
  std::size_t left_in_block = 0, written = 0;
  auto open_block = [&] {
    const std::size_t n = std::min(kStoredBlock, raw - written);
    const std::uint8_t head[5] = {static_cast<std::uint8_t>(written + n == raw ? 1 : 0),
                                  static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8),
                                  static_cast<std::uint8_t>(~n & 0xFF), static_cast<std::uint8_t>((~n >> 8) & 0xFF)};
    out.bytes(head, 5);
    left_in_block = n;
  };
  // Stream data, cut into the blocks; the Adler-32 sums run over it in pieces small enough that the
  // second sum cannot overflow before its modulo.
  auto data = [&](const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      if (left_in_block == 0) open_block();
      const std::size_t k = std::min({n, left_in_block, static_cast<std::size_t>(5552)});
      out.bytes(p, k);
      for (std::size_t i = 0; i < k; ++i) {
        a += p[i];
        b += a;
      }
      a %= 65521;
      b %= 65521;
      p += k;
      n -= k;
      left_in_block -= k;
      written += k;
    }
  };
  for (int y = 0; y < height; ++y) {
    const std::uint8_t filter = 0;
    data(&filter, 1);
    data(raster.row(y), static_cast<std::size_t>(width));
  }
  out.word(b << 16 | a);
  out.end_chunk();
  out.begin_chunk(0, "IEND");
  out.end_chunk();
  const bool whole = out.flush();
  return std::fclose(file) == 0 && whole;
}

}  // namespace korval::platform
