#pragma once
// Typed parameters. Values are atomics: any thread may read them, the host side writes them.
// The audio thread reads plain values (`value`) and, for smoothed floats, `smoothed_next` once per frame.
// Everything else here (texts, construction) belongs to the main and GUI threads.
//
// Host modulation (CLAP): a host may add an offset, in normalised units, on top of the value it set.
// `value` / `index` and `modulated_normalized_value` include it; `plain_value`, `normalized_value`
// and the saved state do not.
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/params/range.h"
#include "framework/params/smoother.h"

namespace plug {

enum class ParamKind : uint8_t { Float = 0, Int = 1, Bool = 2, Enum = 3 };

enum ParamFlags : uint32_t {
    kParamNone = 0,
    kParamNotAutomatable = 1u << 0,  // hosts list it and may set it, but neither automate nor modulate it
    kParamHidden = 1u << 1,          // not shown in generic host editors
};

using ValueToText = std::function<std::string(float plain)>;
using TextToValue = std::function<std::optional<float>(std::string_view trimmed)>;

// Space, tab, line feed, carriage return, form feed and vertical tab.
bool is_ascii_space(char c);
// `text` without ASCII white space at either end.
std::string_view trim(std::string_view text);
// Equal when ASCII letters are compared without their case.
bool equals_ignoring_case(std::string_view a, std::string_view b);
// The framework's default reading: the trimmed text, without `unit` at its end, as a decimal number.
std::optional<float> parse_default_number(std::string_view text, std::string_view unit);

// The value the host set and the host's modulation offset on it, in one atomic word. Each write
// replaces its own half and keeps the other's, and readers derive the audio value from one load,
// so a host-side write (main thread) and a modulation (audio thread) that meet never leave an
// audio value that belongs to neither. Lock-free; a write retries only when the other half changed
// under it.
template <class Base>
class ModulatedValue {
    static_assert(sizeof(Base) <= sizeof(uint32_t));
    static_assert(std::atomic<uint64_t>::is_always_lock_free);

public:
    struct State {
        Base base;
        float offset;  // normalised units; 0 when there is none
    };

    explicit ModulatedValue(Base base) : bits_(pack({base, 0.0f})) {}

    State load() const { return unpack(load_bits()); }
    // The raw word, for readers that cache what they derive from it.
    uint64_t load_bits() const { return bits_.load(std::memory_order_relaxed); }
    static State unpack(uint64_t bits) {
        const auto low = uint32_t(bits);
        Base base;
        if constexpr (std::is_same_v<Base, bool>) {
            base = low != 0;
        } else {
            base = std::bit_cast<Base>(low);
        }
        return {base, std::bit_cast<float>(uint32_t(bits >> 32))};
    }

    void set_base(Base base) {
        update([base](State& state) { state.base = base; });
    }
    void set_offset(float offset) {
        update([offset](State& state) { state.offset = offset; });
    }

private:
    static uint64_t pack(State state) {
        uint32_t low;
        if constexpr (std::is_same_v<Base, bool>) {
            low = state.base ? 1u : 0u;
        } else {
            low = std::bit_cast<uint32_t>(state.base);
        }
        return uint64_t(std::bit_cast<uint32_t>(state.offset)) << 32 | low;
    }

    template <class Change>
    void update(Change change) {
        uint64_t old = bits_.load(std::memory_order_relaxed);
        for (;;) {
            State state = unpack(old);
            change(state);
            if (bits_.compare_exchange_weak(old, pack(state), std::memory_order_relaxed)) return;
        }
    }

