// The exporter's texture: the picture given, or the icosahedron net drawn at the size asked for.
#include "app/export/ExportTexture.h"

#include "app/export/ExportOutput.h"
#include "app/export/NetPng.h"
#include "export/MeshWriters.h"
#include "export/Parallel.h"
#include "image/Picture.h"

#include <utility>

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
    texture.jpeg = false;
    texture.bytes.clear();
    if (o.texture.empty()) {
        // Drawn and encoded in bands, one a thread, before a glb's first byte.
        texture.materialName = Export::NET_MATERIAL;
        if (!encodeNetPng(o.textureSize, o.textureSize / 2, Export::workerThreads(), texture.bytes)) {   // --texture-size is at least 2
            error = "cannot encode the texture as PNG: zlib failed.";
            return false;
        }
        return true;
    }
    // A picture stays as it was made: a PNG's or JPEG's own bytes (a JPEG turned upright),
    // checked, not decoded whole, and not a PNG many times a photo's size.
    Image::Picture picture;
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
    if (!picture.encodePng(texture.bytes)) {
        error = "cannot encode the texture as PNG: " + picture.getError();
        return false;
    }
    return true;
}

}  // namespace icosphere
