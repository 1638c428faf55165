# With INPUT (a file), OUTPUT (a header) and NAME (an identifier) set: include(EmbedText).
# Writes the text of INPUT as a C++ raw string constant, so a script can live
# in a file of its own and still be part of the program.
file(READ ${INPUT} content)
string(FIND "${content}" ")EMBED\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw string delimiter )EMBED\"")
endif()
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}; edit that file.\n#pragma once\ninline constexpr char ${NAME}[] = R\"EMBED(${content})EMBED\";\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
