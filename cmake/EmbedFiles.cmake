# Writes OUT, a header that holds each SVG file of DIR as a string constant named
# after the file (kbr_dorin.svg becomes kSvg_kbr_dorin), and SvgNamed to find one
# by the file's name without its extension.
file(GLOB FILES ${DIR}/*.svg)
set(text "// Generated from src/resources by cmake/EmbedFiles.cmake; do not edit.\n#pragma once\n\n#include <string_view>\n\n")
set(table "")
foreach(f IN LISTS FILES)
  get_filename_component(name ${f} NAME_WE)
  file(READ ${f} content)
  string(APPEND text "inline constexpr const char kSvg_${name}[] = R\"svg(${content})svg\";\n")
  string(APPEND table "        {\"${name}\", kSvg_${name}},\n")
endforeach()
string(APPEND text "\n// The SVG of that name; empty when there is none.\n"
       "inline const char* SvgNamed(std::string_view name)\n{\n"
       "    static constexpr struct {\n        const char* name;\n        const char* svg;\n    } kAll[] = {\n"
       "${table}    };\n"
       "    for (const auto& each : kAll)\n        if (name == each.name)\n            return each.svg;\n"
       "    return \"\";\n}\n")
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
