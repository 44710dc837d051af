// PNG reading and writing with libpng's simplified API.
#include "png.hpp"

#include <png.h>

#include <cstring>

namespace testsupport {

// Flattens the pixels into four bytes each, in the order r, g, b, a, so pixel 2 fills bytes 8 to
// 11. The pixels must number width * height, since libpng works out how much to read from the two
// sizes alone.
bool writePng(const Image &image, const std::string &path)
{
    std::vector<png_byte> bytes(image.pixels.size() * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const Rgba &p = image.pixels[i];
        bytes[4 * i] = static_cast<png_byte>(p.r);
        bytes[(4 * i) + 1] = static_cast<png_byte>(p.g);
        bytes[(4 * i) + 2] = static_cast<png_byte>(p.b);
        bytes[(4 * i) + 3] = static_cast<png_byte>(p.a);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The first 0 keeps the samples at 8 bits, and the second, the row stride, means rows packed
    // without gaps.
    const int written = png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr);
    png_image_free(&png);
    return written != 0;
}

Image readPng(const std::string &path)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0)
        return {};
    // The format comes after the header is read, which fills in the file's own, and before
    // PNG_IMAGE_SIZE, which depends on it: 2 by 3 pixels need 24 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return {};
    }
    Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.reserve(bytes.size() / 4);
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
        image.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    png_image_free(&png);
    return image;
}

} // namespace testsupport
