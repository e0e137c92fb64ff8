/*
 * Tests bgraToNv12, which converts a band of rows of a B, G, R, X picture into NV12: a full-size Y
 * plane followed by interleaved U, V pairs at half resolution. The tests check exact values for
 * fixed colours, with white at Y 235 and black at 16. They check that chroma comes from the
 * top-left pixel of each 2x2 block. They also check that a band writes only its own rows: an odd
 * first row is widened down to the even row above, and the end is clipped to the picture height.
 */
#include "engine/bgratonv12.h"

#include <gtest/gtest.h>
#include <vector>

namespace kestrelux {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

// A B, G, R, X picture with a stride wider than its rows, as QImage may have.
struct BgraPicture {
    // Each row carries 12 extra bytes of 0x5A padding, so a converter that ignored the stride
    // would read padding.
    BgraPicture(unsigned w, unsigned h) : width(w), height(h), stride(w * 4 + 12), pixels(stride * h, 0x5A) {}
    void set(unsigned x, unsigned y, Rgb c)
    {
        // Writes B, G, R, then alpha 0xFF at byte offset y * stride + x * 4.
        uint8_t* p = &pixels[y * stride + x * 4];
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = 0xFF;
    }
    void fill(Rgb c)
    {
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                set(x, y, c);
    }
    unsigned width, height;
    size_t stride;
    std::vector<uint8_t> pixels;
};

TEST(BgraToNv12, ExactPixels)
{
    struct Case {
        Rgb colour;
        uint8_t y, u, v;
    };
    const Case cases[] = {
        {{255, 255, 255}, 235, 128, 128}, {{0, 0, 0}, 16, 128, 128},      {{255, 0, 0}, 82, 90, 240},
        {{0, 255, 0}, 144, 54, 34},       {{0, 0, 255}, 41, 240, 110},    {{128, 128, 128}, 126, 128, 128},
        {{255, 255, 0}, 210, 16, 146},    {{46, 200, 150}, 143, 129, 64},
    };
    // 16 columns so that any vector path is used; each case sits at its own even column.
    BgraPicture picture(16, 2);
    // Black background, so every neighbour of a case pixel has a known Y of 16.
    picture.fill({0, 0, 0});
    for (unsigned i = 0; i < std::size(cases); ++i)
        picture.set(2 * i, 0, cases[i].colour);
    // nv12Size(16, 2) is 48 bytes: 32 of Y, then one chroma row, so U for column x is at 32 + x
    // and V at 32 + x + 1.
    std::vector<uint8_t> nv12(nv12Size(16, 2), 0);
    // The two arguments after width and height are the first and end row of the band; 0 to 2
    // converts everything.
    bgraToNv12(picture.pixels.data(), picture.stride, 16, 2, 0, 2, nv12.data());
    for (unsigned i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const unsigned x = 2 * i;
        EXPECT_EQ(nv12[x], c.y) << "Y of case " << i;
        EXPECT_EQ(nv12[32 + x], c.u) << "U of case " << i;
        EXPECT_EQ(nv12[32 + x + 1], c.v) << "V of case " << i;
        EXPECT_EQ(nv12[x + 1], 16) << "the black neighbour of case " << i;
        EXPECT_EQ(nv12[16 + x], 16) << "the black pixel below case " << i;
    }
}

TEST(BgraToNv12, ChromaComesFromTheTopLeftPixelOnly)
{
    BgraPicture picture(2, 2);
    // Only the top-left pixel is red, yet the expected chroma 90, 240 is red's, while three blue
    // pixels leave only their Y of 41.
    picture.fill({0, 0, 255});
    picture.set(0, 0, {255, 0, 0});
    std::vector<uint8_t> nv12(nv12Size(2, 2), 0);
    bgraToNv12(picture.pixels.data(), picture.stride, 2, 2, 0, 2, nv12.data());
    const std::vector<uint8_t> expected = {82, 41, 41, 41, 90, 240};
    EXPECT_EQ(nv12, expected);
}

TEST(BgraToNv12, RowBandsTouchOnlyTheirRows)
{
    struct Case {
        unsigned firstRow, endRow;
        unsigned lumaFirst, lumaEnd;  // rows rewritten
    };
    const Case cases[] = {
        {434, 540, 434, 540}, {435, 540, 434, 540}, {434, 600, 434, 540}, {0, 540, 0, 540},
        {100, 101, 100, 101}, {0, 0, 0, 0},         {539, 540, 538, 540}, {540, 900, 0, 0},
    };
    constexpr unsigned w = 960, h = 540;
    BgraPicture picture(w, h);
    picture.fill({255, 255, 255});
    for (const auto& c : cases) {
        // 0xAA marks untouched bytes; 960 by 540 needs 518400 Y bytes plus half that for chroma,
        // 777600 in all.
        std::vector<uint8_t> nv12(nv12Size(w, h), 0xAA);
        ASSERT_EQ(nv12.size(), 777600u);
        bgraToNv12(picture.pixels.data(), picture.stride, w, h, c.firstRow, c.endRow, nv12.data());
        for (unsigned row = 0; row < h; ++row) {
            // Column 7 in each row reads 235 where the band wrote white and 0xAA elsewhere; e.g.
            // band 435..540 must also rewrite row 434.
            const bool inside = row >= c.lumaFirst && row < c.lumaEnd;
            ASSERT_EQ(nv12[row * w + 7], inside ? 235 : 0xAA)
                << c.firstRow << ".." << c.endRow << " luma " << row;
        }
        for (unsigned row = 0; row < h / 2; ++row) {
            // chroma row r belongs to picture row 2r, written only when that row was converted
            const bool inside = 2 * row >= c.lumaFirst && 2 * row < c.lumaEnd;
            // Chroma row r starts at w * h + r * w; bytes 6 and 7 are the U, V pair for columns 6
            // and 7.
            const size_t at = w * h + row * w + 6;
            ASSERT_EQ(nv12[at], inside ? 128 : 0xAA) << c.firstRow << ".." << c.endRow << " chroma " << row;
            ASSERT_EQ(nv12[at + 1], inside ? 128 : 0xAA)
                << c.firstRow << ".." << c.endRow << " chroma " << row;
        }
    }
}

}  // namespace
}  // namespace kestrelux
