/*
 * Stores the values of the four parameter kinds and converts them to and from text. Value writes
 * from plain or normalized input end in the base half of the atomic state, while `set_modulation`
 * replaces only the offset half, so the host's own value survives modulation. Text passes through
 * a parameter's own converters where it has them and through the defaults here otherwise; enums
 * use their variant table instead. The `with_` setters change plain, unguarded members and belong
 * to setup, before other threads use the parameter.
 */
#include "framework/params/param.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace plug {
namespace {

// Two decimals at most, trailing zeros dropped: a readable default for floats without their own text.
std::string default_float_text(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", double(value));
    std::string text = buffer;
    // Trimming stops at the point, so whole-number zeros survive: "100.00" becomes "100." and then
    // "100", and "1.50" becomes "1.5".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    // Small negatives round to this: -0.001 prints as "-0.00", which the trimming leaves as "-0".
    if (text == "-0") text = "0";
    return text;
}

}  // namespace

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The result is a view into the caller's characters and is valid only as long as they are.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<float> parse_default_number(std::string_view text, std::string_view unit) {
    text = trim(text);
    const std::string_view unit_word = trim(unit);
    // The unit is optional and matched with its case. With unit " dB", both "3 dB" and "3" read as
    // 3, while "dB" alone leaves nothing and is rejected below.
    if (!unit_word.empty() && text.size() >= unit_word.size() &&
        text.substr(text.size() - unit_word.size()) == unit_word) {
        text = trim(text.substr(0, text.size() - unit_word.size()));
    }
    // from_chars takes no leading plus, and would read a minus right after one.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12abc" fails. from_chars also accepts "inf" and "nan",
    // which the finite check turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return float(value);
}

// ---- FloatParam

FloatParam::FloatParam(std::string name, float default_value, FloatRange range, FloatOptions options)
    : Param(ParamKind::Float, std::move(name)),
      range_(range),
      default_(range.clamp(default_value)),
      state_(default_),
      smoothing_(options.smoothing),
      smoother_(options.smoothing),
      target_bits_(state_.load_bits()),
      target_(default_),
      to_text_(std::move(options.to_text)),
      to_value_(std::move(options.to_value)) {
    // `unit_` and `flags_` belong to the base class, so they can't be set in the initialiser list.
    // There, members are built in declaration order: `state_` must stay declared after `default_`
    // and before `target_bits_`, which reads it.
    unit_ = std::move(options.unit);
    flags_ = options.flags;
    smoother_.reset(default_);
}

FloatParam& FloatParam::with_smoothing(Smoothing smoothing) {
    smoothing_ = smoothing;
    // The new smoother knows nothing of a sample rate given to the old one, so `set_sample_rate`
    // has to come after this call. The reset starts it at the current value instead of ramping
    // there.
    smoother_ = Smoother(smoothing);
    smoother_.reset(value());
    return *this;
}

FloatParam& FloatParam::with_unit(std::string unit) {
    unit_ = std::move(unit);
    return *this;
}

FloatParam& FloatParam::with_value_to_text(ValueToText to_text) {
    // `plain_to_text` appends the unit to whatever this returns, so the converter must leave the
    // unit out.
    to_text_ = std::move(to_text);
    return *this;
}

FloatParam& FloatParam::with_text_to_value(TextToValue to_value) {
    to_value_ = std::move(to_value);
    return *this;
}

FloatParam& FloatParam::with_flags(uint32_t flags) {
    flags_ = flags;
    return *this;
}

void FloatParam::set_plain(float plain) {
    // NaN is dropped and the previous value stays.
    if (std::isnan(plain)) return;
    state_.set_base(range_.clamp(plain));
}

void FloatParam::set_modulation(float normalized_offset) {
    // The offset is stored unclamped; `value` adds it to the normalized base at each read. Zero
    // means no modulation and skips that round trip through the range.
    state_.set_offset(std::isfinite(normalized_offset) ? normalized_offset : 0.0f);
}

std::string FloatParam::plain_to_text(float plain) const {
    if (to_text_) return to_text_(plain) + unit_;
    return default_float_text(plain) + unit_;
}

std::optional<float> FloatParam::text_to_plain(std::string_view text) const {
    text = trim(text);
    // A custom converter gets the trimmed text with any unit still on it; only the default parser
    // strips the unit.
    auto plain = to_value_ ? to_value_(text) : parse_default_number(text, unit_);
    if (!plain || std::isnan(*plain)) return std::nullopt;
    return range_.clamp(*plain);
}

void FloatParam::set_sample_rate(float sample_rate) {
    smoother_.set_sample_rate(sample_rate);
    // Drops any ramp under way, so the next step starts from the current value, modulation
    // included.
    smoother_.reset(value());
}

// ---- IntParam

IntParam::IntParam(std::string name, int default_value, IntRange range, IntOptions options)
    : Param(ParamKind::Int, std::move(name)),
      range_(range),
      default_(range.clamp(default_value)),
      state_(default_),
      to_text_(std::move(options.to_text)),
      to_value_(std::move(options.to_value)) {
    unit_ = std::move(options.unit);
    flags_ = options.flags;
}

void IntParam::set_value(int value) { state_.set_base(range_.clamp(value)); }

void IntParam::set_modulation(float normalized_offset) {
    state_.set_offset(std::isfinite(normalized_offset) ? normalized_offset : 0.0f);
}

IntParam& IntParam::with_unit(std::string unit) {
    unit_ = std::move(unit);
    return *this;
}

IntParam& IntParam::with_value_to_text(ValueToText to_text) {
    to_text_ = std::move(to_text);
    return *this;
}

IntParam& IntParam::with_text_to_value(TextToValue to_value) {
    to_value_ = std::move(to_value);
    return *this;
}

