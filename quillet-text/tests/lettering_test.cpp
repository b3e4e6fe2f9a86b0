/*
 * Checks that Lettering::shared gives one instance per thread, built from the embedded font, that
 * repeated glyph lookups hit one cache entry, that another thread's instance measures text
 * identically, and that make turns a parse failure into std::logic_error.
 */
#include "quillet-text/lettering.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "quillet-text/jost_medium.h"

namespace quillet::text {
namespace {

TEST(Lettering, OnePerThreadMadeFromTheEmbeddedFont) {
    Lettering& a = Lettering::shared();
    EXPECT_EQ(&Lettering::shared(), &a);
    ASSERT_TRUE(a.face);
    EXPECT_EQ(a.face->id(), 0u);
    EXPECT_EQ(a.face->glyph_count(), 535u);

    // The glyph cache is shared by every user on the thread.
    const Glyph& g = a.text.glyph(*a.face, U'Q', 11.0f);
    // The same address shows that a second shared() call reaches the same cache entry rather than
    // rasterising again.
    EXPECT_EQ(&Lettering::shared().text.glyph(*a.face, U'Q', 11.0f), &g);

    Lettering* other = nullptr;
    float other_width = 0.0f;
    std::thread t([&] {
        Lettering& l = Lettering::shared();
        other = &l;
        other_width = l.text.width(*l.face, "Preset", 12.0f, 1.0f);
    });
    t.join();
    // The other thread's instance ends with that thread, so after join only its address and the
    // width copied out are compared.
    EXPECT_NE(other, &a);
    EXPECT_EQ(other_width, a.text.width(*a.face, "Preset", 12.0f, 1.0f));

    const TextStyle s = a.style(Color::rgb8(1, 2, 3), 9.0f);
    EXPECT_EQ(s.face, a.face);
    EXPECT_EQ(s.size, 9.0f);
}

TEST(Lettering, FontThatDoesNotParseIsAProgrammingError) {
    const std::vector<uint8_t> garbage(64, 0x17);
    try {
        // make routes the parse error through programming_error, which this test expects to throw
        // std::logic_error.
        Lettering::make(garbage, 3);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("embedded font 3 won't parse: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(Lettering::make(JOST_MEDIUM, 5)->face->id(), 5u);
}

}  // namespace
}  // namespace quillet::text
