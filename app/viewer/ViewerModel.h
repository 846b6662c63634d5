// The viewer's state and what input does to it, without GL or a window: the camera, the draw
// mode, the mesh asked for, the texture and help switches, the sizes and the frame-rate figure.
// Every platform feeds it the same events; the renderer reads it.
#pragma once

#include "app/viewer/Options.h"
#include "math/Matrices.h"

#include <functional>
#include <string>

// Key, action and button codes as GLFW numbers them; the page sends the same numbers.
namespace input {
constexpr int RELEASE = 0, PRESS = 1, REPEAT = 2;
constexpr int MOUSE_LEFT = 0, MOUSE_RIGHT = 1, MOUSE_MIDDLE = 2;
constexpr int KEY_SPACE = 32, KEY_LEFT_BRACKET = 91, KEY_RIGHT_BRACKET = 93, KEY_D = 68, KEY_F = 70, KEY_H = 72, KEY_R = 82, KEY_S = 83, KEY_T = 84;
constexpr int KEY_ESCAPE = 256;
}  // namespace input

// D steps through these in this order.
enum class DrawMode { Filled, Wireframe, Points };

// What the sphere's mesh is asked to be; every way of asking for one lives here.
struct MeshChoice {
    int level = 3;
    int frequency = 0;   // > 0: this frequency, asked for in place of the level
    bool smooth = false;
    // The arcs an edge of the icosahedron is cut into: the frequency, or 2^level.
    int edgeArcs() const { return frequency > 0 ? frequency : 1 << level; }
    bool operator==(const MeshChoice& other) const
    {
        return level == other.level && frequency == other.frequency && smooth == other.smooth;
    }
    bool operator!=(const MeshChoice& other) const { return !(*this == other); }
};

// The camera orbiting the sphere at the origin, its distance kept to limits that follow the radius.
class Camera {
public:
    // The projection's near and far planes for a sphere of radius 1; they scale with the radius.
    static constexpr float NEAR_PLANE = 0.1f;
    static constexpr float FAR_PLANE = 100.0f;
    // Where the camera starts and R puts it back, for radius 1 (within the limits for any radius).
    static constexpr float START_DISTANCE = 4.0f;
    static constexpr float ZOOM_PER_PIXEL = 0.2f;   // radii of distance per screen unit of right drag

    explicit Camera(float radius);

    // One screen unit turns the view one degree: right turns the near side right, down downwards.
    void orbit(float dx, float dy);
    // Down (positive dy) brings the camera nearer, up takes it away, within the limits.
    void zoom(float dy);
    void reset();

    float getAngleX() const { return angleX; }
    float getAngleY() const { return angleY; }
    float getDistance() const { return distance; }
    float getRadius() const { return radius; }
    // The view times the model, whose poles (its z axis) are turned up the screen.
    icosphere::Matrix4 modelView() const;

    // Nearest, the sphere fills the window and none of it is cut by the near plane; farthest, it
    // still spans a few percent of the window's height and lies whole before the far plane.
    static void distanceLimits(float radius, float& nearest, float& farthest);
    // START_DISTANCE within those limits.
    static float startDistance(float radius);
    // The perspective projection of a window of width x height for a sphere of the given radius;
    // false, and the projection left as it was, when a side is 0.
    static bool perspective(int width, int height, float radius, icosphere::Matrix4& projection);

private:
    float radius;
    float angleX = 0.0f, angleY = 0.0f;
    float distance;
};

// Frames drawn per second, averaged over periods of at least a second of the clock handed in.
class FrameRate {
public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    explicit FrameRate(Clock clock);
    // Counts a frame. The first one ends the first period, whatever the clock says, and starts
    // the first measured one; after that, the figure is refreshed once a period of a second or
    // more has passed.
    void frameDrawn();
    // "0.0 FPS" until a period is measured, then e.g. "59.9 FPS".
    const std::string& getText() const { return text; }
    // Whether the figure is one measured over a whole period.
    bool measured() const { return periods > 1; }

private:
    Clock clock;
    std::string text = "0.0 FPS";
    int count = 0;
    int periods = 0;
    double periodStart = 0;
};

// What a key asks of the rest of the viewer beyond the model's own state.
enum class Command { None, Quit, RebuildMesh, DrawModeChanged, TextureChanged, Screenshot };

class ViewerModel {
public:
    ViewerModel(const ViewerOptions& options, FrameRate::Clock clock);

    // A key as GLFW reports it: only presses act, repeats and releases do nothing.
    Command key(int key, int action);
    // A button pressed or released with the cursor at (x, y), in screen coordinates.
    void mouseButton(int button, int action, double x, double y);
    void cursor(double x, double y);
    // The window's size in screen coordinates and the framebuffer's in pixels; the projection
    // follows the window's (it is kept while a side is 0).
    void resize(int windowWidth, int windowHeight, int framebufferWidth, int framebufferHeight);
    // After a rebuild that failed: the mesh is still the one it was.
    void keepMesh(const MeshChoice& previous) { mesh = previous; }

    const MeshChoice& getMesh() const { return mesh; }
    const Camera& getCamera() const { return camera; }
    DrawMode getDrawMode() const { return drawMode; }
    bool getTextureShown() const { return textureShown; }
    bool getHelpShown() const { return helpShown; }
    bool getQuitRequested() const { return quitRequested; }
    FrameRate& getFrameRate() { return frameRate; }
    const FrameRate& getFrameRate() const { return frameRate; }
    const icosphere::Matrix4& getProjection() const { return projection; }
    int getWindowWidth() const { return windowWidth; }
    int getWindowHeight() const { return windowHeight; }
    int getFramebufferWidth() const { return framebufferWidth; }
    int getFramebufferHeight() const { return framebufferHeight; }

private:
    MeshChoice mesh;
    Camera camera;
    DrawMode drawMode = DrawMode::Filled;
    bool textureShown = true;
    bool helpShown = false;
    bool quitRequested = false;
    FrameRate frameRate;

    // The cursor where the camera last took it; refreshed at every press and release.
    double mouseX = 0.0, mouseY = 0.0;
    bool mouseLeftDown = false, mouseRightDown = false;

    int windowWidth = 0, windowHeight = 0;
    int framebufferWidth = 0, framebufferHeight = 0;
    icosphere::Matrix4 projection;
};
