// Draws every panel at pixel scales 1 and 2 and checks that each paints its rectangle and
// nothing outside it. With QUILLET_PANEL_PICTURES set to a folder, the pictures are also written
// there as PNGs for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "quillet/confirm.h"
#include "quillet/dropdown.h"
#include "quillet/save_as.h"
#include "quillet/table.h"
#include "quillet/tests/dialog_fixture.h"
#include "quillet/text_field.h"

namespace quillet {
namespace {

using test::DialogTest;

// Space left around the panel on every side, in units; at scale 2 it becomes 24 pixels.
constexpr float kMargin = 12.0f;
// Every picture starts filled with this colour. Pixel (0, 0) lies in the margin and keeps it, so
// it serves as the reference for an untouched pixel.
const Color kBackdrop = Color::rgb8(52, 54, 60);

class DialogPictures : public DialogTest {
  protected:
    // Draws `p` with its rectangle `kMargin` units from the picture's corner; checks it and
    // writes the picture when asked.
    void picture(const std::string& name, Panel& p) {
        for (const float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(name + " at " + std::to_string(scale));
            const Rect r = p.rect();
            // Picture size in pixels. For example, the 200 by 22 text field at scale 2 gives
            // ceil(224 * 2) = 448 by ceil(46 * 2) = 92.
            const int32_t w = static_cast<int32_t>(std::ceil((r.w + 2 * kMargin) * scale));
            const int32_t h = static_cast<int32_t>(std::ceil((r.h + 2 * kMargin) * scale));
            Pixmap target(w, h);
            target.fill(target.bounds(), kBackdrop);
            // Shifts the panel's own top-left corner (r.x, r.y) to the margin and then scales. For
            // a point at r.x, r.x * scale + (kMargin - r.x) * scale gives kMargin * scale,
            // whatever r.x is.
            const Transform t =
                Transform::scale_translate(scale, (kMargin - r.x) * scale, (kMargin - r.y) * scale);
            {
                // Kept in its own block so the canvas is gone before the pixels are read below.
                Canvas c(target);
                theme::with(state->theme(), [&] { p.draw(c, t); });
            }
            // The panel's rectangle as it lands in the picture, in physical pixels at this scale.
            const PhysRect inside = Rect{kMargin, kMargin, r.w, r.h}.to_physical(scale);
            int changed_inside = 0;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // A pixel counts as inside only if its whole 1 by 1 cell lies within the
                    // rectangle.
                    const bool in = inside.contains(PhysRect{x, y, 1, 1});
                    const bool same = target.pixel(x, y) == target.pixel(0, 0);
                    if (!in) EXPECT_TRUE(same) << "drawn outside at " << x << "," << y;
                    if (in && !same) ++changed_inside;
                    // Stops at the first stray pixel, so one failure is reported rather than
                    // thousands. The quarter check, the file write and the remaining scale are
                    // then skipped.
                    if (!in && !same) return;
                }
            // The panel must change more than a quarter of its rectangle, so an empty draw fails;
            // at scale 1 the text field needs more than 4400 / 4 = 1100 changed pixels.
            EXPECT_GT(changed_inside, inside.w * inside.h / 4);
            // The file is written only when the variable is set; the checks above run either way.
            if (const char* dir = std::getenv("QUILLET_PANEL_PICTURES")) {
                const std::string path =
                    std::string(dir) + "/" + name + "@" + std::to_string(int(scale)) + ".png";
                // Flushes pending cairo drawing so the file holds the pixels that were just
                // checked.
                cairo_surface_flush(target.surface());
                cairo_surface_write_to_png(target.surface(), path.c_str());
            }
        }
    }
};

TEST_F(DialogPictures, EveryPanelDrawsInsideItsRectangle) {
    TextField field{{0, 0, 200, 22}, "Warm Pad \xC3\xA9tude"};
    // Home, then one step right, then four shift-steps right, so the picture shows a caret with a
    // selection.
    field.input(key(NamedKey::Home), *state);
    field.input(key(NamedKey::ArrowRight), *state);
    for (int i = 0; i < 4; ++i) field.input(key(NamedKey::ArrowRight, {.shift = true}), *state);
    picture("text_field", field);

    List list{{0, 0, 160, 150},
              30,
              [](std::size_t i) { return "Preset " + std::to_string(i + 1); },
              nullptr};
    // Row 3 is selected while the pointer hovers at y = 3 + 5 * 18 + 4 = 97. With a 3-unit inset
    // and 18-unit rows that is row 5, so the selected row and the hovered row both appear.
    list.select(3);
    list.input(RawInput::move(0, 40, 3 + 5 * 18 + 4), *state);
    picture("list", list);

    // Setting Wave to 1 gives the menu a current row to show.
    state->set_param(test::kWave, 1);
    auto menu = dropdown::menu(*state, 1, test::kWave);
    ASSERT_TRUE(menu);
    picture("dropdown_menu", *menu);

    Confirm confirm{
        {0, 0, 300, 100}, "Delete the preset \xE2\x80\x9CWarm Pad\xE2\x80\x9D?", "Delete", nullptr};
    // The pointer rests 36 units left of and 11 units above the bottom-right corner of the 300 by
    // 100 box.
    confirm.input(RawInput::move(0, 290 - 36, 90 - 11), *state);
    picture("confirm", confirm);

    // SaveAs takes the editor size instead of a rect; picture() places it by whatever rect()
    // reports.
    SaveAs save{{1120, 546}, "Warm Pad", {"(top)", "Bass", "Keys", "Pads"}, 1, nullptr};
    save.set_error("A preset \xE2\x80\x9CWarm Pad\xE2\x80\x9D exists");
    picture("save_as", save);

    std::vector<Column> columns{{"Source", 90}, {"Amount", 70}, {"Wave", 70}, {"On", 40}};
    std::vector<Row> rows;
    // The two rows differ only in flag_when on kOn and dim_when on kShape, so both variants appear
    // in one picture.
    rows.push_back(Row({std::nullopt, test::kLevel, test::kWave, test::kOn}).flag_when(test::kOn));
    rows.push_back(
        Row({std::nullopt, test::kLevel, test::kWave, test::kOn}).dim_when(test::kShape));
    Table table{{0, 0, 280, 90}, std::move(columns), std::move(rows), *state};
    table.closable();
    // By the column widths, x = 120 falls in the Amount column, which spans 90 to 160.
    table.input(RawInput::move(0, 120, 31), *state);
    picture("table", table);
}

// A dropdown control shows its parameter's current label in the field box.
TEST_F(DialogPictures, ADropDownFieldShowsTheCurrentLabel) {
    // The field box below is 120 by 20 drawn at scale 2, which exactly fills the 240 by 40 pixmap.
    DropDownField field(state->model(), test::kWave);
    const auto draw = [&](float value) {
        state->set_param(test::kWave, value);
        Pixmap target(240, 40);
        target.fill(target.bounds(), kBackdrop);
        {
            Canvas c(target);
            field.draw(c, {0, 0, 120, 20}, Transform::scale_translate(2, 0, 0), ControlState{});
        }
        if (const char* dir = std::getenv("QUILLET_PANEL_PICTURES")) {
            const std::string path =
                std::string(dir) + "/dropdown_field_" + std::to_string(int(value)) + "@2.png";
            cairo_surface_write_to_png(target.surface(), path.c_str());
        }
        // Returns the raw pixel words so that two draws can be compared by content.
        return std::vector<uint32_t>(target.words().begin(), target.words().end());
    };
    EXPECT_NE(draw(0), draw(1));  // "Sine" and "Triangle" differ
}

}  // namespace
}  // namespace quillet
