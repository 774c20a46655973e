// The compositor's own stamps of key and button events, to the nanosecond, where
// it offers them (the input-timestamps protocol): the toolkit hands events on with
// whole milliseconds only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class InputTimestamps {
public:
    // Of the program's display: null where it is not a Wayland one, or its
    // compositor does not offer the protocol or say which clock it stamps input by.
    static std::unique_ptr<InputTimestamps> ForTheDisplay();
    ~InputTimestamps();

    // The moment, in microseconds of CLOCK_MONOTONIC, of the latest key or button
    // event the compositor stamped in the millisecond eventMs of its clock (the
    // event's own time as the toolkit gives it); nullopt where it said nothing of it.
    std::optional<std::int64_t> MicrosOf(std::uint32_t eventMs);

    struct Impl;

private:
    explicit InputTimestamps(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};
