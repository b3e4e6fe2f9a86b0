# Writes a C++ source that holds a file's bytes as a constant array, exposed as a
# std::span<const uint8_t> named NAME in namespace NAMESPACE, declared in HEADER.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<symbol> -DNAMESPACE=<ns> -DHEADER=<include> -P embed_bytes.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n    " bytes "${bytes}")
get_filename_component(source_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${source_name} (${size} bytes); do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
namespace {
alignas(4) constexpr uint8_t bytes[${size}] = {
    ${bytes}
};
}  // namespace

constinit const std::span<const uint8_t> ${NAME}{bytes, sizeof bytes};

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
