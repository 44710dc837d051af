// PNG files for the tests, through libpng: screenshots in and out.
#pragma once

#include "picture.hpp"

#include <string>

namespace testsupport {

// Writes the image as an 8-bit RGBA PNG; false when the file cannot be written.
bool writePng(const Image &image, const std::string &path);

// Reads a PNG of any kind as 8-bit RGBA; an empty image when it cannot be read.
Image readPng(const std::string &path);

} // namespace testsupport
