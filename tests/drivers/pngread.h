// A PNG reader for the tests that look at what outside renderers drew: 8-bit
// grey, grey with alpha, RGB, RGBA and palette images (bit depth 8, or 1, 2
// and 4 for palette and grey), not interlaced, decoded into RGB with alpha
// laid over white. Inflate (stored, fixed and dynamic Huffman blocks) and the
// five row filters are written from the PNG and deflate formats.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/drivers/validators.h"

namespace korval::testkit {

namespace png_detail {

// Reads bits of a deflate stream, least significant first.
struct BitReader {
  // A reference, so the reader owns nothing and the byte vector must outlive it.
  const std::vector<std::uint8_t>& data;
  std::size_t at = 0;
  int bit = 0;
  bool failed = false;
  // The first bit read becomes bit 0 of the result. Asking for 0 bits returns 0 and consumes
  // nothing, which the symbols without extra bits rely on. Running past the end sets failed and
  // yields 0, so a caller has to look at failed to tell that from real zeros.
  int get(int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
      if (at >= data.size()) {
        failed = true;
        return 0;
      }
      v |= ((data[at] >> bit) & 1) << i;
      if (++bit == 8) bit = 0, ++at;
    }
    return v;
  }
};

// A canonical Huffman code: counts per length and the symbols in code order.
struct Huffman {
  std::array<int, 16> counts{};
  std::vector<int> symbols;
  void build(const int* lengths, int n) {
    counts.fill(0);
    for (int i = 0; i < n; ++i) ++counts[static_cast<std::size_t>(lengths[i])];
    // Length 0 marks a symbol without a code. Left counted, those symbols would shift every offset
    // computed below.
    counts[0] = 0;
    std::array<int, 16> offsets{};
    for (int l = 1; l < 16; ++l) offsets[static_cast<std::size_t>(l)] = offsets[l - 1] + counts[l - 1];
    symbols.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
      if (lengths[i] != 0)
        symbols[static_cast<std::size_t>(offsets[static_cast<std::size_t>(lengths[i])]++)] = i;
  }
  // Lengthens the code bit by bit; first is the lowest code of the current length and index the
  // place of its symbol. Lengths {2, 1, 2} give symbols {1, 0, 2}: the bits 1, 0 miss at length 1,
  // then code 2 equals first 2 and index 1 yields symbol 0. Returns -1 when 15 bits match nothing
  // or the data runs out.
  int decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int l = 1; l < 16; ++l) {
      code |= in.get(1);
      const int count = counts[static_cast<std::size_t>(l)];
      if (code - count < first) return symbols[static_cast<std::size_t>(index + (code - first))];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
      if (in.failed) break;
    }
    return -1;
  }
};

