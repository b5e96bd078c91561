/*
 * Feeds fractions to two kinds of progress bar and checks where each shows them: one scales its
 * fill child horizontally, the other sets an image's fill amount. Both bars sit in one scene with
 * the same child layout, so the image bar's untouched child can be checked too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Image.h"
#include "platform/Transform.h"
#include "support/TestWorld.h"
#include "ui/ProgressBar.h"
#include "ui/UiProgressBar.h"

namespace lootvale::core::ui {
namespace {

using lootvale::testing::TestWorld;

// The fill area is the first child of the first child.
constexpr const char* kBars = R"({"objects": [
    {"name": "Bar", "components": [{"type": "ProgressBar"}],
     "children": [{"name": "Back", "children": [{"name": "Fill", "scale": [0.5, 2, 4]}, {"name": "Other"}]}]},
    {"name": "UiBar", "components": [{"type": "Image", "_fillAmount": 0.5}, {"type": "UiProgressBar", "_image": "."}],
     "children": [{"name": "Back", "children": [{"name": "Fill", "scale": [0.5, 1, 1]}]}]}]})";

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override { w.LoadJson(kBars); }
    glm::vec3 FillScale(const char* bar) {
        return w.Find(std::string(bar) + "/Back/Fill").GetTransform().LocalScale();
    }

    TestWorld w;
};

TEST_F(ProgressBarTest, PercentIsClampedIntoTheFillAreasWidth) {
    auto bar = w.Find("Bar").GetComponent<ProgressBar>();
    // Each pair is an input and the width expected for it. Values beyond either end stop at 0 or
    // 1, infinity counts as full, and NaN gives an empty bar rather than reaching the transform.
    const std::pair<float, float> cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.35f, 0.35f},  {0.0f, 0.0f},
                                             {1.0f, 1.0f}, {NAN, 0.0f},   {INFINITY, 1.0f}};
    for (auto [percent, shown] : cases) {
        bar->SetPercent(percent);
        EXPECT_FLOAT_EQ(FillScale("Bar").x, shown) << percent;
        // Only x may change; y and z keep the 2 and 4 set in the scene, which differ so that a
        // mix-up would show.
        EXPECT_EQ(FillScale("Bar").y, 2.0f);
        EXPECT_EQ(FillScale("Bar").z, 4.0f);
    }
    // Two arguments are divided, 3 / 4 = 0.75, while the single argument below is already the
    // fraction.
    bar->SetAmount(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(FillScale("Bar").x, 0.75f);
    bar->SetAmount(0.25f);
    EXPECT_FLOAT_EQ(FillScale("Bar").x, 0.25f);
}

TEST_F(ProgressBarTest, ImageBarShowsTheFractionAsFillAmount) {
    auto bar = w.Find("UiBar").GetComponent<UiProgressBar>();
    auto image = w.Find("UiBar").GetComponent<platform::Image>();
    const std::pair<float, float> cases[] = {{0.4f, 0.4f}, {1.7f, 1.0f}, {-0.2f, 0.0f}};
    for (auto [percent, shown] : cases) {
        bar->SetAmount(percent);
        EXPECT_FLOAT_EQ(image->FillAmount(), shown) << percent;
    }
    EXPECT_EQ(FillScale("UiBar").x, 0.5f);  // found at creation but not used
}

}  // namespace
}  // namespace lootvale::core::ui
