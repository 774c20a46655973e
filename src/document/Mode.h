// The program's modes: A simple reaction, B go/no-go, C two-choice, and the PVT, one
// type wherever the program names a mode inward of the document. Each is the letter
// the document, the records, the history and its exports know it by.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

enum class Mode : char { A = 'a', B = 'b', C = 'c', Pvt = 'p' };

// The modes in the order the History window lists them.
inline constexpr std::array<Mode, 4> kModes = {Mode::A, Mode::B, Mode::C, Mode::Pvt};

constexpr char LetterOf(Mode mode)
{
    return static_cast<char>(mode);
}

// The mode's place in kModes.
constexpr std::size_t IndexOf(Mode mode)
{
    for (std::size_t i = 0; i < kModes.size(); ++i)
        if (kModes[i] == mode)
            return i;
    return 0;
}

// The mode of a letter ('a', 'b', 'c', 'p'), if it is one.
constexpr std::optional<Mode> ModeOfLetter(char letter)
{
    for (const Mode mode : kModes)
        if (LetterOf(mode) == letter)
            return mode;
    return std::nullopt;
}

// The mode as the history and its exports name it: "A", "B", "C", "P".
inline std::string NameOf(Mode mode)
{
    return std::string(1, static_cast<char>(LetterOf(mode) - 'a' + 'A'));
}

// The mode of such a name, if it is one.
inline std::optional<Mode> ModeOfName(const std::string& name)
{
    if (name.size() != 1 || name[0] < 'A' || name[0] > 'Z')
        return std::nullopt;
    return ModeOfLetter(static_cast<char>(name[0] - 'A' + 'a'));
}

// The game's modes (all but the PVT) by the keys that choose them: A, B and C.
constexpr std::optional<Mode> GameModeOfKey(unsigned virtualKey)
{
    switch (virtualKey) {
    case 0x41: return Mode::A;
    case 0x42: return Mode::B;
    case 0x43: return Mode::C;
    default: return std::nullopt;
    }
}
