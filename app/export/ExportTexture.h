// The texture an export carries: which picture, its file's bytes and the material named after it.
#pragma once

#include "app/export/ExportOptions.h"

#include <string>
#include <vector>

namespace icosphere {

struct ExportTexture {
    std::vector<unsigned char> bytes;   // a whole PNG or JPEG file, embedded or written beside
    bool jpeg = false;
    std::string materialName;           // the net's, or the picture file's stem

    const char* mimeType() const { return jpeg ? "image/jpeg" : "image/png"; }
    const char* extension() const { return jpeg ? "jpg" : "png"; }
};

// True when the file carries a texture: OBJ and glb always; PLY with --texture or --texture-size.
bool exportsTexture(const ExportOptions& options);

// Reads the --texture picture or draws the net. False with a one-line reason when the picture
// cannot be read or encoded.
bool prepareTexture(const ExportOptions& options, ExportTexture& texture, std::string& error);

// A material name made of the picture file's stem: no folder, no extension, blanks and control
// characters (which OBJ's material lines cannot hold) as '_'; "texture" when nothing is left.
std::string materialNameOf(const std::string& path);

}  // namespace icosphere