    std::atomic<uint64_t> bits_;
};

class Param {
public:
    Param(ParamKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    virtual ~Param() = default;
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    ParamKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    const std::string& unit() const { return unit_; }
    uint32_t flags() const { return flags_; }
    bool automatable() const { return (flags_ & kParamNotAutomatable) == 0; }
    bool hidden() const { return (flags_ & kParamHidden) != 0; }

    // 0 for continuous parameters, else the number of steps between min and max.
    virtual int step_count() const = 0;
    virtual float normalized_value() const = 0;
    virtual float default_normalized() const = 0;
    virtual void set_normalized(float normalized) = 0;

    // Plain values as floats, as saved state keeps them; integer kinds hold whole numbers.
    virtual float plain_value() const = 0;
    virtual float default_plain() const = 0;
    virtual void set_plain(float plain) = 0;
    virtual float normalized_to_plain(float normalized) const = 0;
    virtual float plain_to_normalized(float plain) const = 0;

    virtual std::string plain_to_text(float plain) const = 0;
    // Trims the text first; nothing when the text is rejected. The result is clamped into the range.
    virtual std::optional<float> text_to_plain(std::string_view text) const = 0;

    std::string normalized_to_text(float normalized) const { return plain_to_text(normalized_to_plain(normalized)); }
    // What `normalized_value` reads after `set_normalized(normalized)`: the value through its plain form.
    float settled_normalized(float normalized) const { return plain_to_normalized(normalized_to_plain(normalized)); }
    std::optional<float> text_to_normalized(std::string_view text) const {
        auto plain = text_to_plain(text);
        if (!plain) return std::nullopt;
        return plain_to_normalized(*plain);
    }

    // Audio thread (the adapter, from host events). A non-finite offset counts as 0.
    virtual void set_modulation(float normalized_offset) = 0;
    virtual float modulated_normalized_value() const = 0;

    // Smoothing hooks; no-ops for kinds that never smooth. Not during processing, except
    // `request_snap`, which any thread may call and the audio thread honours at its next step.
    virtual void set_sample_rate(float) {}
    virtual void request_snap() {}

    // How many saved states were restored over this parameter. An editor drag that began before a
    // restore takes the restored value as its new start. Any thread; the restore counts after its
    // value is set.
    uint32_t restores() const { return restores_.load(std::memory_order_acquire); }
    void mark_restored() { restores_.fetch_add(1, std::memory_order_acq_rel); }

protected:
    ParamKind kind_;
    std::string name_;
    std::string unit_;
    uint32_t flags_ = kParamNone;

private:
    std::atomic<uint32_t> restores_{0};
};

struct FloatOptions {
    Smoothing smoothing = Smoothing::none();
    std::string unit;
    ValueToText to_text;
    TextToValue to_value;
    uint32_t flags = kParamNone;
};

class FloatParam final : public Param {
public:
    FloatParam(std::string name, float default_value, FloatRange range, FloatOptions options = {});

    FloatParam& with_smoothing(Smoothing smoothing);
    FloatParam& with_unit(std::string unit);
    FloatParam& with_value_to_text(ValueToText to_text);
    FloatParam& with_text_to_value(TextToValue to_value);
    FloatParam& with_flags(uint32_t flags);

    // Any thread. Includes host modulation.
    float value() const { return modulated(state_.load()); }
    float default_value() const { return default_; }
    const FloatRange& range() const { return range_; }
    Smoothing smoothing() const { return smoothing_; }

    // Audio thread: one smoothing step towards the current value.
    float smoothed_next() {
        const uint64_t bits = state_.load_bits();
        if (bits != target_bits_) {
            target_bits_ = bits;
            target_ = modulated(ModulatedValue<float>::unpack(bits));
        }
        if (snap_requested_.load(std::memory_order_relaxed)) {
            snap_requested_.store(false, std::memory_order_relaxed);
            smoother_.reset(target_);
        }
        return smoother_.next(target_);
    }
    // Audio thread: the last smoothed value without stepping.
    float smoothed_current() const { return smoother_.current(); }
    // Audio thread: the last step left no ramp under way, so while the value stays the same every
    // further step returns the same value (a snap included: it lands where the smoother is).
    bool smoothing_at_rest() const { return smoother_.at_rest(); }

    int step_count() const override { return 0; }
    float normalized_value() const override { return range_.normalize(plain_value()); }
    float default_normalized() const override { return range_.normalize(default_); }
    void set_normalized(float normalized) override { set_plain(range_.unnormalize(normalized)); }
    float plain_value() const override { return state_.load().base; }
    float default_plain() const override { return default_; }
    void set_plain(float plain) override;
    float normalized_to_plain(float normalized) const override { return range_.unnormalize(normalized); }
    float plain_to_normalized(float plain) const override { return range_.normalize(plain); }
    std::string plain_to_text(float plain) const override;
    std::optional<float> text_to_plain(std::string_view text) const override;
    void set_sample_rate(float sample_rate) override;
    void request_snap() override { snap_requested_.store(true, std::memory_order_relaxed); }
    void set_modulation(float normalized_offset) override;
    float modulated_normalized_value() const override { return range_.normalize(value()); }

private:
    float modulated(ModulatedValue<float>::State state) const {
        return state.offset == 0.0f ? state.base : range_.unnormalize(range_.normalize(state.base) + state.offset);
    }

    FloatRange range_;
    float default_;
    ModulatedValue<float> state_;
    Smoothing smoothing_;
    Smoother smoother_;
    // Audio thread: the smoother's target and the state it was derived from.
    uint64_t target_bits_;
    float target_;
    std::atomic<bool> snap_requested_{false};
    ValueToText to_text_;
    TextToValue to_value_;
};

struct IntOptions {
    std::string unit;
    ValueToText to_text;
    TextToValue to_value;
    uint32_t flags = kParamNone;
};

class IntParam final : public Param {
public:
    IntParam(std::string name, int default_value, IntRange range, IntOptions options = {});

