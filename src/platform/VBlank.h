// The screen shows a new picture at each vertical blank: a regular grid of moments,
// known from one of them and the period (in any counter's units).
#pragma once

#include <cstdint>

// The first vertical blank at or after t; a non-positive period gives t.
inline std::int64_t FirstVBlankAtOrAfter(std::int64_t vblank, std::int64_t period, std::int64_t t)
{
    if (period <= 0)
        return t;
    if (t <= vblank)
        return vblank - (vblank - t) / period * period;
    return vblank + (t - vblank + period - 1) / period * period;
}
