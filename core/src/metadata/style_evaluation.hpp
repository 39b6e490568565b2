#pragma once
// The questions the layered face asks of a face while the clock runs: the value
// of each style action, the size factor, and whether the look can change with
// the time at all. None of them reports an error; a failing formula gives no value.

#include <optional>

#include "core/src/metadata/clock_metadata.hpp"

namespace quillmere_core::metadata {

// The value a style action needs from a formula value: Bool for Show (also the
// texts "true" and "false"), Color for Tint and Fill (also a colour text).
std::optional<FormulaValue> coerce_style_value(const StyleActionKind& kind, const FormulaValue& value);

std::optional<FormulaValue> evaluate_style_action(const StyleAction& action, const timing::ClockTime& time);

// The share of the window the face fills, 0.1 to 1.0 (NaN stays NaN); none
// without a size or when its formula gives no number.
std::optional<float> evaluate_size(const ClockMetadata& metadata, const timing::ClockTime& time);

bool fails_without_time(const StyleAction& action);

bool style_follows_time(const ClockMetadata& metadata);

}  // namespace quillmere_core::metadata
