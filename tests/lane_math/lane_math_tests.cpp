// The lane sine, cosine, tangent, exponentials and logarithm against the double-precision maths library
// to float, in the baseline build and (where the CPU has it) the AVX2 + FMA build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lane_math/lane_kernels.h"

namespace lane_math_test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kMinNormal = std::numeric_limits<float>::min();
constexpr float kMinSubnormal = std::numeric_limits<float>::denorm_min();

struct Function {
    const char* name;
    Kernel Kernels::*kernel;
    double (*reference)(double);
};

const Function kSin{"sin", &Kernels::sin, [](double x) { return std::sin(x); }};
const Function kCos{"cos", &Kernels::cos, [](double x) { return std::cos(x); }};
const Function kTan{"tan", &Kernels::tan, [](double x) { return std::tan(x); }};
const Function kExp{"exp", &Kernels::exp, [](double x) { return std::exp(x); }};
const Function kExp2{"exp2", &Kernels::exp2, [](double x) { return std::exp2(x); }};
const Function kLog{"log", &Kernels::log, [](double x) { return std::log(x); }};
const Function kExp4{"exp (four lanes)", &Kernels::exp4, [](double x) { return std::exp(x); }};
const Function kLog4{"log (four lanes)", &Kernels::log4, [](double x) { return std::log(x); }};
// sin(2 pi x) from the exact distance to the nearest half turn, so that the reference loses nothing
// to a rounded 2 pi x.
const Function kSinTurns{"sin_turns", &Kernels::sin_turns, [](double x) {
                             const double n = std::nearbyint(2.0 * x);
                             const double s = std::sin(2.0 * std::numbers::pi * (x - n / 2.0));
                             return std::fmod(n, 2.0) != 0.0 ? -s : s;
                         }};
const Function kExp2Normal{"exp2_normal", &Kernels::exp2_normal, [](double x) { return std::exp2(x); }};
const Function kExp4Normal{"exp_normal", &Kernels::exp4_normal, [](double x) { return std::exp(x); }};
const Function kLog4Normal{"log_normal", &Kernels::log4_normal, [](double x) { return std::log(x); }};

struct Build {
    const char* name;
    const Kernels* kernels;
    bool (*supported)();
};

const Build kBuilds[] = {
    {"baseline", &baseline_kernels, [] { return true; }},
    {"avx2_fma", &avx2_fma_kernels,
     [] { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }},
};

// Floats in order of value as integers: the difference of two is their distance in ulp.
int64_t ordinal(float x) {
    int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits < 0 ? -int64_t(bits & 0x7FFFFFFF) : int64_t(bits);
}

int64_t ulp_distance(float a, float b) { return std::llabs(ordinal(a) - ordinal(b)); }

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

float correctly_rounded(const Function& f, float x) { return float(f.reference(double(x))); }

std::string describe(float x) {
    std::ostringstream s;
    s.precision(9);
    s << x;
    return s.str();
}

class LaneMath : public testing::TestWithParam<Build> {
protected:
    void SetUp() override {
        if (!GetParam().supported()) GTEST_SKIP() << "this CPU lacks " << GetParam().name;
    }

    std::vector<float> run(const Function& f, const std::vector<float>& in) const {
        std::vector<float> out(in.size());
        (GetParam().kernels->*f.kernel)(in.data(), out.data(), in.size());
        return out;
    }

    // The largest distance from the correctly rounded result over `in`, and where it occurs.
    struct Worst {
        int64_t ulp = 0;
        float at = 0.0f;
        float got = 0.0f;
    };

    Worst worst_error(const Function& f, const std::vector<float>& in) const {
        const std::vector<float> out = run(f, in);
        Worst worst;
        for (size_t i = 0; i < in.size(); ++i) {
            const float want = correctly_rounded(f, in[i]);
            const int64_t d = std::isfinite(out[i]) ? ulp_distance(out[i], want) : INT64_MAX;
            if (d > worst.ulp) worst = {d, in[i], out[i]};
        }
        return worst;
    }
};

std::string build_name(const testing::TestParamInfo<Build>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Builds, LaneMath, testing::ValuesIn(kBuilds), build_name);

