/*
 * Checks that events in an animation clip reach the VFXAttacher on the Animator's object and start
 * the dust effect for the matching foot. The test writes a one-second clip, loads a model with two
 * silent effects, and steps the world past each event in turn.
 */
#include <gtest/gtest.h>

#include "characters/VFXAttacher.h"
#include "platform/ParticleEffect.h"
#include "support/TestWorld.h"

namespace lootvale::core::character {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;

// The run clip calls the dust methods at its footfalls, as the hero's clips do.
TEST(VFXAttacherTest, RunClipEventsPlayTheMatchingDust) {
    // Declared before the world so that the folder exists when the world is built and is removed
    // only after it.
    TempDir dir;
    dir.Write("content/Resources/Anim/Run.json", R"({"asset": "AnimatorController",
        "states": [{"name": "Run", "clip": "Run"}],
        "clips": [{"name": "Run", "duration": 1, "loop": true,
                   "events": [{"time": 0.2, "method": "PlayLeft"}, {"time": 0.6, "method": "PlayRight"}]}]})");
    TestWorld w({.contentDir = dir.Path() / "content"});
    // The effects do not start by themselves and last 100 seconds, so IsPlaying turns true only
    // through an event and stays true until the end.
    w.LoadJson(R"({"objects": [{"name": "Model",
        "components": [{"type": "Animator", "_controller": "Anim/Run"},
                       {"type": "VFXAttacher", "_leftDustFx": "Left", "_rightDustFx": "Right"}],
        "children": [{"name": "Left", "components": [{"type": "ParticleEffect", "_playOnEnable": false, "_duration": 100}]},
                     {"name": "Right", "components": [{"type": "ParticleEffect", "_playOnEnable": false, "_duration": 100}]}]}]})");
    auto left = w.Find("Model/Left").GetComponent<platform::ParticleEffect>();
    auto right = w.Find("Model/Right").GetComponent<platform::ParticleEffect>();

    w.StepSeconds(0.1f);
    EXPECT_FALSE(left->IsPlaying());
    EXPECT_FALSE(right->IsPlaying());
    // The clip is now at about 0.3 seconds, past the left event at 0.2 but short of the right one
    // at 0.6.
    w.StepSeconds(0.2f);
    EXPECT_TRUE(left->IsPlaying());
    EXPECT_FALSE(right->IsPlaying());
    // This brings it to about 0.7, past the right event and still inside the first loop.
    w.StepSeconds(0.4f);
    EXPECT_TRUE(right->IsPlaying());
}

}  // namespace
}  // namespace lootvale::core::character
