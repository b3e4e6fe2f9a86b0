/*
 * Checks how a control's kind number maps to the widget that draws it. For each kind,
 * default_widget and widget_for without a sprite must give the drawn type, widget_for with a
 * sprite the sprite type, and default_cursor the listed cursor. Kinds with no sprite variant list
 * the same type in both columns, and 999 shows an unknown kind falling back to a Lamp with cursor
 * 0. Further tests check that a fader and a selector share one sprite raster in a SkinCache, that
 * no drawn widget draws its own dimmed look, and that the default meter and scope start empty.
 */
#include "quillet-core/widget_factory.h"

#include <gtest/gtest.h>

#include <typeindex>

#include "quillet-core/meter.h"
#include "quillet-core/scope.h"
#include "quillet-core/sprite_widgets.h"
#include "quillet-core/vector_widgets.h"
#include "test_sprite.h"

namespace quillet {
namespace {

template <typename T>
std::type_index type_of() {
    return typeid(T);
}
// typeid on a reference to the polymorphic Widget yields the dynamic type, so the check sees the
// concrete class behind the returned pointer.
std::type_index type_of(const Widget& w) {
    return typeid(w);
}

// One row per kind: the type drawn without a sprite, the type with one, and the code
// default_cursor must return.
struct KindRow {
    uint16_t kind;
    std::type_index drawn, with_sprite;
    uint8_t cursor;
};

// Several kinds share a class: 2 draws as a Selector but takes SpriteFader, 5 and 6 both give a
// Field, and 4, 11, 13 and 999 draw as a Lamp, with only 4 and 11 taking a SpriteSwitch.
const KindRow kKinds[] = {
    {0, type_of<Knob>(), type_of<SpriteKnob>(), 3},
    {1, type_of<Fader>(), type_of<SpriteFader>(), 3},
    {2, type_of<Selector>(), type_of<SpriteFader>(), 3},
    {3, type_of<Bat>(), type_of<SpriteSwitch>(), 1},
    {4, type_of<Lamp>(), type_of<SpriteSwitch>(), 1},
    {5, type_of<Field>(), type_of<Field>(), 1},
    {6, type_of<Field>(), type_of<Field>(), 1},
    {7, type_of<Push>(), type_of<Push>(), 1},
    {8, type_of<Scope>(), type_of<Scope>(), 0},
    {9, type_of<Meter>(), type_of<Meter>(), 0},
    {10, type_of<Blank>(), type_of<Blank>(), 0},
    {11, type_of<Lamp>(), type_of<SpriteSwitch>(), 1},
    {12, type_of<Tab>(), type_of<SpriteTab>(), 1},
    {13, type_of<Lamp>(), type_of<Lamp>(), 0},
    {999, type_of<Lamp>(), type_of<Lamp>(), 0},
};

TEST(WidgetFactory, EveryKindGetsItsWidgetAndCursor) {
    // 4 layers of 10 by 10 suit every sprite widget
    std::vector<TestLayer> layers;
    for (int i = 0; i < 4; ++i)
        layers.push_back(solid_layer(10, 10, Color::rgb8(i, i, i), Color::rgb8(i, i, i)));
    TestSprite sprite("any", layers, 270, 360);
    for (const KindRow& row : kKinds) {
        // A fresh cache per row, so no row depends on what an earlier row left in it.
        SkinCache cache;
        EXPECT_EQ(type_of(*default_widget(row.kind)), row.drawn) << row.kind;
        // A null sprite must fall back to the drawn type.
        Control plain{{0, 0, 10, 10}, "c", nullptr, row.kind};
        EXPECT_EQ(type_of(*widget_for(plain, cache)), row.drawn) << row.kind;
        Control skinned{{0, 0, 10, 10}, "c", &sprite.sprite(), row.kind};
        EXPECT_EQ(type_of(*widget_for(skinned, cache)), row.with_sprite) << row.kind;
        EXPECT_EQ(default_cursor(row.kind), row.cursor) << row.kind;
    }
}

TEST(WidgetFactory, SelectorSpriteIsAFaderInSelectorMode) {
    std::vector<TestLayer> layers;
    for (int i = 0; i < 4; ++i)
        layers.push_back(solid_layer(10, 10, Color::rgb8(i, i, i), Color::rgb8(i, i, i)));
    TestSprite sprite("four", layers);
    SkinCache cache;
    // Kinds 1 and 2 over one sprite and one rect, so they differ only in kind.
    const Control fader{{0, 0, 10, 40}, "f", &sprite.sprite(), 1};
    const Control selector{{0, 0, 10, 40}, "s", &sprite.sprite(), 2};
    // the selector mode shows in who draws the dimmed look
    EXPECT_TRUE(widget_for(fader, cache)->draws_dimmed());
    EXPECT_FALSE(widget_for(selector, cache)->draws_dimmed());
    // both share one raster of the sprite
    EXPECT_EQ(cache.size(), 1u);
}

TEST(WidgetFactory, DrawnWidgetsLeaveDimmingToTheCompositor) {
    // Every drawn type, the fallback for 999 included, must leave the dimmed look to the
    // compositor.
    for (const KindRow& row : kKinds) EXPECT_FALSE(default_widget(row.kind)->draws_dimmed());
}

TEST(WidgetFactory, DefaultMeterAndScopeStartEmpty) {
    const auto m = default_widget(9);
    const auto& meter = dynamic_cast<const Meter&>(*m);
    // ASSERT ends the test before a null levels or samples would be dereferenced.
    ASSERT_TRUE(meter.levels);
    EXPECT_EQ(meter.levels->channels, 0u);
    // 27 segments and a 0.01 threshold are the defaults pinned here.
    EXPECT_EQ(meter.config.segments, 27);
    const auto s = default_widget(8);
    const auto& scope = dynamic_cast<const Scope&>(*s);
    ASSERT_TRUE(scope.samples);
    EXPECT_TRUE(scope.samples->empty());
    EXPECT_FLOAT_EQ(scope.config().threshold, 0.01f);
}

}  // namespace
}  // namespace quillet
