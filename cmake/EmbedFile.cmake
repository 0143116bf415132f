# Writes a C++ source that holds a text file as a string constant, so a built-in table needs no file beside
# the program. Run as a script: cmake -DOUTPUT=out.cpp -DHEADER=h.h -DNAME=kName -DFILE=in.csv -P EmbedFile.cmake
file(READ "${FILE}" content)
string(FIND "${content}" ")perennia\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${FILE} holds the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
     "// Generated from ${FILE}; do not edit.\n#include \"${HEADER}\"\n\nnamespace perennia {\n"
     "const std::string_view ${NAME} = R\"perennia(${content})perennia\";\n} // namespace perennia\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