// An even sweep of [lo, hi], then random points: half uniform in value, half uniform in the bit
// pattern (which reaches the tiny arguments and every binade).
std::vector<float> sweep_and_random(float lo, float hi) {
    constexpr int kSweep = 1 << 18;
    constexpr int kRandom = 1 << 18;
    std::vector<float> xs;
    for (int i = 0; i < kSweep; ++i) xs.push_back(float(lo + (double(hi) - lo) * i / (kSweep - 1)));
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<float> value(lo, hi);
    for (int i = 0; i < kRandom / 2; ++i) xs.push_back(value(rng));
    while (xs.size() < size_t(kSweep + kRandom)) {
        const uint32_t bits = rng();
        float x;
        std::memcpy(&x, &bits, sizeof x);
        if (x >= lo && x <= hi) xs.push_back(x);
    }
    return xs;
}

TEST_P(LaneMath, StaysWithinItsUlpBoundOverItsDomain) {
    struct Case {
        const Function& f;
        float lo, hi;
        int64_t bound;
    };
    // Each whole domain, and the first periods or octaves swept more densely.
    const Case cases[] = {
        {kSin, -16384.0f, 16384.0f, 2},
        {kSin, -4.0f, 4.0f, 2},
        {kCos, -16384.0f, 16384.0f, 2},
        {kCos, -4.0f, 4.0f, 2},
        {kTan, 0.0f, 1.42f, 3},
        {kExp, -87.3f, 88.7f, 2},
        {kExp, -1.0f, 1.0f, 2},
        {kExp2, -126.0f, std::nextafter(128.0f, 0.0f), 2},
        {kExp2, -1.0f, 1.0f, 2},
        {kExp4, -87.3f, 88.7f, 2},
        {kLog, kMinSubnormal, kMax, 1},
        {kLog, 0.5f, 2.0f, 1},
        {kLog4, kMinSubnormal, kMax, 1},
        {kSinTurns, -0x1p20f, 0x1p20f, 3},
        {kSinTurns, -2.0f, 2.0f, 3},
        {kExp2Normal, -125.0f, 127.0f, 2},
        {kExp2Normal, -7.0f, 0.0f, 2},
    };
    for (const Case& c : cases) {
        const Worst w = worst_error(c.f, sweep_and_random(c.lo, c.hi));
        EXPECT_LE(w.ulp, c.bound) << c.f.name << " on [" << c.lo << ", " << c.hi << "]: " << w.ulp
                                  << " ulp at x = " << describe(w.at) << " (got " << describe(w.got) << ")";
    }
}

// Arguments where the reduction by pi/2 is hardest: the floats nearest to multiples of pi/2 below
// 16384, where keeping too few bits of pi/2 loses most digits of the small remainder, and one
// where rounding the remainder at every step instead of once costs 3 ulp.
// The range-limited forms leave out the special lanes only: inside their range they must give the
// very bits of the full functions.
TEST_P(LaneMath, RangeLimitedFormsGiveTheBitsOfTheFullFunctions) {
    struct Case {
        const Function& limited;
        const Function& full;
        float lo, hi;
    };
    const Case cases[] = {{kLog4Normal, kLog4, kMinNormal, kMax}, {kExp4Normal, kExp4, -87.0f, 87.0f}};
    for (const Case& c : cases) {
        const std::vector<float> xs = sweep_and_random(c.lo, c.hi);
        const std::vector<float> limited = run(c.limited, xs), full = run(c.full, xs);
        for (size_t i = 0; i < xs.size(); ++i) {
            ASSERT_TRUE(same_bits(limited[i], full[i]))
                << c.limited.name << "(" << describe(xs[i]) << ") = " << describe(limited[i]) << ", "
                << c.full.name << " gives " << describe(full[i]);
        }
    }
}

