// The viewer between a platform and GL: the model, the sphere's mesh and the renderer, driven by
// the events and the clock a platform hands in. It knows no window system: the platform makes the
// window and its context, delivers the input and the sizes, runs the loop and swaps the buffers.
#pragma once

#include "app/viewer/Options.h"
#include "app/viewer/Screenshot.h"
#include "app/viewer/ViewerModel.h"
#include "app/viewer/ViewerRenderer.h"
#include "geometry/Icosphere.h"
#include "image/Picture.h"

#include <set>
#include <string>
#include <vector>

// What a platform supplies beyond a current GL context.
struct ViewerPlatform {
    GlFeatures gl;
    // Saves the current framebuffer, width x height pixels, as the PNG file `fileName` (the page
    // downloads it), as saveFramebufferPng does: replacing a file of that name with `replace`,
    // else leaving it alone and saying the name is taken.
    ScreenshotResult (*saveScreenshot)(const std::string& fileName, int width, int height, bool replace,
                                       std::string& error) = nullptr;
};

class Viewer {
public:
    // Everything before a window, printing as it goes: the picture --texture names, read before
    // anything else, then the sphere and its summary. ok() tells whether it got there; if not,
    // the reason is on standard error and exitCode() is the code to end the program with.
    Viewer(const ViewerOptions& options, FrameRate::Clock clock);
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    bool ok() const { return failureCode == 0; }
    int exitCode() const { return failureCode; }

    // The work that needs neither a window nor GL and prints nothing: room for SPACE's largest
    // mesh, its pages touched, and the texture's picture when --texture named none:
    // `drawnTemplate` where one is given (its pixels taken), else the template file from the data
    // folders (a failure to read it is said by start()); with `mipmaps` also the picture's mipmap
    // levels, which the context would make otherwise. A platform may run it on another thread
    // while it makes its window, as long as it touches nothing of the viewer meanwhile; start()
    // runs it where nobody has.
    void prepare(icosphere::Image::Picture* drawnTemplate = nullptr, bool mipmaps = false);
    // Once the platform's window exists with its context current: prints the GL versions, sets
    // the GL state, makes the sphere's program, buffers and font, then the texture. False after
    // the reason on standard error (exit code 1), every GL object released again.
    bool start(const ViewerPlatform& platform, int windowWidth, int windowHeight, int framebufferWidth,
               int framebufferHeight);
    // Releases every GL object while the context is still current.
    void stop();

    // Draws the sphere and the overlay and saves the screenshots asked for since the last frame;
    // the platform swaps. Does nothing once Escape was pressed.
    void frame();

    // The input, with GLFW's codes (ViewerModel.h): the platform's callbacks call these.
    void key(int key, int action);
    void mouseButton(int button, int action, double x, double y);
    void cursor(double x, double y);
    // The window's new size (screen coordinates) and the framebuffer's (pixels); with `report`
    // the change is printed as "Framebuffer resized: WxH (Window: WxH)".
    void resize(int windowWidth, int windowHeight, int framebufferWidth, int framebufferHeight, bool report);

    // Escape was pressed: the sphere's objects are released and no frame follows.
    bool quitRequested() const { return model.getQuitRequested(); }
    // The end of the next frame is saved as a PNG file of that name, replacing a file there, its
    // outcome printed.
    void requestScreenshot(const std::string& fileName) { namedScreenshot = fileName; }
    // Whether the last screenshot of a name asked for was written; false before any.
    bool screenshotSaved() const { return lastScreenshotSaved; }
    // The sphere's texture from now on (ViewerRenderer::replaceTexture).
    bool replaceTexture(const char* name, const icosphere::Image::Picture& picture);

    const ViewerModel& getModel() const { return model; }
    const ViewerRenderer& getRenderer() const { return renderer; }
    const icosphere::Icosphere& getSphere() const { return sphere; }
    TextureMapping getMapping() const { return mapping; }

private:
    // SPACE and F: the mesh the model now asks for, uploaded; when there is no memory for it, on
    // the processor or on the card, the old one stays, with a message.
    void rebuild(const MeshChoice& previous);
    void saveScreenshots();
    // Saves the frame under the name and prints the outcome; NameTaken is left to the caller.
    ScreenshotResult saveScreenshot(const std::string& name, bool replace);

    const TextureMapping mapping;
    const std::string textureFile;   // --texture's; empty for the template
    ViewerModel model;
    icosphere::Icosphere sphere;
    ViewerRenderer renderer;
    ViewerPlatform platform;
    int failureCode = 0;
    // The texture's picture until start(): the template, read by prepare() (--texture's is read by start()).
    icosphere::Image::Picture texturePicture;
    std::string textureName;
    std::string textureError;   // why the template could not be read; said by start()
    std::vector<std::vector<unsigned char>> textureLevels;   // its mipmaps below its own size, if made
    bool prepared = false;

    std::string namedScreenshot;         // when set, saved at the end of the next frame, then cleared
    bool lastScreenshotSaved = false;
    // S: one stamp a press, each saved at the end of the next frame under a name of its own.
    std::vector<std::string> pressedScreenshots;
    // Names this run has saved under: the page's downloads leave no file to find them by.
    std::set<std::string> screenshotNames;
};
