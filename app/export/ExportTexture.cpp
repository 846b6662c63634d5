// The exporter's texture: the picture given, or the icosahedron net drawn at the size asked for.
#include "app/export/ExportTexture.h"

#include "app/export/ExportOutput.h"
#include "export/MeshWriters.h"
#include "export/Parallel.h"
#include "geometry/IcosahedronNet.h"
#include "image/Picture.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace icosphere {

bool exportsTexture(const ExportOptions& o)
{
    switch (o.format) {
    case ExportFormat::OBJ:
    case ExportFormat::GLB:
        return true;
    case ExportFormat::PLY:
        return !o.texture.empty() || o.textureSizeGiven;
    default:
        return false;
    }
}

std::string materialNameOf(const std::string& path)
{
    std::string name = baseNameOf(path);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    for (char& c : name)
        if ((unsigned char)c <= ' ' || c == 0x7F) c = '_';
    return name.empty() ? "texture" : name;
}

bool prepareTexture(const ExportOptions& o, ExportTexture& texture, std::string& error)
{
    Image::Picture picture;
    Image::Picture::PngSpeed speed = Image::Picture::PngSpeed::Default;
    texture.jpeg = false;
    texture.bytes.clear();
    if (!o.texture.empty()) {
        // A picture stays as it was made: a PNG's or JPEG's own bytes (a JPEG turned upright),
        // checked, not decoded whole, and not a PNG many times a photo's size.
        std::vector<unsigned char> own;
        if (!picture.loadAsFile(o.texture.c_str(), own)) {
            error = "cannot read the texture '" + o.texture + "': " + picture.getError();
            return false;
        }
        texture.materialName = materialNameOf(o.texture);
        if (!own.empty()) {
            texture.bytes = std::move(own);
            texture.jpeg = picture.getFormat() == Image::Picture::Format::Jpeg;
            return true;
        }
    } else {
        // The net in bands, one a thread, before a glb's first byte; encoded fast: its flat areas
        // compress well without filters, and half again a few tens of KB is nothing beside a mesh.
        const int width = o.textureSize, height = o.textureSize / 2;   // --texture-size is at least 2
        std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
        Export::inParts(std::uint64_t(height), [&](unsigned, std::uint64_t first, std::uint64_t rows) {
            drawIcosahedronNetRows(width, height, int(first), int(rows), &pixels[size_t(first) * size_t(width) * 3]);
        });
        picture = Image::Picture(width, height, 3, std::move(pixels));
        texture.materialName = Export::NET_MATERIAL;
        speed = Image::Picture::PngSpeed::Fast;
    }
    if (!picture.encodePng(texture.bytes, speed)) {
        error = "cannot encode the texture as PNG: " + picture.getError();
        return false;
    }
    return true;
}

}  // namespace icosphere
