// The viewer's model: camera, input mapping, switches, sizes and frame rate.
#include "app/viewer/ViewerModel.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <utility>

using namespace icosphere;

namespace {

const float FIELD_OF_VIEW = 40.0f;            // vertical, degrees
// From this many radii away the sphere still spans about 7 % of the window's height.
const float FARTHEST_IN_RADII = 40.0f;

}  // namespace

// --- Camera ----------------------------------------------------------------------------------

Camera::Camera(float sphereRadius) : radius(sphereRadius), distance(startDistance(sphereRadius)) {}

void Camera::orbit(float dx, float dy)
{
    angleY += dx;
    angleX += dy;
}

void Camera::zoom(float dy)
{
    float nearest, farthest;
    distanceLimits(radius, nearest, farthest);
    distance = std::clamp(distance - dy * ZOOM_PER_PIXEL * radius, nearest, farthest);
}

void Camera::reset()
{
    angleX = angleY = 0.0f;
    distance = startDistance(radius);
}

Matrix4 Camera::modelView() const
{
    Matrix4 view;
    view.rotateY(angleY).rotateX(angleX).translate(0, 0, -distance);
    // The sphere's poles lie on its z axis; turned -90 degrees about x they point up the screen.
    Matrix4 model;
    model.rotateX(-90);
    return view * model;
}

void Camera::distanceLimits(float sphereRadius, float& nearest, float& farthest)
{
    // Nearest: the front of the sphere stays beyond the near plane, and the sphere fills the
    // window (from 1.2 radii it spans 112 degrees, the view 40 high and, four times as wide, 111).
    nearest = std::max(sphereRadius * 1.2f, sphereRadius + 1.5f * NEAR_PLANE * sphereRadius);
    // Farthest: still a few percent of the window, and the whole sphere before the far plane.
    farthest = std::max(nearest, std::min(sphereRadius * FARTHEST_IN_RADII, (FAR_PLANE - 1.0f) * sphereRadius));
}

float Camera::startDistance(float sphereRadius)
{
    float nearest, farthest;
    distanceLimits(sphereRadius, nearest, farthest);
    return std::clamp(START_DISTANCE, nearest, farthest);
}

bool Camera::perspective(int width, int height, float sphereRadius, Matrix4& projection)
{
    // A minimised window has no aspect ratio: keep the last projection, nothing is drawn anyway.
    if (width <= 0 || height <= 0) return false;
    projection = Matrix4::perspective(FIELD_OF_VIEW, float(width) / float(height), NEAR_PLANE * sphereRadius,
                                      FAR_PLANE * sphereRadius);
    return true;
}

// --- Frame rate ------------------------------------------------------------------------------

FrameRate::FrameRate(Clock frameClock) : clock(std::move(frameClock)) {}

void FrameRate::frameDrawn()
{
    ++count;
    const double now = clock();
    if (periods == 0) {
        // The period before the first frame is no measure of anything: the figure stays as it is.
        count = 0;
        ++periods;
        periodStart = now;
        return;
    }
    const double elapsed = now - periodStart;
    if (elapsed < 1.0) return;
    std::ostringstream figure;
    figure << std::fixed << std::setprecision(1) << (count / elapsed) << " FPS";
    text = figure.str();
    count = 0;
    ++periods;
    periodStart = now;
}

// --- Model -----------------------------------------------------------------------------------

ViewerModel::ViewerModel(const ViewerOptions& options, FrameRate::Clock clock)
    : mesh{options.level, options.frequency, options.smooth}, camera(options.radius), frameRate(std::move(clock))
{
}

Command ViewerModel::key(int key, int action)
{
    if (action != input::PRESS) return Command::None;
    switch (key) {
    case input::KEY_ESCAPE:
        quitRequested = true;
        return Command::Quit;
    case input::KEY_SPACE:
        // Levels above, reachable only from the command line, also go on to 0. From a frequency,
        // the first level finer than it.
        if (mesh.frequency > 0) {
            int level = 0;
            while ((1 << level) <= mesh.frequency) ++level;
            mesh.level = level <= ViewerOptions::MAX_SPACE_LEVEL ? level : 0;
            mesh.frequency = 0;
        } else {
            mesh.level = mesh.level < ViewerOptions::MAX_SPACE_LEVEL ? mesh.level + 1 : 0;
        }
        return Command::RebuildMesh;
    case input::KEY_LEFT_BRACKET:
    case input::KEY_RIGHT_BRACKET: {
        // One arc more or fewer an edge than the sphere has, whether it came from a level or not.
        const int next = mesh.edgeArcs() + (key == input::KEY_RIGHT_BRACKET ? 1 : -1);
        if (next < 1 || next > ViewerOptions::MAX_FREQUENCY) return Command::None;
        mesh.frequency = next;
        return Command::RebuildMesh;
    }
    case input::KEY_F:
        mesh.smooth = !mesh.smooth;
        return Command::RebuildMesh;
    case input::KEY_D:
        drawMode = DrawMode((int(drawMode) + 1) % 3);
        return Command::DrawModeChanged;
    case input::KEY_T:
        textureShown = !textureShown;
        return Command::TextureChanged;
    case input::KEY_R:
        camera.reset();
        return Command::None;
    case input::KEY_S:
        return Command::Screenshot;
    case input::KEY_H:
        helpShown = !helpShown;
        return Command::None;
    default:
        return Command::None;
    }
}

void ViewerModel::mouseButton(int button, int action, double x, double y)
{
    // Taken at every press and release so that the first drag step starts from here.
    mouseX = x;
    mouseY = y;
    const bool down = action == input::PRESS;
    if (button == input::MOUSE_LEFT) mouseLeftDown = down;
    else if (button == input::MOUSE_RIGHT) mouseRightDown = down;
}

void ViewerModel::cursor(double x, double y)
{
    if (mouseLeftDown) {
        camera.orbit(float(x - mouseX), float(y - mouseY));
        mouseX = x;
        mouseY = y;
    }
    // Runs after the turn, which already took the new y: both buttons together only turn.
    if (mouseRightDown) {
        camera.zoom(float(y - mouseY));
        mouseY = y;
    }
}

void ViewerModel::resize(int width, int height, int fbWidth, int fbHeight)
{
    windowWidth = width;
    windowHeight = height;
    framebufferWidth = fbWidth;
    framebufferHeight = fbHeight;
    Camera::perspective(windowWidth, windowHeight, camera.getRadius(), projection);
}
