// The viewer's model without a window: drags, keys, sizes and the frame rate on a fake clock.
#include "app/viewer/ViewerModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace icosphere;

namespace {

// A clock the test moves by hand.
struct FakeClock {
    // Held through a shared pointer so that copies of a FakeClock, and the callables made from
    // them, all read the one time the test sets.
    std::shared_ptr<double> now = std::make_shared<double>(0.0);
    FrameRate::Clock clock() const
    {
        // The lambda captures the pointer and not this object. It stays valid after the FakeClock
        // that made it is gone, as happens to the parameter of makeModel.
        auto time = now;
        return [time] { return *time; };
    }
};

// Default arguments are built anew at each call, so a model made without a clock gets one of its
// own that stands at 0.
ViewerModel makeModel(ViewerOptions options = ViewerOptions(), FakeClock clock = FakeClock())
{
    return ViewerModel(options, clock.clock());
}

TEST(ViewerModel, ALeftDragTurnsOneDegreeAScreenUnitFromWhereTheButtonWentDown)
{
    ViewerModel model = makeModel();
    // Moves the cursor before any press. The drag below must be measured from the press at x = 100
    // and not from this 50, which would give 770 degrees in place of 720.
    model.cursor(50, 50);
    EXPECT_EQ(model.getCamera().getAngleY(), 0.0f) << "no button, no turn";
    model.mouseButton(input::MOUSE_LEFT, input::PRESS, 100, 200);
    EXPECT_EQ(model.getCamera().getAngleY(), 0.0f) << "a press alone turns nothing";
    model.cursor(130, 190);
    // From the press at (100, 200) to here x has grown by 820 - 100 = 720. The y is back at 200,
    // so the tilt of the move before has cancelled out.
    model.cursor(820, 200);
    EXPECT_FLOAT_EQ(model.getCamera().getAngleY(), 720.0f) << "no limit: twice around";
    EXPECT_FLOAT_EQ(model.getCamera().getAngleX(), 0.0f);
    model.cursor(820, 245);
    EXPECT_FLOAT_EQ(model.getCamera().getAngleX(), 45.0f) << "down turns the near side downwards";
    model.mouseButton(input::MOUSE_LEFT, input::RELEASE, 820, 245);
    model.cursor(0, 0);
    EXPECT_FLOAT_EQ(model.getCamera().getAngleY(), 720.0f) << "released, the cursor is not followed";

    // Both buttons: the turn takes the new y first, so the distance stays.
    const float distance = model.getCamera().getDistance();
    model.mouseButton(input::MOUSE_LEFT, input::PRESS, 0, 0);
    model.mouseButton(input::MOUSE_RIGHT, input::PRESS, 0, 0);
    // The ten units of y are added to the 45 degrees left from the first drag, which gives 55. The
    // distance is compared exactly, since no zoom at all may happen.
    model.cursor(0, 10);
    EXPECT_FLOAT_EQ(model.getCamera().getAngleX(), 55.0f);
    EXPECT_EQ(model.getCamera().getDistance(), distance);
}

TEST(ViewerModel, ARightDragZoomsAFifthOfTheRadiusAScreenUnitWithinLimitsThatFollowTheRadius)
{
    struct Case { float radius, nearest, farthest; };
    // Nearest 1.2 radii, farthest 40: the planes at 0.1 and 100 radii hold the sphere at both.
    const Case cases[] = {{1, 1.2f, 40}, {2, 2.4f, 80}, {0.1f, 0.12f, 4}, {1e15f, 1.2e15f, 4e16f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        ViewerOptions options;
        options.radius = c.radius;
        ViewerModel model = makeModel(options);
        // The camera starts at 4 unless the limits forbid it. Radius 1 and 2 keep 4, radius 0.1
        // starts exactly at its farthest 4, and radius 1e15 is lifted to its nearest, 1.2e15.
        const float start = std::clamp(4.0f, c.nearest, c.farthest);
        EXPECT_FLOAT_EQ(model.getCamera().getDistance(), start);
        model.mouseButton(input::MOUSE_RIGHT, input::PRESS, 10, 500);
        // Five units down at a fifth of the radius each make one radius. Radius 1 goes from 4 to
        // 3; radius 2 would reach 2 and is held at 2.4.
        model.cursor(400, 505);
        EXPECT_FLOAT_EQ(model.getCamera().getDistance(), std::max(start - c.radius, c.nearest))
            << "down is nearer; x does nothing";
        model.cursor(10, 100000);
        EXPECT_FLOAT_EQ(model.getCamera().getDistance(), c.nearest);
        model.cursor(10, -100000);
        EXPECT_FLOAT_EQ(model.getCamera().getDistance(), c.farthest);
        // Ten units down from the far limit make two radii. If the model remembered the distance
        // that the huge drag asked for, the camera would still be stuck at the limit here.
        model.cursor(10, -99990);
        EXPECT_FLOAT_EQ(model.getCamera().getDistance(), c.farthest - 2 * c.radius) << "from the limit, not beyond";
        model.mouseButton(input::MOUSE_LEFT, input::PRESS, 10, 0);
        // Gives the camera a turn about y, so that the check for angle 0 after R has something to
        // undo.
        model.cursor(30, 0);
        model.key(input::KEY_R, input::PRESS);
        EXPECT_FLOAT_EQ(model.getCamera().getDistance(), start) << "R resets the camera";
        EXPECT_EQ(model.getCamera().getAngleY(), 0.0f);
    }
}

TEST(ViewerModel, SpaceStepsTheLevelsAndWrapsFromSixAndFromAboveIt)
{
    struct Case { int start; std::vector<int> levels; };
    // The first case goes once round all seven levels and ends where it began. The others start
    // above 6, where the next press goes to 0 and not to the level one higher.
    const Case cases[] = {
        {3, {4, 5, 6, 0, 1, 2, 3}},
        {7, {0, 1}},
        {8, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ViewerOptions options;
        options.level = c.start;
        ViewerModel model = makeModel(options);
        EXPECT_EQ(model.key(input::KEY_SPACE, input::REPEAT), Command::None);
        EXPECT_EQ(model.key(input::KEY_SPACE, input::RELEASE), Command::None);
        EXPECT_EQ(model.getMesh().level, c.start) << "repeats and releases do nothing";
        for (int level : c.levels) {
            EXPECT_EQ(model.key(input::KEY_SPACE, input::PRESS), Command::RebuildMesh);
            EXPECT_EQ(model.getMesh().level, level);
            EXPECT_FALSE(model.getMesh().smooth);
        }
    }
    // The key changes the model's choice at once, before any mesh is built. A caller whose rebuild
    // fails therefore has to hold the earlier choice and hand it back through keepMesh.
    ViewerModel model = makeModel();
    const MeshChoice before = model.getMesh();
    model.key(input::KEY_SPACE, input::PRESS);
    model.keepMesh(before);
    EXPECT_EQ(model.getMesh(), before) << "a rebuild that failed leaves the mesh as it was";
}

// [ and ] step the arcs an edge by one from whatever the sphere is; SPACE goes back to levels.
TEST(ViewerModel, BracketsStepTheFrequencyFromAnySphereAndSpaceGoesOnWithLevels)
{
    struct Step {
        int key;
        Command command;
        int level, frequency;   // the mesh asked for afterwards
    };
    struct Case {
        const char* name;
        int level, frequency;   // at start
        std::vector<Step> steps;
    };
    // A level L stands for frequency 2^L, and frequency 0 means that the level alone decides. So
    // brackets from level 3 give 9 or 7, and from level 0, which is frequency 1, the first step up
    // gives 2. SPACE takes the next level whose power of two is above the frequency: 9 goes to 16,
    // level 4, while 100 would need 128, level 7, and wraps to 0.
    const int R = input::KEY_RIGHT_BRACKET, L = input::KEY_LEFT_BRACKET, SPACE = input::KEY_SPACE;
    const int MAX = ViewerOptions::MAX_FREQUENCY;
    const Case cases[] = {
        {"] from level 3", 3, 0, {{R, Command::RebuildMesh, 3, 9}, {R, Command::RebuildMesh, 3, 10}}},
        {"[ from level 3", 3, 0, {{L, Command::RebuildMesh, 3, 7}, {L, Command::RebuildMesh, 3, 6}}},
        {"[ from level 0 stays", 0, 0, {{L, Command::None, 0, 0}, {R, Command::RebuildMesh, 0, 2}}},
        {"down to 1, no further", 3, 2, {{L, Command::RebuildMesh, 3, 1}, {L, Command::None, 3, 1}}},
        {"up to the largest, no further", 3, MAX - 1, {{R, Command::RebuildMesh, 3, MAX}, {R, Command::None, 3, MAX}}},
        {"SPACE from 9: level 4", 3, 9, {{SPACE, Command::RebuildMesh, 4, 0}, {SPACE, Command::RebuildMesh, 5, 0}}},
        {"SPACE from 8: level 4", 3, 8, {{SPACE, Command::RebuildMesh, 4, 0}}},
        {"SPACE from 100: level 0", 3, 100, {{SPACE, Command::RebuildMesh, 0, 0}}},
        {"F keeps the frequency", 3, 5, {{input::KEY_F, Command::RebuildMesh, 3, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerOptions options;
        options.level = c.level;
        options.frequency = c.frequency;
        ViewerModel model = makeModel(options);
        // Were a repeat to step the frequency, the first expected step of every case would be off
        // by one.
        EXPECT_EQ(model.key(R, input::REPEAT), Command::None);
        for (const Step& s : c.steps) {
            EXPECT_EQ(model.key(s.key, input::PRESS), s.command);
            // The level stays as it was while brackets change the frequency; only SPACE moves it,
            // and that sets the frequency back to 0.
            EXPECT_EQ(model.getMesh().level, s.level);
            EXPECT_EQ(model.getMesh().frequency, s.frequency);
        }
    }
}

TEST(ViewerModel, KeysSwitchTheModesAndSayWhatTheyAskOfTheRest)
{
    struct Step {
        int key;
        Command command;
        DrawMode mode;
        bool smooth, texture, help;
    };
    // The steps run on one model, so each row holds the whole state after all the keys so far, and
    // a new row changes what the later ones must expect. H answers None although it switches the
    // help, because only the model's own flag changes. 'Q' stands for a key without a meaning.
    const Step steps[] = {
        {input::KEY_D, Command::DrawModeChanged, DrawMode::Wireframe, false, true, false},
        {input::KEY_D, Command::DrawModeChanged, DrawMode::Points, false, true, false},
        {input::KEY_F, Command::RebuildMesh, DrawMode::Points, true, true, false},
        {input::KEY_D, Command::DrawModeChanged, DrawMode::Filled, true, true, false},
        {input::KEY_T, Command::TextureChanged, DrawMode::Filled, true, false, false},
        {input::KEY_H, Command::None, DrawMode::Filled, true, false, true},
        {input::KEY_S, Command::Screenshot, DrawMode::Filled, true, false, true},
        {input::KEY_F, Command::RebuildMesh, DrawMode::Filled, false, false, true},
        {input::KEY_T, Command::TextureChanged, DrawMode::Filled, false, true, true},
        {input::KEY_H, Command::None, DrawMode::Filled, false, true, false},
        {'Q', Command::None, DrawMode::Filled, false, true, false},
    };
    ViewerModel model = makeModel();
    EXPECT_EQ(model.getDrawMode(), DrawMode::Filled);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << s.key);
        EXPECT_EQ(model.key(s.key, input::PRESS), s.command);
        EXPECT_EQ(model.getDrawMode(), s.mode);
        EXPECT_EQ(model.getMesh().smooth, s.smooth);
        // No key in the table may touch the level, not even F, which asks for a rebuild.
        EXPECT_EQ(model.getMesh().level, 3);
        EXPECT_EQ(model.getTextureShown(), s.texture);
        EXPECT_EQ(model.getHelpShown(), s.help);
        EXPECT_FALSE(model.getQuitRequested());
    }
    // Escape comes after the table because the loop expects no quit request after any of its keys.
    EXPECT_EQ(model.key(input::KEY_ESCAPE, input::PRESS), Command::Quit);
    EXPECT_TRUE(model.getQuitRequested());
}

TEST(ViewerModel, TheFrameRateChangesOnlyOnceASecondHasPassed)
{
    // The start at 1000 and not at 0 shows that the rate depends on differences of time and not on
    // the clock's own value.
    FakeClock clock;
    *clock.now = 1000.0;
    ViewerModel model = makeModel(ViewerOptions(), clock);
    // A reference, so that the frames below are counted by the model's own FrameRate.
    FrameRate& rate = model.getFrameRate();
    EXPECT_EQ(rate.getText(), "0.0 FPS");
    // Starts the first period at 1000 s. It is not counted itself, which is why the 29 frames
    // below and the one at 1001.5 make 30.
    rate.frameDrawn();
    EXPECT_EQ(rate.getText(), "0.0 FPS") << "the first frame ends no measured period";
    EXPECT_FALSE(rate.measured());

    // 29 frames in the next 0.99 s: not yet a second.
    for (int i = 1; i <= 29; ++i) {
        *clock.now = 1000.0 + 0.99 * i / 29;
        rate.frameDrawn();
    }
    EXPECT_EQ(rate.getText(), "0.0 FPS");
    EXPECT_FALSE(rate.measured());
    *clock.now = 1001.5;
    rate.frameDrawn();
    EXPECT_EQ(rate.getText(), "20.0 FPS") << "30 frames over 1.5 s";
    EXPECT_TRUE(rate.measured());

    // The next period counts from there: 6 frames in 0.5 s change nothing, 120 in 2 s make 60.
    for (int i = 1; i <= 6; ++i) {
        *clock.now = 1001.5 + 0.5 * i / 6;
        rate.frameDrawn();
    }
    EXPECT_EQ(rate.getText(), "20.0 FPS");
    // The count goes on from the six frames above. Frame i now lands i/60 s after 1001.5, so
    // whichever frame completes a period, its count over its time is 60.
    for (int i = 7; i <= 120; ++i) {
        *clock.now = 1001.5 + 2.0 * i / 120;
        rate.frameDrawn();
    }
    EXPECT_EQ(rate.getText(), "60.0 FPS");
}

TEST(ViewerModel, TheProjectionFollowsTheWindowAndIsKeptWhileASideIsZero)
{
    ViewerModel model = makeModel();
    model.resize(500, 500, 1000, 1000);
    EXPECT_EQ(model.getFramebufferWidth(), 1000);
    EXPECT_NEAR(model.getProjection()[0], 2.7474773f, 1e-6f) << "the window's aspect, not the framebuffer's";
    EXPECT_NEAR(model.getProjection()[5], 2.7474773f, 1e-6f);
    model.resize(800, 400, 800, 400);
    // At 800 by 400 the aspect is 2. The x scale is divided by it and so halves against the square
    // window.
    EXPECT_NEAR(model.getProjection()[0], 2.7474773f / 2, 1e-6f);
    // A copy, so the resize that follows cannot change what the result is compared with.
    const Matrix4 kept = model.getProjection();
    model.resize(800, 0, 800, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(model.getProjection()[i], kept[i]) << i;
    // The zero size is still recorded for the framebuffer; only the projection, whose aspect would
    // divide by zero, is left alone.
    EXPECT_EQ(model.getFramebufferHeight(), 0);
}

}  // namespace
