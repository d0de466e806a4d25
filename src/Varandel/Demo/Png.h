#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// An 8-bit RGB image, rows top to bottom, three bytes per pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 3

    bool isValid() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    }
    bool operator==(const RgbImage&) const = default;
};

// The image as PNG bytes (8-bit truecolour, no interlace); none for an invalid image or when
// compression fails.
std::optional<std::string> encodePng(const RgbImage& image);

// Reads back what encodePng writes (8-bit truecolour, no interlace, filter 0 or any standard
// filter); none for anything else. Used to check screenshots.
std::optional<RgbImage> decodePng(const std::string& bytes);

// Writes the PNG next to the path and renames it into place, so a reader never sees half a file.
bool writePng(const RgbImage& image, const std::filesystem::path& path, std::string* error = nullptr);

} // namespace varandel
