// The viewer's core: start-up and shut-down around the platform's window, the keys' effects on
// the mesh and GL, frames and screenshots.
#include "app/viewer/Viewer.h"

#include "app/cli/CommandLine.h"
#include "app/viewer/DataPath.h"
#include "gl/Gl.h"

#include <filesystem>
#include <iostream>
#include <new>
#include <utility>

using namespace icosphere;

namespace {

// Names tried for one press before it is given up: far more than presses in a second.
const int SCREENSHOT_NAMES_TRIED = 10000;

std::string sphereName(const MeshChoice& mesh)
{
    return std::string(mesh.smooth ? "smooth" : "flat") + " sphere of " +
           (mesh.frequency > 0 ? "frequency " + std::to_string(mesh.frequency) : "level " + std::to_string(mesh.level));
}

// The mesh a choice asks for, from the one there is: one rebuild, of the shading, the level or the
// frequency.
void build(Icosphere& sphere, const MeshChoice& mesh)
{
    if (mesh.smooth != sphere.getSmooth()) sphere.setSmooth(mesh.smooth);
    else if (mesh.frequency > 0) sphere.setFrequency(mesh.frequency);
    else sphere.setSubdivision(mesh.level);
}

Icosphere startSphere(const ViewerOptions& o)
{
    return o.frequency > 0 ? Icosphere::withFrequency(o.radius, o.frequency, o.smooth) : Icosphere(o.radius, o.level, o.smooth);
}

}  // namespace

Viewer::Viewer(const ViewerOptions& options, FrameRate::Clock clock)
    : mapping(options.mapping),
      textureFile(options.texture),
      model(options, std::move(clock)),
      sphere(startSphere(options))
{
    // A picture the user names is checked before anything else: without it there is nothing they
    // asked to see, and the run fails as the exporter's does. It is decoded once the largest
    // texture is known, no larger than that.
    Image::Picture checked;
    if (!textureFile.empty() && !checked.check(textureFile.c_str())) {
        std::cerr << VIEWER_PROGRAM << ": cannot read the texture '" << cli::printable(textureFile) << "': " << checked.getError()
                  << std::endl;
        failureCode = 1;
        return;
    }
    sphere.printSelf();
}

void Viewer::prepare(Image::Picture* drawnTemplate, bool mipmaps)
{
    if (prepared) return;
    prepared = true;
    // As the buffers, the mesh keeps room for SPACE's largest level, its pages in memory now, so
    // that the first presses up to it are as quick as later ones. Without the room a press
    // still works, only slower.
    try {
        sphere.reserve(ViewerOptions::MAX_SPACE_LEVEL);
    } catch (const std::bad_alloc&) {
    }
    // The template file is looked up in the data folders; a picture named on the command line is not.
    // A picture the user names is decoded in start(), once the largest texture is known.
    if (!textureFile.empty()) {
        textureName = textureFile;
    } else if (drawnTemplate) {
        textureName = ViewerOptions::TEMPLATE_FILE;
        texturePicture = std::move(*drawnTemplate);
    } else {
        textureName = findDataFile(ViewerOptions::TEMPLATE_FILE);
        if (!texturePicture.load(textureName.c_str())) textureError = texturePicture.getError();
    }
    if (mipmaps) textureLevels = ViewerRenderer::mipmapLevels(texturePicture);
}

bool Viewer::start(const ViewerPlatform& viewerPlatform, int windowWidth, int windowHeight, int framebufferWidth,
                   int framebufferHeight)
{
    prepare();
    platform = viewerPlatform;
    std::cout << "OpenGL Version: " << glGetString(GL_VERSION) << std::endl;
    std::cout << "GLSL Version: " << glGetString(GL_SHADING_LANGUAGE_VERSION) << std::endl;

    bool made = renderer.create(mapping, sphere, platform.gl);
    // Checked at construction; data that fails only when decoded still ends the start.
    if (made && !textureFile.empty() && !ViewerRenderer::readPicture(textureName, texturePicture)) made = false;
    if (made && !textureError.empty()) std::cerr << "[ERROR] " << cli::printable(textureName) << ": " << textureError << std::endl;
    // Only the template may be missing; a picture there is that gives no texture had no room.
    if (made && !renderer.replaceTexture(textureName.c_str(), texturePicture, textureLevels.empty() ? nullptr : &textureLevels) &&
        !texturePicture.empty())
        made = false;
    texturePicture = Image::Picture();
    textureLevels.clear();
    textureLevels.shrink_to_fit();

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
    const bool shooting = !namedScreenshot.empty() || !pressedScreenshots.empty();
    renderer.draw(model, sphere, model.getFrameRate().measured() || !shooting);
    if (shooting) saveScreenshots();
}

void Viewer::saveScreenshots()
{
    if (!namedScreenshot.empty()) {
        const std::string name = namedScreenshot;
        namedScreenshot.clear();
        lastScreenshotSaved = saveScreenshot(name, true) == ScreenshotResult::Saved;
    }
    std::vector<std::string> stamps;
    stamps.swap(pressedScreenshots);
    for (const std::string& stamp : stamps) {
        ScreenshotResult result = ScreenshotResult::NameTaken;
        for (int n = 1; n <= SCREENSHOT_NAMES_TRIED && result == ScreenshotResult::NameTaken; ++n) {
            const std::string name = screenshotName(stamp, n);
            if (screenshotNames.count(name)) continue;
            result = saveScreenshot(name, false);
            if (result == ScreenshotResult::Saved) screenshotNames.insert(name);
        }
        if (result == ScreenshotResult::NameTaken)
            std::cerr << "[ERROR] " << screenshotName(stamp, 1) << ": every name for this second is taken" << std::endl;
    }
}

ScreenshotResult Viewer::saveScreenshot(const std::string& name, bool replace)
{
    std::string error;
    const ScreenshotResult result =
        platform.saveScreenshot
            ? platform.saveScreenshot(name, model.getFramebufferWidth(), model.getFramebufferHeight(), replace, error)
            : ScreenshotResult::Failed;
    if (result == ScreenshotResult::Failed) {
        std::cerr << "[ERROR] " << cli::printable(name) << ": " << (error.empty() ? "no screenshots here" : error) << std::endl;
    } else if (result == ScreenshotResult::Saved) {
        std::error_code ignored;
        std::cout << "Screenshot saved: " << std::filesystem::absolute(name, ignored).string() << std::endl;
    }
    return result;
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
        pressedScreenshots.push_back(screenshotStamp());
        break;
    case Command::None:
        break;
    }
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