    IntParam& with_unit(std::string unit);
    IntParam& with_value_to_text(ValueToText to_text);
    IntParam& with_text_to_value(TextToValue to_value);
    IntParam& with_flags(uint32_t flags);

    // Includes host modulation.
    int value() const {
        const auto state = state_.load();
        return state.offset == 0.0f ? state.base : range_.unnormalize(range_.normalize(state.base) + state.offset);
    }
    int default_value() const { return default_; }
    const IntRange& range() const { return range_; }
    void set_value(int value);

    int step_count() const override { return range_.steps(); }
    float normalized_value() const override { return range_.normalize(state_.load().base); }
    float default_normalized() const override { return range_.normalize(default_); }
    void set_normalized(float normalized) override { set_value(range_.unnormalize(normalized)); }
    float plain_value() const override { return float(state_.load().base); }
    float default_plain() const override { return float(default_); }
    void set_plain(float plain) override;
    float normalized_to_plain(float normalized) const override { return float(range_.unnormalize(normalized)); }
    float plain_to_normalized(float plain) const override;
    std::string plain_to_text(float plain) const override;
    std::optional<float> text_to_plain(std::string_view text) const override;
    void set_modulation(float normalized_offset) override;
    float modulated_normalized_value() const override { return range_.normalize(value()); }

private:
    IntRange range_;
    int default_;
    ModulatedValue<int> state_;
    ValueToText to_text_;
    TextToValue to_value_;
};

class BoolParam final : public Param {
public:
    BoolParam(std::string name, bool default_value);

    BoolParam& with_value_to_text(ValueToText to_text);
    BoolParam& with_text_to_value(TextToValue to_value);
    BoolParam& with_flags(uint32_t flags);

    // Includes host modulation.
    bool value() const {
        const auto state = state_.load();
        return state.offset == 0.0f ? state.base : (state.base ? 1.0f : 0.0f) + state.offset >= 0.5f;
    }
    bool default_value() const { return default_; }
    void set_value(bool value);

    int step_count() const override { return 1; }
    float normalized_value() const override { return state_.load().base ? 1.0f : 0.0f; }
    float default_normalized() const override { return default_ ? 1.0f : 0.0f; }
    void set_normalized(float normalized) override { set_value(normalized >= 0.5f); }
    float plain_value() const override { return normalized_value(); }
    float default_plain() const override { return default_normalized(); }
    void set_plain(float plain) override { set_value(plain >= 0.5f); }
    float normalized_to_plain(float normalized) const override { return normalized >= 0.5f ? 1.0f : 0.0f; }
    float plain_to_normalized(float plain) const override { return plain >= 0.5f ? 1.0f : 0.0f; }
    std::string plain_to_text(float plain) const override;
    std::optional<float> text_to_plain(std::string_view text) const override;
    void set_modulation(float normalized_offset) override;
    float modulated_normalized_value() const override { return value() ? 1.0f : 0.0f; }

private:
    bool default_;
    ModulatedValue<bool> state_;
    ValueToText to_text_;
    TextToValue to_value_;
};

// One variant of an enumeration: the word used in preset text, the label hosts show and the
// stable id declared to hosts.
struct EnumVariant {
    std::string word;
    std::string label;
    std::string host_id;
};

class EnumParam final : public Param {
public:
    EnumParam(std::string name, int default_index, std::vector<EnumVariant> variants, uint32_t flags = kParamNone);

    EnumParam& with_flags(uint32_t flags);

    // Includes host modulation.
    int index() const {
        const auto state = state_.load();
        return state.offset == 0.0f ? state.base : range().unnormalize(range().normalize(state.base) + state.offset);
    }
    int default_index() const { return default_; }
    void set_index(int index);
    const std::vector<EnumVariant>& variants() const { return variants_; }
    int variant_count() const { return int(variants_.size()); }

    int step_count() const override { return variant_count() - 1; }
    float normalized_value() const override { return plain_to_normalized(plain_value()); }
    float default_normalized() const override { return plain_to_normalized(float(default_)); }
    void set_normalized(float normalized) override { set_index(int(normalized_to_plain(normalized))); }
    float plain_value() const override { return float(state_.load().base); }
    float default_plain() const override { return float(default_); }
    void set_plain(float plain) override;
    float normalized_to_plain(float normalized) const override;
    float plain_to_normalized(float plain) const override;
    // The variant's label.
    std::string plain_to_text(float plain) const override;
    // A label, or a host id, in any letter case.
    std::optional<float> text_to_plain(std::string_view text) const override;
    void set_modulation(float normalized_offset) override;
    float modulated_normalized_value() const override { return plain_to_normalized(float(index())); }

private:
    IntRange range() const { return {0, variant_count() - 1}; }

    int default_;
    ModulatedValue<int> state_;
    std::vector<EnumVariant> variants_;
};

}  // namespace plug
