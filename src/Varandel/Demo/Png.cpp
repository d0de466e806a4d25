/*
 * Turns RGB images into PNG bytes and back, with zlib doing the compression and the checksums.
 * Encoding filters the rows into one buffer, deflates it whole and wraps the result in chunks;
 * decoding walks the chunks, checks their CRCs, joins the IDAT data, inflates it and undoes the
 * filters row by row. The decoder takes just the pixel layout the encoder writes, but all five
 * standard filters, and sides of at most 32768 pixels. The file writer sits on top of the encoder
 * and turns failures into messages.
 */
#include "Varandel/Demo/Png.h"

#include "Host/Foundation/Files.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace varandel {

namespace {

const std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG integers go high byte first, so the bytes are shifted out by hand and come out the same on
// any host: 1280 (0x500) becomes 00 00 05 00.
void putU32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>((v >> 24) & 0xff));
    out.push_back(static_cast<char>((v >> 16) & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
    out.push_back(static_cast<char>(v & 0xff));
}

// Each char passes through uint8_t because plain char may be signed, and a byte such as 0x89 would
// then fill the higher bytes with ones. Nothing is bounds-checked here: the caller must know that
// four bytes follow at this position.
std::uint32_t getU32(const std::string& in, std::size_t at) {
    return (std::uint32_t(std::uint8_t(in[at])) << 24) | (std::uint32_t(std::uint8_t(in[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(in[at + 2])) << 8) | std::uint32_t(std::uint8_t(in[at + 3]));
}

// The length counts the data alone, while the CRC covers type and data, hence the joined body. An
// empty chunk still gets a length of 0 and a CRC over its four type letters.
void putChunk(std::string& out, const char type[4], const std::string& data) {
    putU32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    putU32(out, static_cast<std::uint32_t>(crc));
}

// Picks whichever of left (a), above (b) and above-left (c) lies nearest to a + b - c. Ties go to
// a, then b, and decoding depends on that order. With 10, 20 and 12, p is 18, the distances are 8,
// 2 and 6, and b wins.
int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

} // namespace

std::optional<std::string> encodePng(const RgbImage& image) {
    if (!image.isValid()) return std::nullopt;
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    // Each row starts with its filter byte; "up" filtering suits screenshots with large flat areas.
    std::string raw;
    raw.reserve((stride + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + stride * static_cast<std::size_t>(y);
        const std::uint8_t* above = y > 0 ? row - stride : nullptr;
        raw.push_back(static_cast<char>(above ? 2 : 0));
        // The difference wraps modulo 256 and the decoder's addition wraps back: 5 below 10 is
        // stored as 251, and 251 + 10 narrows to 5 again.
        for (std::size_t i = 0; i < stride; ++i)
            raw.push_back(static_cast<char>(above ? std::uint8_t(row[i] - above[i]) : row[i]));
    }
    if (raw.size() > std::numeric_limits<uLong>::max() / 2) return std::nullopt;
    // compressBound gives the worst case, so the buffer can't be too small. packedSize goes into
    // compress2 as the capacity and comes back as the length used, which the resize then applies.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return std::nullopt;
    packed.resize(packedSize);

    std::string out(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());
    std::string header;
    putU32(header, static_cast<std::uint32_t>(image.width));
    putU32(header, static_cast<std::uint32_t>(image.height));
    header += std::string{'\x08', '\x02', '\x00', '\x00', '\x00'}; // depth 8, RGB, deflate, filter 0, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

std::optional<RgbImage> decodePng(const std::string& bytes) {
    if (bytes.size() < kSignature.size() || bytes.compare(0, 8, std::string(kSignature.begin(), kSignature.end())) != 0)
        return std::nullopt;
    std::size_t at = 8;
    RgbImage image;
    std::string packed;
    bool sawHeader = false, sawEnd = false;
    // Twelve bytes are the smallest chunk: length, type and CRC around no data. Having them here
    // also keeps the subtraction in the length check from wrapping below zero.
    while (at + 12 <= bytes.size() && !sawEnd) {
        const std::uint32_t length = getU32(bytes, at);
        if (length > bytes.size() - at - 12) return std::nullopt;
        const std::string type = bytes.substr(at + 4, 4);
        const std::string data = bytes.substr(at + 8, length);
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), static_cast<uInt>(length + 4));
        if (getU32(bytes, at + 8 + length) != static_cast<std::uint32_t>(crc)) return std::nullopt;
        at += 12 + length;
        if (type == "IHDR") {
            if (data.size() != 13) return std::nullopt;
            const std::uint32_t w = getU32(data, 0), h = getU32(data, 4);
            // The limit keeps the filtered size at about 3 GiB, (3 * 32768 + 1) * 32768 bytes,
            // which still fits an unsigned 32-bit length.
            if (w == 0 || h == 0 || w > 1u << 15 || h > 1u << 15) return std::nullopt;
            if (data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0) return std::nullopt;
            image.width = static_cast<int>(w);
            image.height = static_cast<int>(h);
            sawHeader = true;
        } else if (type == "IDAT") {
            // One compressed stream may be split across several IDAT chunks at any byte, so the
            // pieces are joined before inflating.
            packed += data;
        } else if (type == "IEND") {
            sawEnd = true;
        }
    }
    if (!sawHeader || !sawEnd) return std::nullopt;
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    // The header fixes the inflated size exactly. A stream holding more makes uncompress fail, and
    // one holding less leaves rawSize smaller; both are refused below.
    uLongf rawSize = static_cast<uLongf>((stride + 1) * static_cast<std::size_t>(image.height));
    std::string raw(rawSize, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size())
        return std::nullopt;
    image.pixels.assign(stride * static_cast<std::size_t>(image.height), 0);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t filter = std::uint8_t(raw[(stride + 1) * static_cast<std::size_t>(y)]);
        const char* in = raw.data() + (stride + 1) * static_cast<std::size_t>(y) + 1;
        std::uint8_t* row = image.pixels.data() + stride * static_cast<std::size_t>(y);
        const std::uint8_t* above = y > 0 ? row - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // The neighbours come from pixels already decoded, so rows must be undone top to
            // bottom and bytes left to right. Left means the same channel one pixel back, three
            // bytes, and anything outside the image counts as 0.
            const int a = i >= 3 ? row[i - 3] : 0;
            const int b = above ? above[i] : 0;
            const int c = (above && i >= 3) ? above[i - 3] : 0;
            int predicted = 0;
            switch (filter) {
            case 0: predicted = 0; break;
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = paeth(a, b, c); break;
            default: return std::nullopt;
            }
            row[i] = static_cast<std::uint8_t>(std::uint8_t(in[i]) + predicted);
        }
    }
    return image;
}

bool writePng(const RgbImage& image, const std::filesystem::path& path, std::string* error) {
    auto bytes = encodePng(image);
    if (!bytes) {
        if (error) *error = "the image could not be encoded";
        return false;
    }
    // A screenshot is for the user to open, so it keeps the usual readable mode.
    if (!host::writeFileAtomically(path, *bytes, 0644)) {
        if (error) *error = "could not write " + path.string();
        return false;
    }
    return true;
}

} // namespace varandel
