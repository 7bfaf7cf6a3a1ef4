#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "korvane/osc_buffer.h"

namespace {

using korvane::OscBuffer;

TEST(OscBuffer, SineWindowsStartAtRisingEdges) {
    OscBuffer scope;
    const double step = 2.0 * std::numbers::pi * 440.0 / 48000.0;
    std::vector<float> signal;
    int at_edge = 0;
    int moves_to_edge = 0;
    uint32_t shown = scope.display_start();
    constexpr int kSamples = 48000;
    for (int g = 0; g < kSamples; ++g) {
        signal.push_back(float(std::sin(step * g)));
        scope.push(signal.back());
        // The sample index of the window's first slot.
        const uint32_t pos = uint32_t(g) % OscBuffer::kSize;
        const int first = g - int((pos - scope.display_start()) % OscBuffer::kSize);
        const bool edge = first > 0 && signal[size_t(first - 1)] <= 0.0f && signal[size_t(first)] > 0.01f;
        at_edge += edge ? 1 : 0;
        if (scope.display_start() != shown) {
            shown = scope.display_start();
            if (edge) {
                ++moves_to_edge;
                // Every edge window shows the same phase.
                EXPECT_LT(signal[size_t(first)], 0.06f);
                EXPECT_GT(signal[size_t(first) + 1], signal[size_t(first)]);
            }
        }
    }
    EXPECT_GT(moves_to_edge, 35);
    // While the next edge still waits for its samples, the writer comes round to the shown window and
    // the newest samples stand in for a moment.
    EXPECT_GT(at_edge, kSamples * 80 / 100);
}

TEST(OscBuffer, SilenceShowsTheNewest1024SamplesMovingByWholeWindows) {
    OscBuffer scope;
    std::vector<uint32_t> starts;
    // A counter as signal (all <= 0) shows which samples the window holds without triggering.
    for (int i = 0; i < 3 * 2048; ++i) {
        const uint32_t before = scope.display_start();
        scope.push(-float(i));
        if (scope.display_start() != before) {
            starts.push_back(scope.display_start());
            const auto snap = scope.snapshot();
            // Right after a move the window ends with the sample just written.
            EXPECT_EQ(snap[OscBuffer::kWindow - 1], -float(i));
            for (uint32_t k = 1; k < OscBuffer::kWindow; ++k) ASSERT_EQ(snap[k] - snap[k - 1], -1.0f);
        }
    }
    ASSERT_GE(starts.size(), 4u);
    for (size_t k = 1; k < starts.size(); ++k) EXPECT_EQ((starts[k] - starts[k - 1]) % OscBuffer::kSize, 1024u);
}

TEST(OscBuffer, ShownWindowIsNeverWrittenInto) {
    OscBuffer scope;
    // Once a window has been shown (the first one fills while shown), its samples stay as they were.
    uint32_t shown = scope.display_start();
    std::optional<std::array<float, OscBuffer::kWindow>> expected;
    for (int i = 0; i < 20000; ++i) {
        const float x = (i / 37) % 3 == 0 ? 0.5f : -0.5f;
        scope.push(x);
        if (scope.display_start() != shown) {
            shown = scope.display_start();
            expected = scope.snapshot();
        } else if (expected) {
            ASSERT_EQ(scope.snapshot(), *expected) << "sample " << i;
        }
    }
    EXPECT_TRUE(expected.has_value());
}

TEST(OscBuffer, PositiveSignalTriggersOnlyFromAtOrBelowZero) {
    OscBuffer always_positive;
    for (int i = 0; i < 1500; ++i) always_positive.push(0.5f);
    // The first push compares with 0, so a positive start triggers once at position 0.
    EXPECT_EQ(always_positive.display_start(), 0u);
    EXPECT_EQ(always_positive.snapshot()[0], 0.5f);

    OscBuffer late;
    for (int i = 0; i < 100; ++i) late.push(-0.1f);
    for (int i = 0; i < 1100; ++i) late.push(0.5f);
    EXPECT_EQ(late.display_start(), 100u);
}

TEST(OscBuffer, NoNewEdgeWhileOneWaitsForItsSamples) {
    OscBuffer scope;
    scope.push(-1.0f);
    scope.push(1.0f);  // edge at 1
    for (int i = 0; i < 500; ++i) scope.push(i % 2 ? 1.0f : -1.0f);  // more edges, ignored
    for (int i = 0; i < 600; ++i) scope.push(-1.0f);
    EXPECT_EQ(scope.display_start(), 1u);
}

}  // namespace
