// The viewer's core: start-up and shut-down around the platform's window, the keys' effects on
// the mesh and GL, frames and screenshots.
#include "app/viewer/Viewer.h"

#include "app/viewer/DataPath.h"
#include "app/viewer/Screenshot.h"
#include "gl/Gl.h"

#include <filesystem>
#include <iostream>
#include <new>
#include <utility>

using namespace icosphere;

namespace {

std::string sphereName(const MeshChoice& mesh)
{
    return std::string(mesh.smooth ? "smooth" : "flat") + " sphere of level " + std::to_string(mesh.level);
}

// The mesh a choice asks for, from the one there is: one rebuild, of the shading or the level.
void build(Icosphere& sphere, const MeshChoice& mesh)
{
    if (mesh.smooth != sphere.getSmooth()) sphere.setSmooth(mesh.smooth);
    else sphere.setSubdivision(mesh.level);
}

}  // namespace

Viewer::Viewer(const ViewerOptions& options, FrameRate::Clock clock)
    : mapping(options.mapping),
      textureFile(options.texture),
      model(options, std::move(clock)),
      sphere(options.radius, options.level, options.smooth)
{
    // A picture the user names is read before anything else: without it there is nothing they
    // asked to see, and the run fails as the exporter's does.
    if (!textureFile.empty() && !texturePicture.load(textureFile.c_str())) {
        std::cerr << VIEWER_PROGRAM << ": cannot read the texture '" << textureFile << "': "
                  << texturePicture.getError() << std::endl;
        failureCode = 1;
        return;
    }
    sphere.printSelf();
}

bool Viewer::start(const ViewerPlatform& viewerPlatform, int windowWidth, int windowHeight, int framebufferWidth,
                   int framebufferHeight, Image::Picture* drawnTemplate)
{
    platform = viewerPlatform;
    std::cout << "OpenGL Version: " << glGetString(GL_VERSION) << std::endl;
    std::cout << "GLSL Version: " << glGetString(GL_SHADING_LANGUAGE_VERSION) << std::endl;

    renderer.setOverlayText(platform.overlay);
    bool made = renderer.create(mapping, sphere, platform.gl);
    // As the buffers, the mesh keeps room for SPACE's largest level, its pages in memory now, so
    // that the first presses up to it are as quick as later ones. Without the room a press
    // still works, only slower.
    try {
        if (platform.reserveMesh) sphere.reserve(ViewerOptions::MAX_SPACE_LEVEL);
    } catch (const std::bad_alloc&) {
    }

    // The template file is looked up in the data folders; a picture named on the command line is not.
    std::string textureName = textureFile;
    Image::Picture picture = std::move(texturePicture);
    if (made && textureName.empty() && drawnTemplate) {
        textureName = ViewerOptions::TEMPLATE_FILE;
        picture = std::move(*drawnTemplate);
    } else if (made && textureName.empty()) {
        textureName = findDataFile(ViewerOptions::TEMPLATE_FILE);
        ViewerRenderer::readPicture(textureName, picture);
    }
    // Only the template may be missing; a picture there is that gives no texture had no room.
    if (made && !renderer.replaceTexture(textureName.c_str(), picture) && !picture.empty()) made = false;

    if (!made) {
        renderer.release();
        failureCode = 1;
        return false;
    }
    resize(windowWidth, windowHeight, framebufferWidth, framebufferHeight, false);
    return true;
}

void Viewer::stop()
{
    renderer.release();
}

bool Viewer::replaceTexture(const char* name, const Image::Picture& replacement)
{
    return renderer.replaceTexture(name, replacement);
}

// --- Frames ----------------------------------------------------------------------------------

void Viewer::frame()
{
    if (quitRequested()) return;
    model.getFrameRate().frameDrawn();
    // A picture taken before any rate was measured shows no figure rather than a made-up one.
    renderer.draw(model, sphere, model.getFrameRate().measured() || screenshotFile.empty());
    if (!screenshotFile.empty()) saveScreenshot();
}

void Viewer::saveScreenshot()
{
    std::string error;
    const std::string name = screenshotFile;
    screenshotFile.clear();
    lastScreenshotSaved = platform.saveScreenshot &&
                          platform.saveScreenshot(name, model.getFramebufferWidth(), model.getFramebufferHeight(), error);
    if (!lastScreenshotSaved) {
        std::cerr << "[ERROR] " << name << ": " << error << std::endl;
        return;
    }
    std::error_code ignored;
    std::cout << "Screenshot saved: " << std::filesystem::absolute(name, ignored).string() << std::endl;
}

// --- Input -----------------------------------------------------------------------------------

void Viewer::resize(int windowWidth, int windowHeight, int framebufferWidth, int framebufferHeight, bool report)
{
    model.resize(windowWidth, windowHeight, framebufferWidth, framebufferHeight);
    renderer.setViewport(framebufferWidth, framebufferHeight);
    if (!report) return;
    std::cout << "Framebuffer resized: " << framebufferWidth << "x" << framebufferHeight << " (Window: " << windowWidth
              << "x" << windowHeight << ")" << std::endl;
}

void Viewer::key(int key, int action)
{
    if (quitRequested()) return;
    const MeshChoice previous = model.getMesh();
    switch (model.key(key, action)) {
    case Command::Quit:
        renderer.releaseSphere();
        break;
    case Command::RebuildMesh:
        rebuild(previous);
        break;
    case Command::DrawModeChanged:
        renderer.applyDrawMode(model.getDrawMode());
        break;
    case Command::TextureChanged:
        renderer.showTexture(model.getTextureShown());
        break;
    case Command::Screenshot:
        requestScreenshot(timestampedScreenshotName());
        break;
    case Command::None:
        break;
    }
}

void Viewer::levelDown()
{
    if (quitRequested()) return;
    const MeshChoice previous = model.getMesh();
    model.levelDown();
    rebuild(previous);
}

void Viewer::mouseButton(int button, int action, double x, double y)
{
    model.mouseButton(button, action, x, y);
}

void Viewer::cursor(double x, double y)
{
    model.cursor(x, y);
}

void Viewer::rebuild(const MeshChoice& previous)
{
    const MeshChoice wanted = model.getMesh();
    try {
        build(sphere, wanted);
    } catch (const std::bad_alloc&) {
        // The mesh offers the strong guarantee: the old one is still whole, and still uploaded.
        std::cerr << "[ERROR] Not enough memory for the " << sphereName(wanted) << "; the sphere stays as it was"
                  << std::endl;
        model.keepMesh(previous);
        return;
    }
    if (renderer.upload(sphere)) return;
    // The card had no room for the new mesh and the buffers lost the old one: it is made and
    // uploaded again, into the storage it had.
    std::cerr << "[ERROR] Not enough graphics memory for the " << sphereName(wanted) << "; the sphere stays as it was"
              << std::endl;
    model.keepMesh(previous);
    try {
        build(sphere, previous);
    } catch (const std::bad_alloc&) {
    }
    renderer.upload(sphere);
}
