// Packs compiled resources into the resource image a library exports
// (platform/win32/kernel/resource_image.h), and writes that image as C++
// source so that the build compiles it into the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/compiler/resource_source.h"

std::vector<uint8_t> BuildResourceImage(std::vector<CompiledResource> resources, uint16_t language);

// A C++ translation unit defining the exported image array.
std::string ResourceImageAsCpp(const std::vector<uint8_t> &image, const std::string &sourceName);
