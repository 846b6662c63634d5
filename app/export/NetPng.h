// The exporter's drawn net as a PNG file, made in bands of rows, each drawn and compressed in a
// thread of its own; the bands' pieces make one zlib stream, as every PNG reader takes it.
#pragma once

#include <vector>

namespace icosphere {

// The net at width x height (each at least 1) as a PNG file's bytes, appended to `out`: 8-bit RGB,
// rows unfiltered at a low zlib level, which the net's flat areas compress well enough with, in
// `bands` bands (at most one a row) on up to Export::workerThreads() threads. False when zlib
// fails; an allocation that fails throws.
bool encodeNetPng(int width, int height, unsigned bands, std::vector<unsigned char>& out);

}  // namespace icosphere