IntParam& IntParam::with_flags(uint32_t flags) {
    flags_ = flags;
    return *this;
}

void IntParam::set_plain(float plain) {
    if (std::isnan(plain)) return;
    // Clamping comes before rounding so that huge or infinite input fits an int. It is done in
    // double because a float can't hold every int bound: 2147483647 would become 2147483648.
    const double clamped = std::clamp(double(plain), double(range_.min), double(range_.max));
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, if the range allows them.
    set_value(int(std::lround(clamped)));
}

float IntParam::plain_to_normalized(float plain) const {
    if (std::isnan(plain)) return 0.0f;
    const double clamped = std::clamp(double(plain), double(range_.min), double(range_.max));
    // Rounds as `set_plain` does, so 3.4 and 3 give the same position. `settled_normalized` relies
    // on the two agreeing.
    return range_.normalize(int(std::lround(clamped)));
}

std::string IntParam::plain_to_text(float plain) const {
    if (to_text_) return to_text_(plain) + unit_;
    return std::to_string(int(std::lround(plain))) + unit_;
}

std::optional<float> IntParam::text_to_plain(std::string_view text) const {
    text = trim(text);
    auto plain = to_value_ ? to_value_(text) : parse_default_number(text, unit_);
    if (!plain || std::isnan(*plain)) return std::nullopt;
    const double clamped = std::clamp(double(*plain), double(range_.min), double(range_.max));
    // Typed fractions settle on a whole number: "3.6" gives 4.
    return float(std::lround(clamped));
}

// ---- BoolParam

BoolParam::BoolParam(std::string name, bool default_value)
    : Param(ParamKind::Bool, std::move(name)), default_(default_value), state_(default_value) {}

void BoolParam::set_value(bool value) { state_.set_base(value); }

void BoolParam::set_modulation(float normalized_offset) {
    // `value` adds the offset to 0 or 1 and compares with 0.5: off with an offset of 0.5 reads as
    // on, and on with -0.6 reads as off.
    state_.set_offset(std::isfinite(normalized_offset) ? normalized_offset : 0.0f);
}

BoolParam& BoolParam::with_value_to_text(ValueToText to_text) {
    to_text_ = std::move(to_text);
    return *this;
}

BoolParam& BoolParam::with_text_to_value(TextToValue to_value) {
    to_value_ = std::move(to_value);
    return *this;
}

BoolParam& BoolParam::with_flags(uint32_t flags) {
    flags_ = flags;
    return *this;
}

std::string BoolParam::plain_to_text(float plain) const {
    if (to_text_) return to_text_(plain);
    return plain >= 0.5f ? "On" : "Off";
}

std::optional<float> BoolParam::text_to_plain(std::string_view text) const {
    text = trim(text);
    // A custom converter replaces the word lists entirely: text it rejects is not tried against
    // them.
    if (to_value_) {
        auto plain = to_value_(text);
        if (!plain || std::isnan(*plain)) return std::nullopt;
        return *plain >= 0.5f ? 1.0f : 0.0f;
    }
    for (std::string_view word : {"on", "true", "yes", "1"}) {
        if (equals_ignoring_case(text, word)) return 1.0f;
    }
    for (std::string_view word : {"off", "false", "no", "0"}) {
        if (equals_ignoring_case(text, word)) return 0.0f;
    }
    return std::nullopt;
}

// ---- EnumParam

EnumParam::EnumParam(std::string name, int default_index, std::vector<EnumVariant> variants, uint32_t flags)
    : Param(ParamKind::Enum, std::move(name)),
      default_(std::clamp(default_index, 0, std::max(0, int(variants.size()) - 1))),
      state_(default_),
      variants_(std::move(variants)) {
    // `default_` is clamped against the argument's size before `variants_` takes the vector over.
    // Declaring `variants_` first in the class would leave an empty vector to measure and turn
    // every default into 0.
    flags_ = flags;
}

EnumParam& EnumParam::with_flags(uint32_t flags) {
    flags_ = flags;
    return *this;
}

void EnumParam::set_index(int index) { state_.set_base(range().clamp(index)); }

void EnumParam::set_modulation(float normalized_offset) {
    state_.set_offset(std::isfinite(normalized_offset) ? normalized_offset : 0.0f);
}

void EnumParam::set_plain(float plain) {
    if (std::isnan(plain)) return;
    // The plain value is the variant's index. With three variants, 1.6 gives 2 and 7 is clamped to
    // 2.
    set_index(int(std::lround(std::clamp(double(plain), 0.0, double(variant_count() - 1)))));
}

float EnumParam::normalized_to_plain(float normalized) const { return float(range().unnormalize(normalized)); }

float EnumParam::plain_to_normalized(float plain) const {
    if (std::isnan(plain)) return 0.0f;
    return range().normalize(int(std::lround(std::clamp(double(plain), 0.0, double(variant_count() - 1)))));
}

std::string EnumParam::plain_to_text(float plain) const {
    // An empty table has no label to index, and NaN would pass through the clamp unchanged.
    if (variants_.empty() || std::isnan(plain)) return {};
    const int index = int(std::lround(std::clamp(double(plain), 0.0, double(variant_count() - 1))));
    return variants_[size_t(index)].label;
}

std::optional<float> EnumParam::text_to_plain(std::string_view text) const {
    text = trim(text);
    // Labels of all variants are tried before any host id, so a label wins over another variant's
    // equal id. Among equal labels the first variant wins. The preset `word` is not matched here.
    for (size_t i = 0; i < variants_.size(); ++i) {
        if (equals_ignoring_case(text, variants_[i].label)) return float(i);
    }
    for (size_t i = 0; i < variants_.size(); ++i) {
        if (equals_ignoring_case(text, variants_[i].host_id)) return float(i);
    }
    return std::nullopt;
}

}  // namespace plug
