// The offline host's note phrases, WAV files and level measures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/offline_host/render.h"
#include "tools/offline_host/wav.h"

namespace {

using offline_host::Note;

TEST(ParseNotes, ReadsTimeNoteVelocityDuration) {
    struct Case {
        const char* notes_text;
        std::vector<Note> expected;
    };
    // The velocities 1 and 127 both come out as 1.0, which pins the border between the two scales.
    // The other cases allow a space after a comma, ignore trailing commas and turn empty text into
    // an empty list, not an error.
    const Case cases[] = {
        {"0:60:0.8:0.5", {{0.0, 60, 0.8, 0.5}}},
        {"0.25:48:1:2, 1.5:72:0:0.1", {{0.25, 48, 1.0, 2.0}, {1.5, 72, 0.0, 0.1}}},
        {"0:60:127:1", {{0.0, 60, 1.0, 1.0}}},  // above 1: a MIDI velocity
        {"0:0:0.5:1,,", {{0.0, 0, 0.5, 1.0}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes_text);
        const auto notes = offline_host::parse_notes(c.notes_text);
        ASSERT_TRUE(notes) << notes.error();
        ASSERT_EQ(notes->size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_DOUBLE_EQ((*notes)[i].start, c.expected[i].start);
            EXPECT_EQ((*notes)[i].key, c.expected[i].key);
            EXPECT_DOUBLE_EQ((*notes)[i].velocity, c.expected[i].velocity);
            EXPECT_DOUBLE_EQ((*notes)[i].duration, c.expected[i].duration);
        }
    }
}

// The cases break different rules: too few or too many fields, a start that is no number or is
// negative, a key above 127 or with a fraction, a velocity outside its range and a duration of
// zero. The last shows that one bad note rejects the whole text.
TEST(ParseNotes, RejectsMalformedOrOutOfRangeNotes) {
    for (const char* notes_text : {"0:60:0.8", "0:60:0.8:0.5:9", "x:60:0.8:0.5", "-1:60:0.8:0.5", "0:128:0.8:0.5",
                             "0:60.5:0.8:0.5", "0:60:200:0.5", "0:60:0.8:0", "0:60:-0.1:1", "0:60:0.8:0.5,junk"}) {
        SCOPED_TRACE(notes_text);
        EXPECT_FALSE(offline_host::parse_notes(notes_text));
    }
}

TEST(Wav, FloatStereoFileReadsBackExactly) {
    const auto path = (std::filesystem::temp_directory_path() / "offline_host_test.wav").string();
    offline_host::WavData wav;
    wav.sample_rate = 48000;
    // The values would not survive an integer format: 1e-20 would round to zero, 3.5 lies beyond
    // full scale and -0.0 would lose its sign.
    wav.channels = {{0.0f, 0.5f, -1.0f, 1e-20f}, {1.0f, -0.25f, 3.5f, -0.0f}};
    ASSERT_TRUE(offline_host::write_wav_float(path, wav));

    char header[24] = {};
    {
        // Closed before the file is removed: Windows removes no open file.
        std::ifstream file(path, std::ios::binary);
        file.read(header, sizeof header);
    }
    EXPECT_EQ(std::string(header, 4), "RIFF");
    EXPECT_EQ(std::string(header + 8, 8), "WAVEfmt ");
    EXPECT_EQ(header[20], 3) << "format tag 3: IEEE float";
    // 58 bytes ahead of the samples, then 4 frames of 2 channels at 4 bytes each: 90 in all.
    EXPECT_EQ(std::filesystem::file_size(path), 58u + 4u * 2u * 4u);

    const auto back = offline_host::read_wav_float(path);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->sample_rate, 48000u);
    ASSERT_EQ(back->channels.size(), 2u);
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < 4; ++i) {
            // The sign is compared apart because -0.0 == 0.0 holds, so the value check alone would
            // miss a lost sign.
            EXPECT_EQ(std::signbit(back->channels[c][i]), std::signbit(wav.channels[c][i]));
            EXPECT_EQ(back->channels[c][i], wav.channels[c][i]);
        }
    }
    std::filesystem::remove(path);
}

TEST(Wav, RefusesChannelsOfDifferentLengths) {
    offline_host::WavData wav;
    wav.sample_rate = 44100;
    wav.channels = {{0.0f, 1.0f}, {0.0f}};
    EXPECT_FALSE(offline_host::write_wav_float("/nonexistent-dir/x.wav", wav));
    wav.channels = {};
    EXPECT_FALSE(offline_host::write_wav_float("/nonexistent-dir/x.wav", wav));
}

TEST(Levels, PeakAndRmsInDbfs) {
    offline_host::Rendered rendered;
    rendered.left = {0.5f, -0.5f};
    rendered.right = {-1.0f, 1.0f};
    const auto levels = offline_host::measure(rendered);
    EXPECT_FLOAT_EQ(levels.peak, 1.0f);
    // The mean runs over both channels together: 2.5 / 4 = 0.625, whose root is about 0.79.
    EXPECT_NEAR(levels.rms, std::sqrt((0.25 + 0.25 + 1.0 + 1.0) / 4.0), 1e-12);
    EXPECT_NEAR(offline_host::to_dbfs(0.5), -6.0206, 1e-4);
    EXPECT_TRUE(std::isinf(offline_host::to_dbfs(0.0)));
}

}  // namespace
