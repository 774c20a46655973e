// The protocol file: TOML (toml.io), as docs/studies.md describes it. Read whole
// before anything starts: any fault is named with its line, and nothing of a
// faulty file is used.
#pragma once

#include <string>
#include <string_view>

#include "study/Protocol.h"

namespace study {

// Reads a protocol from the text of its file; false with what is wrong in error,
// beginning with its line ("line 7: ...").
bool ReadProtocol(std::string_view text, Protocol* protocol, std::string* error);

}  // namespace study