// Inflates a zlib stream; false when it is broken.
inline bool inflate(const std::vector<std::uint8_t>& z, std::vector<std::uint8_t>& out) {
  // Symbols 257 to 285 index the length tables from 0. Symbol 266 has base 13 and one extra bit,
  // so it means a length of 13 or 14.
  static constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr int kDistanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                          33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                          1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  // The order in which a dynamic block sends the lengths of its code-length code. Entries beyond
  // the number sent stay 0, meaning unused.
  static constexpr int kOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  if (z.size() < 2) return false;
  // Decoding starts after the two bytes of the zlib header.
  BitReader in{z, 2};
  for (bool last = false; !last;) {
    last = in.get(1) == 1;
    const int type = in.get(2);
    if (type == 0) {
      // A stored block goes on at a byte boundary, so the rest of a partly read byte is dropped;
      // with bit at 0 the reader is already there.
      if (in.bit != 0) in.bit = 0, ++in.at;
      if (in.at + 4 > z.size()) return false;
      const std::size_t n = z[in.at] | (z[in.at + 1] << 8);
      // Steps over the 16-bit length and the 16-bit complement that follows it.
      in.at += 4;
      if (in.at + n > z.size()) return false;
      out.insert(out.end(), z.begin() + static_cast<std::ptrdiff_t>(in.at),
                 z.begin() + static_cast<std::ptrdiff_t>(in.at + n));
      in.at += n;
      continue;
    }
    Huffman lit, dist;
    if (type == 1) {
      int lengths[288];
      // Symbols 286 and 287 never stand for a length, but they take part in building the code; if
      // one is decoded, the l >= 29 test below rejects it.
      for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
      lit.build(lengths, 288);
      int d[30];
      for (int& v : d) v = 5;
      dist.build(d, 30);
    } else if (type == 2) {
      const int hlit = in.get(5) + 257, hdist = in.get(5) + 1, hclen = in.get(4) + 4;
      int code_lengths[19] = {};
      for (int i = 0; i < hclen; ++i) code_lengths[kOrder[i]] = in.get(3);
      Huffman lengths_code;
      lengths_code.build(code_lengths, 19);
      // Large enough for the highest counts the header can give: 257 + 31 literal and length codes
      // plus 1 + 31 distance codes make 320.
      int lengths[320] = {};
      // Both alphabets are sent as one run of lengths, so a repeat may cross from the first into
      // the second. The table is split at hlit only afterwards.
      for (int i = 0; i < hlit + hdist;) {
        const int sym = lengths_code.decode(in);
        if (sym < 0) return false;
        if (sym < 16) {
          lengths[i++] = sym;
        } else {
          int repeat = 0, value = 0;
          if (sym == 16) {
            // Symbol 16 repeats the previous length, so it cannot come first.
            if (i == 0) return false;
            value = lengths[i - 1], repeat = 3 + in.get(2);
          } else if (sym == 17) {
            repeat = 3 + in.get(3);
          } else {
            repeat = 11 + in.get(7);
          }
          while (repeat-- > 0 && i < hlit + hdist) lengths[i++] = value;
        }
      }
      lit.build(lengths, hlit);
      dist.build(lengths + hlit, hdist);
    } else {
      return false;
    }
    for (;;) {
      const int sym = lit.decode(in);
      // The decoder can still return a symbol built from the zeros supplied after the end of the
      // data, hence the extra look at failed.
      if (sym < 0 || in.failed) return false;
      if (sym < 256) {
        out.push_back(static_cast<std::uint8_t>(sym));
      } else if (sym == 256) {
        break;
      } else {
        const int l = sym - 257;
        if (l >= 29) return false;
        const int length = kLengthBase[l] + in.get(kLengthExtra[l]);
        const int ds = dist.decode(in);
        if (ds < 0 || ds >= 30) return false;
        const std::size_t distance = static_cast<std::size_t>(kDistanceBase[ds] + in.get(kDistanceExtra[ds]));
        if (distance > out.size()) return false;
        // Copied byte by byte because the length may exceed the distance, the copy then reading
        // bytes it has just written: after "ab", distance 2 and length 5 append "ababa".
        for (int k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
      }
    }
  }
  return !in.failed;
}

// PNG integers are big-endian. Each shifted byte is widened to unsigned first, so that a high top
// byte is not shifted into the sign of an int.
inline std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace png_detail

// Reads a PNG file into a raster; an empty raster when it cannot.
inline Raster read_png(const std::string& path) {
  using namespace png_detail;
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  // A file that could not be opened leaves bytes empty and ends here too.
  if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return {};
  int width = 0, height = 0, depth = 0, colour = 0, interlace = 0;
  std::vector<std::uint8_t> z, palette, transparency;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence 12 bytes
  // besides the data. Types not named below are stepped over.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t n = be32(&bytes[at]);
    if (at + 12 + n > bytes.size()) return {};
    const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::uint8_t* data = &bytes[at + 8];
    if (type == "IHDR") {
      width = static_cast<int>(be32(data));
      height = static_cast<int>(be32(data + 4));
      depth = data[8];
      colour = data[9];
      interlace = data[12];
    } else if (type == "PLTE") {
      palette.assign(data, data + n);
    } else if (type == "tRNS") {
      transparency.assign(data, data + n);
    } else if (type == "IDAT") {
      // The image data may be split over several chunks that form one zlib stream, so they are
      // joined before inflating.
      z.insert(z.end(), data, data + n);
    }
    at += 12 + n;
  }
  // Samples per pixel by colour type; 0 marks the numbers that are no colour type. The test for
  // colour > 6 must come before the lookup.
  static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
  if (width <= 0 || height <= 0 || interlace != 0 || colour > 6 || kChannels[colour] == 0) return {};
  if (depth != 8 && !((colour == 0 || colour == 3) && (depth == 1 || depth == 2 || depth == 4))) return {};
  std::vector<std::uint8_t> raw;
  if (!inflate(z, raw)) return {};
  const int channels = kChannels[colour];
  // Bytes in a row without its filter byte, rounded up: 10 pixels of 1 bit take 2 bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) * channels * depth + 7) / 8;
  // The filters look back one whole pixel, or one byte when pixels are smaller than that.
  const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(channels * depth / 8));
  if (raw.size() < (stride + 1) * static_cast<std::size_t>(height)) return {};
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = &raw[static_cast<std::size_t>(y) * (stride + 1)];
    std::uint8_t* row = &rows[static_cast<std::size_t>(y) * stride];
    // Filters work on bytes already restored, so rows go top to bottom and bytes left to right.
    // Neighbours outside the image count as 0.
    const std::uint8_t* up = y > 0 ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= bpp ? row[i - bpp] : 0;
      const int b = up != nullptr ? up[i] : 0;
      const int c = up != nullptr && i >= bpp ? up[i - bpp] : 0;
      int v = in[1 + i];
      switch (in[0]) {
        case 1:
          v += a;
          break;
        case 2:
          v += b;
          break;
        case 3:
          v += (a + b) / 2;
          break;
        case 4: {
          // Takes the neighbour closest to a + b - c, ties going to a, then b. With a = 10, b =
          // 20, c = 12, p is 18 and the distances are 8, 2 and 6, so b is added.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          break;
      }
      // The sum wraps modulo 256, as the filters require: 250 + 10 is stored as 4.
      row[i] = static_cast<std::uint8_t>(v);
    }
  }
  Raster r;
  r.width = width;
  r.height = height;
  r.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* row = &rows[static_cast<std::size_t>(y) * stride];
      int red = 0, green = 0, blue = 0, alpha = 255;
      if (depth < 8) {
        // The leftmost pixel sits in the highest bits. At depth 2, x = 5 is in byte 1, shifted
        // right by 4 and masked with 3.
        const int per = 8 / depth;
        const int v =
            (row[static_cast<std::size_t>(x / per)] >> ((per - 1 - x % per) * depth)) & ((1 << depth) - 1);
        if (colour == 3) {
          const std::size_t p = static_cast<std::size_t>(v) * 3;
          // An index beyond the palette stays black.
          if (p + 2 < palette.size()) red = palette[p], green = palette[p + 1], blue = palette[p + 2];
          // The transparency list may be shorter than the palette; the remaining entries stay
          // opaque.
          if (static_cast<std::size_t>(v) < transparency.size())
            alpha = transparency[static_cast<std::size_t>(v)];
        } else {
          // Stretches the sample to the full range: at depth 2, the value 2 becomes 2 * 255 / 3 =
          // 170.
          red = green = blue = v * 255 / ((1 << depth) - 1);
        }
      } else {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * channels;
        switch (colour) {
          case 0:
            red = green = blue = p[0];
            break;
          case 2:
            red = p[0], green = p[1], blue = p[2];
            break;
          case 3: {
            const std::size_t q = static_cast<std::size_t>(p[0]) * 3;
            if (q + 2 < palette.size()) red = palette[q], green = palette[q + 1], blue = palette[q + 2];
            if (p[0] < transparency.size()) alpha = transparency[p[0]];
            break;
          }
          case 4:
            red = green = blue = p[0], alpha = p[1];
            break;
          // Only colour type 6 gets here, the others having been handled above or refused earlier.
          default:
            red = p[0], green = p[1], blue = p[2], alpha = p[3];
            break;
        }
      }
      // Alpha 255 keeps the sample and alpha 0 gives 255; black at alpha 128 becomes 127.
      const auto over_white = [alpha](int v) { return (v * alpha + 255 * (255 - alpha)) / 255; };
      std::uint8_t* out = &r.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      out[0] = static_cast<std::uint8_t>(over_white(red));
      out[1] = static_cast<std::uint8_t>(over_white(green));
      out[2] = static_cast<std::uint8_t>(over_white(blue));
    }
  return r;
}

}  // namespace korval::testkit
