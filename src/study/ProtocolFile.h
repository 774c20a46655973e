// The protocol file: TOML (toml.io), as docs/studies.md describes it. Read whole
// before anything starts: any fault is named with its line, and nothing of a
// faulty file is used.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "study/Protocol.h"

namespace study {

// No protocol needs more than this (a few dozen steps take a few kilobytes): a
// larger file is refused before it is read.
constexpr std::size_t kLargestProtocol = 1 << 20;
constexpr const char* kTooLarge = "it is larger than 1 MB, which no protocol needs";

// Reads a protocol from the text of its file; false with what is wrong in error,
// beginning with its line ("line 7: ...").
bool ReadProtocol(std::string_view text, Protocol* protocol, std::string* error);

}  // namespace study