TEST_P(LaneMath, SineAndCosineKeepTheirAccuracyWhereTheReductionIsHardest) {
    const float hardest[] = {1.57079625f, 1.57079637f, 3.14159274f, 4.71238899f, 9.42477798f,
                             14.137167f,  18.849556f,  23.561945f,  28.274334f,  37.6991119f,
                             215.199097f, 252.898209f, 290.597321f, 505.796417f, 796.393738f,
                             1011.59283f, 2023.18567f, 2238.38477f, 4046.37134f, 4476.76953f,
                             12044.8037f};
    std::vector<float> xs;
    for (float x : hardest) {
        xs.push_back(x);
        xs.push_back(-x);
    }
    for (const Function* f : {&kSin, &kCos}) {
        const Worst w = worst_error(*f, xs);
        EXPECT_LE(w.ulp, 2) << f->name << ": " << w.ulp << " ulp at x = " << describe(w.at) << " (got "
                            << describe(w.got) << ")";
    }
}

TEST_P(LaneMath, SpecialValuesFollowTheMathsLibrary) {
    enum class Want {
        Exact,       // the same bits as `value` (so -0 differs from +0)
        Nan,
        Near,        // within 2 ulp of the correctly rounded result (3 for the tangent and sin_turns)
        Underflow,   // 0 or a subnormal, never negative
    };
    struct Case {
        const Function& f;
        float x;
        Want want;
        float value = 0.0f;
    };
    const Case cases[] = {
        {kSin, 0.0f, Want::Exact, 0.0f},
        {kSin, -0.0f, Want::Exact, -0.0f},
        {kCos, 0.0f, Want::Exact, 1.0f},
        {kCos, -0.0f, Want::Exact, 1.0f},
        {kTan, 0.0f, Want::Exact, 0.0f},
        {kTan, -0.0f, Want::Exact, -0.0f},
        {kExp, 0.0f, Want::Exact, 1.0f},
        {kExp, -0.0f, Want::Exact, 1.0f},
        {kExp2, 0.0f, Want::Exact, 1.0f},
        {kExp2, -0.0f, Want::Exact, 1.0f},
        // Tiny arguments
        {kSin, 1e-30f, Want::Exact, 1e-30f},
        {kSin, -kMinNormal, Want::Exact, -kMinNormal},
        {kSin, kMinSubnormal, Want::Exact, kMinSubnormal},
        {kCos, 1e-30f, Want::Exact, 1.0f},
        {kTan, -1e-30f, Want::Exact, -1e-30f},
        {kExp, 1e-30f, Want::Exact, 1.0f},
        {kExp2, -1e-30f, Want::Exact, 1.0f},
        // Not a number and infinities
        {kSin, kNan, Want::Nan},
        {kCos, kNan, Want::Nan},
        {kTan, kNan, Want::Nan},
        {kExp, kNan, Want::Nan},
        {kExp2, kNan, Want::Nan},
        {kSin, kInf, Want::Nan},
        {kSin, -kInf, Want::Nan},
        {kCos, kInf, Want::Nan},
        {kCos, -kInf, Want::Nan},
        {kTan, kInf, Want::Nan},
        {kExp, kInf, Want::Exact, kInf},
        {kExp, -kInf, Want::Exact, 0.0f},
        {kExp2, kInf, Want::Exact, kInf},
        {kExp2, -kInf, Want::Exact, 0.0f},
        // The ends of the accurate ranges and just past them
        {kSin, 16384.0f, Want::Near},
        {kSin, -16384.0f, Want::Near},
        {kCos, 16384.0f, Want::Near},
        {kTan, 1.42f, Want::Near},
        {kExp, 88.72283f, Want::Near},  // the largest finite result
        {kExp, 88.7228394f, Want::Exact, kInf},
        {kExp, 89.0f, Want::Exact, kInf},
        {kExp, 1000.0f, Want::Exact, kInf},
        {kExp, kMax, Want::Exact, kInf},
        {kExp, -87.33654f, Want::Near},  // the smallest normal result
        {kExp, -100.0f, Want::Underflow},
        {kExp, -104.0f, Want::Exact, 0.0f},
        {kExp, -kMax, Want::Exact, 0.0f},
        {kExp2, std::nextafter(128.0f, 0.0f), Want::Near},
        {kExp2, 128.0f, Want::Exact, kInf},
        {kExp2, 1000.0f, Want::Exact, kInf},
        {kExp2, -126.0f, Want::Exact, kMinNormal},
        {kExp2, -140.0f, Want::Underflow},
        {kExp2, -151.0f, Want::Exact, 0.0f},
        {kExp2, -kMax, Want::Exact, 0.0f},
        {kLog, 1.0f, Want::Exact, 0.0f},
        {kLog, 0.0f, Want::Exact, -kInf},
        {kLog, -0.0f, Want::Exact, -kInf},
        {kLog, kInf, Want::Exact, kInf},
        {kLog, kNan, Want::Nan},
        {kLog, -1.0f, Want::Nan},
        {kLog, -kInf, Want::Nan},
        {kLog, -kMinSubnormal, Want::Nan},
        {kLog, kMinSubnormal, Want::Near},
        {kLog, kMinNormal, Want::Near},
        {kLog, kMax, Want::Near},
        {kLog4, 0.0f, Want::Exact, -kInf},
        {kLog4, kInf, Want::Exact, kInf},
        {kLog4, -1.0f, Want::Nan},
        {kExp4, kNan, Want::Nan},
        {kExp4, 89.0f, Want::Exact, kInf},
        {kExp4, -104.0f, Want::Exact, 0.0f},
        {kExp4, -100.0f, Want::Underflow},
        {kSinTurns, 0.0f, Want::Exact, 0.0f},
        {kSinTurns, -0.0f, Want::Exact, -0.0f},
        {kSinTurns, 0.25f, Want::Near},
        {kSinTurns, -0.75f, Want::Near},
        {kSinTurns, 1e-30f, Want::Near},
        {kSinTurns, kNan, Want::Nan},
        {kSinTurns, kInf, Want::Nan},
        {kSinTurns, -kInf, Want::Nan},
        {kSinTurns, 0x1.000002p20f, Want::Exact, 0.0f},  // past the reduction's range
        {kExp2Normal, 0.0f, Want::Exact, 1.0f},
        {kExp2Normal, -125.0f, Want::Exact, 0x1p-125f},
        {kExp2Normal, 127.0f, Want::Exact, 0x1p127f},
        // Whole powers of two come out exact
        {kExp2, 10.0f, Want::Exact, 1024.0f},
        {kExp2, -1.0f, Want::Exact, 0.5f},
        {kExp2, 127.0f, Want::Exact, 0x1p127f},
    };
    for (const Case& c : cases) {
        const float got = run(c.f, {c.x})[0];
        const std::string where = std::string(c.f.name) + "(" + describe(c.x) + ") = " + describe(got);
        switch (c.want) {
            case Want::Exact:
                EXPECT_TRUE(same_bits(got, c.value)) << where << ", want " << describe(c.value);
                break;
            case Want::Nan:
                EXPECT_TRUE(std::isnan(got)) << where;
                break;
            case Want::Near: {
                const float want = correctly_rounded(c.f, c.x);
                const int64_t bound = &c.f == &kTan || &c.f == &kSinTurns ? 3 : 2;
                EXPECT_LE(ulp_distance(got, want), bound) << where << ", want " << describe(want);
                break;
            }
            case Want::Underflow:
                EXPECT_TRUE(got >= 0.0f && got < kMinNormal) << where;
                break;
        }
    }
}

// Past 16384 the accuracy goes, but a sine or cosine never leaves [-1, 1] nor becomes NaN.
TEST_P(LaneMath, SineAndCosineStayInTheUnitRangeForAnyFiniteArgument) {
    std::vector<float> xs = {16385.0f, -16385.0f, 1e6f, 0x1p20f, 0x1.000002p20f, 0x1p22f, 0x1p24f, 3e38f, kMax, -kMax};
    std::mt19937 rng(7);
    while (xs.size() < 100000) {
        const uint32_t bits = rng();
        float x;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x) && std::fabs(x) > 16384.0f) xs.push_back(x);
    }
    for (const Function* f : {&kSin, &kCos}) {
        const std::vector<float> out = run(*f, xs);
        for (size_t i = 0; i < xs.size(); ++i) {
            ASSERT_TRUE(out[i] >= -1.0f && out[i] <= 1.0f)
                << f->name << "(" << describe(xs[i]) << ") = " << describe(out[i]);
        }
    }
}

}  // namespace
}  // namespace lane_math_test
