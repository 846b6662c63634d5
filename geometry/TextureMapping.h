// How a picture lies on the sphere: the viewer draws with it, the exporter writes it.
#pragma once

namespace icosphere {

enum class TextureMapping {
    Net,        // the mesh's own texture coordinates: the icosahedron net of the template
    Equirect,   // longitude and latitude of the surface point, for world maps
};

}  // namespace icosphere
